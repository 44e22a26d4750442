"""Where the page's main thread blocks while it starts: the page (served gzipped) loaded in headless
Chromium at 1280x720 and as a 390x844 phone (device pixel ratio 3, touch), with observers set up
before the page's own scripts for long tasks (every main-thread task over 50 ms), long animation
frames (the scripts that ran in them) and layout shifts. Prints per viewport and load, from
navigating until 3 s after state ready: each long task's start and length relative to
navigating, their count, the longest, their blocking time (the sum of each one's time over
50 ms, as total blocking time counts it), the cumulative layout shift (shifts without recent
input) and the time to ready; with --runs N also the medians. Chromium takes a change of the
viewport's size as input for half a second, and an emulated phone's viewport changes as the page
sets it up, so a shift in a phone's first paints is flagged as after input; Lighthouse, which
gives no input, counts such shifts all the same, so they are printed beside the sum.

With --profile OUT.json it also records a DevTools CPU profile of the main thread over one more
1280x720 load (sampled every 200 µs; open it in DevTools' Performance panel) and prints the 25
functions with the most self time, with their file and line, and the main thread's busy spells
over 20 ms with the functions that took most of each. Profiling slows the page: its long tasks
are printed, not counted with the others.

A measurement, not a test: run it on a quiet machine with the page built.

Usage: bench/web_long_tasks.py SITE_DIR [--runs N] [--profile OUT.json]"""
import argparse
import collections
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browsers  # noqa: E402

STATE = "(document.body ? document.body.dataset.state : '')"
VIEWPORTS = (("1280x720", 1280, 720, None), ("phone 390x844 @3", 390, 844, 3))
SETTLE_MS = 3000
# Run in every document before its own scripts; buffered, so entries from before it are kept too.
OBSERVERS = """(() => {
  const tasks = window.__longTasks = [], frames = window.__longFrames = [], shifts = window.__shifts = [];
  const watch = (type, take) => {
    try { new PerformanceObserver((list) => list.getEntries().forEach(take)).observe({ type, buffered: true }); }
    catch (error) { window.__unobserved = (window.__unobserved || []).concat(type); }
  };
  watch('longtask', (e) => tasks.push([e.startTime, e.duration, e.name]));
  watch('long-animation-frame', (e) => frames.push([e.startTime, e.duration, e.blockingDuration,
    (e.scripts || []).map((s) => [s.invoker, s.invokerType, s.sourceURL, s.sourceFunctionName, s.duration])]));
  watch('layout-shift', (e) => shifts.push([e.startTime, e.value, e.hadRecentInput,
    (e.sources || []).map((s) => [s.node ? (s.node.id ? '#' + s.node.id : s.node.nodeName) : '?',
      [s.previousRect.y, s.previousRect.height], [s.currentRect.y, s.currentRect.height]])]));
})();"""
READ = """({ tasks: window.__longTasks, frames: window.__longFrames, shifts: window.__shifts,
  unobserved: window.__unobserved || [], ready: (window.__states.find((s) => s[0] === 'ready') || [])[1] })"""


def open_page(browser, site, width, height, ratio):
    page = browser.new_page(width, height)
    if ratio:
        page.emulate_phone(width, height, ratio)
    page.send("Page.addScriptToEvaluateOnNewDocument", {"source": OBSERVERS})
    page.send("Network.enable")
    page.send("Network.setCacheDisabled", {"cacheDisabled": True})
    return page


def thrown(page):
    """The page's uncaught exceptions so far, each in a line: why a page never got ready."""
    return [f"{e['params']['exceptionDetails'].get('url', '')}:{e['params']['exceptionDetails'].get('lineNumber', 0) + 1}: "
            + e["params"]["exceptionDetails"].get("exception", {}).get("description", e["params"]["exceptionDetails"]["text"]).split("\n")[0]
            for e in list(page.browser.events)
            if e.get("sessionId") == page.session and e.get("method") == "Runtime.exceptionThrown"]


