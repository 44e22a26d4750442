"""What a viewer on a slow line meets: the page loaded in headless Chromium with its network
throttled through the DevTools protocol (10 Mbit/s unless told), timed from navigating to the
show's first picture on the canvas and to state ready, over several loads. Each load also gives
when the music's download began and ended, and the time from its end to ready: the decoding
left once the file is in (with the pieces it was decoded in as it arrived). With --wav the
compressed music files answer 404, so the page falls back to the WAV, as a browser playing
neither would. A measurement, not a test: run it on a quiet machine with the page built; it
prints the load average before and after.

Usage: bench/web_load.py SITE_DIR [--runs N] [--mbit M] [--wav]"""
import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browsers  # noqa: E402

STATE = "(document.body ? document.body.dataset.state : '')"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--mbit", type=float, default=10.0)
    parser.add_argument("--wav", action="store_true")
    options = parser.parse_args()
    site = browsers.Site(options.site)
    if options.wav:
        site.overrides = {"/song.opus": 404, "/song.m4a": 404}
    browser = browsers.launch("chromium")
    firsts, readies, lefts = [], [], []
    print(f"load average before: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    try:
        for run in range(options.runs):
            page = browser.new_page(1280, 720)
            page.throttle(int(options.mbit * 1e6 / 8))
            page.navigate(site.url + "index.html")
            page.wait_for(f"{STATE} === 'ready' || {STATE} === 'error'", 300)
            first, ready, file, pieces, fetched = page.evaluate(
                "[quillonPage.firstPictureAt, window.__states[1][1], quillonPage.songFile, quillonPage.songPieces,"
                " performance.getEntriesByType('resource').filter((r) => r.name.endsWith(quillonPage.songFile))"
                ".map((r) => [r.startTime, r.responseEnd])[0]]")
            left = (ready - fetched[1]) / 1000
            print(f"run {run + 1}: first picture {first / 1000:.2f} s, ready {ready / 1000:.2f} s ({file} "
                  f"downloaded {fetched[0] / 1000:.2f} to {fetched[1] / 1000:.2f} s, then {left:.2f} s to ready; "
                  f"{pieces or 'no'} pieces decoded as it arrived)")
            firsts.append(first / 1000)
            readies.append(ready / 1000)
            lefts.append(left)
            page.close()
    finally:
        browser.close()
        site.close()
    print(f"{options.mbit:g} Mbit/s, {options.runs} loads: first picture median {statistics.median(firsts):.2f} s "
          f"({min(firsts):.2f}-{max(firsts):.2f}), ready median {statistics.median(readies):.2f} s "
          f"({min(readies):.2f}-{max(readies):.2f}), download end to ready median {statistics.median(lefts):.2f} s "
          f"({min(lefts):.2f}-{max(lefts):.2f})")
    print(f"load average after: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    main()
