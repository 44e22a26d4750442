#!/bin/bash
# Picture against sound as a viewer gets them: the live show in a 1280x720 window under Xvfb,
# playing the track it makes into a PulseAudio null sink of its own; one FFmpeg records the band
# of the screen where the road's posts stand (x11grab, 100 grabs a second) and the sink's monitor
# together, both stamped with the wall clock. Not 60: grabs in step with the show's 60 Hz frames
# would see every flip at the same moment of the frame, an error fixed for the run. bench/av_sync.py then times each post's colour flip
# on screen against that beat's onset in the recorded sound. A measurement, not a test: the
# figures move with the machine's load.
#
# Usage: bench/av_sync.sh PROGRAM MAKE_TRACK [LATENCY_MSEC|default] [RUNS]
#   LATENCY_MSEC: PULSE_LATENCY_MSEC for the show (the buffer its client asks for); default: the
#   server's own. AV_SYNC_GRABS sets the grabs a second. Prints one line of figures a run.
set -eu
program=$(realpath "$1")
make_track=$(realpath "$2")
latency=${3:-default}
runs=${4:-1}
here=$(dirname "$(realpath "$0")")
START=16      # show time the run starts at; the beats measured are from 18 s
GRABS=${AV_SYNC_GRABS:-100}  # screen grabs a second
SECONDS_RUN=18
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR" && mkdir "$HOME" "$work/show"
unset SDL_AUDIODRIVER PULSE_SERVER
xvfb=""
cleanup() {
    pulseaudio --kill 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

"$make_track" "$work/track.wav" >/dev/null

Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")

pulseaudio --daemonize --exit-idle-time=-1 -n --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=bench" 2>/dev/null
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl set-default-sink bench

showEnv=()
[ "$latency" != default ] && showEnv=(PULSE_LATENCY_MSEC="$latency")

for run in $(seq "$runs"); do
    rm -f "$work/rec.nut"
    # The posts stand in rows 250 to 430 of the window at 0,0; lossless, so colours are exact.
    ffmpeg -nostdin -loglevel error -copyts -thread_queue_size 1024 \
        -f x11grab -framerate "$GRABS" -video_size 1280x180 -grab_x 0 -grab_y 250 -i "$DISPLAY" \
        -thread_queue_size 1024 -f pulse -sample_rate 44100 -channels 2 -fragment_size 1764 -i bench.monitor \
        -c:v ffv1 -c:a pcm_s16le "$work/rec.nut" &
    recorder=$!
    sleep 1
    # No song.wav in the show's folder: it plays the track it makes, the one make_track writes.
    (cd "$work/show" && env "${showEnv[@]}" timeout -s TERM "$SECONDS_RUN" "$program" --windowed --size 1280x720 \
        --start "$START" >"$work/show.log" 2>&1) || true
    kill -INT "$recorder"
    wait "$recorder" || true
    grep -h "AUDIO: Device" "$work/show.log" | sed 's/^/# /'
    [ -n "${AV_SYNC_KEEP:-}" ] && cp "$work/rec.nut" "$work/track.wav" "$work/show.log" "$AV_SYNC_KEEP/"
    /usr/bin/python3 "$here/av_sync.py" "$work/rec.nut" "$work/track.wav" --from 18 --beats 30 --grabs "$GRABS"
done
