#!/usr/bin/env bash
# The live show's start with its music from a file against the track it makes itself: runs that
# alternate between a folder holding song.wav (SONG, the WAV make_track writes) and an empty one,
# each in a 1280x720 window under Xvfb with the dummy audio driver. Per run: the first picture
# (seconds from launch to the first buffer swap's return, through the LD_PRELOAD shim
# bench/first_swap.c), resident memory 4 s in (the whole track is made by then) and its peak.
# Then each figure's median for both. A measurement, not a test: run it on a quiet machine.
# Usage: bench/start_bench.sh PROGRAM SONG.wav [RUNS]
set -euo pipefail
program=$(realpath "$1")
song=$(realpath "$2")
runs=${3:-10}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/first_swap.so" "$here/first_swap.c" -ldl
mkdir "$work/file" "$work/made"
ln -s "$song" "$work/file/song.wav"
uptime
xvfb-run -a -s "-screen 0 1280x720x24" bash -c '
    program=$1 work=$2 runs=$3
    for ((i = 0; i < runs; i++)); do
        for kind in file made; do
            cd "$work/$kind"
            LD_PRELOAD=$work/first_swap.so SDL_AUDIODRIVER=dummy "$program" --windowed --size 1280x720 >log 2>err &
            pid=$!
            sleep 4
            rss=$(awk "/^VmRSS:/ { print \$2 }" /proc/$pid/status)
            peak=$(awk "/^VmHWM:/ { print \$2 }" /proc/$pid/status)
            kill -TERM $pid
            wait $pid || true
            first=$(awk "/^FIRST_PICTURE/ { print \$2 }" err)
            echo "$kind first_picture_s=$first rss_kb=$rss peak_kb=$peak"
        done
    done' bash "$program" "$work" "$runs" | tee "$work/runs"
uptime
for kind in file made; do
    for figure in first_picture_s rss_kb peak_kb; do
        grep "^$kind " "$work/runs" | tr ' ' '\n' | sed -n "s/^$figure=//p" | sort -n |
            awk -v k="$kind" -v f="$figure" '{ v[NR] = $1 } END { printf "%s %s median %s (min %s, max %s)\n", k, f, v[int((NR + 1) / 2)], v[1], v[NR] }'
    done
done
