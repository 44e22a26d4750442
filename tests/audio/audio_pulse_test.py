#!/usr/bin/python3
"""The heard clock against a real sound server: a PulseAudio server of the test's own (a private
XDG_RUNTIME_DIR and HOME, so tests run side by side never share one) with a null sink whose
monitor is recorded, as a screen recorder would.

- With PULSE_LATENCY_MSEC=200 the client asks for a 200 ms buffer; the position the show reads
  lags what was handed over by the latency the server itself reports (pactl's buffer and sink
  latency of the stream), and never goes back.
- The server killed mid-play: one WARNING, and the clock carries on silently from where it was.
- SDL_AUDIODRIVER set: SDL's driver as asked, which reports no latency.

Usage: audio_pulse_test.py AUDIO_HEARD_PROBE
"""
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

probe = sys.argv[1]
work = tempfile.mkdtemp(prefix="pulse-test-")
env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(work, "run"), HOME=os.path.join(work, "home"),
           TMPDIR=work)
env.pop("SDL_AUDIODRIVER", None)
env.pop("PULSE_SERVER", None)
os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
os.makedirs(env["HOME"])
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def start_server():
    subprocess.run(["pulseaudio", "--daemonize", "--exit-idle-time=-1", "-n", "--load=module-native-protocol-unix",
                    "--load=module-null-sink sink_name=probe", "--log-target=stderr"], env=env, check=True,
                   stderr=subprocess.DEVNULL)
    for _ in range(100):
        if subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0:
            break
        time.sleep(0.05)
    subprocess.run(["pactl", "set-default-sink", "probe"], env=env, check=True)
    # A recorder on the monitor, as in the bench: the null sink then runs at a small latency.
    return subprocess.Popen(["parec", "-d", "probe.monitor", "--latency-msec=10"], env=env, stdout=subprocess.DEVNULL)


def stop_server(recorder):
    recorder.terminate()
    recorder.wait()
    subprocess.run(["pulseaudio", "--kill"], env=env)


def server_latencies():
    """The stream's latency as the server reports it: buffer plus sink, in seconds."""
    out = subprocess.run(["pactl", "list", "sink-inputs"], env=env, capture_output=True, text=True).stdout
    buffer = re.findall(r"Buffer Latency: (\d+) usec", out)
    sink = re.findall(r"Sink Latency: (\d+) usec", out)
    return [(int(b) + int(s)) / 1e6 for b, s in zip(buffer, sink)]


def run_probe(seconds, extra_env, during=None):
    """Runs the probe; `during(elapsed)` is called every 50 ms meanwhile. Returns (log, reads)."""
    process = subprocess.Popen([probe, str(seconds)], env=dict(env, **extra_env), stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    start = time.monotonic()
    while during is not None and process.poll() is None:
        during(time.monotonic() - start)
        time.sleep(0.05)
    out, _ = process.communicate(timeout=seconds + 20)
    check(process.returncode == 0, f"the probe exits with {process.returncode}")
    reads = [tuple(float(v) for v in line.split()[1:]) for line in out.splitlines() if line.startswith("read ")]
    return out, reads


def never_back(reads, what):
    clocks = [r[2] for r in reads]
    check(all(b >= a for a, b in zip(clocks, clocks[1:])), f"{what}: the clock never goes back")


try:
    recorder = start_server()

    # The server's own report of the stream's latency, sampled while it plays. A null sink woken
    # from idle starts with a long latency of its own and takes a second or two to settle to the
    # recorder's: both sides are compared from 3 s on.
    SETTLED = 3.0
    reported = []
    out, reads = run_probe(6, {"PULSE_LATENCY_MSEC": "200"},
                           lambda t: reported.extend(server_latencies()) if t > SETTLED else None)
    check("PulseAudio at " in out, "the server is used when one answers:\n" + out[:400])
    never_back(reads, "200 ms")
    reads = [r for r in reads if r[0] > SETTLED]
    lags = [handed - clock for _, handed, clock, _ in reads]
    check(len(reported) >= 10, f"pactl reported the stream's latency {len(reported)} times")
    if lags and reported:
        lag, server = statistics.mean(lags), statistics.mean(reported)
        print(f"200 ms asked: the clock lags the handover by {lag * 1000:.1f} ms (mean of {len(lags)} reads); "
              f"the server reports {server * 1000:.1f} ms (mean of {len(reported)})")
        check(server > 0.08, f"PULSE_LATENCY_MSEC=200 is honoured: the server holds {server * 1000:.1f} ms")
        # Within one request of the server's 20 ms: both are read at moments the buffer is filling.
        check(abs(lag - server) < 0.020, f"the clock lags by the server's latency: {lag * 1000:.1f} ms "
              f"against {server * 1000:.1f} ms")
    check(bool(reads) and all(abs(r[3] - reads[-1][3]) < 0.05 for r in reads), "the latency reported is steady")

    # The server killed at 1.5 s: the same warning as a lost device, and the silent clock goes on.
    killed = []

    def kill_at(t):
        if t > 1.5 and not killed:
            killed.append(t)
            recorder.terminate()
            subprocess.run(["pulseaudio", "--kill"], env=env)

    out, reads = run_probe(3.5, {}, kill_at)
    check(out.count("WARNING: AUDIO: Playback device lost; playing silently") == 1, "one warning:\n" + out[-600:])
    never_back(reads, "server killed")
    if reads:
        last_wall, _, last_clock, _ = reads[-1]
        at_kill = [r for r in reads if r[0] <= 1.5][-1]
        check(last_clock - at_kill[2] > (last_wall - at_kill[0]) - 0.3,
              f"after the loss the clock carries on: {at_kill[2]:.3f} s at {at_kill[0]:.3f}, "
              f"{last_clock:.3f} s at {last_wall:.3f}")

    # SDL's driver when one is named: it reports no latency.
    out, reads = run_probe(1, {"SDL_AUDIODRIVER": "dummy"})
    check("(dummy)" in out and "PulseAudio" not in out, "SDL_AUDIODRIVER is respected:\n" + out[:400])
    check(bool(reads) and all(r[3] == 0.0 for r in reads), "SDL reports no latency")
finally:
    subprocess.run(["pulseaudio", "--kill"], env=env, stderr=subprocess.DEVNULL)
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
print("pulse test passed")
