"""What a viewer on a slow line meets: the page loaded in headless Chromium with its network
throttled through the DevTools protocol (10 Mbit/s and 20 ms a request unless told; --mbit 0
does not throttle) and its cache off, timed from navigating to the show's first picture on the
canvas and to state ready, over several loads. With --gzip the server sends the page, scripts and
WebAssembly gzipped, as common static hosts do.

A site of music files (site-song, or a site built with QUILLON_SITE_SONG) gives, for each load,
when the music's download began and ended, and the time from its end to ready: the decoding left
once the file is in (with the pieces it was decoded in as it arrived). With --wav the compressed
music files answer 404, so the page falls back to the WAV, as a browser playing neither would.

A site that makes its track (the default) gives when the page asked for its Worker and took in
the first block, and, once the whole track is made, the Worker's time to its first block, its
speed in times real time, and the longest time the page's main thread spent taking in one block.

A measurement, not a test: run it on a quiet machine with the page built; it prints the load
average before and after.

Usage: bench/web_load.py SITE_DIR [--runs N] [--mbit M] [--latency MS] [--gzip] [--wav]"""
import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browsers  # noqa: E402

STATE = "(document.body ? document.body.dataset.state : '')"


def spread(values, unit=" s", digits=2):
    return (f"median {statistics.median(values):.{digits}f}{unit} "
            f"({min(values):.{digits}f}-{max(values):.{digits}f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--mbit", type=float, default=10.0)
    parser.add_argument("--latency", type=int, default=20, help="milliseconds each request waits")
    parser.add_argument("--gzip", action="store_true")
    parser.add_argument("--wav", action="store_true")
    options = parser.parse_args()
    site = browsers.Site(options.site, compress=options.gzip)
    if options.wav:
        site.overrides = {"/song.opus": 404, "/song.m4a": 404}
    browser = browsers.launch("chromium")
    line = f"{options.mbit:g} Mbit/s, {options.latency} ms" if options.mbit else "unthrottled"
    line += ", gzipped" if options.gzip else ""
    firsts, readies, lefts, blocks, speeds, worker_firsts, takes = [], [], [], [], [], [], []
    print(f"load average before: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    try:
        for run in range(options.runs):
            page = browser.new_page(1280, 720)
            page.send("Network.enable")
            page.send("Network.setCacheDisabled", {"cacheDisabled": True})
            if options.mbit:
                page.throttle(int(options.mbit * 1e6 / 8), options.latency)
            page.navigate(site.url + "index.html")
            page.wait_for(f"{STATE} === 'ready' || {STATE} === 'error'", 300)
            if page.state() == "error":
                sys.exit(f"run {run + 1}: the page failed: {page.describe()}")
            first, ready, made = page.evaluate("[quillonPage.firstPictureAt, window.__states[1][1], document.body.dataset.music === 'made']")
            firsts.append(first / 1000)
            readies.append(ready / 1000)
            if made:
                page.wait_for("quillonPage.track.doneAt > 0", 120)
                asked, block, worker_start, worker_first, seconds, duration, take = page.evaluate(
                    "(() => { const t = quillonPage.track; return [t.begunAt, t.firstBlockAt, t.workerStartMs, t.workerFirstBlockMs,"
                    " t.workerSeconds, quillonPage.song.duration, t.longestTakeMs]; })()")
                blocks.append((block - asked) / 1000)
                speeds.append(duration / seconds)
                worker_firsts.append(worker_first)
                takes.append(take)
                print(f"run {run + 1}: first picture {first / 1000:.2f} s, ready {ready / 1000:.2f} s (Worker asked for at "
                      f"{asked / 1000:.2f} s, first block in at {block / 1000:.2f} s; the Worker made its first block in "
                      f"{worker_first:.1f} ms ({worker_start:.1f} ms readying the synth) and the track at {duration / seconds:.1f} times real time; longest block "
                      f"taken in {take:.2f} ms)")
            else:
                file, pieces, fetched = page.evaluate(
                    "[quillonPage.songFile, quillonPage.songPieces,"
                    " performance.getEntriesByType('resource').filter((r) => r.name.endsWith(quillonPage.songFile))"
                    ".map((r) => [r.startTime, r.responseEnd])[0]]")
                left = (ready - fetched[1]) / 1000
                lefts.append(left)
                print(f"run {run + 1}: first picture {first / 1000:.2f} s, ready {ready / 1000:.2f} s ({file} "
                      f"downloaded {fetched[0] / 1000:.2f} to {fetched[1] / 1000:.2f} s, then {left:.2f} s to ready; "
                      f"{pieces or 'no'} pieces decoded as it arrived)")
            page.close()
    finally:
        browser.close()
        site.close()
    summary = f"{line}, {options.runs} loads: first picture {spread(firsts)}, ready {spread(readies)}"
    if lefts:
        summary += f", download end to ready {spread(lefts)}"
    if blocks:
        summary += (f", Worker asked for to first block {spread(blocks)}; in the Worker: first block "
                    f"{spread(worker_firsts, ' ms', 1)}, {spread(speeds, 'x real time', 1)}; longest block taken in "
                    f"{spread(takes, ' ms')}")
    print(summary)
    print(f"load average after: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    main()
