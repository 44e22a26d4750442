#!/usr/bin/env bash
# The live show under Xvfb, started with --start and ended by a stop signal, each like a close
# request: the whole shutdown, the closing SHOW line and exit status 0. The show time reported
# continues from the start, so the music was sought there. The first run also resizes the window
# and finds the sun centred on the new width, read from Xvfb's framebuffer (an XWD file).
set -euo pipefail
program=$1
track=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$track" "$work/song.wav"
cd "$work"
mkdir screen

fail() { echo "FAIL: $*"; exit 1; }

# Centre x of the sun on row y of an XWD screen: the middle of its yellow-to-pink pixels.
sunCentre() {
    local file=$1 y=$2
    local -a header
    read -r -a header <<<"$(od -An -v -t u4 --endian=big -N 100 "$file" | tr -s ' \n' ' ')"
    local headerSize=${header[0]} bytesPerLine=${header[12]} redMask=${header[14]} colours=${header[19]}
    [ "$redMask" -eq $((0xff0000)) ] && [ "${header[11]}" -eq 32 ] || fail "unexpected framebuffer layout"
    od -An -v -t u1 -j $((headerSize + colours * 12 + y * bytesPerLine)) -N "$bytesPerLine" "$file" |
        tr -s ' \n' '\n' | grep -v '^$' | awk '
            { v[NR - 1] = $1 }
            END {
                for (i = 0; i * 4 < NR; i++) {
                    b = v[i * 4]; g = v[i * 4 + 1]; r = v[i * 4 + 2]
                    if (r >= 250 && g >= 40 && b <= 160) { if (first == "") first = i; last = i }
                }
                if (first == "") print -1; else print (first + last) / 2
            }'
}

run() {
    local signal=$1 start=$2 resize=$3 display=$4
    # Each run searches from its own display number: xvfb-run does not wait for its server to
    # exit, and a new server on the same number loses its socket when the old one goes.
    xvfb-run -a -n "$display" -s "-screen 0 1280x720x24 -fbdir $work/screen" bash -c '
        SDL_AUDIODRIVER=dummy "$1" --windowed --size 640x360 --start "$3" >show.log 2>&1 &
        pid=$!
        for _ in $(seq 100); do
            window=$(xdotool search --name "^Quillon Demo$" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
            sleep 0.1
        done
        # Timed from the start of the music: the show first takes its seek snapshots.
        for _ in $(seq 200); do grep -q "INFO: STREAM:" show.log && break; sleep 0.05; done
        sleep 1
        if [ "$4" = yes ]; then
            xdotool windowsize --sync "$window" 800 450
            sleep 1
            xdotool getwindowgeometry --shell "$window" >after.txt
            cp screen/Xvfb_screen0 screen/after.xwd
        else
            sleep 1
        fi
        kill -s "$2" $pid
        status=0
        wait $pid || status=$?
        echo "exit status $status" >>show.log
    ' _ "$program" "$signal" "$start" "$resize"

    cat show.log
    grep -q "^exit status 0$" show.log || fail "SIG$signal: the show did not exit with status 0"
    grep -q "^FATAL" show.log && fail "SIG$signal: a FATAL line was printed"
    grep -q "^INFO: SHOW: SIG$signal received" show.log || fail "SIG$signal: not reported"
    line=$(grep "^INFO: SHOW: .* frames to show time" show.log) || fail "SIG$signal: no closing SHOW line"
    showTime=$(sed -E 's/.*show time ([0-9.]+) s.*/\1/' <<<"$line")
    # About 2 s after the start.
    awk -v t="$showTime" -v s="$start" 'BEGIN { exit !(t > s + 1.0 && t < s + 5.0) }' ||
        fail "SIG$signal: show time $showTime s does not continue from $start s"
    echo "PASS: SIG$signal, started at $start s, ended at show time $showTime s"
}

run TERM 30 yes 150
# The window kept its place and took the new size; the sun (centre at a sixth of the height
# down, less a little) moved to the middle of the new width.
eval "$(sed 's/^/AFTER_/' after.txt)"
[ "$AFTER_WIDTH" -eq 800 ] && [ "$AFTER_HEIGHT" -eq 450 ] || fail "window is ${AFTER_WIDTH}x$AFTER_HEIGHT after the resize"
centre=$(sunCentre screen/after.xwd $((AFTER_Y + 450 / 7)))
expected=$((AFTER_X + 400))
awk -v c="$centre" -v e="$expected" 'BEGIN { exit !(c > e - 3 && c < e + 3) }' ||
    fail "sun centred at x = $centre after the resize, expected $expected (window at x = $AFTER_X)"
echo "PASS: resized to 800x450, sun centred at x = $centre"

run INT 96 no 160
