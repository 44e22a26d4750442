#!/bin/sh
# same_track.sh LINUX_MAKE_TRACK EMULATOR... MAKE_TRACK_EXE: the Windows build's make_track.exe,
# run under the emulator, writes the same WAV as the Linux build's make_track, byte for byte.
set -u
linux=$1
shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$linux" "$out/linux.wav" || { echo "the Linux make_track failed"; exit 1; }
# The last argument is the program; the folder is given to it as Wine sees it.
"$@" "Z:$out/windows.wav" || { echo "make_track.exe failed"; exit 1; }
if ! cmp "$out/linux.wav" "$out/windows.wav"; then
    ls -l "$out"
    exit 1
fi
echo "the same $(wc -c < "$out/linux.wav") bytes"
