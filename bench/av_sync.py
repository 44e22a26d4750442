#!/usr/bin/python3
"""Times the road posts' colour flips on screen against the beats heard, in a recording that
bench/av_sync.sh made: one file holding a band of the screen (lossless, 100 grabs a second) and
the sound server's monitor, both stamped with the wall clock (FFmpeg's -copyts).

- The sound: the recording is aligned to the track make_track writes by cross-correlation, so
  each recorded sample has its track time. A beat's onset is found in that WAV near each multiple
  of the beat (60/128 s) and carried to the recording's clock through the stamp of the packet
  that holds it.
- The picture: the posts are yellow on even beats and dark purple on odd ones. A frame grabbed
  shows the flip some time within the grab period after it happened: half a period (5 ms at 100
  grabs a second) is taken off each flip's time as the grab's mean delay.

Prints the offsets picture minus sound (positive: the picture flips after the beat is heard).

Usage: av_sync.py RECORDING.nut TRACK.wav [--from SECONDS] [--beats N] [--grabs PER_SECOND]
"""
import argparse
import statistics
import subprocess
import sys
import wave

import numpy as np

BEAT = 60.0 / 128.0
RATE = 44100
WIDTH, HEIGHT = 1280, 180


def packets(path, stream):
    """Each packet's (time, bytes)."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", "packet=pts_time,size",
                          "-of", "csv=p=0", path], capture_output=True, text=True, check=True).stdout
    rows = [line.split(",") for line in out.split() if line.strip()]
    return [(float(t), int(n)) for t, n in rows if t != "N/A"]


class SoundClock:
    """The capture time of each recorded sample, from the packets' own stamps: the monitor may
    deliver less than real time at first (a sink waking up), so counting samples from the first
    stamp would not do."""

    def __init__(self, audio_packets):
        self.times = np.array([t for t, _ in audio_packets])
        sizes = np.array([n // 4 for _, n in audio_packets])  # stereo 16-bit frames
        self.starts = np.concatenate(([0], np.cumsum(sizes)[:-1]))

    def at(self, sample):
        i = max(0, int(np.searchsorted(self.starts, sample, side="right")) - 1)
        return self.times[i] + (sample - self.starts[i]) / RATE


def decode(path, arguments):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path] + arguments + ["-"], capture_output=True,
                          check=True).stdout


def yellow_counts(path):
    """Per grabbed frame: how many pixels are the posts' even-beat yellow (255, 255, 100)."""
    raw = decode(path, ["-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24"])
    frames = np.frombuffer(raw, dtype=np.uint8).reshape(-1, HEIGHT, WIDTH, 3).astype(np.int16)
    yellow = (frames[..., 0] > 215) & (frames[..., 1] > 215) & (np.abs(frames[..., 2] - 100) < 50)
    return yellow.reshape(len(frames), -1).sum(axis=1)


def read_track(path):
    with wave.open(path) as w:
        if w.getframerate() != RATE or w.getsampwidth() != 2:
            sys.exit(f"av_sync.py: {path}: expected 16-bit PCM at {RATE} Hz")
        data = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).astype(np.float64)
        return data.reshape(-1, w.getnchannels()).mean(axis=1) / 32768.0


def align(recorded, track, at):
    """L such that recorded[n] = track[n + L], from 4 s of the recording from index `at`."""
    chunk = recorded[at:at + 4 * RATE]
    best = None
    for start in range(0, len(track) - len(chunk), 8 * RATE):
        segment = track[start:start + 12 * RATE]
        if len(segment) < len(chunk):
            break
        n = 1 << int(np.ceil(np.log2(len(segment) + len(chunk))))
        corr = np.fft.irfft(np.fft.rfft(segment, n) * np.conj(np.fft.rfft(chunk, n)), n)[:len(segment) - len(chunk)]
        peak = int(np.argmax(corr))
        window = segment[peak:peak + len(chunk)]
        score = corr[peak] / (np.linalg.norm(window) * np.linalg.norm(chunk) + 1e-12)
        if best is None or score > best[0]:
            best = (score, start + peak - at)
    return best


