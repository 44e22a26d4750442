"""The page in a browser engine (chromium, firefox or webkit; see browsers.py), one browser at a
time, against the desktop program. A site either makes the default track in a Worker (index.html's
data-music="made", the default) or plays music files ("files"); a group runs on the sites it is
for. Groups, each in every engine unless said:
  frames    ?t= frames against --shot, pixel for pixel
  live      loading to playing, the music clock, resizing, Escape, WebGL2, the end; in step
            with the music on the first frames after the page was hidden; a fault in the show's
            WebAssembly, as it starts or in a callback, fails the page
  errors    (files) music files missing or holding text, a missing file passed over, bad queries
  music     (files) each shipped music file decodes in step with the WAV
  pieces    (files) Ogg Opus decoded in pieces as it arrives joins into the file's whole decode
  track     (made) the made track is the WAV's samples; ready before it is all made; a start and a
            seek past what is made wait for it, then land on its samples and frame
  track_errors (made) the Worker or its WebAssembly missing, mistyped or refused: the page fails;
                      a fault in making the track: made again from where it stopped
  sound     the silent clock when audio never starts; the wait while the system holds audio;
            (firefox) no sound server at all
  graphics  a lost WebGL context, restored
  webgl_off (chromium) WebGL turned off
  site      (chromium) the site folder's files and download size; the page's zoom and share tags;
            the service worker's list
  app       (chromium) installable, its manifest's icons load
  offline   a second visit from the kept files, and one with no network, plays; a kept file not
            as built fetched anew; a worker that fails to install; a new build replacing the old
  touch     (chromium) a tap starts the show; a phone's viewport in both orientations
  phone     a page taller than wide (chromium: an emulated phone with touch) shows the show in a
            16:9 box of --shot's frames, and fills the screen turned; the control bar's names,
            time and buttons clear of each other, thumb-sized on a touch screen; full screen's
            request to turn sideways never stops the show
  slow_line (chromium) the first picture at once and the show ready on a 10 Mbit/s line (files);
            made: ready on a 1.6 Mbit/s line with 150 ms latency
  ear       the show time at each frame against the position heard then (heard.py), also with
            ?audio-delay; Plus and Minus nudge the delay within its limits; the show glides to a
            new delay or latency
  controls  pause and seek keys land on --shot's frames; ?hud draws the display in its corner;
            the music in step after a seek and a pause; the control bar seeks, shows and hides

Run: web_test.py ENGINE SITE_DIR QUILLON_DEMO OUT_DIR [unittest arguments, e.g. FramesTest]
The made track is held against the WAV make_track wrote: $QUILLON_TEST_SONG, else tests/song.wav
beside QUILLON_DEMO."""
import array
import base64
import gzip
import hashlib
import html.parser
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import warnings
import wave

import browsers
import heard
import png

ENGINE = SITE = QUILLON_DEMO = OUT = None
SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SITE_MUSIC = None  # "made" or "files", from the site's index.html
WIDTH, HEIGHT = 1280, 720
# Chromium, where the page's tests began, keeps its longer list.
FRAME_TIMES = {"chromium": [0, 20, 30, 50, 75, 96.75, 100, 120, 129, 133], "firefox": [0, 30, 96.75, 120],
               "webkit": [0, 30, 96.75, 120]}
# Every engine draws the frames of --shot bit for bit on llvmpipe; an engine that truly differed
# would get a tolerance here (at most 1 % of pixels off by more than 24 in a channel).
FRAME_TOLERANCE = {"chromium": (0, 0.0), "firefox": (0, 0.0), "webkit": (0, 0.0)}
# Full screen asked for by the click, as each engine answers it when run as these tests run it.
FULLSCREEN_GRANTED = {"chromium": True, "firefox": True, "webkit": True}
# What the page fetches to play but the music, gzipped. A site of music files has no track Worker to
# fetch; it keeps its own limit, which the app's files (service worker, favicon) raised from 100 KB.
SITE_BUDGET_BYTES = {"files": 110 * 1024, "made": 150 * 1024}
# The page's modules, each site holding those of its own way to its music.
PAGE_MODULES = {f"page/{name}.js" for name in ["audio", "clock", "controls", "graphics", "http_status", "input", "main",
                                               "notices", "page_state", "query", "samples", "show"]}
# Every site is an installable app kept offline by its service worker; installers, link previews and
# the browser's tab alone fetch the manifest and pictures.
APP_FILES = {"page/offline.js", "service_worker.js", "favicon.png", "manifest.webmanifest", "icon-192.png", "icon-512.png",
             "share.png"}
NOT_PLAYED = {"manifest.webmanifest", "icon-192.png", "icon-512.png", "share.png"}
SITE_FILES = {"files": APP_FILES | PAGE_MODULES | {"index.html", "page/music.js", "page/opus_pieces.js", "quillon-demo.js",
                                       "quillon-demo.wasm", "song.opus", "song.m4a", "song.wav"},
              "made": APP_FILES | PAGE_MODULES | {"index.html", "page/track.js", "quillon-demo.js", "quillon-demo.wasm",
                                      "track_worker.js", "track_worker.wasm"}}
MUSIC_FILES = ["song.opus", "song.m4a"]  # the compressed files, each held against song.wav
MAX_MUSIC_OFFSET_MS = 1.0
SONG_PATHS = ["/song.opus", "/song.m4a", "/song.wav"]
SLOW_LINE = 10_000_000 // 8  # bytes a second
SLOWER_LINE, SLOWER_LINE_LATENCY_MS = 1_600_000 // 8, 150

# Compares the canvas with a reference PNG served by the test, pixel for pixel, in the page:
# pixels differing at all, by more than the given amount in a channel, and at all inside the
# given top left corner (width, height).
COMPARE_SCRIPT = """(async () => {
  const [cornerWidth, cornerHeight] = %r;
  const image = new Image();
  image.src = %r;
  await image.decode();
  const canvas = document.getElementById('canvas');
  const w = image.width, h = image.height;
  if (canvas.width !== w || canvas.height !== h) return { error: `canvas ${canvas.width}x${canvas.height}, reference ${w}x${h}` };
  const pixels = (source) => {
    const scratch = document.createElement('canvas');
    scratch.width = w;
    scratch.height = h;
    const context = scratch.getContext('2d');
    context.drawImage(source, 0, 0);
    return context.getImageData(0, 0, w, h).data;
  };
  const a = pixels(image), b = pixels(canvas);
  let differing = 0, far = 0, lit = 0, inCorner = 0;
  for (let i = 0; i < a.length; i += 4) {
    const d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));
    if (d > 0) differing++;
    if (d > 0 && (i / 4) %% w < cornerWidth && Math.floor(i / 4 / w) < cornerHeight) inCorner++;
    if (d > %d) far++;
    if (b[i] + b[i + 1] + b[i + 2] > 90) lit++;
  }
  return { differing, far, lit, inCorner, total: w * h };
})()"""

# Samples show time and wall time at every animation frame for the given milliseconds. The wall
# time is the frame's own, given to each of its callbacks: the show read its clock at the start of
# the frame, and the time at this callback, after the show has drawn, would add the drawing's
# length, which varies from frame to frame (tens of milliseconds on a loaded machine).
SAMPLE_SCRIPT = """new Promise((resolve) => {
  const samples = [];
  const end = performance.now() + %d;
  const step = (now) => {
    samples.push([now, window.quillonShowTime()]);
    if (now < end) requestAnimationFrame(step); else resolve(samples);
  };
  requestAnimationFrame(step);
})"""

# The share of lit pixels in the frame the show draws next, read back in the same animation frame
# (the show's callback was asked for first, so it runs first).
DRAWN_SCRIPT = """new Promise((resolve) => requestAnimationFrame(() => {
  const canvas = document.getElementById('canvas');
  const gl = canvas.getContext('webgl2');
  const w = canvas.width, h = canvas.height;
  const pixels = new Uint8Array(w * h * 4);
  gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  let lit = 0;
  for (let i = 0; i < pixels.length; i += 4) if (pixels[i] + pixels[i + 1] + pixels[i + 2] > 90) lit++;
  resolve(lit / (w * h));
}))"""

# Decodes song.wav and each compressed file at 44.1 kHz and finds, in a window near the start
# and one near the end, the lag (in frames, positive when the file is late) at which the two
# correlate best, with the normalised correlation there. The signals are differentiated first:
# the music's steady bass would otherwise correlate almost as well one period away as in step;
# its onsets only line up in step.
OFFSET_SCRIPT = """(async () => {
  const decode = async (file) => {
    const bytes = await (await fetch(file)).arrayBuffer();
    const buffer = await new OfflineAudioContext(2, 1, 44100).decodeAudioData(bytes);
    const slope = new Float32Array(buffer.length);
    for (let c = 0; c < buffer.numberOfChannels; c++) {
      const data = buffer.getChannelData(c);
      for (let i = 1; i < data.length; i++) slope[i] += data[i] - data[i - 1];
    }
    return slope;
  };
  const lag = (a, b, at, size, reach) => {
    let best = -Infinity, bestLag = 0;
    for (let k = -reach; k <= reach; k++) {
      let sum = 0;
      for (let i = at; i < at + size; i++) sum += a[i] * b[i + k];
      if (sum > best) { best = sum; bestLag = k; }
    }
    let ea = 0, eb = 0;
    for (let i = at; i < at + size; i++) { ea += a[i] * a[i]; eb += b[i + bestLag] * b[i + bestLag]; }
    return { lag: bestLag, correlation: best / Math.sqrt(ea * eb) };
  };
  const reference = await decode('song.wav');
  const results = { 'song.wav': { length: reference.length } };
  for (const file of %s) {
    const encoded = await decode(file);
    results[file] = { length: encoded.length, windows: [10, 128].map((s) => lag(reference, encoded, s * 44100, 16384, 2048)) };
  }
  return results;
})()"""

# Holds every AudioContext suspended, as a browser's policy or a missing output may: resume()
# never settles and a context that starts running is suspended at once.
HOLD_AUDIO_PRELUDE = """<script>
(() => {
  const Original = window.AudioContext;
  window.AudioContext = class extends Original {
    constructor(...args) { super(...args); super.suspend(); }
    resume() { return new Promise(() => {}); }
  };
})();
</script>"""

STATE = "(document.body ? document.body.dataset.state : '')"
NOTICE = "document.getElementById('notice').textContent"


