"""The page judged as a web app by Lighthouse 13: the site served gzipped, as static hosts send
it, and audited in Debian's Chromium on llvmpipe, once or more per preset. Prints, each run, the
four category scores (0-100), the load metrics and every other failing audit with its figure and
its first rows (errors of Lighthouse's own count as failing), and with --runs N the median of
each score and metric.

The mobile preset (the default) emulates a 412x823 phone on a slow 4G line with a CPU simulated
four times slower, so every main-thread task counts four times its length in total blocking time;
desktop runs at full speed on a 1350x940 screen. Lighthouse also warns when this machine's CPU
is slower than the one it expects (its benchmark index under 1000): these machines score about
that, so the mobile preset's four times counts their tasks longer than on the phone it means.
The test server sends no cache lifetime and Cache-Control: no-store, so the audits about caching
and the back/forward cache that fail for that alone are marked as the server's.

Lighthouse is not a Debian package: install it once with
    npm install --prefix "$HOME/lh" lighthouse@13
(LIGHTHOUSE names another lighthouse executable, CHROME_PATH another Chromium). Lighthouse 13
wants Node 22; under an older Node the script adds the iterator methods its insights call.
A measurement, not a test: run it on a quiet machine with the page built, one run at a time.

With --tasks each run also keeps Lighthouse's trace and prints the page's main-thread tasks after
the first contentful paint that count in blocking time: each task's start, length and blocking
(its length times the preset's CPU multiplier, less 50 ms), how much of it the thread ran (the
rest it waited: for the GPU process, or for a core), whether the page's script ran it or it was
the browser's own work, and the sum of each. These are the observed tasks scaled; Lighthouse's
own total simulates the load and differs by a few tasks either way, so read them for where the
time goes, not as its figure.

Usage: bench/web_judge.py SITE_DIR [--preset mobile|desktop|both] [--runs N] [--keep DIR] [--tasks]"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browsers  # noqa: E402

LIGHTHOUSE = os.environ.get("LIGHTHOUSE", os.path.expanduser("~/lh/node_modules/.bin/lighthouse"))
CHROME = os.environ.get("CHROME_PATH", "/usr/bin/chromium")
CHROME_FLAGS = "--headless=new --no-sandbox --use-angle=gl-egl --ignore-gpu-blocklist"
CATEGORIES = ("performance", "accessibility", "best-practices", "seo")
# Audit id and short name; the last two are gone from recent versions and shown where present.
METRICS = (("first-contentful-paint", "FCP"), ("largest-contentful-paint", "LCP"), ("speed-index", "SI"),
           ("total-blocking-time", "TBT"), ("cumulative-layout-shift", "CLS"),
           ("max-potential-fid", "max potential FID"), ("interactive", "TTI"))
# Modes whose score says nothing of the page: shown for information, or not checkable here.
UNSCORED = ("informative", "notApplicable", "manual")
# Audits a real host's headers would pass: the test server sends no-store and no max-age.
SERVER_HEADERS = ("uses-long-cache-ttl", "cache-insight", "bf-cache")
# Lighthouse 13 wants Node 22, whose iterators have map, find, reduce and the rest; under an older
# Node its trace insights fail with "... is not a function". Loaded first into such a Node.
NODE22_SHIM = """'use strict';
const proto = Object.getPrototypeOf(Object.getPrototypeOf([][Symbol.iterator]()));
const lazy = { map: function* (it, fn) { let i = 0; for (const v of it) yield fn(v, i++); },
  filter: function* (it, fn) { let i = 0; for (const v of it) if (fn(v, i++)) yield v; },
  flatMap: function* (it, fn) { let i = 0; for (const v of it) yield* fn(v, i++); },
  take: function* (it, n) { if (n <= 0) return; for (const v of it) { yield v; if (--n <= 0) return; } },
  drop: function* (it, n) { for (const v of it) if (n > 0) n--; else yield v; } };
