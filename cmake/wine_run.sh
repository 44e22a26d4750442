#!/bin/sh
# wine_run.sh PREFIX PROGRAM.exe [ARGUMENT...]: runs a Windows program under Debian's Wine in the
# build's own prefix, with its exit status. Runs take turns on the prefix (flock), so a build's
# tools and the tests never share a Wine server; each run ends it again (wineserver -w), so the
# next starts clean. Without DISPLAY the program gets an Xvfb of its own. Wine's own messages
# are off; its optional .NET and browser engines are never installed.
set -u
prefix=$(realpath -m "$1")
shift
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
if [ -z "${QUILLON_WINE_LOCKED:-}" ]; then
    mkdir -p "$(dirname "$prefix")"
    QUILLON_WINE_LOCKED=1 exec flock "$prefix.lock" "$0" "$prefix" "$@"
fi
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 ${QUILLON_WINE_SCREEN:-1920x1080x24}" "$0" "$prefix" "$@"
fi
export WINEPREFIX="$prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}mscoree,mshtml="
"$wineserver" -p0 2>/dev/null
"$wine" "$@"
status=$?
"$wineserver" -w
exit $status