def load(page, site):
    """Navigates, waits until SETTLE_MS after ready and returns what the observers saw."""
    page.navigate(site.url + "index.html")
    try:
        page.wait_for(f"{STATE} === 'ready' || {STATE} === 'error'", 60)
    except AssertionError as error:
        sys.exit(f"{error}\nuncaught: {thrown(page) or 'none'}")
    if page.state() == "error":
        sys.exit(f"the page failed: {page.describe()}\nuncaught: {thrown(page) or 'none'}")
    page.wait_for(f"performance.now() > window.__states.find((s) => s[0] === 'ready')[1] + {SETTLE_MS}", 30)
    return page.evaluate(READ)


def short(url):
    return url.rsplit("/", 1)[-1] if url else ""


def report_load(label, seen):
    """Prints one load's figures; returns (count, longest, blocking, shift, shift after input, ready)."""
    tasks = [t for t in seen["tasks"] if t[0] <= seen["ready"] + SETTLE_MS]
    shift = sum(value for _, value, recent, _ in seen["shifts"] if not recent)
    after_input = sum(value for _, value, recent, _ in seen["shifts"] if recent)
    longest = max((t[1] for t in tasks), default=0)
    blocking = sum(t[1] - 50 for t in tasks)
    print(f"{label}: ready at {seen['ready']:.0f} ms; {len(tasks)} long tasks, longest {longest:.0f} ms, "
          f"blocking {blocking:.0f} ms; layout shift {shift:.4f}"
          + (f" (and {after_input:.4f} after input, as Lighthouse counts it too)" if after_input else ""))
    if seen["unobserved"]:
        print(f"  not observable in this browser: {', '.join(seen['unobserved'])}")
    for start, duration, name in tasks:
        print(f"  task at {start:7.0f} ms: {duration:4.0f} ms ({name})")
    # Frames that blocked nothing waited on the GPU process or the compositor, not on scripts.
    for start, duration, blocking_ms, scripts in sorted(f for f in seen["frames"] if f[2] > 0):
        parts = [f"{s[0] or s[3] or '?'} [{short(s[2])}] {s[4]:.0f} ms" for s in scripts if s[4] >= 5]
        print(f"  long frame at {start:7.0f} ms: {duration:4.0f} ms, blocking {blocking_ms:.0f} ms"
              + (f"; scripts: {'; '.join(parts)}" if parts else ""))
    for start, value, recent, sources in seen["shifts"]:
        moved = "; ".join(f"{node} top,height {before[0]:.0f},{before[1]:.0f} -> {after[0]:.0f},{after[1]:.0f}"
                          for node, before, after in sources)
        print(f"  shift at {start:7.0f} ms: {value:.4f}{' after input' if recent else ''}: {moved}")
    return len(tasks), longest, blocking, shift, after_input, seen["ready"]


def spread(values, digits=0, unit=" ms"):
    return f"median {statistics.median(values):.{digits}f}{unit} ({min(values):.{digits}f}-{max(values):.{digits}f})"


# CPU profile


def document_request_time(browser, session, url):
    """The monotonic time in µs at which the page's document was asked for: navigation's start on
    the profile's clock (DevTools' Network timestamps and profile times share it)."""
    for event in browser.events:
        if (event.get("sessionId") == session and event.get("method") == "Network.requestWillBeSent"
                and event["params"]["request"]["url"] == url and event["params"].get("type") == "Document"):
            return event["params"]["timestamp"] * 1e6
    return None


def sample_times(profile):
    """(node id, start µs, self µs) per sample: a sample's time runs until the next one's."""
    times, now = [], profile["startTime"]
    stamps = []
    for delta in profile["timeDeltas"]:
        now += delta
        stamps.append(now)
    stamps.append(profile["endTime"])
    for i, node in enumerate(profile["samples"]):
        times.append((node, stamps[i], max(0, stamps[i + 1] - stamps[i])))
    return times


def frame_name(frame):
    name = frame["functionName"] or "(anonymous)"
    if frame["url"]:
        return f"{name} {short(frame['url'])}:{frame['lineNumber'] + 1}"
    return name


