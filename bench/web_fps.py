"""Frames per second of the live page per section in headless Chromium on llvmpipe (the
browser paces to 60), the page's download size and its time from load to ready. A measurement,
not a test: run it on a quiet machine with the page built.

Usage: bench/web_fps.py BUILD_WEB_DIR [SECONDS_PER_SECTION] [WIDTHxHEIGHT]"""
import gzip
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import devtools  # noqa: E402

SECTIONS = [("road", 20), ("skyline", 30), ("petals", 50), ("arcs", 75), ("tunnel", 110), ("burst", 131)]
STATE = "(document.body ? document.body.dataset.state : '')"
# Times every animation-frame callback: the show's frame in WebAssembly and its WebGL calls, not
# the rasterising, which the browser's GPU process does afterwards.
TIME_CALLBACKS = """
  const request = window.requestAnimationFrame.bind(window);
  window.__callbackMs = [];
  window.requestAnimationFrame = (callback) => request((now) => {
    const start = performance.now();
    callback(now);
    window.__callbackMs.push(performance.now() - start);
  });
"""
SAMPLE = """new Promise((resolve) => {
  const times = [];
  const end = performance.now() + %d;
  const step = (now) => { times.push([now, window.quillonShowTime()]); if (now < end) requestAnimationFrame(step); else resolve(times); };
  requestAnimationFrame(step);
})"""


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    site_dir = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
    width, height = (int(n) for n in (sys.argv[3] if len(sys.argv) > 3 else "1280x720").split("x"))
    for name in sorted(os.listdir(site_dir)):
        if name.endswith((".html", ".js", ".wasm", ".wav")):
            with open(os.path.join(site_dir, name), "rb") as file:
                data = file.read()
            print(f"{name:20} {len(data):>10} bytes, {len(gzip.compress(data, 6)):>10} gzipped")
    site = devtools.Site(site_dir)
    browser = devtools.Browser()
    try:
        for name, start in SECTIONS:
            page = browser.new_page(width, height)
            page.send("Page.addScriptToEvaluateOnNewDocument", {"source": TIME_CALLBACKS})
            page.navigate(f"{site.url}index.html?start={start}")
            page.wait_for(f"{STATE} === 'ready'", 90)
            ready = page.evaluate("performance.getEntriesByType('navigation')[0] && performance.now()")
            page.click(width // 2, height // 2)
            page.wait_for(f"{STATE} === 'playing'", 10)
            page.wait_for(f"window.quillonShowTime() > {start} + 0.5", 60)
            page.evaluate("window.__callbackMs.length = 0")
            times = page.evaluate(SAMPLE % int(seconds * 1000), timeout=seconds + 60)
            callbacks = sorted(page.evaluate("window.__callbackMs"))
            wall = (times[-1][0] - times[0][0]) / 1000
            gaps = sorted(b[0] - a[0] for a, b in zip(times, times[1:]))
            print(f"{name:8} from {start:>3} s: {(len(times) - 1) / wall:5.1f} fps over {wall:.1f} s, "
                  f"median frame {gaps[len(gaps) // 2]:.1f} ms, slowest {gaps[-1]:.1f} ms, "
                  f"median callback {callbacks[len(callbacks) // 2]:.2f} ms, "
                  f"show {times[0][1]:.1f}-{times[-1][1]:.1f} s; ready {ready / 1000:.2f} s after load")
            page.close()
    finally:
        browser.close()
        site.close()


if __name__ == "__main__":
    main()
