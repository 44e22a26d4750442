#!/bin/sh
# Speed, size and cost a frame of --capture at each quality: runs the capture of a range of the
# show (default the whole show at 1920x1080) once per quality and prints its closing report:
# frames a second, MB a second of video, and the CPU a frame spent drawing, converting colour and
# encoding. A measurement, not a test: run it on a quiet machine. The target is 60 frames a second
# for master and lossless of the whole show at 1920x1080 on two cores; the exit status is 1 when a
# quality falls below MIN_FPS (default 60).
#
# Usage: bench/capture_speed.sh BUILD_DIR [WIDTHxHEIGHT [FROM TO [QUALITY...]]]
set -eu
build=$(cd "$1" && pwd)
shift
size=${1:-1920x1080}; [ $# -gt 0 ] && shift
from=${1:-0}; [ $# -gt 0 ] && shift
to=${1:-137}; [ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- share master lossless
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No song.wav in the folder: the capture reads the track the program makes.
slow=0
for quality in "$@"; do
    extension=mp4
    [ "$quality" = share ] || extension=mkv
    (cd "$work" && env -u DISPLAY SDL_AUDIODRIVER=none "$build/quillon-demo" --capture "out.$extension" --quality "$quality" \
        --size "$size" --from "$from" --to "$to" >log.txt 2>&1) || { cat "$work/log.txt"; exit 1; }
    grep "INFO: CAPTURE:" "$work/log.txt" | tail -4
    fps=$(sed -n 's/.* frames in .* s, \([0-9.]*\) frames a second.*/\1/p' "$work/log.txt")
    if awk "BEGIN { exit !($fps < ${MIN_FPS:-60}) }"; then
        echo "$quality: $fps frames a second, below ${MIN_FPS:-60}"
        slow=1
    fi
    rm -f "$work/out.$extension"
done
exit $slow