const eager = { toArray(it) { return [...it]; },
  forEach(it, fn) { let i = 0; for (const v of it) fn(v, i++); },
  some(it, fn) { let i = 0; for (const v of it) if (fn(v, i++)) return true; return false; },
  every(it, fn) { let i = 0; for (const v of it) if (!fn(v, i++)) return false; return true; },
  find(it, fn) { let i = 0; for (const v of it) if (fn(v, i++)) return v; return undefined; },
  reduce(it, fn, ...first) { let i = 0, acc = first.length ? first[0] : undefined, have = first.length > 0;
    for (const v of it) { acc = have ? fn(acc, v, i) : v; have = true; i++; }
    if (!have) throw new TypeError('Reduce of empty iterator with no initial value'); return acc; } };
for (const [name, fn] of Object.entries({ ...lazy, ...eager }))
  if (!proto[name]) Object.defineProperty(proto, name, { configurable: true, writable: true,
    value: function (...args) { return fn({ [Symbol.iterator]: () => this }, ...args); } });
if (!Promise.withResolvers) Promise.withResolvers = function () {
  let resolve, reject; const promise = new this((a, b) => { resolve = a; reject = b; });
  return { promise, resolve, reject }; };
"""


def node_major():
    try:
        version = subprocess.run(["node", "--version"], stdout=subprocess.PIPE, text=True).stdout
        return int(version.strip().lstrip("v").split(".")[0])
    except (OSError, ValueError):
        return 0


def run_lighthouse(url, preset, path, shim, trace=False):
    command = [LIGHTHOUSE, url, "--output=json", f"--output-path={path}", "--quiet",
               f"--chrome-flags={CHROME_FLAGS}", f"--only-categories={','.join(CATEGORIES)}"]
    if trace:
        command.append("--save-assets")  # writes the trace beside the report, as NAME-0.trace.json
    if preset == "desktop":
        command.append("--preset=desktop")
    env = dict(os.environ, CHROME_PATH=CHROME, EGL_PLATFORM="surfaceless")
    if shim:
        env["NODE_OPTIONS"] = f"{env.get('NODE_OPTIONS', '')} --require={shim}".strip()
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
    if done.returncode != 0 or not os.path.exists(path):
        sys.exit(f"lighthouse failed (status {done.returncode}):\n{done.stdout[-3000:]}")
    with open(path, encoding="utf-8") as file:
        return json.load(file)


def failing_audits(report):
    """(category, audit) for each audit a category counts that scored under 1, in the category's
    order; the metrics, printed with their scores already, left out."""
    seen, failing = {ident for ident, _ in METRICS}, []
    for name in CATEGORIES:
        for ref in report["categories"][name]["auditRefs"]:
            audit = report["audits"][ref["id"]]
            if ref["id"] in seen or audit["scoreDisplayMode"] in UNSCORED:
                continue
            seen.add(ref["id"])
            if audit["score"] is None or audit["score"] < 1:
                failing.append((name, audit))
    return failing


def item_summary(item):
    """One row of an audit's table in a line: what failed and where."""
    parts = []
    for key in ("reason", "description", "groupLabel", "label", "url", "source"):
        value = item.get(key)
        if isinstance(value, dict) and value.get("type") == "source-location":
            value = f"{value['url']}:{value.get('line', 0) + 1}:{value.get('column', 0) + 1}"
        elif isinstance(value, dict):
            value = value.get("text") or value.get("value") or value.get("url")
        if isinstance(value, str) and value:
            parts.append(value[:160])
    node = item.get("node")
    if isinstance(node, dict):
        parts.append(f"{node.get('selector', '')} {node.get('snippet', '')[:120]}".strip())
    location = item.get("sourceLocation")
    if isinstance(location, dict) and location.get("url"):
        parts.append(f"{location['url']}:{location.get('line', 0) + 1}")
    for key, unit in (("total", "ms"), ("scripting", "ms"), ("duration", "ms"), ("wastedMs", "ms"), ("reflowTime", "ms"),
                      ("totalBytes", "B"), ("wastedBytes", "B")):
        if isinstance(item.get(key), (int, float)):
            parts.append(f"{key} {item[key]:.0f} {unit}")
    return "; ".join(parts)


def longest_chain(chains):
    """The requests of a network tree's longest chain, each waiting on the one before."""
    for chain in chains.values():
        if chain.get("isLongest"):
            return [f"{short_url(chain['url'])} {chain['navStartToEndTime']:.0f} ms"] + longest_chain(chain.get("children", {}))
    return []


def short_url(url):
    return url.split("/", 3)[-1] if url.startswith("http") else url


