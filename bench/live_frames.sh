#!/bin/sh
# Frame times of the live show as an audience gets them: the whole show (or the first SECONDS of
# it) in a window of WIDTHxHEIGHT under Xvfb, with the dummy audio driver and the track the
# program makes, and its closing line:
# frames, shortest and longest frame, and how many were late (over 25 ms). A measurement, not a
# test: run it on a quiet machine, and compare builds in turn rather than at once.
#
# Usage: bench/live_frames.sh PROGRAM [WIDTHxHEIGHT [SECONDS]]
set -eu
program=$(realpath "$1")
size=${2:-1280x720}
seconds=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # no song.wav: the show plays the track it makes
limit=""
[ -n "$seconds" ] && limit="timeout -s TERM $seconds"
xvfb-run -a -s "-screen 0 ${size}x24" env SDL_AUDIODRIVER=dummy $limit "$program" --windowed --size "$size" \
    >log.txt 2>&1 || true
grep "INFO: SHOW:" log.txt || { cat log.txt; exit 1; }
