"""Frames per second of the live page per section in a browser engine (chromium, firefox or
webkit, as in tests/web/browsers.py; each paces to its display, 60 at most), the site's files and
their sizes. A measurement, not a test: run it on a quiet machine with the page built.

Usage: bench/web_fps.py ENGINE SITE_DIR [SECONDS_PER_SECTION] [WIDTHxHEIGHT]"""
import gzip
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browsers  # noqa: E402

SECTIONS = [("road", 20), ("skyline", 30), ("petals", 50), ("arcs", 75), ("tunnel", 110), ("burst", 131)]
STATE = "(document.body ? document.body.dataset.state : '')"
# Times every animation-frame callback: the show's frame in WebAssembly and its WebGL calls, not
# the rasterising, which the browser does afterwards.
TIME_CALLBACKS = """<script>
  const request = window.requestAnimationFrame.bind(window);
  window.__callbackMs = [];
  window.requestAnimationFrame = (callback) => request((now) => {
    const start = performance.now();
    callback(now);
    window.__callbackMs.push(performance.now() - start);
  });
</script>"""
SAMPLE = """new Promise((resolve) => {
  const times = [];
  const end = performance.now() + %d;
  const step = (now) => { times.push([now, window.quillonShowTime()]); if (now < end) requestAnimationFrame(step); else resolve(times); };
  requestAnimationFrame(step);
})"""


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    engine, site_dir = sys.argv[1:3]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 5.0
    width, height = (int(n) for n in (sys.argv[4] if len(sys.argv) > 4 else "1280x720").split("x"))
    for name in sorted(os.listdir(site_dir)):
        with open(os.path.join(site_dir, name), "rb") as file:
            data = file.read()
        print(f"{name:20} {len(data):>10} bytes, {len(gzip.compress(data, 6)):>10} gzipped")
    site = browsers.Site(site_dir)
    site.extra_prelude = TIME_CALLBACKS
    browser = browsers.launch(engine)
    try:
        for name, start in SECTIONS:
            page = browser.new_page(width, height)
            page.navigate(f"{site.url}index.html?start={start}")
            page.wait_for(f"{STATE} === 'ready'", 90)
            page.click(width // 2, height // 2)
            page.wait_for(f"{STATE} === 'playing'", 10)
            page.wait_for(f"window.quillonShowTime() > {start} + 0.5", 60)
            # Full screen, where granted, would change the size measured.
            page.evaluate("document.fullscreenElement ? document.exitFullscreen() : 0")
            page.resize(width, height)
            page.wait_for(f"document.getElementById('canvas').width === {width}", 10)
            page.evaluate("window.__callbackMs.length = 0")
            times = page.evaluate(SAMPLE % int(seconds * 1000), timeout=seconds + 60)
            callbacks = sorted(page.evaluate("window.__callbackMs"))
            wall = (times[-1][0] - times[0][0]) / 1000
            gaps = sorted(b[0] - a[0] for a, b in zip(times, times[1:]))
            print(f"{engine} {name:8} from {start:>3} s: {(len(times) - 1) / wall:5.1f} fps over {wall:.1f} s, "
                  f"median frame {gaps[len(gaps) // 2]:.1f} ms, slowest {gaps[-1]:.1f} ms, "
                  f"median callback {callbacks[len(callbacks) // 2]:.2f} ms, "
                  f"show {times[0][1]:.1f}-{times[-1][1]:.1f} s")
            page.close()
    finally:
        browser.close()
        site.close()


if __name__ == "__main__":
    main()
