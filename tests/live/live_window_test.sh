#!/usr/bin/env bash
# The live show in a real window under Xvfb, with the dummy audio driver and the default track:
# it paces itself (Xvfb refuses VSync), plays in step with the music, and Escape ends it with
# the whole shutdown and exit status 0.
set -euo pipefail
program=$1
track=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$track" "$work/song.wav"
cd "$work"

xvfb-run -a -s "-screen 0 1280x720x24" bash -c '
    SDL_AUDIODRIVER=dummy "$1" --windowed --size 640x360 >show.log 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        window=$(xdotool search --name "^Quillon Demo$" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
        sleep 0.1
    done
    # Timed from the start of the music: the show first takes its seek snapshots.
    for _ in $(seq 200); do grep -q "INFO: STREAM:" show.log && break; sleep 0.05; done
    sleep 3
    xdotool windowfocus --sync "$window" key Escape
    status=0
    wait $pid || status=$?
    echo "exit status $status" >>show.log
' _ "$program"

cat show.log
fail() { echo "FAIL: $*"; exit 1; }
grep -q "^exit status 0$" show.log || fail "the show did not exit with status 0 after Escape"
grep -q "^FATAL" show.log && fail "a FATAL line was printed"
line=$(grep "^INFO: SHOW: " show.log) || fail "no closing SHOW line"
frames=$(sed -E 's/.*SHOW: ([0-9]+) frames.*/\1/' <<<"$line")
showTime=$(sed -E 's/.*show time ([0-9.]+) s.*/\1/' <<<"$line")
# About 3 s at 60 Hz: far fewer frames than an unpaced loop (over 1,000 a second) would draw.
[ "$frames" -ge 60 ] && [ "$frames" -le 400 ] || fail "$frames frames in about 3 s: not paced to 60 Hz"
awk -v t="$showTime" 'BEGIN { exit !(t > 2.0 && t < 6.0) }' || fail "show time $showTime s does not follow the music"
echo "PASS: $frames frames, show time $showTime s"
