"""The live page's show time against the music a viewer hears, frame by frame, in a browser engine
(chromium, firefox or webkit, as in tests/web/browsers.py): at each animation frame, the show time
of the frame less the song position heard at the frame's own time (the AudioContext's output
timestamp carried to the frame's timestamp; or, where that is not the output's position, the
context's time less the latency it reports: both are shown; tests/web/heard.py). Prints what the engine's context
reports of its output (getOutputTimestamp, outputLatency, baseLatency), then per run the median,
the 10th and 90th percentiles and the extremes, in milliseconds: positive when the picture is
ahead of the sound. A measurement, not a test: run it with the page built, one browser at a time.

Usage: bench/web_in_step.py ENGINE SITE_DIR [--seconds S] [--runs N] [--query QUERY]"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browsers  # noqa: E402
import heard  # noqa: E402

STATE = "(document.body ? document.body.dataset.state : '')"


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def summary(values, frames):
    if not values:
        return "nothing heard to compare with"
    return (f"{len(values)}{'' if frames is None else f' of {frames}'} frames: median {statistics.median(values):+.1f} ms, "
            f"10-90 % {percentile(values, 0.1):+.1f} to {percentile(values, 0.9):+.1f} ms, "
            f"extremes {min(values):+.1f} to {max(values):+.1f} ms")


def run(browser, site, query, seconds):
    page = browser.new_page(1280, 720)
    page.navigate(site.url + "index.html" + query)
    page.wait_for(f"{STATE} === 'ready'", 90)
    page.evaluate(heard.NOTE_STARTS)
    page.click(640, 360)
    page.wait_for(f"{STATE} === 'playing' && quillonPage.audio.state === 'running' && window.quillonShowTime() > 1", 30)
    reports = page.evaluate(heard.REPORTS)
    samples = page.evaluate(heard.SAMPLE_HEARD % (seconds * 1000), timeout=seconds + 60)
    page.close()
    return reports, {name: [1000 * d for d in heard.differences(samples, stamped)]
                     for name, stamped in (("timestamp", True), ("latency", False))}, len(samples)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine", choices=browsers.ENGINES)
    parser.add_argument("site")
    parser.add_argument("--seconds", type=float, default=8)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--query", default="?start=0")
    arguments = parser.parse_args()
    site = browsers.Site(arguments.site)
    browser = browsers.launch(arguments.engine)
    every = {"timestamp": [], "latency": []}
    try:
        print(f"load average {os.getloadavg()[0]:.2f}")
        for number in range(arguments.runs):
            reports, diffs, frames = run(browser, site, arguments.query, arguments.seconds)
            if number == 0:
                print(f"{arguments.engine} reports: {reports}")
            for name, values in diffs.items():
                every[name] += values
                print(f"run {number + 1}, heard by the {name}: {summary(values, frames)}")
            time.sleep(0.5)
        for name, values in every.items():
            print(f"all runs, heard by the {name}: {summary(values, None)}")
        print(f"load average {os.getloadavg()[0]:.2f}")
    finally:
        browser.close()
        site.close()


if __name__ == "__main__":
    main()
