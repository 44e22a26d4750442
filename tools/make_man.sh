#!/bin/sh
# Writes the man page data/quillon-demo.6 from the program's own --help and --version (help2man),
# with data/quillon-demo.h2m for what --help does not say. Run it after changing the options:
#   tools/make_man.sh build/quillon-demo data/quillon-demo.6
# The date is the release's, so the page changes only when the program's text does.
set -eu
program=$1
out=$2
here=$(dirname "$0")
SOURCE_DATE_EPOCH=$(date -d 2026-12-16 +%s) LC_ALL=C.UTF-8 help2man --no-info --section 6 \
    --name "self-running audiovisual show in step with its music" \
    --include "$here/../data/quillon-demo.h2m" --output "$out" "$program"