class BrowserCase(unittest.TestCase):
    engines = browsers.ENGINES
    music = ("made", "files")  # the sites it runs on
    chromium_flags = ()
    sound = True

    @classmethod
    def setUpClass(cls):
        if ENGINE not in cls.engines:
            raise unittest.SkipTest(f"{cls.__name__} runs in {', '.join(cls.engines)} only")
        if SITE_MUSIC not in cls.music:
            raise unittest.SkipTest(f"{cls.__name__} runs on a site whose music is {' or '.join(cls.music)} only")
        cls.site = browsers.Site(SITE)
        cls.browser = browsers.launch(ENGINE, cls.chromium_flags, cls.sound)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.site.close()

    def setUp(self):
        self.site.overrides = {}
        self.site.extra_prelude = ""

    def open(self, query="", width=WIDTH, height=HEIGHT):
        page = self.browser.new_page(width, height)
        page.navigate(self.site.url + "index.html" + query)
        return page

    def wait_for_state(self, page, states, timeout=90):
        wanted = " || ".join(f"s === '{s}'" for s in states)
        return page.wait_for(f"(() => {{ const s = {STATE}; return ({wanted}) ? s : ''; }})()", timeout)

    def assert_in_step(self, show, music, step_age, shown=None):
        """The show time within MAX_MUSIC_DRIFT of the music's position, but ahead of it by as long
        as the context's time has not moved (the page carries its last step on meanwhile)."""
        self.assertLess(music - show, MAX_MUSIC_DRIFT, shown or (show, music))
        self.assertLess(show - music, MAX_MUSIC_DRIFT + step_age, shown or (show, music, step_age))

    def reach_state(self, page, state, timeout=90):
        """Waits until the page is in state, or fails naming what it reached instead. The page is
        described only then: one more script run on a passing page is one more chance for a
        driver to stumble (WebKitGTK's once could not parse a result just after "ready")."""
        reached = self.wait_for_state(page, [state, "error"], timeout)
        if reached != state:
            self.fail(f"wanted state {state}, reached {reached or 'nothing'}: {page.describe()}")

    def play(self, page):
        """Clicks the middle of a ready or ended page: the show plays."""
        seen = page.evaluate("window.__pointer.length")
        page.click(WIDTH // 2, HEIGHT // 2)
        reached = self.wait_for_state(page, ["playing", "error"], 10)
        if reached != "playing":
            self.fail(f"wanted state playing, reached {reached or 'nothing'}; the pointer's events since the click: "
                      f"{page.evaluate(f'window.__pointer.slice({seen})')}; {page.describe()}")

    def start_show(self, page):
        self.reach_state(page, "ready")
        self.play(page)

    def start_with_music(self, after_seconds):
        """A new page whose show plays, with the music's reads noted, once the audio runs and the
        show is past after_seconds."""
        page = self.open()
        self.reach_state(page, "ready")
        page.evaluate(note_music_reads())
        self.play(page)
        page.wait_for(f"quillonPage.audio.state === 'running' && window.quillonShowTime() > {after_seconds}", 20)
        return page

    def expect_error(self, page, *fragments):
        self.assertEqual(self.wait_for_state(page, ["error", "ready", "shot"]), "error")
        message = page.evaluate("document.getElementById('message').textContent")
        self.assertTrue(page.evaluate("getComputedStyle(document.getElementById('error')).display !== 'none'"))
        for fragment in fragments:
            self.assertIn(fragment, message)
        # The page shows the FATAL line the console printed.
        self.assertIn(message, page.console_lines())
        page.close()

    def sample_clock(self, page, milliseconds):
        """(wall seconds, show seconds, frames) over that time; show time never goes back."""
        samples = page.evaluate(SAMPLE_SCRIPT % milliseconds, timeout=30)
        for before, after in zip(samples, samples[1:]):
            self.assertGreaterEqual(after[1], before[1])
        return (samples[-1][0] - samples[0][0]) / 1000, samples[-1][1] - samples[0][1], len(samples)

    def paused_at(self, page, seconds):
        page.wait_for(f"quillonPage.controls.paused && Math.abs(window.quillonShowTime() - {seconds}) < 1e-4", 10)

    def start_at_test_size(self, page):
        """The show started, out of the full screen the click asked for: Firefox and WebKitGTK
        grant it at their screen's size, and the frames are compared at the test's."""
        self.start_show(page)
        page.evaluate("document.fullscreenElement ? document.exitFullscreen() : null")
        page.wait_for(f"(() => {{ const c = document.getElementById('canvas');"
                      f" return c.width === {WIDTH} && c.height === {HEIGHT}; }})()", 10)

    def compare_with_shot(self, page, seconds, name, corner=(0, 0)):
        """The paused page's canvas against --shot of that time at the test's size."""
        reference = os.path.join(OUT, f"desktop-key-{seconds:.4f}.png")
        subprocess.run([QUILLON_DEMO, "--shot", f"{seconds:.4f}", reference, "--size", f"{WIDTH}x{HEIGHT}"],
                       check=True, stdout=subprocess.DEVNULL)
        with open(reference, "rb") as file:
            self.site.extra_files["/reference.png"] = file.read()
        # The canvas alone: the control bar stays over it while paused.
        page.evaluate("document.getElementById('controls').style.visibility = 'hidden'")
        self.site.extra_files["/drawn.png"] = page.screenshot()
        page.evaluate("document.getElementById('controls').style.visibility = ''")
        with open(os.path.join(OUT, f"{ENGINE}-{name}-{seconds:.4f}.png"), "wb") as file:
            file.write(self.site.extra_files["/drawn.png"])
        result = page.evaluate(SCREEN_COMPARE_SCRIPT % (list(corner), f"/reference.png?{seconds}", 0))
        self.assertNotIn("error", result)
        print(f"{ENGINE} {name} t={seconds:.4f}: {result['differing']} pixels differ, {result['inCorner']} in the corner",
              file=sys.stderr)
        return result


class FramesTest(BrowserCase):
    def test_frames_match_the_desktop_shots(self):
        os.makedirs(OUT, exist_ok=True)
        tolerance, share_limit = FRAME_TOLERANCE[ENGINE]
        for seconds in FRAME_TIMES[ENGINE]:
            with self.subTest(t=seconds):
                reference = os.path.join(OUT, f"desktop-{seconds:06.2f}.png")
                subprocess.run([QUILLON_DEMO, "--shot", str(seconds), reference, "--size", f"{WIDTH}x{HEIGHT}"],
                               check=True, stdout=subprocess.DEVNULL)
                with open(reference, "rb") as file:
                    self.site.extra_files["/reference.png"] = file.read()
                page = self.open(f"?t={seconds}&size={WIDTH}x{HEIGHT}")
                self.reach_state(page, "shot")
                self.assertAlmostEqual(page.evaluate("window.quillonShowTime()"), seconds, places=3)
                with open(os.path.join(OUT, f"{ENGINE}-{seconds:06.2f}.png"), "wb") as file:
                    file.write(page.screenshot())
                result = page.evaluate(COMPARE_SCRIPT % ([0, 0], "/reference.png", tolerance))
                self.assertNotIn("error", result)
                print(f"{ENGINE} t={seconds}: {result['differing']} pixels differ, {result['far']} by more "
                      f"than {tolerance}", file=sys.stderr)
                self.assertLessEqual(result["far"], share_limit * result["total"], page.describe())
                # A frame of background alone would pass against a blank reference; these are drawn.
                self.assertGreater(result["lit"], result["total"] // 200)
                page.close()


# Notes, each time the show reads the page's clock, the play position of the music heard at the
# time it reads it for (the frame's): of the buffer sources started and not stopped, the one
# started last whose start time has come, where in the song its first sample is (its piece's
# first frame plus its offset) and the context time it plays at, taken at the context time heard
# (heard.py: the output's timestamp where the engine reports it truly, else the context's time
# less the latency it reports; filled in by note_music_reads()). Read at the same moment, the
# two compare the show's time with the music's whatever the frame then costs to draw (WebKitGTK's
# took a few hundred milliseconds here). Every start is also noted in window.sourceStarts, in order.
NOTE_MUSIC_READS = """(() => {
  const start = AudioBufferSourceNode.prototype.start, stop = AudioBufferSourceNode.prototype.stop;
  const live = new Map();
  window.sourceStarts = [];
  AudioBufferSourceNode.prototype.start = function (when, offset) {
    const piece = quillonPage.pieces.find((p) => p.buffer === this.buffer);
    const rate = this.buffer.sampleRate;
    const started = { at: (piece ? piece.start / rate : 0) + (offset || 0), when: Math.max(when || 0, this.context.currentTime),
                      frame: piece ? piece.start + Math.round((offset || 0) * rate) : -1, asked: when || 0 };
    live.set(this, started);
    window.sourceStarts.push(started);
    return start.apply(this, arguments);
  };
  AudioBufferSourceNode.prototype.stop = function () {
    live.delete(this);
    return stop.apply(this, arguments);
  };
  const clock = quillonPage.clock, position = clock.position;
  let seenTime = -1, seenAt = 0;
  window.clockReads = 0;
  clock.position = function () {
    window.clockReads++;
    const at = clock.frameAt;  // the frame's time the show reads its clock for, or 0
    const value = position.call(this);
    const audio = quillonPage.audio, contextTime = audio.currentTime;
    const now = performance.now() / 1000, then = at || now;
    const stamp = audio.getOutputTimestamp();
    const heardTime = %s ? stamp.contextTime + then - stamp.performanceTime / 1000
                         : contextTime - (now - then) - (audio.outputLatency || 0) - (audio.baseLatency || 0);
    let playing = null;
    for (const started of live.values()) if (started.when <= heardTime && (!playing || started.when >= playing.when)) playing = started;
    if (contextTime !== seenTime) {
      seenTime = contextTime;
      seenAt = now;
    }
    window.musicAtRead = playing ? playing.at + heardTime - playing.when : NaN;
    window.musicStepAge = now - seenAt;
    return value;
  };
})()"""
# The show time of the frame just drawn and the music's position when it read its clock, taken
# in the animation frame after the show's. The context's time moves in steps (a few milliseconds,
# some tens in Firefox on a loaded machine), so the music itself may be ahead of that position by
# as long as the context has shown it: the third value.
MUSIC_POSITION_SCRIPT = """new Promise((resolve) => requestAnimationFrame(
  () => resolve([window.quillonShowTime(), window.musicAtRead, window.musicStepAge])))"""
MAX_MUSIC_DRIFT = 0.020  # seconds between the show time and the music's position


def note_music_reads():
    return NOTE_MUSIC_READS % ("true" if heard.STAMPED[ENGINE] else "false")
HIDDEN_SECONDS = 3
FRAMES_BACK = 5
# Notes MUSIC_POSITION_SCRIPT's three values in each of the first animation frames after the page
# is shown again.
NOTE_FIRST_FRAMES_BACK = """(() => {
  window.__framesBack = [];
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible') return;
    const note = () => {
      window.__framesBack.push([window.quillonShowTime(), window.musicAtRead, window.musicStepAge]);
      if (window.__framesBack.length < %d) requestAnimationFrame(note);
    };
    requestAnimationFrame(note);
  });
})()"""


class LiveTest(BrowserCase):
    def test_live_page_from_loading_to_playing(self):
        page = self.open()
        self.reach_state(page, "ready")
        states = page.evaluate("window.__states")
        self.assertEqual([s for s, _ in states], ["loading", "ready"])
        print(f"{ENGINE}: load to ready {states[1][1] / 1000:.2f} s with {page.evaluate('quillonPage.songFile')}",
              file=sys.stderr)
        if SITE_MUSIC == "files":
            # The progress bar went to the end of the download; the first playable file was taken.
            self.assertEqual(page.evaluate("document.getElementById('fill').style.width"), "100%")
            self.assertEqual(page.evaluate("quillonPage.songFile"), page.evaluate("quillonPage.music.playable()[0].file"))
        else:
            # Ready with the first block made: the track's whole length known, no file fetched.
            self.assertGreater(page.evaluate("quillonPage.madeFrames"), 0)
            self.assertEqual(page.evaluate("quillonPage.song.length"), wav_frames())
            self.assertEqual(page.evaluate("performance.getEntriesByType('resource').filter((r) => /song\\./.test(r.name)).length"), 0)
        # The start card warns of the flashing lights.
        self.assertIn("flashing lights", page.evaluate("document.getElementById('start').textContent"))

        # The context is WebGL2: a canvas holding a WebGL 1 context returns null here.
        self.assertTrue(page.evaluate(
            "document.getElementById('canvas').getContext('webgl2') instanceof WebGL2RenderingContext"))
        lines = page.console_lines()
        self.assertTrue(any("WebGL 2.0" in line for line in lines), lines)

        self.play(page)
        page.wait_for("window.quillonShowTime() > 0.5", 20)

        # Three seconds of wall time are three seconds of show time, frame by frame never back.
        wall, show, frames = self.sample_clock(page, 3000)
        print(f"{ENGINE}: {frames} frames: wall {wall:.3f} s, show {show:.3f} s", file=sys.stderr)
        self.assertGreater(frames, 10)
        self.assertAlmostEqual(show, wall, delta=0.1)
        self.assertEqual(page.evaluate(NOTICE), "")

        # The click asked for full screen and each engine here grants it (as the README says).
        # The browser takes the first Escape to leave it and the show plays on.
        self.assertEqual(page.evaluate("document.fullscreenElement !== null"), FULLSCREEN_GRANTED[ENGINE])
        if FULLSCREEN_GRANTED[ENGINE]:
            page.press_escape()
            page.wait_for("document.fullscreenElement === null", 10)
            self.assertEqual(page.state(), "playing")

        # The canvas follows a new viewport, in device pixels, from the next frame.
        page.resize(800, 600)
        page.wait_for("(() => { const c = document.getElementById('canvas'); return c.width === 800 && c.height === 600; })()", 10)
        drawn = page.evaluate("window.quillonShowTime()")
        page.wait_for(f"window.quillonShowTime() > {drawn}", 10)
        self.assertEqual(page.evaluate("document.getElementById('canvas').getContext('webgl2').drawingBufferWidth"), 800)

        # Escape reaching the page ends the show early.
        page.press_escape()
        self.assertEqual(self.wait_for_state(page, ["ended", "error"], 10), "ended")
        self.assertTrue(any(line.startswith("INFO: SHOW:") for line in page.console_lines()))
        # A click plays it again from the start.
        page.click(400, 300)
        self.assertEqual(self.wait_for_state(page, ["playing", "error"], 10), "playing")
        page.wait_for("window.quillonShowTime() > 0.2", 20)
        self.assertLess(page.evaluate("window.quillonShowTime()"), 10.0)
        page.close()

    def test_a_fault_as_the_show_starts_fails_the_page(self):
        # The click's call into the show throwing (WebKitGTK's WebAssembly faults now and then)
        # ends in the page's error with the fault, not on the start card with the music running.
        page = self.open()
        self.reach_state(page, "ready")
        page.evaluate("window.Module._QuillonPlay = () => { throw new WebAssembly.RuntimeError('Out of bounds memory access'); }")
        page.click(WIDTH // 2, HEIGHT // 2)
        self.wait_for_state(page, ["error"], 10)  # the click may be handled after the driver's call returns
        self.expect_error(page, "FATAL: PAGE: the show stopped: while starting: Out of bounds memory access")

    def test_a_fault_in_a_callback_of_the_show_fails_the_page(self):
        # A fault out of one of the show's timers: the page says so, where it stayed as it was.
        page = self.open()
        self.reach_state(page, "ready")
        page.evaluate("setTimeout(() => { throw new WebAssembly.RuntimeError('Out of bounds memory access'); })")
        self.wait_for_state(page, ["error"], 10)
        self.expect_error(page, "FATAL: PAGE: the show stopped: Out of bounds memory access")

    def test_in_step_on_the_first_frames_after_being_hidden(self):
        page = self.start_with_music(1)
        page.evaluate(NOTE_FIRST_FRAMES_BACK % FRAMES_BACK)
        page.hide()
        page.wait_for("document.visibilityState === 'hidden'", 10)
        hidden, reads = page.evaluate("[window.quillonShowTime(), window.clockReads]")
        time.sleep(HIDDEN_SECONDS)
        # The show's frames stopped, or nearly (Firefox draws a hidden tab about once a second).
        drawn = page.evaluate("window.clockReads") - reads
        print(f"{ENGINE}: {drawn} frames while hidden for {HIDDEN_SECONDS} s", file=sys.stderr)
        self.assertLessEqual(drawn, HIDDEN_SECONDS + 1)
        page.show()
        back = page.wait_for(f"window.__framesBack.length >= {FRAMES_BACK} && window.__framesBack", 20)
        print(f"{ENGINE}: hidden at {hidden:.3f} s; first frames back (show, music, the music's step age): "
              f"{', '.join(f'({show:.3f}, {music:.3f}, {age:.3f})' for show, music, age in back)}", file=sys.stderr)
        self.assertGreater(back[0][0], hidden + HIDDEN_SECONDS - 0.5)  # the music played on meanwhile
        for show, music, step_age in back:
            self.assert_in_step(show, music, step_age, back)
        self.assertEqual(page.state(), "playing")
        page.close()

    def test_show_ends_after_its_length_and_plays_again(self):
        page = self.open("?start=135")
        self.start_show(page)
        self.assertEqual(self.wait_for_state(page, ["ended", "error"], 15), "ended")
        self.assertGreater(page.evaluate("window.quillonShowTime()"), 136.5)
        # The end card sits in a corner, away from the closing text in the middle, and offers
        # to play again; it writes no text of its own over the show's.
        card = page.evaluate("(() => { const r = document.querySelector('#again .card').getBoundingClientRect();"
                             " return [r.left, r.top, r.right, r.bottom, innerWidth, innerHeight]; })()")
        left, top, right, bottom, width, height = card
        self.assertTrue(bottom < height * 0.3 and right < width * 0.5, card)
        self.assertNotIn("thank you", page.evaluate("document.getElementById('again').textContent").lower())
        self.assertIn("play again", page.evaluate("document.getElementById('again').textContent").lower())
        self.play(page)
        page.close()

    def test_first_picture_is_the_shot(self):
        # The picture the page shows while it waits for the click, drawn once its start-up's
        # tasks are done, is --shot's frame of the start time at the canvas's size.
        os.makedirs(OUT, exist_ok=True)
        tolerance, share_limit = FRAME_TOLERANCE[ENGINE]
        for query, seconds in (("", 0.0), ("?start=96.75", 96.75)):
            with self.subTest(query=query):
                reference = os.path.join(OUT, f"desktop-first-{seconds:.4f}.png")
                subprocess.run([QUILLON_DEMO, "--shot", f"{seconds:.4f}", reference, "--size", f"{WIDTH}x{HEIGHT}"],
                               check=True, stdout=subprocess.DEVNULL)
                with open(reference, "rb") as file:
                    self.site.extra_files["/reference.png"] = file.read()
                page = self.open(query)
                self.reach_state(page, "ready")
                # The canvas alone: the start card lies over it. Hidden, then painted so, before the
                # screenshot: WebKitGTK's shows the last frame painted, the card still on it.
                page.evaluate("new Promise((resolve) => {"
                              " document.querySelectorAll('body > :not(canvas)').forEach((e) => { e.style.visibility = 'hidden'; });"
                              " requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve))); })")
                self.site.extra_files["/drawn.png"] = page.screenshot()
                with open(os.path.join(OUT, f"{ENGINE}-first-{seconds:.4f}.png"), "wb") as file:
                    file.write(self.site.extra_files["/drawn.png"])
                result = page.evaluate(SCREEN_COMPARE_SCRIPT % ([0, 0], f"/reference.png?{seconds}", tolerance))
                self.assertNotIn("error", result)
                print(f"{ENGINE} first picture{query}: {result['differing']} pixels differ, {result['far']} by more "
                      f"than {tolerance}", file=sys.stderr)
                self.assertLessEqual(result["far"], share_limit * result["total"], page.describe())
                self.assertGreater(result["lit"], result["total"] // 200)
                self.assertEqual(page.state(), "ready")
                page.close()


class ErrorsTest(BrowserCase):
    music = ("files",)

    def music_failure(self, override, words):
        for path in SONG_PATHS:
            self.site.overrides[path] = override
        page = self.open()
        page.wait_for("window.quillonPage", 20)
        tried = page.evaluate("quillonPage.music.playable().map((m) => m.file)")
        self.assertEqual(tried[-1], "song.wav")
        # Every file the browser could play was tried, named with the cause they share.
        self.expect_error(page, "FATAL: FILEIO: [song.wav]", f"[{', '.join(tried)}] {words}")

    def test_music_missing(self):
        self.music_failure(404, "HTTP 404")

    def test_music_holding_text(self):
        self.music_failure(b"This is not a music file, only some text.\n" * 20, "the browser cannot decode it")

    def test_missing_file_passed_over(self):
        self.site.overrides["/song.opus"] = 404
        page = self.open()
        self.reach_state(page, "ready")
        self.assertEqual(page.evaluate("quillonPage.songFile"), page.evaluate("quillonPage.music.playable()[1].file"))
        page.close()

    def test_bad_query(self):
        # The query goes through the desktop's option checks, with their words.
        for query, words in (("?t=abc", "bad --shot time 'abc'"), ("?t=10&size=12", "bad --size '12'"),
                             ("?start=200", "bad --start '200'"), ("?loop=5", "--loop needs FROM and TO"),
                             ("?loop=9,3", "bad --loop"), ("?t=10&hud", "--loop and --hud are for the live show only"),
                             ("?audio-delay=2", "bad --audio-delay '2': expected seconds from -1 to 1"),
                             ("?audio-delay=soon", "bad --audio-delay 'soon'"),
                             ("?t=10&audio-delay=0.1", "--audio-delay is for the live show only")):
            with self.subTest(query=query):
                self.expect_error(self.open(query), "FATAL: PAGE: " + words)


class MusicTest(BrowserCase):
    music = ("files",)

    def test_compressed_music_in_step_with_the_wav(self):
        self.site.extra_files["/blank.html"] = b"<!doctype html><title>music</title>"
        page = self.browser.new_page(WIDTH, HEIGHT)
        page.navigate(self.site.url + "blank.html")
        page.wait_for("document.readyState === 'complete'", 20)
        results = page.evaluate(OFFSET_SCRIPT % MUSIC_FILES, timeout=120)
        frames = results["song.wav"]["length"]
        for file in MUSIC_FILES:
            with self.subTest(file=file):
                result = results[file]
                lags = [window["lag"] for window in result["windows"]]
                print(f"{ENGINE} {file}: {result['length'] - frames:+d} frames long, offset "
                      f"{', '.join(f'{lag / 44.1:+.3f} ms' for lag in lags)} (start, end), correlation "
                      f"{', '.join(format(w['correlation'], '.4f') for w in result['windows'])}", file=sys.stderr)
                for window in result["windows"]:
                    # The same music: another track or silence correlates near 0. Lossy coding drops
                    # the highest frequencies, which the differentiated signal weighs most.
                    self.assertGreater(window["correlation"], 0.5)
                    self.assertLessEqual(abs(window["lag"]) / 44.1, MAX_MUSIC_OFFSET_MS)
                self.assertLess(abs(result["length"] - frames), 441)  # within 10 ms of the WAV's length
        page.close()


# The page's song (decoded in pieces as it arrived, if it was) against its file decoded whole
# in a context at the song's rate: frames, and the largest difference of a sample.
PAGE_SONG_SCRIPT = """(async () => {
  const song = quillonPage.song;
  const bytes = await (await fetch(quillonPage.songFile)).arrayBuffer();
  const whole = await new OfflineAudioContext(song.numberOfChannels, 1, song.sampleRate).decodeAudioData(bytes);
  let largest = 0;
  for (let c = 0; c < song.numberOfChannels; c++) {
    const a = song.getChannelData(c), b = whole.getChannelData(c);
    for (let i = 0; i < Math.min(a.length, b.length); i++) largest = Math.max(largest, Math.abs(a[i] - b[i]));
  }
  return { frames: song.length, rate: song.sampleRate, wholeFrames: whole.length, largest };
})()"""
# Cuts a served Ogg Opus file into pieces as if it arrived in chunks of the given size, decodes
# them, joins them and holds the result against the file decoded whole, as PAGE_SONG_SCRIPT.
PIECES_SCRIPT = """(async () => {
  const [path, pieceFrames, chunkSize] = %r;
  const bytes = new Uint8Array(await (await fetch(path)).arrayBuffer());
  const context = new OfflineAudioContext(2, 1, OpusPieces.RATE);
  const cutter = new OpusPieces.Cutter(pieceFrames);
  const pieces = [];
  for (let at = 0; at < bytes.length; at += chunkSize) {
    pieces.push(...cutter.push(bytes.subarray(at, at + chunkSize), at + chunkSize >= bytes.length));
  }
  const buffers = await Promise.all(pieces.map((piece) => context.decodeAudioData(piece.bytes.buffer)));
  const song = OpusPieces.joinDecoded(context, pieces, buffers);
  const whole = await context.decodeAudioData(bytes.slice().buffer);
  const lead = Math.max(...pieces.map((piece) => piece.lead));
  if (!song) return { pieces: pieces.length, lead, frames: 0, wholeFrames: whole.length, largest: 1 };
  let largest = 0;
  for (let c = 0; c < song.numberOfChannels; c++) {
    const a = song.getChannelData(c), b = whole.getChannelData(c);
    for (let i = 0; i < Math.min(a.length, b.length); i++) largest = Math.max(largest, Math.abs(a[i] - b[i]));
  }
  return { pieces: pieces.length, lead, frames: song.length, wholeFrames: whole.length, largest };
})()"""
# A joined song may differ from the whole decode by float rounding at most; a piece a sample
# off differs by hundredths.
MAX_JOIN_DIFFERENCE = 1e-4


class PiecesTest(BrowserCase):
    music = ("files",)

    def test_page_song_is_the_file_decoded_whole(self):
        page = self.open()
        self.reach_state(page, "ready")
        file, pieces = page.evaluate("[quillonPage.songFile, quillonPage.songPieces]")
        result = page.evaluate(PAGE_SONG_SCRIPT, timeout=120)
        print(f"{ENGINE}: {file} in {pieces} pieces, {result}", file=sys.stderr)
        # Every engine here plays Ogg Opus, decoded in pieces as it arrives, at its own rate.
        self.assertEqual((file, result["rate"]), ("song.opus", 48000))
        self.assertGreater(pieces, 1)
        with wave.open(os.path.join(SITE, "song.wav")) as song:
            self.assertEqual(result["frames"] * song.getframerate(), song.getnframes() * 48000)  # the WAV's length exactly
        self.assertEqual(result["frames"], result["wholeFrames"])
        self.assertLess(result["largest"], MAX_JOIN_DIFFERENCE)
        page.close()

    def test_pieces_join_into_the_whole_decode(self):
        # Short files cut from the song: pieces that end the song exactly, pages longer than a
        # piece, pages much shorter, bytes arriving a few at a time, and pages so long that a
        # piece's pre-roll passes what its header's pre-skip holds (the rest is its lead).
        cases = [("1 s in 0.25 s pieces, 20 ms pages", 1.0, 0.25, 20000, 997, False),
                 ("1.3 s in 0.5 s pieces, 1 s pages", 1.3, 0.5, 1000000, 4096, False),
                 ("2.02 s in 1 s pieces, 60 ms pages, 7-byte chunks", 2.02, 1.0, 60000, 7, False),
                 ("6 s in 1 s pieces, 2 s pages", 6.0, 1.0, 2000000, 4096, True)]
        self.site.extra_files["/blank.html"] = (b"<!doctype html><script type=module>import * as OpusPieces from"
                                                b" './page/opus_pieces.js'; window.OpusPieces = OpusPieces;</script>")
        page = self.browser.new_page(WIDTH, HEIGHT)
        page.navigate(self.site.url + "blank.html")
        page.wait_for("window.OpusPieces", 20)
        for name, seconds, piece_seconds, page_microseconds, chunk, lead in cases:
            with self.subTest(name):
                encoded = subprocess.run(
                    ["ffmpeg", "-hide_banner", "-loglevel", "error", "-ss", "20", "-t", str(seconds),
                     "-i", os.path.join(SITE, "song.wav"), "-c:a", "libopus", "-b:a", "128k",
                     "-page_duration", str(page_microseconds), "-f", "ogg", "-"], check=True, capture_output=True).stdout
                self.site.extra_files["/piece-test.opus"] = encoded
                result = page.evaluate(PIECES_SCRIPT % (["/piece-test.opus?" + name, round(piece_seconds * 48000), chunk]),
                                       timeout=60)
                print(f"{ENGINE} {name}: {result}", file=sys.stderr)
                self.assertEqual(result["pieces"], -(-round(seconds * 48000) // round(piece_seconds * 48000)))
                self.assertEqual(result["lead"] > 0, lead)
                self.assertEqual(result["frames"], round(seconds * 48000))
                self.assertEqual(result["frames"], result["wholeFrames"])
                self.assertLess(result["largest"], MAX_JOIN_DIFFERENCE)
        page.close()


class SoundTest(BrowserCase):
    def test_silent_clock_when_audio_never_starts(self):
        self.site.extra_prelude = HOLD_AUDIO_PRELUDE
        page = self.open()
        self.start_show(page)
        page.wait_for(f"{NOTICE} !== ''", 10)
        self.assertEqual(page.evaluate(NOTICE), "no sound: playing silently")
        self.assertTrue(any("no sound: playing silently" in line for line in page.console_lines()))
        # The page waited 3 s for the sound, counted from the click, to the next frame.
        waited = page.evaluate("quillonPage.silentSince - quillonPage.clickedAt")
        self.assertGreaterEqual(waited, 3.0)
        self.assertLess(waited, 4.0)
        wall, show, _ = self.sample_clock(page, 2000)
        print(f"{ENGINE}: silent after {waited:.2f} s; wall {wall:.3f} s, show {show:.3f} s", file=sys.stderr)
        self.assertAlmostEqual(show, wall, delta=0.1)
        page.close()

    def test_show_waits_while_the_system_holds_the_audio(self):
        page = self.open("?start=133")
        self.start_show(page)
        page.wait_for("window.quillonShowTime() > 133.5", 20)
        # As a phone call would: the context is suspended under the page.
        page.evaluate("quillonPage.audio.suspend()")
        held = page.evaluate("window.quillonShowTime()")
        time.sleep(1.5)
        self.assertLess(page.evaluate("window.quillonShowTime()") - held, 0.1)
        self.assertIn("waits", page.evaluate(NOTICE))
        page.evaluate("quillonPage.audio.resume()")
        page.wait_for(f"window.quillonShowTime() > {held} + 0.5", 10)
        self.assertEqual(page.evaluate(NOTICE), "")
        # In step with the music again, and the held time does not count towards the show's length.
        gap = page.evaluate("(() => { const c = quillonPage.clock;"
                            " return c.offset + quillonPage.audio.currentTime - c.startContext - quillonPage.clock.position(); })()")
        self.assertLess(abs(gap), 0.1)
        self.assertEqual(self.wait_for_state(page, ["ended", "error"], 15), "ended")
        self.assertGreater(page.evaluate("window.quillonShowTime()"), 136.5)
        page.close()


class NoSoundServerTest(BrowserCase):
    # Firefox with no sound server: its AudioContext never starts and resume() never settles.
    engines = ("firefox",)
    sound = False

    def test_silent_clock_without_a_sound_server(self):
        page = self.open()
        self.start_show(page)
        page.wait_for(f"{NOTICE} === 'no sound: playing silently'", 10)
        wall, show, _ = self.sample_clock(page, 2000)
        self.assertAlmostEqual(show, wall, delta=0.1)
        page.close()


class GraphicsTest(BrowserCase):
    def test_lost_context_restored(self):
        page = self.open()
        self.start_show(page)
        page.wait_for("window.quillonShowTime() > 0.5", 20)
        self.assertGreater(page.evaluate(DRAWN_SCRIPT), 0.01)
        page.evaluate("(window.__lose = document.getElementById('canvas').getContext('webgl2')"
                      ".getExtension('WEBGL_lose_context')).loseContext()")
        page.wait_for(f"{NOTICE}.includes('graphics were lost')", 5)
        # The music and the show's time go on without a picture, and the page says when the
        # graphics have not come back.
        before = page.evaluate("window.quillonShowTime()")
        page.wait_for(f"{NOTICE}.includes('have not come back')", 10)
        self.assertGreater(page.evaluate("window.quillonShowTime()"), before + 3)
        page.evaluate("window.__lose.restoreContext()")
        page.wait_for(f"{NOTICE} === ''", 10)
        lines = page.console_lines()
        self.assertTrue(any("WebGL context restored" in line for line in lines), lines)
        drawn = page.evaluate("window.quillonShowTime()")
        page.wait_for(f"window.quillonShowTime() > {drawn} + 0.2", 10)
        self.assertGreater(page.evaluate(DRAWN_SCRIPT), 0.01)
        self.assertEqual(page.state(), "playing")
        lines = page.console_lines()
        self.assertFalse(any(line.startswith(("FATAL", "ERROR")) for line in lines), lines)
        page.close()


class WebGlOffTest(BrowserCase):
    engines = ("chromium",)
    chromium_flags = ("--disable-webgl", "--disable-webgl2")

    def test_webgl_turned_off(self):
        for query in ("", f"?t=30&size={WIDTH}x{HEIGHT}"):
            with self.subTest(query=query):
                page = self.open(query)
                self.expect_error(page, "FATAL: GL: no WebGL2 context", "no WebGL at all")


class TouchTest(BrowserCase):
    engines = ("chromium",)

    def test_tap_starts_the_show_on_a_phone(self):
        page = self.browser.new_page(390, 844)
        page.send("Emulation.setDeviceMetricsOverride", {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        page.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        page.navigate(self.site.url + "index.html")
        self.reach_state(page, "ready")
        # A viewer may pinch to zoom the page, but one finger on the show or its cards neither
        # zooms nor scrolls it: the page takes such touches itself (touch-action on html and body
        # holds for all inside them). Nothing to scroll; the canvas fills the screen in device pixels.
        viewport = page.evaluate("document.querySelector('meta[name=viewport]').content")
        self.assertNotIn("user-scalable", viewport)
        self.assertNotIn("maximum-scale", viewport)
        self.assertEqual(page.evaluate("['html', 'body'].map((s) => getComputedStyle(document.querySelector(s)).touchAction)"),
                         ["pinch-zoom"] * 2)
        self.assertEqual(page.evaluate("[document.documentElement.scrollWidth, document.documentElement.scrollHeight]"), [390, 844])
        self.assertEqual(page.evaluate("getComputedStyle(document.getElementById('start')).userSelect"), "none")
        page.tap(195, 422)
        self.assertEqual(self.wait_for_state(page, ["playing", "error"], 10), "playing")
        page.wait_for("window.quillonShowTime() > 0.3", 20)
        self.assertEqual(page.evaluate("visualViewport.scale"), 1)
        # Upright, a 16:9 box as wide as the screen (PhoneTest looks at it closely).
        page.wait_for("document.getElementById('canvas').width === 1170 && document.getElementById('canvas').height === 657", 10)
        # Turned on its side: the next frames fill the other orientation.
        page.send("Emulation.setDeviceMetricsOverride", {"width": 844, "height": 390, "deviceScaleFactor": 3, "mobile": True})
        page.wait_for("document.getElementById('canvas').width === 2532 && document.getElementById('canvas').height === 1170", 10)
        page.close()


class SlowLineTest(BrowserCase):
    engines = ("chromium",)

    def test_first_picture_while_the_music_loads(self):
        if SITE_MUSIC != "files":
            self.skipTest("a site of music files")
        page = self.browser.new_page(WIDTH, HEIGHT)
        page.throttle(SLOW_LINE)
        page.navigate(self.site.url + "index.html")
        page.wait_for("window.quillonPage && quillonPage.firstPictureAt", 30)
        # The title card is on the screen while the music is still on its way.
        shot = page.send("Page.captureScreenshot", {"format": "png", "clip": {"x": 0, "y": 0, "width": WIDTH, "height": HEIGHT, "scale": 0.25}})
        self.assertEqual(page.state(), "loading")
        self.assertGreater(png.lit_share(base64.b64decode(shot["data"]), 1), 0.05)
        self.assertEqual(self.wait_for_state(page, ["ready", "error"], 120), "ready")
        first, ready = page.evaluate("[quillonPage.firstPictureAt, window.__states[1][1]]")
        print(f"10 Mbit/s: first picture {first / 1000:.2f} s, ready {ready / 1000:.2f} s after navigating", file=sys.stderr)
        self.assertLess(first, ready)
        page.close()

    def test_made_track_ready_on_a_slower_line(self):
        # The site with no music file is small enough for a slower line: the first picture, then
        # ready with the first block, the rest of the track made while the viewer reads the card.
        if SITE_MUSIC != "made":
            self.skipTest("a site that makes its track")
        page = self.browser.new_page(WIDTH, HEIGHT)
        page.throttle(SLOWER_LINE, SLOWER_LINE_LATENCY_MS)
        page.navigate(self.site.url + "index.html")
        self.assertEqual(self.wait_for_state(page, ["ready", "error"], 60), "ready")
        first, ready, made = page.evaluate("[quillonPage.firstPictureAt, window.__states[1][1], quillonPage.madeFrames]")
        print(f"1.6 Mbit/s, {SLOWER_LINE_LATENCY_MS} ms: first picture {first / 1000:.2f} s, ready {ready / 1000:.2f} s "
              f"after navigating", file=sys.stderr)
        self.assertLessEqual(first, ready)
        self.assertGreater(made, 0)
        page.wait_for("quillonPage.track.doneAt > 0", 60)
        self.assertEqual(page.evaluate("quillonPage.madeFrames"), wav_frames())
        page.close()


def site_files():
    """The site's files, as paths relative to it."""
    return {os.path.relpath(os.path.join(folder, name), SITE) for folder, _, names in os.walk(SITE) for name in names}


class SiteTest(unittest.TestCase):
    def test_site_holds_what_a_server_serves(self):
        self.assertEqual(site_files(), SITE_FILES[SITE_MUSIC])

    def test_download_without_the_music_fits_the_budget(self):
        total = 0
        for name in sorted(site_files() - NOT_PLAYED):
            if not name.startswith("song."):
                with open(os.path.join(SITE, name), "rb") as file:
                    size = len(gzip.compress(file.read(), 9))
                print(f"{name}: {size} bytes gzipped", file=sys.stderr)
                total += size
        print(f"{SITE_MUSIC}: {total} bytes gzipped in all", file=sys.stderr)
        self.assertLessEqual(total, SITE_BUDGET_BYTES[SITE_MUSIC])

    def test_song_is_the_desktop_builds(self):
        if SITE_MUSIC != "files":
            self.skipTest("a site of music files")
        # Both builds run the same generator, one compiled by Clang for Node, one by the host compiler.
        with open(os.path.join(SITE, "song.wav"), "rb") as page_song, \
             open(wav_path(), "rb") as desktop_song:
            self.assertTrue(page_song.read() == desktop_song.read())

    def test_page_lets_a_viewer_zoom_and_shares_with_a_picture(self):
        with open(os.path.join(SITE, "index.html"), encoding="utf-8") as file:
            head = HeadTags()
            head.feed(file.read())
        viewport = head.meta["viewport"]
        self.assertNotIn("maximum-scale", viewport)
        self.assertNotIn("user-scalable", viewport)
        for name in ("description", "theme-color", "og:title", "og:description", "og:type", "og:image", "og:image:alt",
                     "twitter:card"):
            with self.subTest(tag=name):
                self.assertTrue(head.meta.get(name, "").strip(), name)
        self.assertEqual(head.meta["twitter:card"], "summary_large_image")
        # Relative unless the site was built with its public address.
        self.assertIn(head.meta["og:image"], ("share.png", head.meta.get("og:url", "") + "share.png"))
        for name in ("og:image", "manifest", "icon", "apple-touch-icon"):
            address = head.links.get(name, head.meta.get(name))
            with self.subTest(file=address):
                self.assertIn(address.rsplit("/", 1)[-1], site_files())

    def test_worker_keeps_what_the_page_plays(self):
        with open(os.path.join(SITE, "service_worker.js"), encoding="utf-8") as file:
            script = file.read()
        kept = dict(re.findall(r"'([^']+)': '([0-9a-f]{64})'", script))
        played = site_files() - NOT_PLAYED - {"favicon.png", "service_worker.js"}
        self.assertEqual(set(kept), played)
        for name, digest in kept.items():
            with self.subTest(file=name), open(os.path.join(SITE, name), "rb") as file:
                self.assertEqual(hashlib.sha256(file.read()).hexdigest(), digest)


class HeadTags(html.parser.HTMLParser):
    """A page's meta tags by name or property, and its links by rel."""

    def __init__(self):
        super().__init__()
        self.meta, self.links = {}, {}

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "meta" and ("name" in attrs or "property" in attrs):
            self.meta[attrs.get("name") or attrs["property"]] = attrs.get("content", "")
        elif tag == "link":
            self.links[attrs["rel"]] = attrs["href"]


# The kept site as the page sees it: 'none' without service workers, '' while a worker installs
# or waits, else the caches it holds.
KEPT_SCRIPT = """(async () => {
  if (!navigator.serviceWorker) return 'none';
  const registration = await navigator.serviceWorker.getRegistration();
  if (!registration || !registration.active || registration.active.state !== 'activated' ||
      registration.installing || registration.waiting) return '';
  return JSON.stringify(await caches.keys());
})()"""
BUILT_AGAIN = "[document.documentElement.dataset.built === 'again', !!window.__builtAgain]"
READY_AT = "window.__states.find(([state]) => state === 'ready')[1]"


class AppTest(BrowserCase):
    engines = ("chromium",)

    def test_installable_with_its_icons(self):
        page = self.open()
        self.reach_state(page, "ready")
        self.assertEqual(page.send("Page.getInstallabilityErrors")["installabilityErrors"], [])
        manifest = page.send("Page.getAppManifest")
        self.assertEqual(manifest.get("errors"), [])
        icons = json.loads(manifest["data"])["icons"]
        for icon in icons:
            with self.subTest(icon=icon):
                size = page.evaluate(f"(async () => {{ const image = new Image(); image.src = {icon['src']!r};"
                                     " await image.decode(); return `${image.naturalWidth}x${image.naturalHeight}`; })()")
                self.assertEqual(size, icon["sizes"])
        page.close()


# The page's registration of its worker, and that worker, kept where a test can follow it. The
# worker is taken as the registration comes: a failed install can clear the registration's
# installing worker in the page's very next tasks, before a test looks (seen in Chromium).
KEEP_REGISTERED_PRELUDE = """<script>
if (window.ServiceWorkerContainer) {
  const register = ServiceWorkerContainer.prototype.register;
  ServiceWorkerContainer.prototype.register = function (...args) {
    return (window.__registered = register.apply(this, args).then((registration) => {
      window.__worker = registration.installing || registration.waiting || registration.active;
      return registration;
    }));
  };
}
</script>"""


class OfflineTest(BrowserCase):
    """Each test on a site of its own (a new origin, so no worker or cache of another test), its
    service worker served."""

    def setUp(self):
        self.site = browsers.Site(self.site_dir())
        self.site.service_worker = True
        self.page = self.browser.new_page(WIDTH, HEIGHT)

    def tearDown(self):
        self.page.close()
        self.site.close()

    def site_dir(self):
        return SITE

    def visit(self):
        """The page loaded anew up to ready: the site's paths it asked for, and when it was ready."""
        self.site.requests = []
        self.page.evaluate("window.__left = true")
        self.page.navigate(self.site.url)
        self.page.wait_for("!window.__left && document.readyState !== 'loading'", 60)
        self.reach_state(self.page, "ready")
        return list(self.site.requests), self.page.evaluate(READY_AT)

    def kept(self):
        """The caches once the site is kept; None in an engine without service workers."""
        kept = self.page.wait_for(KEPT_SCRIPT, 60)
        return None if kept == "none" else json.loads(kept)

    def cut_network(self):
        if ENGINE == "chromium":
            self.page.send("Network.enable")
            self.page.send("Network.emulateNetworkConditions", {"offline": True, "latency": 0, "downloadThroughput": -1,
                                                                "uploadThroughput": -1})
        else:
            self.site.unplugged = True

    def test_second_visit_from_the_kept_files_and_with_no_network(self):
        first, _ = self.visit()
        played = self.page.evaluate("quillonPage.songFile")
        caches = self.kept()
        if caches is None:
            print(f"{ENGINE}: no service workers, the page as before", file=sys.stderr)
            self.play(self.page)
            return
        self.assertEqual(len(caches), 1, caches)
        self.assertIn("/quillon-demo.wasm", first)
        second, _ = self.visit()
        # Beside the worker's own update check, only what the browser fetches as an installer and
        # for its tab (Chromium checks the manifest and its icon at every visit).
        self.assertEqual(set(second) - {"/service_worker.js", "/favicon.png"} - {f"/{name}" for name in NOT_PLAYED}, set(), second)
        self.cut_network()
        third, ready_ms = self.visit()
        print(f"{ENGINE} {SITE_MUSIC}: ready with no network after {ready_ms:.0f} ms", file=sys.stderr)
        # Chromium's own check for a new worker passes its emulated network by: no file of the page.
        self.assertEqual(set(third) - {"/service_worker.js"}, set(), third)
        self.play(self.page)
        self.page.wait_for("window.quillonShowTime() > 1", 20)
        self.assertEqual(self.page.evaluate("quillonPage.songFile"), played)

    def test_a_kept_file_not_as_built_is_fetched_anew(self):
        self.visit()
        caches = self.kept()
        if caches is None:
            self.skipTest("no service workers")
        self.page.evaluate(f"caches.open({caches[0]!r}).then((cache) => cache.put('page/show.js', new Response('broken')))")
        second, _ = self.visit()
        self.assertIn("/page/show.js", second)
        self.play(self.page)

    def test_a_worker_that_fails_to_install_leaves_the_page_as_before(self):
        # A list naming another build's show: the install fails, and nothing is kept.
        script = self.site.service_worker_script().decode()
        with open(os.path.join(SITE, "quillon-demo.wasm"), "rb") as file:
            built = hashlib.sha256(file.read()).hexdigest()
        self.site.extra_files["/service_worker.js"] = script.replace(built, "0" * 64).encode()
        self.site.extra_prelude = KEEP_REGISTERED_PRELUDE
        self.visit()
        # Followed to its end from the page's own registration: a registration looked up anew may
        # not show yet the worker the browser is already installing.
        failed = self.page.wait_for("""(async () => {
          if (!navigator.serviceWorker) return 'none';
          if (!window.__registered) return '';
          await window.__registered;
          const worker = window.__worker;
          if (!worker) return JSON.stringify(['no worker', await caches.keys()]);
          if (worker.state !== 'redundant' && worker.state !== 'activated') return '';
          return JSON.stringify([worker.state, await caches.keys()]);
        })()""", 60)
        if failed != "none":
            self.assertEqual(json.loads(failed), ["redundant", []])
        second, _ = self.visit()
        self.assertIn("/quillon-demo.wasm", second)
        self.play(self.page)

    def test_a_new_build_replaces_the_old_whole(self):
        directory = tempfile.mkdtemp(prefix="quillon-site-")
        self.addCleanup(shutil.rmtree, directory)  # after tearDown: the page asks for the worker to the last
        copy = os.path.join(directory, "site")
        shutil.copytree(SITE, copy)
        self.site.close()
        self.site = browsers.Site(copy)
        self.site.service_worker = True
        self.visit()
        old = self.kept()
        if old is None:
            self.skipTest("no service workers")
        # A new build: index.html and a module each mark the page they are in.
        with open(os.path.join(copy, "index.html"), encoding="utf-8") as file:
            page = file.read()
        with open(os.path.join(copy, "index.html"), "w", encoding="utf-8") as file:
            file.write(page.replace('<html lang="en">', '<html lang="en" data-built="again">', 1))
        with open(os.path.join(copy, "page", "show.js"), "a", encoding="utf-8") as file:
            file.write("window.__builtAgain = true;\n")
        subprocess.run(["cmake", f"-DSITE={copy}", f"-DTEMPLATE={os.path.join(SOURCE_DIR, 'web', 'service_worker.js')}",
                        "-P", os.path.join(SOURCE_DIR, "cmake", "site_offline.cmake")], check=True)
        # The next visit is the old build's whole; the new one takes over behind it.
        self.visit()
        self.assertEqual(self.page.evaluate(BUILT_AGAIN), [False, False])
        new = self.page.wait_for(f"(async () => {{ const kept = await ({KEPT_SCRIPT});"
                                 f" return kept && kept !== {json.dumps(json.dumps(old))} ? kept : ''; }})()", 60)
        self.assertEqual(len(json.loads(new)), 1, new)
        self.assertNotEqual(json.loads(new), old)
        self.visit()
        self.assertEqual(self.page.evaluate(BUILT_AGAIN), [True, True])


def wav_path():
    return os.environ.get("QUILLON_TEST_SONG") or os.path.join(os.path.dirname(QUILLON_DEMO), "tests", "song.wav")


def wav_frames():
    with wave.open(wav_path()) as song:
        return song.getnframes()


def wav_window(first, size):
    """size frames of the WAV from frame first, interleaved 16-bit values."""
    with wave.open(wav_path()) as song:
        song.setpos(first)
        data = song.readframes(size)
    samples = array.array("h")
    samples.frombytes(data)
    if sys.byteorder != "little":
        samples.byteswap()
    return list(samples)


# The page's made pieces: their layout, and at each time `size` frames from the frame nearest it,
# interleaved, each value times 32768 (the 16-bit sample it was made from, when converted exactly).
PIECES_AT_SCRIPT = """(() => {
  const [times, size] = %r;
  const pieces = quillonPage.pieces, rate = quillonPage.song.sampleRate;
  let backToBack = pieces.length > 0 && pieces[0].start === 0;
  for (let k = 1; k < pieces.length; k++) if (pieces[k].start !== pieces[k - 1].start + pieces[k - 1].buffer.length) backToBack = false;
  const windows = times.map((t) => {
    const first = Math.round(t * rate), values = [];
    let k = pieces.findIndex((p) => p.start + p.buffer.length > first);
    for (let i = first; i < first + size; i++) {
      while (k >= 0 && k < pieces.length && i >= pieces[k].start + pieces[k].buffer.length) k++;
      const piece = k >= 0 ? pieces[k] : undefined;
      for (let c = 0; c < 2; c++) values.push(piece ? piece.buffer.getChannelData(c)[i - piece.start] * 32768 : null);
    }
    return values;
  });
  return { pieces: pieces.length, backToBack, frames: quillonPage.madeFrames, length: quillonPage.song.length,
           rates: [...new Set(pieces.map((p) => p.buffer.sampleRate))], contextRate: quillonPage.audio.sampleRate, windows };
})()"""
# Times read: the start, across the seams of the first, short blocks and of the longer ones, the
# sections, the drop, the end's fade.
TRACK_TIMES = [0, 0.49, 0.999, 3.99, 7.99, 10, 30.25, 59.99, 62.5, 89.9, 96.75, 97.5, 120, 133.3, 137.4]
TRACK_WINDOW = 2048
# Holds the track's blocks from the given frame on (and what follows them) in the page until
# __trackHeld.release(): a Worker slower than the play position, as on a slow machine.
HOLD_TRACK_PRELUDE = """<script>
(() => {
  window.__trackHeld = { from: %d, queue: [], release() { this.from = Infinity; for (const deliver of this.queue.splice(0)) deliver(); } };
  const Original = window.Worker;
  window.Worker = class extends Original {
    set onmessage(handler) {
      this.addEventListener('message', (event) => {
        const held = window.__trackHeld, kind = event.data.kind;
        if (held.queue.length || kind === 'done' || (kind === 'block' && event.data.start >= held.from)) held.queue.push(() => handler(event));
        else handler(event);
      });
    }
  };
})();
</script>"""
TRACK_HELD_FROM = 30 * 44100
TRACK_HIDDEN_SECONDS = 9  # longer than the page schedules ahead


class TrackTest(BrowserCase):
    music = ("made",)

    def test_ready_before_the_track_is_made_and_it_is_the_wav(self):
        page = self.open()
        self.reach_state(page, "ready")
        ready, made, length = page.evaluate("[window.__states[1][1], quillonPage.madeFrames, quillonPage.song.length]")
        print(f"{ENGINE}: ready {ready / 1000:.2f} s after navigating, {made / 44100:.2f} s of the track made then",
              file=sys.stderr)
        self.assertGreater(made, 0)
        self.assertEqual(length, wav_frames())  # the whole length, known from the first block
        self.assertEqual(page.evaluate("quillonPage.song.duration"), length / 44100)
        page.wait_for("quillonPage.track.doneAt > 0", 60)
        result = page.evaluate(PIECES_AT_SCRIPT % ([TRACK_TIMES, TRACK_WINDOW]), timeout=60)
        self.assertTrue(result["backToBack"])
        self.assertEqual(result["frames"], length)
        # 44.1 kHz throughout: nothing is resampled before the output.
        self.assertEqual(result["rates"], [44100])
        self.assertEqual(result["contextRate"], 44100)
        for seconds, window in zip(TRACK_TIMES, result["windows"]):
            with self.subTest(t=seconds):
                expected = wav_window(round(seconds * 44100), TRACK_WINDOW)
                self.assertGreater(max(abs(v) for v in expected), 0)  # music, not the silence a stub would give
                mismatched = [i for i, (a, b) in enumerate(zip(window, expected)) if a != b]
                self.assertEqual(mismatched[:5], [], f"first differing values at t={seconds}: "
                                 f"{[(window[i], expected[i]) for i in mismatched[:5]]}")
        info = [line for line in page.console_lines() if line.startswith("INFO: TRACK:")]
        print(f"{ENGINE}: {info}", file=sys.stderr)
        self.assertEqual(len(info), 1)
        page.close()

    def held_page(self, query=""):
        """A page whose Worker's blocks from TRACK_HELD_FROM on are held back, noting the music's reads."""
        self.site.extra_prelude = HOLD_TRACK_PRELUDE % TRACK_HELD_FROM
        page = self.open(query)
        self.reach_state(page, "ready")
        page.evaluate(note_music_reads())
        return page

    def assert_held_at(self, page, seconds):
        """The clock holds at seconds while the music there is not made, and nothing is played
        meanwhile (no silence, no other samples); the show still plays."""
        page.wait_for(f"Math.abs(window.quillonShowTime() - {seconds}) < 1e-3", 10)
        page.evaluate("window.sourceStarts.length = 0")
        time.sleep(1.0)
        self.assertAlmostEqual(page.evaluate("window.quillonShowTime()"), seconds, places=3)
        self.assertEqual(page.evaluate("window.sourceStarts"), [])
        self.assertEqual(page.state(), "playing")
        self.assertLess(page.evaluate("quillonPage.madeFrames"), round(seconds * 44100))

    def assert_plays_on_from(self, page, seconds):
        """Released, the music starts at the frame of seconds and plays in step with the show,
        its pieces scheduled back to back."""
        page.evaluate("window.__trackHeld.release()")
        page.wait_for(f"window.quillonShowTime() > {seconds + 0.5}", 10)
        starts = page.evaluate("window.sourceStarts")
        self.assertEqual(starts[0]["frame"], round(seconds * 44100))
        for before, after in zip(starts, starts[1:8]):
            self.assertAlmostEqual(after["asked"] - before["asked"], (after["frame"] - before["frame"]) / 44100, places=9)
        show, music, step_age = page.evaluate(MUSIC_POSITION_SCRIPT)
        print(f"{ENGINE} from {seconds}: show {show:.4f} s, music {music:.4f} s", file=sys.stderr)
        self.assert_in_step(show, music, step_age)

    def test_plays_on_while_hidden_longer_than_is_scheduled_ahead(self):
        # The pieces are scheduled a few seconds ahead, more as each ends: a hidden page gets no
        # animation frames, and its music must neither stop nor skip meanwhile. Some engines
        # still draw a hidden page about once a second, so the show's reads of the clock are
        # kept from it meanwhile, as if none came.
        page = self.start_with_music(1)
        page.evaluate("(() => { const clock = quillonPage.clock, position = clock.position;"
                      " clock.position = function () { return window.noFrames ? this.reported : position.call(this); }; })()")
        page.evaluate("window.noFrames = true")
        page.hide()
        page.wait_for("document.visibilityState === 'hidden'", 10)
        hidden_at = page.evaluate("quillonPage.audio.currentTime")
        time.sleep(TRACK_HIDDEN_SECONDS)
        starts, now = page.evaluate("[window.sourceStarts, quillonPage.audio.currentTime]")
        page.evaluate("window.noFrames = false")
        page.show()
        page.wait_for("document.visibilityState === 'visible'", 10)
        self.assertGreater(now - hidden_at, TRACK_HIDDEN_SECONDS - 0.5)
        # One run of sources, back to back, scheduled past the time shown again.
        self.assertEqual(starts[0]["frame"], 0)
        for before, after in zip(starts, starts[1:]):
            self.assertAlmostEqual(after["asked"] - before["asked"], (after["frame"] - before["frame"]) / 44100, places=9)
        self.assertGreater(starts[-1]["asked"], now)
        page.wait_for(f"window.quillonShowTime() > {now - starts[0]['asked'] + 0.5}", 10)
        show, music, step_age = page.evaluate(MUSIC_POSITION_SCRIPT)
        self.assert_in_step(show, music, step_age)
        page.close()

    def test_start_past_the_made_track_waits_for_it(self):
        page = self.held_page("?start=100")
        self.play(page)
        self.assert_held_at(page, 100)
        self.assert_plays_on_from(page, 100)
        page.close()

    def test_seek_past_the_made_track_lands_on_its_frame_and_samples(self):
        os.makedirs(OUT, exist_ok=True)
        page = self.held_page()
        self.start_at_test_size(page)
        page.wait_for("window.quillonShowTime() > 1", 20)
        page.press_key("9")
        self.assert_held_at(page, 123.3)
        # Paused while it waits: --shot's frame of the target, to the pixel.
        page.press_key(" ")
        self.paused_at(page, 123.3)
        result = self.compare_with_shot(page, 123.3, "held")
        self.assertEqual(result["differing"], 0)
        page.press_key(" ")
        page.wait_for("!quillonPage.controls.paused", 10)
        self.assert_held_at(page, 123.3)
        self.assert_plays_on_from(page, 123.3)
        page.close()


# Appended to the Worker's script: its WebAssembly faults, as some engines' now and then does, as
# it posts the block that starts at a frame of a list, the first of them past the frame it was
# started from (its name 'from N'), or at the frame it was started from too.
TRACK_FAULT_SCRIPT = """
;(() => {
  const post = self.postMessage.bind(self);
  const from = Number(self.name.slice('from '.length));
  const at = %s.find((frame) => frame > from || (%s && frame === from));
  self.postMessage = (message, transfer) => {
    if (message.kind === 'block' && message.start === at) throw new WebAssembly.RuntimeError('%s');
    return post(message, transfer);
  };
})();
"""
INJECTED_FAULT = "a fault made by the test"

# A Worker or its module that does not load: the page fails, naming the file and the cause.
REFUSE_WORKERS_PRELUDE = """<script>
window.Worker = function () { throw new DOMException('Workers are not allowed here', 'SecurityError'); };
</script>"""


class TrackErrorsTest(BrowserCase):
    music = ("made",)

    def faulting_worker(self, frames, again):
        with open(os.path.join(SITE, "track_worker.js"), "rb") as file:
            script = file.read()
        fault = TRACK_FAULT_SCRIPT % (frames, str(again).lower(), INJECTED_FAULT)
        self.site.extra_files = {"/track_worker.js": script + fault.encode()}

    def retries(self, page):
        """The page's lines that start the track again: the test's faults' and, apart, the
        engine's own (WebKitGTK's WebAssembly faults now and then by itself; the page goes on)."""
        lines = [line for line in page.console_lines() if "making the track again" in line]
        engine = [line for line in lines if INJECTED_FAULT not in line]
        if engine:
            print(f"{ENGINE}: the engine's own faults: {engine}", file=sys.stderr)
        for line in engine:
            self.assertRegex(line, r"^WARNING: TRACK: \[track_worker\.wasm\] .+: making the track again "
                                   r"from frame \d+ \(try [23] of 3\)$")
        return [line for line in lines if INJECTED_FAULT in line]

    def test_faults_further_on_make_the_track_again_from_where_each_stopped(self):
        # The first Worker faults at frame 44100, the next one further on, at 88200.
        self.faulting_worker([44100, 88200], again=False)
        page = self.open()
        self.reach_state(page, "ready")
        page.wait_for("quillonPage.track.doneAt > 0", 90)
        result = page.evaluate(PIECES_AT_SCRIPT % ([TRACK_TIMES, TRACK_WINDOW]), timeout=60)
        self.assertTrue(result["backToBack"])
        self.assertEqual(result["frames"], wav_frames())
        for seconds, window in zip(TRACK_TIMES, result["windows"]):
            with self.subTest(t=seconds):
                self.assertEqual(window, wav_window(round(seconds * 44100), TRACK_WINDOW))
        self.assertEqual(self.retries(page), [
            f"WARNING: TRACK: [track_worker.wasm] {INJECTED_FAULT}: making the track again from frame {frame} (try 2 of 3)"
            for frame in (44100, 88200)])
        page.close()

    def test_faults_at_one_frame_fail_the_page(self):
        self.faulting_worker([44100], again=True)
        page = self.open()
        self.reach_state(page, "error", 60)
        self.assertEqual([line.split("making the track again ")[1] for line in self.retries(page)],
                         ["from frame 44100 (try 2 of 3)", "from frame 44100 (try 3 of 3)"])
        self.expect_error(page, f"FATAL: TRACK: [track_worker.wasm] {INJECTED_FAULT}")

    def test_worker_or_module_not_loaded(self):
        with open(os.path.join(SITE, "track_worker.wasm"), "rb") as file:
            wasm = file.read()
        not_javascript = b"This is not a script, only some text.\n"
        cases = [("worker missing", {"/track_worker.js": 404}, {}, "", "[track_worker.js] HTTP 404"),
                 ("worker not JavaScript", {"/track_worker.js": not_javascript}, {}, "",
                  "[track_worker.js] served as application/octet-stream, not JavaScript"),
                 ("workers refused", {}, {}, REFUSE_WORKERS_PRELUDE,
                  "[track_worker.js] the browser refused to start it: Workers are not allowed here"),
                 ("module missing", {"/track_worker.wasm": 404}, {}, "", "[track_worker.wasm] HTTP 404"),
                 ("module mistyped", {"/track_worker.wasm": wasm}, {}, "",
                  "[track_worker.wasm] served as application/octet-stream, not application/wasm"),
                 ("module not WebAssembly", {}, {"/track_worker.wasm": not_javascript}, "",
                  "[track_worker.wasm] the browser cannot run it")]
        for name, overrides, extra, prelude, words in cases:
            with self.subTest(name):
                self.site.overrides = overrides
                self.site.extra_files = dict(extra)
                self.site.extra_prelude = prelude
                self.expect_error(self.open(), "FATAL: FILEIO: [default track]", words)


CONTROLS_SHOWN = "document.body.dataset.controls === 'shown'"
# COMPARE_SCRIPT against the page's screenshot, served as /drawn.png: the live show's canvas keeps
# no drawing buffer to read back once its frame is on the screen.
SCREEN_COMPARE_SCRIPT = COMPARE_SCRIPT.replace(
    "const canvas = document.getElementById('canvas');",
    "const canvas = new Image();\n  canvas.src = '/drawn.png?' + Math.random();\n  await canvas.decode();")

# Where the heads-up display sits at 1280x720, with room to spare: the top left corner.
HUD_CORNER = (480, 90)


# Notes where the playing source sends its sound, and reads it back: 1 for the output itself, a
# gain node's level for one of the playing context, -1 for nothing yet, -2 for anything else.
NOTE_SOURCE_OUTPUT_PRELUDE = """<script>
(() => {
  const connect = AudioBufferSourceNode.prototype.connect;
  AudioBufferSourceNode.prototype.connect = function (target, ...rest) {
    window.__sourceOut = target;
    return connect.call(this, target, ...rest);
  };
})();
</script>"""
SOURCE_LEVEL = """(() => {
  const out = window.__sourceOut;
  if (!out) return -1;
  if (out === quillonPage.audio.destination) return 1;
  return out instanceof GainNode && out.context === quillonPage.audio ? out.gain.value : -2;
})()"""


class ControlsTest(BrowserCase):
    def test_keys_land_on_the_shots(self):
        os.makedirs(OUT, exist_ok=True)
        page = self.open()
        self.start_at_test_size(page)
        page.wait_for("window.quillonShowTime() > 1", 20)
        page.press_key(" ")
        page.wait_for("quillonPage.controls.paused", 10)
        held = page.evaluate("window.quillonShowTime()")
        time.sleep(0.5)
        self.assertEqual(page.evaluate("window.quillonShowTime()"), held)  # a pause holds the show
        # Each key in turn, from where the one before left the show.
        for key, seconds in [("5", 68.5), (".", 68.5 + 1 / 60), ("ArrowLeft", 63.5 + 1 / 60), ("Home", 0.0), ("9", 123.3)]:
            with self.subTest(key=key, t=seconds):
                page.press_key(key)
                self.paused_at(page, seconds)
                result = self.compare_with_shot(page, seconds, "key")
                self.assertEqual(result["differing"], 0)
                self.assertGreater(result["lit"], result["total"] // 200)
        page.close()

    def test_music_off_and_on(self):
        # M turns the music off and on, a seek's new source keeps it off, and a show played again
        # starts with it on, as its control bar says.
        self.site.extra_prelude = NOTE_SOURCE_OUTPUT_PRELUDE
        page = self.start_with_music(1)
        self.assertEqual(page.evaluate(SOURCE_LEVEL), 1)
        for key, muted, seconds, level in [("m", True, 1, 0), ("l", True, 11, 0), ("m", False, 11, 1), ("m", True, 11, 0)]:
            with self.subTest(key=key, muted=muted):
                page.press_key(key)
                page.wait_for(f"quillonPage.controls.muted === {str(muted).lower()} && window.quillonShowTime() > {seconds}", 10)
                self.assertEqual(page.evaluate(SOURCE_LEVEL), level)
        page.evaluate("document.fullscreenElement ? document.exitFullscreen() : null")
        page.wait_for("document.fullscreenElement === null", 10)
        page.press_escape()
        self.assertEqual(self.wait_for_state(page, ["ended", "error"], 10), "ended")
        self.play(page)
        page.wait_for("window.quillonShowTime() > 0.2", 20)
        self.assertFalse(page.evaluate("quillonPage.controls.muted"))
        self.assertEqual(page.evaluate(SOURCE_LEVEL), 1)
        page.close()

    def test_hud_from_the_query(self):
        # ?hud draws the display in the top left corner; the rest of the frame is --shot's.
        os.makedirs(OUT, exist_ok=True)
        page = self.open("?hud")
        self.start_at_test_size(page)
        page.wait_for("window.quillonShowTime() > 0.5", 20)
        page.press_key(" ")
        page.wait_for("quillonPage.controls.paused", 10)
        page.press_key("5")
        self.paused_at(page, 68.5)
        result = self.compare_with_shot(page, 68.5, "hud", HUD_CORNER)
        self.assertEqual(result["differing"], result["inCorner"])
        # The panel darkens and the text lights a few thousand pixels; a missing display none.
        self.assertGreater(result["inCorner"], 2000)
        page.close()

    def test_music_in_step_after_a_seek_and_a_pause(self):
        page = self.start_with_music(2)
        for what, keys in [("seek", ["l"]), ("pause and play", [" ", " "])]:
            with self.subTest(what):
                before = page.evaluate("window.quillonShowTime()")
                for key in keys:
                    page.press_key(key)
                    time.sleep(0.3)
                time.sleep(0.7)
                show, music, step_age = page.evaluate(MUSIC_POSITION_SCRIPT)
                if what == "seek":
                    self.assertGreater(show, before + 10)
                print(f"{ENGINE} {what}: show {show:.4f} s, music {music:.4f} s (+{step_age * 1000:.1f} ms since "
                      f"its context's time moved)", file=sys.stderr)
                self.assert_in_step(show, music, step_age)
        page.close()

    def test_loop_from_the_query(self):
        page = self.open("?loop=10,11.5&hud")
        self.start_show(page)
        page.wait_for("window.quillonShowTime() > 11", 20)
        page.wait_for("window.quillonShowTime() < 10.5", 5)  # back to FROM, not on past TO
        page.close()

    def test_control_bar(self):
        page = self.open()
        self.start_show(page)
        page.move_mouse(100, 100)
        page.wait_for(CONTROLS_SHOWN, 5)
        seek = page.evaluate("(() => { const b = document.getElementById('seek').getBoundingClientRect();"
                             " return [b.left, b.top, b.width, b.height]; })()")
        self.assertEqual(page.evaluate("document.getElementById('marks').children.length"), 10)
        # Paused by its button, then a click at half the seek bar: half the show, in the address too.
        page.click(*page.evaluate("(() => { const b = document.getElementById('play').getBoundingClientRect();"
                                  " return [b.left + b.width / 2, b.top + b.height / 2]; })()"))
        page.wait_for("quillonPage.controls.paused", 10)
        page.click(seek[0] + seek[2] / 2, seek[1] + seek[3] / 2)
        page.wait_for("Math.abs(window.quillonShowTime() - 68.5) < 0.1", 5)
        self.assertIn("start=68.5", page.evaluate("location.search"))
        self.assertEqual(page.evaluate("document.getElementById('seek').getAttribute('aria-valuetext')"), "1:08")
        time.sleep(2.5)
        self.assertTrue(page.evaluate(CONTROLS_SHOWN))  # never hidden while paused
        page.move_mouse(seek[0] + seek[2] * 0.7, seek[1] + seek[3] / 2)  # the time under the pointer
        hover = "document.getElementById('hover').textContent"
        self.assertEqual(page.settled(hover, lambda text: text == "1:35"), "1:35")
        os.makedirs(OUT, exist_ok=True)
        with open(os.path.join(OUT, f"{ENGINE}-control-bar.png"), "wb") as file:
            file.write(page.screenshot())
        page.press_key(" ")
        page.wait_for("!quillonPage.controls.paused", 10)
        moved = time.monotonic()
        page.move_mouse(200, 200)
        page.wait_for(f"!({CONTROLS_SHOWN})", 10)
        self.assertGreater(time.monotonic() - moved, 1.9)
        page.close()


# Upright screens: each engine's page shape, in CSS px, and its device pixel ratio. Chromium
# emulates a phone with touch; the others get a tall window and a mouse.
PHONE = {"chromium": (390, 844, 2), "firefox": (450, 800, 1), "webkit": (450, 800, 1)}
PAGE_COLOUR = (10, 5, 20)  # index.html's background, above and below the box
# The canvas's box in the page's first animation frame, before its first paint, and the layout
# shifts a viewer saw (where the engine reports them: Chromium).
NOTE_FIRST_BOX = """<script>
window.__shifts = [];
if (PerformanceObserver.supportedEntryTypes.includes('layout-shift')) {
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (!entry.hadRecentInput) window.__shifts.push(entry.value);
  }).observe({ type: 'layout-shift', buffered: true });
}
const noteFirstBox = () => {
  const canvas = document.getElementById('canvas');
  if (!canvas) return requestAnimationFrame(noteFirstBox);
  const box = canvas.getBoundingClientRect();
  window.__firstBox = [box.left, box.top, box.width, box.height];
};
requestAnimationFrame(noteFirstBox);
</script>"""
# The canvas's box on the page, its drawing buffer and the page's size.
CANVAS_PLACE = """(() => {
  const canvas = document.getElementById('canvas'), box = canvas.getBoundingClientRect();
  return { box: [box.left, box.top, box.width, box.height], buffer: [canvas.width, canvas.height],
           page: [innerWidth, innerHeight], ratio: devicePixelRatio };
})()"""
# The screenshot (/drawn.png) cut at the box (left, top, in its pixels) against /reference.png,
# as COMPARE_SCRIPT compares; outside the box, the pixels other than the page's colour.
BOX_COMPARE_SCRIPT = """(async () => {
  const [left, top, tolerance, colour] = %r;
  const load = async (src) => { const image = new Image(); image.src = src + '?' + Math.random(); await image.decode(); return image; };
  const reference = await load('/reference.png'), screen = await load('/drawn.png');
  const pixels = (image, x, y, w, h) => {
    const scratch = document.createElement('canvas');
    scratch.width = w;
    scratch.height = h;
    const context = scratch.getContext('2d');
    context.drawImage(image, -x, -y);
    return context.getImageData(0, 0, w, h).data;
  };
  const w = reference.width, h = reference.height;
  const a = pixels(reference, 0, 0, w, h), b = pixels(screen, left, top, w, h);
  let differing = 0, far = 0, lit = 0;
  for (let i = 0; i < a.length; i += 4) {
    const d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));
    if (d > 0) differing++;
    if (d > tolerance) far++;
    if (b[i] + b[i + 1] + b[i + 2] > 90) lit++;
  }
  const whole = pixels(screen, 0, 0, screen.width, screen.height);
  let outside = 0;
  for (let i = 0; i < whole.length; i += 4) {
    const x = (i / 4) %% screen.width, y = Math.floor(i / 4 / screen.width);
    if (x >= left && x < left + w && y >= top && y < top + h) continue;
    if (whole[i] !== colour[0] || whole[i + 1] !== colour[1] || whole[i + 2] !== colour[2]) outside++;
  }
  return { differing, far, lit, outside, total: w * h, screen: [screen.width, screen.height] };
})()"""
# The control bar as laid out: its buttons, time and seek bar, and each section's mark with the
# box of its name, whether the name shows, and where the next mark (or the bar's end) is. Read
# after the page's next frame: the names are fitted to the bar's width by a ResizeObserver, which
# runs in the frame after the bar shows or resizes, before it is painted.
BAR_LAYOUT = """new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))).then(() => {
  const rect = (e) => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; };
  const seek = document.getElementById('seek'), bar = rect(seek);
  const marks = [...document.querySelectorAll('#marks .mark')];
  const at = marks.map((m) => m.getBoundingClientRect().left);
  return {
    parts: Object.fromEntries(['play', 'time', 'mute', 'fullscreen', 'seek'].map((id) => [id, rect(document.getElementById(id))])),
    page: [innerWidth, innerHeight], coarse: matchMedia('(pointer: coarse)').matches,
    names: marks.map((m, i) => ({ name: m.title, text: m.textContent, box: rect(m.firstElementChild),
                                  shown: getComputedStyle(m.firstElementChild).visibility === 'visible',
                                  mark: at[i], next: i + 1 < marks.length ? at[i + 1] : bar[2] })),
  };
})"""
MIN_TOUCH_TARGET = 44  # CSS px each way
NAME_GAP = 4           # CSS px a shown name keeps clear of the next mark (page/controls.js's MARK_NAME_GAP)
# Stand-ins for screen.orientation as browsers differ: each notes the locks asked for in
# window.__locks. "as is" leaves the browser's own (headless ones refuse or lack it).
ORIENTATION_PRELUDES = {
    "as is": "",
    "accepts": "ScreenOrientation.prototype.lock = function (o) { window.__locks.push(o); return Promise.resolve(); };",
    "refuses": "ScreenOrientation.prototype.lock = function (o) { window.__locks.push(o);"
               " return Promise.reject(new DOMException('not on this device', 'NotSupportedError')); };",
    "throws": "ScreenOrientation.prototype.lock = function (o) { window.__locks.push(o); throw new TypeError('no lock'); };",
    "no lock": "delete ScreenOrientation.prototype.lock;",
    "no orientation": "Object.defineProperty(Screen.prototype, 'orientation', { get: () => undefined, configurable: true });",
}


def js_round(value):
    """Math.round's rounding, halves up, as the page rounds (Python's round takes halves to even)."""
    return math.floor(value + 0.5)


def overlaps(a, b):
    """Whether two [left, top, right, bottom] boxes share any area."""
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


EAR_SECONDS = 4            # seconds of play held against what is heard
MAX_HEARD_OFFSET = 0.012   # seconds between a frame's show time and the position heard, less the delay
GLIDE_LIMIT = 1.0          # seconds within which the show has followed a new latency or delay
GLIDE_SAMPLED = 4          # seconds sampled from just before the change
# Adds window.__extraLatency seconds to what the output reports (its timestamp later by as much, and
# its outputLatency longer), as a Bluetooth headset connected while the show plays does.
EXTRA_LATENCY_PRELUDE = """<script>
(() => {
  window.__extraLatency = 0;
  const proto = AudioContext.prototype, stamp = proto.getOutputTimestamp;
  if (stamp) proto.getOutputTimestamp = function () {
    const { contextTime, performanceTime } = stamp.call(this);
    return { contextTime: contextTime - window.__extraLatency, performanceTime };
  };
  const latency = Object.getOwnPropertyDescriptor(proto, 'outputLatency');
  if (latency) Object.defineProperty(proto, 'outputLatency', { configurable: true,
    get() { return latency.get.call(this) + window.__extraLatency; } });
})();
</script>"""


class EarTest(BrowserCase):
    """The show time at each frame against the song position heard at that frame's time (heard.py):
    the output's timestamp where the engine reports one truly (heard.STAMPED), else the context's
    time less the latency it reports."""

    def heard_page(self, query=""):
        page = self.open(query)
        self.reach_state(page, "ready")
        page.evaluate(heard.NOTE_STARTS)
        self.play(page)
        page.wait_for("quillonPage.audio.state === 'running' && window.quillonShowTime() > 0.5", 20)
        return page

    def start_sampling(self, page, seconds):
        page.evaluate(f"(window.__sampling = {heard.SAMPLE_HEARD % (seconds * 1000)}, true)")

    def sampled(self, page, seconds):
        """[frame ms, show, heard by the timestamp, heard by the latency] rows; the show never goes back."""
        samples = page.evaluate("window.__sampling", timeout=seconds + 30)
        for before, after in zip(samples, samples[1:]):
            self.assertGreaterEqual(after[1], before[1])
        return samples

    def offsets(self, samples, after_seconds=0.0):
        return heard.differences(samples, heard.STAMPED[ENGINE], after_seconds)

    def test_in_step_with_what_is_heard(self):
        for query, delay in (("", 0.0), ("?audio-delay=0.1", 0.1), ("?audio-delay=-0.05", -0.05)):
            with self.subTest(query=query):
                page = self.heard_page(query)
                self.assertEqual(page.evaluate("quillonPage.clock.stamped"), heard.STAMPED[ENGINE])
                self.start_sampling(page, EAR_SECONDS)
                offsets = self.offsets(self.sampled(page, EAR_SECONDS))
                print(f"{ENGINE}{query}: {len(offsets)} frames, show less heard {1000 * min(offsets):+.1f} to "
                      f"{1000 * max(offsets):+.1f} ms", file=sys.stderr)
                self.assertGreater(len(offsets), 10)
                for offset in offsets:
                    self.assertLess(abs(offset + delay), MAX_HEARD_OFFSET, (min(offsets), max(offsets)))
                page.close()

    def test_keys_nudge_the_delay_within_its_limits(self):
        # Each press from where the one before left the delay: 10 ms, the keypad's keys alike,
        # never past a second either way.
        for query, presses in (("", [("=", 0.01), ("=", 0.02), ("NumpadAdd", 0.03), ("-", 0.02), ("NumpadSubtract", 0.01)]),
                               ("?audio-delay=0.99", [("=", 1.0), ("=", 1.0), ("-", 0.99)]),
                               ("?audio-delay=-1", [("-", -1.0), ("=", -0.99)])):
            with self.subTest(query=query):
                page = self.heard_page(query)
                for key, delay in presses:
                    page.press_key(key)
                    page.wait_for(f"window.quillonShowTime() > 0 && Math.abs(quillonPage.clock.delay - ({delay})) < 1e-6", 5)
                page.close()

    def test_glides_to_a_new_delay_or_latency(self):
        # Ten presses of Plus, or 150 ms more latency from the output: the show follows within a
        # second, never going back and never stopping on the way.
        self.site.extra_prelude = EXTRA_LATENCY_PRELUDE
        for what, shift in (("delay", 0.1), ("latency", 0.15)):
            with self.subTest(what):
                page = self.heard_page()
                self.start_sampling(page, GLIDE_SAMPLED)
                time.sleep(0.3)
                changed = page.evaluate("performance.now()")
                if what == "delay":
                    for _ in range(10):
                        page.press_key("=")
                    page.wait_for(f"Math.abs(quillonPage.clock.delay - {shift}) < 1e-6", 5)
                else:
                    page.evaluate(f"window.__extraLatency = {shift}")
                done = page.evaluate("performance.now()")  # the last press's reached the show
                delay = shift if what == "delay" else 0.0
                samples = self.sampled(page, GLIDE_SAMPLED)
                followed = [row for row in samples if row[0] > done + GLIDE_LIMIT * 1000]
                offsets = self.offsets(followed)
                print(f"{ENGINE} {what}: a second after the change, show less heard {1000 * min(offsets):+.1f} to "
                      f"{1000 * max(offsets):+.1f} ms", file=sys.stderr)
                self.assertGreater(len(offsets), 3)
                for offset in offsets:
                    self.assertLess(abs(offset + delay), MAX_HEARD_OFFSET, (min(offsets), max(offsets)))
                # Never stopped: every tenth of a second, the show moved at least half as far.
                gliding = [row for row in samples if changed - 100 <= row[0] <= done + GLIDE_LIMIT * 1000]
                start = gliding[0]
                for row in gliding[1:]:
                    if row[0] - start[0] >= 100:
                        self.assertGreater(row[1] - start[1], 0.5 * (row[0] - start[0]) / 1000, (start, row))
                        start = row
                page.close()



class PhoneTest(BrowserCase):
    def open_upright(self, query=""):
        width, height, ratio = PHONE[ENGINE]
        page = self.browser.new_page(width, height)
        if ENGINE == "chromium":
            page.emulate_phone(width, height, ratio)
        page.navigate(self.site.url + "index.html" + query)
        return page

    def turn(self, page, width, height):
        if ENGINE == "chromium":
            page.emulate_phone(width, height, PHONE[ENGINE][2])
        else:
            page.resize(width, height)

    def touch_or_click(self, page, x, y):
        if ENGINE == "chromium":
            page.tap(x, y)
        else:
            page.click(x, y)

    def start_upright(self, page):
        """A tap (a click without touch) starts the show; out of the full screen it asked for,
        which Firefox and WebKitGTK grant at their (landscape) screen's size."""
        self.reach_state(page, "ready")
        width, height, _ = PHONE[ENGINE]
        self.touch_or_click(page, width // 2, height // 2)
        self.reach_state(page, "playing", 10)
        page.wait_for("window.quillonShowTime() > 0.3", 20)
        if ENGINE != "chromium":
            page.evaluate("document.fullscreenElement ? document.exitFullscreen() : null")
            page.wait_for(f"innerWidth === {width} && innerHeight === {height}", 10)

    def expected_place(self, width, height, ratio):
        """(box, buffer): taller than wide, a 16:9 box as wide as the page, centred, its height and
        top whole CSS pixels (a browser may rescale a canvas at a fraction of one); otherwise the
        whole page. Buffers in device pixels."""
        if height <= width:
            return [0, 0, width, height], [js_round(width * ratio), js_round(height * ratio)]
        box_height = js_round(width * 9 / 16)
        box = [0, js_round((height - box_height) / 2), width, box_height]
        return box, [js_round(width * ratio), js_round(box_height * ratio)]

    def check_place(self, page, width, height):
        ratio = PHONE[ENGINE][2]
        box, buffer = self.expected_place(width, height, ratio)
        wanted = f"(() => {{ const c = document.getElementById('canvas'); return c.width === {buffer[0]} && c.height === {buffer[1]}; }})()"
        page.wait_for(wanted, 10)
        drawn = page.evaluate("window.quillonShowTime()")
        page.wait_for(f"window.quillonShowTime() > {drawn} || document.body.dataset.state !== 'playing'", 10)
        place = page.evaluate(CANVAS_PLACE)
        print(f"{ENGINE} {width}x{height}: canvas box {place['box']}, buffer {place['buffer']}", file=sys.stderr)
        self.assertEqual(place["page"], [width, height])
        self.assertEqual(place["buffer"], buffer)
        self.assertEqual(place["box"], box)
        return place

    def test_box_upright_and_the_whole_screen_turned(self):
        width, height, _ = PHONE[ENGINE]
        self.site.extra_prelude = NOTE_FIRST_BOX
        page = self.open_upright()
        self.reach_state(page, "ready")
        place = self.check_place(page, width, height)  # the first picture too
        # In its box from the first paint on: never laid out elsewhere first and moved.
        self.assertEqual(page.evaluate("window.__firstBox"), place["box"])
        self.assertEqual(page.evaluate("window.__shifts"), [])
        self.start_upright(page)
        for shape in [(width, height), (height, width), (width, height)]:
            with self.subTest(shape=shape):
                self.turn(page, *shape)
                self.check_place(page, *shape)
                self.assertEqual(page.state(), "playing")
        page.close()

    def test_frames_in_the_box_are_the_shots(self):
        # The live show paused in the upright box, as the screen shows it, and ?t= at the box's
        # size, each against --shot at the size of the box's drawing buffer.
        os.makedirs(OUT, exist_ok=True)
        width, height, ratio = PHONE[ENGINE]
        tolerance, share_limit = FRAME_TOLERANCE[ENGINE]
        box, (buffer_width, buffer_height) = self.expected_place(width, height, ratio)
        size = f"{buffer_width}x{buffer_height}"

        def reference(seconds):
            path = os.path.join(OUT, f"desktop-phone-{size}-{seconds:.4f}.png")
            subprocess.run([QUILLON_DEMO, "--shot", f"{seconds:.4f}", path, "--size", size], check=True, stdout=subprocess.DEVNULL)
            with open(path, "rb") as file:
                self.site.extra_files["/reference.png"] = file.read()

        page = self.open_upright()
        self.start_upright(page)
        self.check_place(page, width, height)
        page.press_key(" ")
        page.wait_for("quillonPage.controls.paused", 10)
        for key, seconds in [("Home", 0.0), ("5", 68.5)]:
            with self.subTest(live=seconds):
                page.press_key(key)
                page.wait_for(f"Math.abs(window.quillonShowTime() - {seconds}) < 1e-4", 10)
                reference(seconds)
                page.evaluate("document.getElementById('controls').style.visibility = 'hidden'")
                self.site.extra_files["/drawn.png"] = page.screenshot()
                page.evaluate("document.getElementById('controls').style.visibility = ''")
                with open(os.path.join(OUT, f"{ENGINE}-phone-live-{seconds:.4f}.png"), "wb") as file:
                    file.write(self.site.extra_files["/drawn.png"])
                result = page.evaluate(BOX_COMPARE_SCRIPT % ([0, js_round(box[1] * ratio), tolerance, list(PAGE_COLOUR)],))
                print(f"{ENGINE} upright live t={seconds}: {result}", file=sys.stderr)
                self.assertEqual(result["screen"], [round(width * ratio), round(height * ratio)])
                self.assertLessEqual(result["far"], share_limit * result["total"])
                self.assertGreater(result["lit"], result["total"] // 200)
                # Above and below the box: the page's colour and nothing else.
                self.assertEqual(result["outside"], 0)
        page.close()
        for seconds in (0.0, 30.0):
            with self.subTest(t=seconds):
                reference(seconds)
                page = self.open_upright(f"?t={seconds}&size={size}")
                self.reach_state(page, "shot")
                result = page.evaluate(COMPARE_SCRIPT % ([0, 0], "/reference.png", tolerance))
                self.assertNotIn("error", result)
                print(f"{ENGINE} ?t={seconds}&size={size}: {result['differing']} pixels differ", file=sys.stderr)
                self.assertLessEqual(result["far"], share_limit * result["total"])
                self.assertGreater(result["lit"], result["total"] // 200)
                page.close()

    def check_bar(self, page, layout):
        """The bar's parts clear of each other and inside the page; each shown name clear of the
        next mark and of the parts; each name left out one that would not have fitted."""
        page_width = layout["page"][0]
        parts = layout["parts"]
        for a, b in [(a, b) for i, a in enumerate(parts) for b in list(parts)[i + 1:]]:
            self.assertFalse(overlaps(parts[a], parts[b]), (a, parts[a], b, parts[b]))
        for name, box in parts.items():
            self.assertTrue(0 <= box[0] and box[2] <= page_width, (name, box))
        if layout["coarse"]:
            for name in ("play", "mute", "fullscreen"):
                box = parts[name]
                self.assertGreaterEqual(min(box[2] - box[0], box[3] - box[1]), MIN_TOUCH_TARGET, (name, box))
        shown = [n for n in layout["names"] if n["shown"]]
        self.assertTrue(shown, layout["names"])
        for n in layout["names"]:
            self.assertEqual(n["text"], n["name"])
            fits = n["box"][2] + NAME_GAP <= n["next"] + 0.01
            self.assertEqual(n["shown"], fits, n)
            if n["shown"]:
                self.assertGreaterEqual(n["box"][0], parts["seek"][0])
                for part in ("play", "time", "mute", "fullscreen"):
                    self.assertFalse(overlaps(n["box"], parts[part]), (n, part))
        for a, b in zip(shown, shown[1:]):
            self.assertFalse(overlaps(a["box"], b["box"]), (a, b))
        return shown

    def test_control_bar_fits_upright_and_turned(self):
        os.makedirs(OUT, exist_ok=True)
        width, height, _ = PHONE[ENGINE]
        page = self.open_upright()
        self.start_upright(page)
        counts = {}
        for shape in [(width, height), (height, width), (WIDTH, HEIGHT)]:
            with self.subTest(shape=shape):
                self.turn(page, *shape)
                self.check_place(page, *shape)
                # A touch or a mouse move on the show brings the bar.
                if ENGINE == "chromium":
                    page.tap(shape[0] // 2, 10)
                else:
                    page.move_mouse(shape[0] // 2, 10)
                page.wait_for(CONTROLS_SHOWN, 5)
                layout = page.evaluate(BAR_LAYOUT)
                shown = self.check_bar(page, layout)
                counts[shape] = len(shown)
                print(f"{ENGINE} {shape[0]}x{shape[1]}: names shown {[n['name'] for n in shown]}, parts {layout['parts']}",
                      file=sys.stderr)
                with open(os.path.join(OUT, f"{ENGINE}-phone-bar-{shape[0]}x{shape[1]}.png"), "wb") as file:
                    file.write(page.screenshot())
        # A wider bar has room for more names (re-measured on each resize).
        self.assertLess(counts[(width, height)], counts[(WIDTH, HEIGHT)])
        page.close()

    def test_a_left_out_name_shows_under_the_pointer(self):
        width, height, _ = PHONE[ENGINE]
        page = self.open_upright()
        self.start_upright(page)
        page.press_key(" ")  # paused: the bar stays
        page.wait_for("quillonPage.controls.paused", 10)
        layout = page.evaluate(BAR_LAYOUT)
        seek = layout["parts"]["seek"]
        y = (seek[1] + seek[3]) / 2
        bare = [i for i, n in enumerate(layout["names"]) if not n["shown"]]
        self.assertTrue(bare, layout["names"])
        shown_name = "[...document.querySelectorAll('#marks .mark')].filter((m) => getComputedStyle(m.firstElementChild).visibility === 'visible').map((m) => m.title)"
        for i in (bare[0], bare[-1]):
            name = layout["names"][i]
            with self.subTest(name=name["name"]):
                x = name["mark"] + 1
                if ENGINE == "chromium":  # a finger put on the bar away from it and dragged onto it
                    page.touch_down(seek[0] + 2 if x > seek[0] + 40 else seek[2] - 2, y)
                    page.touch_move(x, y)
                else:
                    page.move_mouse(x, y)
                on = page.settled(shown_name, lambda on: name["name"] in on)
                self.assertIn(name["name"], on)
                # Its name shows over the bar, inside it.
                label = page.evaluate(f"(() => {{ const b = document.querySelectorAll('#marks .name')[{i}].getBoundingClientRect();"
                                      " return [b.left, b.top, b.right, b.bottom]; })()")
                self.assertTrue(seek[0] - 0.5 <= label[0] and label[2] <= seek[2] + 0.5, (label, seek))
                if ENGINE == "chromium":
                    page.touch_up()
                else:
                    page.move_mouse(x, seek[1] - 80)  # off the bar
                off = page.wait_for(f"(() => {{ const on = {shown_name}; return on.includes({name['name']!r}) ? null : on; }})()", 5)
                self.assertEqual(len(off), len([n for n in layout["names"] if n["shown"]]))
        page.close()

    def test_turning_sideways_never_stops_the_show(self):
        for case, script in ORIENTATION_PRELUDES.items():
            with self.subTest(orientation=case):
                self.site.extra_prelude = ("<script>window.__locks = [];\n"
                                           f"if (window.ScreenOrientation) {{ {script} }}</script>") if script else \
                                          "<script>window.__locks = [];</script>"
                page = self.open_upright()
                self.reach_state(page, "ready")
                width, height, _ = PHONE[ENGINE]
                self.touch_or_click(page, width // 2, height // 2)
                self.reach_state(page, "playing", 10)
                page.wait_for("window.quillonShowTime() > 0.5", 20)
                full = page.evaluate("document.fullscreenElement !== null")
                self.assertEqual(full, FULLSCREEN_GRANTED[ENGINE])
                has_orientation = page.evaluate("!!window.ScreenOrientation")
                if full and script and case not in ("no lock", "no orientation") and has_orientation:
                    self.assertEqual(page.evaluate("window.__locks"), ["landscape"])
                lines = page.console_lines()
                self.assertFalse(any(line.startswith(("FATAL", "ERROR")) for line in lines), lines)
                page.close()



# WebKitGTK's WebAssembly now and then faults in the show's own code where the other engines, on
# the same build and input, never do; the page then stops with its FATAL line naming the fault. A
# test failed by that fault alone runs once more, in a fresh browser; a second fault, or any other
# failure, fails it.
ENGINE_FAULT = "Out of bounds memory access"


def run_allowing_one_engine_fault(names):
    result = unittest.main(argv=[sys.argv[0], "-v"] + names, exit=False).result
    if result.wasSuccessful():
        return 0
    failed = result.failures + result.errors
    if ENGINE != "webkit" or not all(ENGINE_FAULT in text for _, text in failed):
        return 1
    print(f"web_test: WebKitGTK's WebAssembly faulted ({ENGINE_FAULT}): the tests once more, in a fresh browser",
          file=sys.stderr, flush=True)
    return 0 if unittest.main(argv=[sys.argv[0], "-v"] + names, exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    ENGINE, SITE, QUILLON_DEMO, OUT = sys.argv[1:5]
    with open(os.path.join(SITE, "index.html"), encoding="utf-8") as index:
        SITE_MUSIC = "made" if 'data-music="made"' in index.read() else "files"
    for needed in SITE_FILES[SITE_MUSIC]:
        if not os.path.exists(os.path.join(SITE, needed)):
            sys.exit(f"web_test: [{os.path.join(SITE, needed)}] missing: build the page first "
                     "(emcmake cmake -S . -B build-web && cmake --build build-web)")
    # Sockets a browser drops mid-answer are left to the collector by http.server: not a fault here.
    sys.warnoptions.append("ignore::ResourceWarning")
    warnings.filterwarnings("ignore", category=ResourceWarning)
    sys.exit(run_allowing_one_engine_fault(sys.argv[5:]))
