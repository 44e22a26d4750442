#!/usr/bin/env bash
# The whole show as an audience sees it: 137 s in a window under Xvfb with the dummy audio driver
# and the default track (made by the program itself, from a folder without song.wav, unless TRACK
# is given), stopped for a few seconds midway (SIGSTOP, SIGCONT) like a stalled
# machine. The show starts when the music does (the STREAM line); the program must exit 0 within
# half a second after 137 s of show, reach the closing text, come back from the stall in step
# with the music, and keep its resident memory in bounds (below). Takes about 140 s, so .ci/run
# runs it, not ctest.
#
# Resident memory: the program's own heap is held still after start-up by the allocation test;
# here the whole process is watched, GL driver included, and must not grow by 512 kB or more after
# the first second of music (and the made track's synthesis, which takes about as long).
# llvmpipe's working set shifts as new sections draw (its upload buffers and scene blocks land
# wherever the heap has room), which grew resident memory in steps at section
# starts, 0.7 to 2.6 MB over a show, until the renderer began keeping a touched reserve for it;
# with the reserve a show grows by under 100 kB at 640x360, 1280x720 and 1920x1080 (measured).
# A leak of a kilobyte a frame (8 MB over the show) fills the reserve and the heap's free holes
# and fails here, just (measured: +880 kB); smaller leaks fall into them unseen and are the
# allocation test's to find.
# Usage: full_length_run.sh PROGRAM [TRACK]
set -euo pipefail
program=$(realpath "$1")
track=${2:+$(realpath "$2")}
STALL_AT=60     # seconds after launch
STALL_FOR=3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "$track" ]; then ln -s "$track" "$work/song.wav"; fi
cd "$work"

xvfb-run -a -s "-screen 0 1280x720x24" bash -c '
    program=$1 stallAt=$2 stallFor=$3
    now() { date +%s.%N; }
    since() { awk -v s="$1" -v n="$(now)" "BEGIN { printf \"%.3f\", n - s }"; }
    # Each log line with the time it arrived, in seconds since launch.
    stamp() { while IFS= read -r line; do echo "$(since "$1") $line"; done; }
    rss() { awk "/^VmRSS:/ { print \$2 }" "/proc/$1/status" 2>/dev/null || true; }
    launched=$(now)
    ( SDL_AUDIODRIVER=dummy "$program" --windowed --size 640x360 > >(stamp "$launched" >show.log) 2>&1 &
      echo $! >pid
      status=0
      wait $! || status=$?
      since "$launched" >ended
      echo $status >status.tmp && mv status.tmp status ) &
    until [ -s pid ]; do sleep 0.01; done
    pid=$(cat pid)
    stalled=0
    while [ ! -e status ]; do
        kB=$(rss "$pid")
        [ -n "$kB" ] && echo "$(since "$launched") $kB" >>rss.log
        if [ $stalled = 0 ] && awk -v t="$(since "$launched")" -v a="$stallAt" "BEGIN { exit !(t >= a) }"; then
            kill -STOP "$pid"; sleep "$stallFor"; kill -CONT "$pid"
            stalled=1
        fi
        sleep 0.2
    done
    sleep 0.2  # the last log lines through the stamper
' _ "$program" "$STALL_AT" "$STALL_FOR"

cat show.log
fail() { echo "FAIL: $*"; exit 1; }
status=$(cat status)
[ "$status" = 0 ] || fail "exit status $status"
grep -q " FATAL" show.log && fail "a FATAL line was printed"
started=$(awk '/ INFO: STREAM: / { print $1; exit }' show.log)
[ -n "$started" ] || fail "the music never started"
ended=$(cat ended)
show=$(awk -v s="$started" -v e="$ended" 'BEGIN { printf "%.3f", e - s }')
line=$(grep " INFO: SHOW: .* frames" show.log) || fail "no closing SHOW line"
frames=$(sed -E 's/.*SHOW: ([0-9]+) frames.*/\1/' <<<"$line")
showTime=$(sed -E 's/.* show time ([0-9.]+) s.*/\1/' <<<"$line")
shortest=$(sed -E 's/.*frame time ([0-9.]+) to.*/\1/' <<<"$line")
longest=$(sed -E 's/.* to ([0-9.]+) ms.*/\1/' <<<"$line")
# Resident memory from a second after the music started, or after the made track was finished
# (the synthesis frees its working buffers then), whichever is later: the first sample there, the
# peak before the stall, the peak from there on, the last one.
made=$(awk '/ INFO: TRACK: made / { print $1; exit }' show.log)
settled=$(awk -v s="$started" -v m="${made:-0}" 'BEGIN { t = s + 1; if (m + 0.5 > t) t = m + 0.5; printf "%.3f", t }')
read -r rssAtOne rssBeforeStall rssPeak rssLast < <(awk -v stall="$STALL_AT" -v settled="$settled" '
    $1 >= settled { if (!first) first = $2; if ($2 > peak) peak = $2; last = $2
                    if ($1 < stall && $2 > beforeStall) beforeStall = $2 }
    END { print first, beforeStall, peak, last }' rss.log)
echo "music started at $started s, exit at $ended s: $show s of show;" \
     "$frames frames to show time $showTime s, frame time $shortest to $longest ms;" \
     "VmRSS $rssAtOne kB at $settled s, peak $rssBeforeStall kB before the stall and $rssPeak kB" \
     "after, $rssLast kB at the end"

awk -v s="$show" 'BEGIN { exit !(s >= 137.0 && s <= 137.5) }' || fail "exited $show s after the music started, not 137 s (+0.5)"
awk -v t="$showTime" 'BEGIN { exit !(t >= 130.0) }' || fail "show time $showTime s: the closing text was never drawn"
# The music stood still through the stall too, so the show ends that far behind the wall clock;
# a clock that jumped over the stall would end near 137 s.
awk -v t="$showTime" -v s="$STALL_FOR" 'BEGIN { exit !(t <= 137 - s + 1.5) }' ||
    fail "show time $showTime s: the clock jumped over the $STALL_FOR s stall"
awk -v l="$longest" -v s="$STALL_FOR" 'BEGIN { exit !(l >= 1000 * s - 100) }' ||
    fail "longest frame $longest ms: the stalled frame's time was not what elapsed"
printRss() { awk -v settled="$settled" '$1 >= settled && $2 != previous { print "  VmRSS " $2 " kB at " $1 " s"; previous = $2 }' rss.log; }
if [ $((rssPeak - rssAtOne)) -ge 512 ]; then
    printRss
    fail "resident memory grew by $((rssPeak - rssAtOne)) kB after $settled s"
fi
echo "PASS: full-length run"
