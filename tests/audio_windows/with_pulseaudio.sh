#!/bin/sh
# with_pulseaudio.sh COMMAND...: runs COMMAND with a PulseAudio server of its own (a null sink,
# in a private runtime folder, so no other server on the machine is touched), then ends it.
set -u
runtime=$(mktemp -d)
socket=$runtime/native
# Root's server would otherwise take its state from root's home.
HOME=$runtime XDG_RUNTIME_DIR=$runtime pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --load="module-null-sink sink_name=quillon_null" \
    --load="module-native-protocol-unix socket=$socket auth-anonymous=1" >"$runtime/server.log" 2>&1 &
server=$!
stop() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$runtime"
}
trap stop EXIT
tries=0
while [ ! -S "$socket" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "with_pulseaudio.sh: the sound server did not start:"
        cat "$runtime/server.log"
        exit 1
    fi
    sleep 0.1
done
PULSE_SERVER=unix:$socket "$@"