def detail_lines(details):
    """A failing audit's first rows: a table's, each table's of an insight's list, an element, or
    a network tree's longest chain."""
    kind = details.get("type")
    if kind in ("table", "opportunity"):
        items = details.get("items", [])
        lines = [line for line in map(item_summary, items[:4]) if line]
        return lines + ([f"and {len(items) - 4} more"] if len(items) > 4 else [])
    if kind == "list":
        return [line for item in details.get("items", []) for line in detail_lines(item)]
    if kind == "node":
        return [f"{details.get('selector', '')}: {details.get('nodeLabel', '')[:100]}"]
    if kind == "list-section":
        return detail_lines(details.get("value", {}))
    if kind == "network-tree":
        chain = longest_chain(details.get("chains", {}))
        return [f"longest chain: {' -> '.join(chain)}"] if chain else []
    return []


def describe_run(report):
    """Prints one report; returns its scores and metrics by name."""
    if report.get("runtimeError"):
        print(f"  runtime error: {report['runtimeError'].get('code')}: {report['runtimeError'].get('message')}")
    for warning in report.get("runWarnings", []):
        print(f"  warning: {warning}")
    figures = {}
    for name in CATEGORIES:
        score = report["categories"][name]["score"]
        figures[name] = None if score is None else round(score * 100)
    print("  scores: " + ", ".join(f"{name} {figures[name] if figures[name] is not None else '?'}" for name in CATEGORIES))
    shown = []
    for ident, label in METRICS:
        audit = report["audits"].get(ident)
        if audit is None or audit.get("numericValue") is None:
            continue
        figures[label] = audit["numericValue"]
        score = "" if audit["score"] is None else f" (score {audit['score']:.2f})"
        shown.append(f"{label} {audit.get('displayValue', audit['numericValue'])}{score}")
    print("  metrics: " + ", ".join(shown))
    failing = failing_audits(report)
    print(f"  failing audits: {len(failing)}")
    for category, audit in failing:
        score = "error" if audit["score"] is None else f"{audit['score']:.2f}"
        value = audit.get("displayValue") or (audit.get("errorMessage") or "")
        note = " [the test server's headers]" if audit["id"] in SERVER_HEADERS else ""
        print(f"    {category}: {audit['id']} ({score}): {audit['title']}{': ' + value if value else ''}{note}")
        for line in detail_lines(audit.get("details") or {}):
            print(f"      - {line}")
    return figures


def median_line(runs, names):
    parts = []
    for name in names:
        values = [run[name] for run in runs if run.get(name) is not None]
        if not values:
            continue
        median = statistics.median(values)
        if name in CATEGORIES:
            parts.append(f"{name} {median:g} ({min(values)}-{max(values)})")
        elif name == "CLS":
            parts.append(f"{name} {median:.3f} ({min(values):.3f}-{max(values):.3f})")
        else:
            parts.append(f"{name} {median / 1000:.2f} s ({min(values) / 1000:.2f}-{max(values) / 1000:.2f})")
    return ", ".join(parts)


# Trace events that mean the page's own script ran in a task.
SCRIPT_EVENTS = {"TimerFire", "FireAnimationFrame", "HandlePostMessage", "EvaluateScript", "FunctionCall",
                 "RunMicrotasks", "EventDispatch", "v8.callFunction"}


def blocking_tasks(trace_path, multiplier):
    """(start ms, length ms, running ms, blocking ms, whose) of each top-level task on the page's
    main thread after the first contentful paint whose length times multiplier is over 50 ms;
    running is the thread's own time in it, the rest it waited (for the GPU process, or for a core)."""
    with open(trace_path, encoding="utf-8") as file:
        trace = json.load(file)
    events = trace["traceEvents"] if isinstance(trace, dict) else trace
    thread_names = {(e["pid"], e["tid"]): e["args"]["name"] for e in events
                    if e.get("ph") == "M" and e.get("name") == "thread_name"}
    mains = [(e["pid"], e["tid"]) for e in events if thread_names.get((e.get("pid"), e.get("tid"))) == "CrRendererMain"]
    if not mains:
        return []
    page = max(set(mains), key=mains.count)
    navigation = min(e["ts"] for e in events if e.get("name") == "navigationStart")
    painted = min((e["ts"] for e in events if e.get("name") == "firstContentfulPaint"), default=navigation)
    spans = sorted((e for e in events if (e.get("pid"), e.get("tid")) == page and e.get("ph") == "X" and "dur" in e),
                   key=lambda e: e["ts"])
    tasks, end = [], 0
    for event in spans:
        if event["name"] == "RunTask" and event["ts"] >= end:
            tasks.append(event)
            end = event["ts"] + event["dur"]
    found = []
    for task in tasks:
        counted = task["dur"] / 1000 * multiplier
        if task["ts"] < painted or counted <= 50:
            continue
        inside = {e["name"] for e in spans if task["ts"] <= e["ts"] < task["ts"] + task["dur"] and e["dur"] * 2 > task["dur"]}
        whose = "page script" if inside & SCRIPT_EVENTS else "browser"
        found.append(((task["ts"] - navigation) / 1000, task["dur"] / 1000, task.get("tdur", 0) / 1000, counted - 50, whose))
    return found


