"""The page in headless Chromium (llvmpipe WebGL2), one browser at a time, against the desktop
program. Groups: frames (?t= frames against --shot), live (loading to playing, the music clock,
resizing, Escape, WebGL2, the end), errors (song.wav missing or not audio), WebGL turned off, and
the site's download size.

Run: web_test.py SITE_DIR QUILLON_DEMO OUT_DIR [unittest arguments, e.g. FramesTest]"""
import gzip
import os
import subprocess
import sys
import unittest

import devtools

SITE = QUILLON_DEMO = OUT = None
WIDTH, HEIGHT = 1280, 720
FRAME_TIMES = [0, 20, 30, 50, 75, 96.75, 100, 129, 133]
CHANNEL_TOLERANCE = 24      # rasterisers differ at edges: a pixel differs when a channel is off by more
DIFFERING_PIXELS_LIMIT = 0.01
SITE_BUDGET_BYTES = 300 * 1024  # everything but the song, gzipped

# Compares the canvas with a reference PNG served by the test, pixel for pixel, in the page.
COMPARE_SCRIPT = """(async () => {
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
  let differing = 0, lit = 0;
  for (let i = 0; i < a.length; i += 4) {
    const d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));
    if (d > %d) differing++;
    if (b[i] + b[i + 1] + b[i + 2] > 90) lit++;
  }
  return { differing, lit, total: w * h };
})()"""

# Samples show time and wall time at every animation frame for the given milliseconds.
SAMPLE_SCRIPT = """new Promise((resolve) => {
  const samples = [];
  const end = performance.now() + %d;
  const step = (now) => {
    samples.push([performance.now(), window.quillonShowTime()]);
    if (now < end) requestAnimationFrame(step); else resolve(samples);
  };
  requestAnimationFrame(step);
})"""

STATE = "(document.body ? document.body.dataset.state : '')"


class BrowserCase(unittest.TestCase):
    browser_flags = ()

    @classmethod
    def setUpClass(cls):
        cls.site = devtools.Site(SITE)
        cls.browser = devtools.Browser(cls.browser_flags)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.site.close()

    def open(self, query="", width=WIDTH, height=HEIGHT):
        page = self.browser.new_page(width, height)
        page.navigate(self.site.url + "index.html" + query)
        return page

    def wait_for_state(self, page, states, timeout=90):
        wanted = " || ".join(f"s === '{s}'" for s in states)
        return page.wait_for(f"(() => {{ const s = {STATE}; return ({wanted}) ? s : ''; }})()", timeout)

    def expect_error(self, page, *fragments):
        self.assertEqual(self.wait_for_state(page, ["error", "ready", "shot"]), "error")
        message = page.evaluate("document.getElementById('message').textContent")
        self.assertTrue(page.evaluate("getComputedStyle(document.getElementById('error')).display !== 'none'"))
        for fragment in fragments:
            self.assertIn(fragment, message)
        # The page shows the FATAL line the console printed.
        self.assertIn(message, page.console_lines())
        page.close()


