#!/usr/bin/python3
"""The live show's controls in a real window under Xvfb, keys sent with xdotool.

Paused, the show is moved by seek and step keys to a table of show times, and the screen is
compared with --shot of the same time and size: equal, pixel for pixel (a window's own
framebuffer settles a few depth ties otherwise, so held frames are drawn offscreen and copied to
it). The disk audio driver
records what was played: after a seek, the song's samples from the target, to the sample, and
after playing on from a pause, the song from the held time.

With "made", the show runs from a folder without song.wav and plays the track it makes itself,
held against SONG.wav (the same track as make_track writes it): the samples played from the start
are the track's, and a show started where the synthesis has not yet arrived (--start 100) waits
for it and plays the track from there.

Run inside xvfb-run with a 640x360 screen: quillon-demo SONG.wav [made]
"""
import array
import os
import struct
import subprocess
import sys
import tempfile
import time
import wave

from PIL import Image, ImageChops, ImageGrab

WIDTH, HEIGHT = 640, 360
RATE = 44100
FRAME_SAMPLES = RATE // 60  # song frames per frame of the replay's 60-a-second grid

program, song = sys.argv[1], sys.argv[2]
made = sys.argv[3:] == ["made"]
work = tempfile.mkdtemp()
if not made:
    os.symlink(song, os.path.join(work, "song.wav"))
failures = []


def check(condition, message):
    print(("ok: " if condition else "FAIL: ") + message, flush=True)
    if not condition:
        failures.append(message)


def keys(*names, pause=0.4):
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", *names], check=True)
    time.sleep(pause)


def grab():
    return ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).convert("RGB")


def shot(seconds):
    path = os.path.join(work, f"shot-{seconds:.4f}.png")
    subprocess.run([program, "--shot", f"{seconds:.6f}", path, "--size", f"{WIDTH}x{HEIGHT}"], cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    return Image.open(path).convert("RGB")


audio = os.path.join(work, "played.f32")
env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio)


def launch(*options):
    """The show and its window's id; "" when no window came within 10 s."""
    global log
    log = open(os.path.join(work, "show.log"), "w")
    started = subprocess.Popen([program, *options], cwd=work, env=env, stdout=log, stderr=subprocess.STDOUT)
    for _ in range(100):
        found = subprocess.run(["xdotool", "search", "--name", "^Quillon Demo$"], capture_output=True, text=True).stdout.split()
        if found:
            return started, found[0]
        if started.poll() is not None:
            break
        time.sleep(0.1)
    return started, ""


# Once in a CI run under a loaded machine the show found no X server answering ("no display")
# while the same server answered this script a moment later: such a start is tried once more.
show, window = launch()
if window == "" and show.poll() is not None:
    log.close()
    print("the show ended before its window opened; its log:\n" + open(os.path.join(work, "show.log")).read(), flush=True)
    time.sleep(1.0)
    show, window = launch()
check(window != "", "the show opened its window")
time.sleep(1.5)