def onset_near(track, seconds):
    """The beat's onset in the track: where its envelope first rises well above the moment before."""
    hop = RATE // 2000  # half a millisecond
    begin = int((seconds - 0.06) * RATE)
    env = np.abs(track[begin:begin + int(0.12 * RATE)])
    env = env[:len(env) // hop * hop].reshape(-1, hop).max(axis=1)
    before = np.median(env[:int(0.05 * 2000)])
    search = env[int(0.05 * 2000):]
    above = np.nonzero(search > 3.0 * before + 0.02)[0]
    if len(above) == 0:
        return None
    return (begin + (int(0.05 * 2000) + above[0]) * hop) / RATE


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("recording")
    parser.add_argument("track")
    parser.add_argument("--from", dest="start", type=float, default=18.0, help="show time of the first beat timed")
    parser.add_argument("--beats", type=int, default=30, help="beats timed")
    parser.add_argument("--grabs", type=float, default=100.0, help="screen grabs a second")
    args = parser.parse_args()

    video_times = [t for t, _ in packets(args.recording, "v:0")]
    sound = SoundClock(packets(args.recording, "a:0"))
    counts = yellow_counts(args.recording)
    if len(counts) != len(video_times):
        sys.exit(f"av_sync.py: {len(counts)} frames decoded, {len(video_times)} stamped")
    recorded = np.frombuffer(decode(args.recording, ["-map", "0:a:0", "-f", "s16le", "-ac", "1"]),
                             dtype=np.int16).astype(np.float64) / 32768.0
    track = read_track(args.track)

    # Aligned where the music plays, and again 8 s on: the two must agree (no gap, no drift).
    loud = np.nonzero(np.abs(recorded) > 0.01)[0]
    if len(loud) == 0:
        sys.exit("av_sync.py: the recording holds no sound")
    first = int(loud[0]) + RATE
    (score, lag), (score2, lag2) = align(recorded, track, first), align(recorded, track, first + 8 * RATE)
    if score < 0.9 or score2 < 0.9 or abs(lag - lag2) > RATE // 1000:
        sys.exit(f"av_sync.py: the recording does not match the track steadily: correlation {score:.3f} and "
                 f"{score2:.3f}, offsets {lag} and {lag2} samples")

    offsets, onset_shifts = [], []
    for k in range(int(np.ceil(args.start / BEAT)), int(np.ceil(args.start / BEAT)) + args.beats):
        onset = onset_near(track, k * BEAT)
        if onset is None:
            sys.exit(f"av_sync.py: no onset found near beat {k} ({k * BEAT:.3f} s)")
        onset_shifts.append(onset - k * BEAT)
        heard = sound.at(onset * RATE - lag)
        # The first frame of the new colour within half a beat of the sound.
        even = k % 2 == 0
        flip = None
        for i, t in enumerate(video_times):
            if t < heard - BEAT / 2 or i == 0:
                continue
            if t > heard + BEAT / 2:
                break
            now, before = counts[i] > 200, counts[i - 1] > 200
            if now == even and before != even:
                flip = t - 0.5 / args.grabs
                break
        if flip is None:
            sys.exit(f"av_sync.py: no flip seen within half a beat of beat {k} ({k * BEAT:.3f} s), heard at {heard - video_times[0]:.3f} s of the recording")
        offsets.append(flip - heard)

    ms = sorted(o * 1000.0 for o in offsets)
    q = statistics.quantiles(ms, n=4)
    print(f"{len(ms)} beats from {args.start:g} s: picture minus sound median {statistics.median(ms):+.1f} ms, "
          f"quartiles {q[0]:+.1f} to {q[2]:+.1f}, range {ms[0]:+.1f} to {ms[-1]:+.1f} ms "
          f"(onsets {1000 * min(onset_shifts):+.1f} to {1000 * max(onset_shifts):+.1f} ms from the beat; "
          f"alignment {score:.3f})")


if __name__ == "__main__":
    main()
