#!/bin/sh
# with_pulseaudio.sh [--end-on-request] COMMAND...: runs COMMAND with a PulseAudio server of its
# own (a null sink, in a private runtime folder, so no other server on the machine is touched),
# then ends it. With --end-on-request the server is ended mid-run, as an unplugged device would
# go, once COMMAND creates the file QUILLON_END_SERVER_FILE names (given as Wine sees it).
set -u
endOnRequest=
if [ "${1:-}" = --end-on-request ]; then
    endOnRequest=1
    shift
fi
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
if [ -n "$endOnRequest" ]; then
    export QUILLON_END_SERVER_FILE="Z:$runtime/end-server"
    (
        while [ ! -e "$runtime/end-server" ] && kill -0 "$server" 2>/dev/null; do sleep 0.05; done
        kill "$server" 2>/dev/null
    ) &
fi
PULSE_SERVER=unix:$socket "$@"