def frames_sounded():
    """Frames of music the output has written so far, silence left out."""
    try:
        data = open(audio, "rb").read()
    except OSError:
        return 0
    frames = array.array("Q", data[:len(data) // 8 * 8])  # a frame: two float channels
    return len(frames) - frames.count(0)


# The opening checked below is music played before the pause: a slow build (the sanitizers')
# starts the music later after its window opens, so the pause waits for half a second of it.
deadline = time.monotonic() + 10
while frames_sounded() < RATE // 2 and time.monotonic() < deadline:
    time.sleep(0.1)

# Paused, then moved: each key's target as --shot rounds it to the replay's frames.
keys("space")
table = [
    (("Home",), 0.0),
    (("2",), 1644 / 60),                           # 20 % of 137 s
    (("5",), 68.5),
    (("period", "period", "period"), 4113 / 60),   # three frames on
    (("comma",), 4112 / 60),
    (("shift+Right",), 4140 / 60),                 # one beat on: 68.5167 + 0.46875 s
    (("7",), 5754 / 60),                           # 70 %: the sun's last seconds
    (("9",), 7398 / 60),                           # 90 %: the burst
]
for names, seconds in table:
    keys(*names)
    screen, expected = grab(), shot(seconds)
    differing = sum(1 for pixel in ImageChops.difference(screen, expected).getdata() if pixel != (0, 0, 0))
    if differing:
        screen.save(os.path.join(work, f"screen-{seconds:.4f}.png"))
    # Drawn straight into the window, 1 to 8 pixels of depth ties differ here (a window light on
    # its building, a post's foot on a floor line, tunnel cube edges); a wrong frame, thousands.
    check(differing == 0, f"paused after {' '.join(names)}: the screen is --shot {seconds:.4f} "
                                         f"({differing} pixels differ)")

# Seek while paused to 68.5 s and play on; then a seek while playing to 27.4 s (20 %).
keys("5")
keys("space", pause=1.0)
keys("2", pause=1.0)
keys("Escape", pause=0.0)
status = show.wait(timeout=20)
log.close()
check(status == 0, f"Escape ends the show with status 0 (got {status})")
print(open(os.path.join(work, "show.log")).read())


def song_bytes(first_frame, frames):
    """The song's samples as the device gets them: 16-bit values / 32768 as floats."""
    with wave.open(song) as source:
        source.setpos(first_frame)
        data = source.readframes(frames)
    values = struct.unpack(f"<{len(data) // 2}h", data)
    return struct.pack(f"<{len(values)}f", *(v / 32768.0 for v in values))


played = open(audio, "rb").read()
frame_bytes = 8  # two float channels


def played_from(target_frame, after, label):
    """Where the song from target_frame begins in what was played, searched from byte `after`."""
    probe = song_bytes(target_frame, RATE // 10)
    at = played.find(probe, after)
    check(at >= 0 and at % frame_bytes == 0, f"{label}: the song's samples from frame {target_frame} were played")
    return at


def sounding(data):
    """The frames that are not silence: an output that ran dry on a busy machine wrote silence
    between the song's frames, which leaves them in order."""
    frames = (data[i:i + frame_bytes] for i in range(0, len(data) - frame_bytes + 1, frame_bytes))
    return b"".join(frame for frame in frames if frame != bytes(frame_bytes))


begun = played_from(0, 0, "the start")
resumed = played_from(4110 * FRAME_SAMPLES, 0, "playing on from 68.5 s after a pause")
if 0 <= begun < resumed:
    # Up to the pause (however soon a busy machine let it come), the song from its first frame.
    opening = sounding(played[begun:resumed])
    check(len(opening) > RATE // 4 * frame_bytes and opening == sounding(song_bytes(0, len(opening) // frame_bytes + RATE))[:len(opening)],
          f"from the start to the pause, the song in order ({len(opening) // frame_bytes} frames)")
sought = played_from(1644 * FRAME_SAMPLES, resumed, "the seek to 27.4 s while playing")
if resumed >= 0 and sought > resumed:
    # From each landing, every sample is the song's, in order, up to the next seek or the end.
    run = played[resumed:sought]
    check(run == song_bytes(4110 * FRAME_SAMPLES, len(run) // frame_bytes), "after playing on, the song in order")
    rest = played[sought:]
    check(rest == song_bytes(1644 * FRAME_SAMPLES, len(rest) // frame_bytes), "after the seek, the song in order to the end")
    check(len(run) / frame_bytes / RATE > 0.5, "the music played on after the pause")
    # Nothing was played while paused: silence, then the held time's samples.
    gap = RATE // 5 * frame_bytes
    check(played[resumed - gap:resumed] == b"\0" * gap, "silence while paused, just before playing on")

if made:
    # Started where the synthesis has not arrived yet: held until it has, then the track from
    # there, and nothing before it.
    os.remove(audio)
    show, window = launch("--start", "100")
    check(window != "", "the show started at 100 s opened its window")
    # A second of music, then Escape. The show's length is wall-clock time, which runs while it
    # waits: from 100 s it has 37 s, far more than a starved synthesis needs to get there.
    deadline = time.monotonic() + 60
    while frames_sounded() < RATE and show.poll() is None and time.monotonic() < deadline:
        time.sleep(0.1)
    if window:
        keys("Escape", pause=0.0)
    status = show.wait(timeout=20)
    log.close()
    shown = open(os.path.join(work, "show.log")).read()
    print(shown)
    check(status == 0, f"the show started at 100 s ends with status 0 (got {status})")
    check("INFO: SONG: no song.wav" in shown, "the show said it plays the track it makes")
    played = open(audio, "rb").read()
    heard = played.lstrip(b"\0")
    skipped = len(played) - len(heard)
    heard = played[skipped - skipped % frame_bytes:]
    check(len(heard) > RATE * frame_bytes, f"the music played from 100 s ({len(heard) // frame_bytes} frames)")
    check(heard == song_bytes(100 * RATE, len(heard) // frame_bytes), "after the wait, the song from 100 s in order")

if failures:
    print(f"FAIL: {len(failures)} checks failed; files kept in {work}")
    sys.exit(1)
print("PASS: live controls")