def describe_tasks(trace_path, report):
    multiplier = report["configSettings"]["throttling"].get("cpuSlowdownMultiplier", 1)
    if report["configSettings"].get("throttlingMethod") != "simulate":
        multiplier = 1
    found = blocking_tasks(trace_path, multiplier)
    print(f"  tasks after the first contentful paint counted in blocking time (x{multiplier:g}):")
    for start, length, running, blocking, whose in found:
        print(f"    at {start:6.0f} ms: {length:5.1f} ms ({running:5.1f} running), blocking {blocking:4.0f} ms, {whose}")
    sums = {whose: sum(task[3] for task in found if task[4] == whose) for whose in ("page script", "browser")}
    print("    blocking in all: " + ", ".join(f"{whose} {total:.0f} ms" for whose, total in sums.items()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--preset", choices=("mobile", "desktop", "both"), default="mobile")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--keep", metavar="DIR", help="keeps each run's JSON report (and trace) in DIR")
    parser.add_argument("--tasks", action="store_true", help="prints the tasks counted in blocking time")
    options = parser.parse_args()
    if not os.access(LIGHTHOUSE, os.X_OK):
        sys.exit(f"no lighthouse at {LIGHTHOUSE}: install it with\n    npm install --prefix \"$HOME/lh\" lighthouse@13\n"
                 "or name another with LIGHTHOUSE=/path/to/lighthouse")
    if not os.access(CHROME, os.X_OK):
        sys.exit(f"no Chromium at {CHROME}: apt-get install chromium, or name another with CHROME_PATH")
    version = subprocess.run([LIGHTHOUSE, "--version"], stdout=subprocess.PIPE, text=True).stdout.strip()
    presets = ("mobile", "desktop") if options.preset == "both" else (options.preset,)
    if options.keep:
        os.makedirs(options.keep, exist_ok=True)
    site = browsers.Site(options.site, compress=True)
    site.service_worker = True  # served, as a real host serves the whole site
    scratch = tempfile.mkdtemp(prefix="quillon-lighthouse-")
    shim = None
    if node_major() < 22:
        shim = os.path.join(scratch, "node22_shim.cjs")
        with open(shim, "w", encoding="utf-8") as file:
            file.write(NODE22_SHIM)
    print(f"Lighthouse {version}, {CHROME}" + (f", Node {node_major()} with iterator helpers added" if shim else "")
          + f"; load average before: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    try:
        for preset in presets:
            runs = []
            for run in range(options.runs):
                path = os.path.join(options.keep or scratch, f"{preset}-{run + 1}.json")
                report = run_lighthouse(site.url + "index.html", preset, path, shim, options.tasks)
                print(f"{preset}, run {run + 1} (Chromium {report['environment'].get('hostUserAgent', '?').split('Chrome/')[-1].split(' ')[0]}"
                      f", benchmark index {report['environment'].get('benchmarkIndex', '?')}):")
                runs.append(describe_run(report))
                if options.tasks:
                    describe_tasks(path[:-len(".json")] + "-0.trace.json", report)
            if options.runs > 1:
                print(f"{preset}, median of {options.runs}: {median_line(runs, CATEGORIES)}")
                print(f"  metrics: {median_line(runs, [label for _, label in METRICS])}")
    finally:
        site.close()
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"load average after: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    main()