def report_profile(profile, origin):
    nodes = {node["id"]: node for node in profile["nodes"]}
    parent = {}
    for node in profile["nodes"]:
        for child in node.get("children", []):
            parent[child] = node["id"]
    selfs, totals = collections.Counter(), collections.Counter()
    busy = 0
    for node_id, _, duration in sample_times(profile):
        frame = nodes[node_id]["callFrame"]
        selfs[frame_name(frame)] += duration
        if frame["functionName"] != "(idle)":
            busy += duration
        # Total time: each function once per sample, however deep it recurses.
        names, walk = set(), node_id
        while walk is not None:
            names.add(frame_name(nodes[walk]["callFrame"]))
            walk = parent.get(walk)
        for name in names:
            totals[name] += duration
    span = (profile["endTime"] - profile["startTime"]) / 1000
    print(f"profile: {span:.0f} ms recorded, main thread busy {busy / 1000:.0f} ms (idle excluded)")
    print("  top 25 by self time (self ms, total ms):")
    for name, micros in [item for item in selfs.most_common() if item[0] not in ("(idle)", "(root)")][:25]:
        print(f"    {micros / 1000:7.1f} {totals[name] / 1000:7.1f}  {name}")
    print("  busy spells over 20 ms (from navigating), with their heaviest functions by self time:")
    for start, length, heavy in busy_spells(profile, nodes):
        at = f"{(start - origin) / 1000:7.0f} ms" if origin else f"{(start - profile['startTime']) / 1000:7.0f} ms (profile)"
        print(f"    at {at}: {length / 1000:5.0f} ms: "
              + "; ".join(f"{name} {micros / 1000:.0f}" for name, micros in heavy.most_common(4)))


def busy_spells(profile, nodes, least_us=20000, gap_us=2000):
    """Stretches of samples that are not idle, broken by at least gap_us of idle: how the
    main thread's tasks show in a sampled profile."""
    spells, start, end, heavy = [], None, None, collections.Counter()
    for node_id, at, duration in sample_times(profile):
        frame = nodes[node_id]["callFrame"]
        if frame["functionName"] == "(idle)":
            if start is not None and at - end >= gap_us:
                if end - start >= least_us:
                    spells.append((start, end - start, heavy))
                start, heavy = None, collections.Counter()
            continue
        if start is None:
            start = at
        end = at + duration
        heavy[frame_name(frame)] += duration
    if start is not None and end - start >= least_us:
        spells.append((start, end - start, heavy))
    return spells


def profiled_load(browser, site, path):
    """One 1280x720 load under the sampling profiler. The profiler lives in the page's renderer, so
    it starts on a blank page of the site's own origin, which the navigation keeps."""
    site.extra_files["/blank.html"] = b"<!doctype html><title>blank</title>"
    page = open_page(browser, site, 1280, 720, None)
    page.navigate(site.url + "blank.html")
    page.wait_for("location.pathname === '/blank.html' && document.readyState === 'complete'", 30)
    page.send("Profiler.enable")
    page.send("Profiler.setSamplingInterval", {"interval": 200})
    page.send("Profiler.start")
    seen = load(page, site)
    profile = page.send("Profiler.stop", timeout=120)["profile"]
    with open(path, "w", encoding="utf-8") as file:
        json.dump(profile, file)
    report_load("1280x720, profiled", seen)
    report_profile(profile, document_request_time(browser, page.session, site.url + "index.html"))
    page.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--profile", metavar="OUT.json")
    options = parser.parse_args()
    site = browsers.Site(options.site, compress=True)
    browser = browsers.launch("chromium")
    print(f"load average before: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    try:
        for label, width, height, ratio in VIEWPORTS:
            loads = []
            for run in range(options.runs):
                page = open_page(browser, site, width, height, ratio)
                loads.append(report_load(f"{label}, load {run + 1}", load(page, site)))
                page.close()
            if options.runs > 1:
                counts, longest, blocking, shifts, after_input, readies = zip(*loads)
                print(f"{label}, {options.runs} loads: {spread(counts, 0, '')} long tasks, longest {spread(longest)}, "
                      f"blocking {spread(blocking)}, layout shift {spread(shifts, 4, '')} (after input "
                      f"{spread(after_input, 4, '')}), ready {spread(readies)}")
        if options.profile:
            profiled_load(browser, site, options.profile)
    finally:
        browser.close()
        site.close()
    print(f"load average after: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    main()
