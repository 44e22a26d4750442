#!/bin/sh
# bad_songs.sh FIXTURES PROGRAM.exe EMULATOR...: every bad WAV fixture the Linux build wrote, as
# song.wav, ends the Windows program before any window with one line, "FATAL: FILEIO: [song.wav]
# Music file could not be opened: " and the fixture's cause, and exit status 1. All runs go
# through one batch file, so Wine starts once.
set -u
fixtures=$1
program=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wine sees this machine's / as Z:.
batch=$work/run.bat
printf '@echo off\r\n' >"$batch"
count=0
while IFS="$(printf '\t')" read -r kind file cause name; do
    [ "$kind" = bad ] || continue
    count=$((count + 1))
    mkdir "$work/$count"
    cp "$fixtures/$file" "$work/$count/song.wav"
    printf '%s\n' "$cause" >"$work/$count/cause"
    printf '%s\n' "$name" >"$work/$count/name"
    printf 'cd /d "Z:%s"\r\n"Z:%s" --windowed >out.txt 2>&1\r\necho %%errorlevel%% >status.txt\r\n' \
        "$work/$count" "$program" >>"$batch"
done <"$fixtures/manifest.txt"
if [ $count -lt 20 ]; then
    echo "only $count bad fixtures in $fixtures/manifest.txt"
    exit 1
fi
"$@" cmd.exe /c "Z:$batch" >"$work/wine.log" 2>&1
failed=0
i=1
while [ $i -le $count ]; do
    dir=$work/$i
    name=$(cat "$dir/name")
    cause=$(cat "$dir/cause")
    status=$(tr -d '\r ' <"$dir/status.txt" 2>/dev/null)
    output=$(tr -d '\r' <"$dir/out.txt" 2>/dev/null)
    expected="FATAL: FILEIO: [song.wav] Music file could not be opened: "
    lines=$(printf '%s\n' "$output" | wc -l)
    case "$output" in
    "$expected"*"$cause"*) good=1 ;;
    *) good= ;;
    esac
    if [ "$status" != 1 ] || [ -z "$good" ] || [ "$lines" != 1 ]; then
        echo "FAILED: $name: status $status, output:"
        printf '%s\n' "$output"
        failed=$((failed + 1))
    fi
    i=$((i + 1))
done
echo "$((count - failed)) of $count bad songs refused with their cause and status 1"
[ $failed -eq 0 ]