class FramesTest(BrowserCase):
    def test_frames_match_the_desktop_shots(self):
        os.makedirs(OUT, exist_ok=True)
        for seconds in FRAME_TIMES:
            with self.subTest(t=seconds):
                reference = os.path.join(OUT, f"desktop-{seconds:06.2f}.png")
                subprocess.run([QUILLON_DEMO, "--shot", str(seconds), reference, "--size", f"{WIDTH}x{HEIGHT}"],
                               check=True, stdout=subprocess.DEVNULL)
                with open(reference, "rb") as file:
                    self.site.extra_files["/reference.png"] = file.read()
                page = self.open(f"?t={seconds}&size={WIDTH}x{HEIGHT}")
                self.assertEqual(self.wait_for_state(page, ["shot", "error"]), "shot", page.console_lines())
                self.assertAlmostEqual(page.evaluate("window.quillonShowTime()"), seconds, places=3)
                with open(os.path.join(OUT, f"web-{seconds:06.2f}.png"), "wb") as file:
                    file.write(page.screenshot())
                result = page.evaluate(COMPARE_SCRIPT % ("/reference.png", CHANNEL_TOLERANCE))
                self.assertNotIn("error", result)
                share = result["differing"] / result["total"]
                print(f"t={seconds}: {share:.4%} of pixels differ by more than {CHANNEL_TOLERANCE}", file=sys.stderr)
                self.assertLessEqual(share, DIFFERING_PIXELS_LIMIT)
                # A frame of background alone would pass against a blank reference; these are drawn.
                self.assertGreater(result["lit"], result["total"] // 200)
                page.close()


class LiveTest(BrowserCase):
    def test_live_page_from_loading_to_playing(self):
        page = self.browser.new_page(WIDTH, HEIGHT)
        # Every state the page takes, with its time, from the document's start.
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": """
          window.__states = [];
          const note = () => {
            const s = document.body && document.body.dataset.state;
            if (s && (window.__states.length === 0 || window.__states[window.__states.length - 1][0] !== s))
              window.__states.push([s, performance.now()]);
          };
          new MutationObserver(note).observe(document, { subtree: true, childList: true, attributes: true,
                                                        attributeFilter: ['data-state'] });
        """})
        page.navigate(self.site.url + "index.html")
        self.assertEqual(self.wait_for_state(page, ["ready", "error"]), "ready", page.console_lines())
        states = page.evaluate("window.__states")
        self.assertEqual([s for s, _ in states], ["loading", "ready"])
        print(f"load to ready: {states[1][1] / 1000:.2f} s", file=sys.stderr)
        # The progress bar went to the end of the download.
        self.assertEqual(page.evaluate("document.getElementById('fill').style.width"), "100%")

        # The context is WebGL2: a canvas holding a WebGL 1 context returns null here.
        self.assertTrue(page.evaluate(
            "document.getElementById('canvas').getContext('webgl2') instanceof WebGL2RenderingContext"))
        self.assertTrue(any("WebGL 2.0" in line for line in page.console_lines()), page.console_lines())

        page.click(WIDTH // 2, HEIGHT // 2)
        self.assertEqual(self.wait_for_state(page, ["playing", "error"], 10), "playing")
        page.wait_for("window.quillonShowTime() > 0.5", 20)

        # Three seconds of wall time are three seconds of show time, frame by frame never back.
        samples = page.evaluate(SAMPLE_SCRIPT % 3000, timeout=30)
        wall = (samples[-1][0] - samples[0][0]) / 1000
        show = samples[-1][1] - samples[0][1]
        print(f"{len(samples)} frames: wall {wall:.3f} s, show {show:.3f} s", file=sys.stderr)
        self.assertGreater(len(samples), 10)
        self.assertAlmostEqual(show, wall, delta=0.1)
        for before, after in zip(samples, samples[1:]):
            self.assertGreaterEqual(after[1], before[1])

        # The canvas follows a new viewport, in device pixels, from the next frame.
        page.resize(800, 600)
        page.wait_for("(() => { const c = document.getElementById('canvas'); return c.width === 800 && c.height === 600; })()", 10)
        drawn = page.evaluate("window.quillonShowTime()")
        page.wait_for(f"window.quillonShowTime() > {drawn}", 10)
        self.assertEqual(page.evaluate("document.getElementById('canvas').getContext('webgl2').drawingBufferWidth"), 800)

        # The click asked for full screen. The browser takes the first Escape to leave it and the
        # show plays on; the next Escape reaches the page and ends the show early.
        self.assertTrue(page.evaluate("document.fullscreenElement !== null"))
        page.press_escape()
        page.wait_for("document.fullscreenElement === null", 10)
        self.assertEqual(page.state(), "playing")
        page.press_escape()
        self.assertEqual(self.wait_for_state(page, ["ended", "error"], 10), "ended")
        self.assertTrue(any(line.startswith("INFO: SHOW:") for line in page.console_lines()))
        # A click plays it again from the start.
        page.click(400, 300)
        self.assertEqual(self.wait_for_state(page, ["playing", "error"], 10), "playing")
        page.wait_for("window.quillonShowTime() > 0.2", 20)
        self.assertLess(page.evaluate("window.quillonShowTime()"), 10.0)
        page.close()


    def test_show_ends_after_its_length_and_plays_again(self):
        page = self.open("?start=135")
        self.assertEqual(self.wait_for_state(page, ["ready", "error"]), "ready")
        page.click(WIDTH // 2, HEIGHT // 2)
        self.assertEqual(self.wait_for_state(page, ["playing", "error"], 10), "playing")
        self.assertEqual(self.wait_for_state(page, ["ended", "error"], 15), "ended")
        self.assertGreater(page.evaluate("window.quillonShowTime()"), 136.5)
        self.assertTrue(page.evaluate("getComputedStyle(document.getElementById('again')).display !== 'none'"))
        page.click(WIDTH // 2, HEIGHT // 2)
        self.assertEqual(self.wait_for_state(page, ["playing", "error"], 10), "playing")
        page.close()


class SiteTest(unittest.TestCase):
    def test_download_without_the_song_fits_the_budget(self):
        total = 0
        for name in sorted(os.listdir(SITE)):
            path = os.path.join(SITE, name)
            if name.endswith((".html", ".js", ".wasm")) and os.path.isfile(path):
                with open(path, "rb") as file:
                    size = len(gzip.compress(file.read(), 9))
                print(f"{name}: {size} bytes gzipped", file=sys.stderr)
                total += size
        self.assertLessEqual(total, SITE_BUDGET_BYTES)

    def test_song_is_the_desktop_builds(self):
        # Both builds run the same generator, one compiled by Clang for Node, one by the host compiler.
        with open(os.path.join(SITE, "song.wav"), "rb") as page_song, \
             open(os.path.join(os.path.dirname(QUILLON_DEMO), "song.wav"), "rb") as desktop_song:
            self.assertTrue(page_song.read() == desktop_song.read())


class ErrorsTest(BrowserCase):
    def test_song_missing(self):
        self.site.song_override = 404
        try:
            self.expect_error(self.open(), "FATAL: FILEIO: [song.wav]", "HTTP 404")
        finally:
            self.site.song_override = None

    def test_song_holding_text(self):
        self.site.song_override = b"This is not a WAV file, only some text.\n" * 20
        try:
            self.expect_error(self.open(), "FATAL: FILEIO: [song.wav]", "cannot decode")
        finally:
            self.site.song_override = None


    def test_bad_query(self):
        # The query goes through the desktop's option checks, with their words.
        for query, words in (("?t=abc", "bad --shot time 'abc'"), ("?t=10&size=12", "bad --size '12'"),
                             ("?start=200", "bad --start '200'")):
            with self.subTest(query=query):
                self.expect_error(self.open(query), "FATAL: PAGE: " + words)


class WebGlOffTest(BrowserCase):
    browser_flags = ("--disable-webgl", "--disable-webgl2")

    def test_webgl_turned_off(self):
        for query in ("", f"?t=30&size={WIDTH}x{HEIGHT}"):
            with self.subTest(query=query):
                page = self.open(query)
                self.expect_error(page, "FATAL: GL: no WebGL2 context", "no WebGL at all")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    SITE, QUILLON_DEMO, OUT = sys.argv[1:4]
    for needed in ("index.html", "page.js", "quillon-demo.js", "quillon-demo.wasm", "song.wav"):
        if not os.path.exists(os.path.join(SITE, needed)):
            sys.exit(f"web_test: [{os.path.join(SITE, needed)}] missing: build the page first "
                     "(emcmake cmake -S . -B build-web && cmake --build build-web)")
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[4:])
