"""One small interface over three browser engines, so a page test is written once:

    browser = launch("chromium" | "firefox" | "webkit")
    page = browser.new_page(width, height)
    page.navigate(url); page.evaluate(expression); page.wait_for(expression)
    page.click(x, y); page.move_mouse(x, y); page.press_key(key); page.press_escape()
    page.resize(w, h); page.hide(); page.show(); page.screenshot() -> PNG bytes
    page.console_lines(); page.close(); browser.close()

Backends: Chromium through the DevTools protocol (devtools.py), Firefox ESR through its own
WebDriver BiDi (bidi.py), WebKitGTK's MiniBrowser through WebKitWebDriver (webdriver.py). The
two that need an X display for WebGL get their own Xvfb; Firefox also gets a PulseAudio null
sink unless asked to run without sound. The site is served on 127.0.0.1 by Site."""
import functools
import gzip
import hashlib
import http.server
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

ENGINES = ("chromium", "firefox", "webkit")

# Run first in every served index.html, before the page's script: the console's lines and the
# states the page takes, with their times, kept where any backend can read them.
PRELUDE = """<script>
(() => {
  window.__console = [];
  for (const level of ['log', 'info', 'warn', 'error']) {
    const original = console[level].bind(console);
    console[level] = (...args) => { window.__console.push(args.map(String).join(' ')); original(...args); };
  }
  window.__states = [];
  const note = () => {
    const s = document.body && document.body.dataset.state;
    if (s && (window.__states.length === 0 || window.__states[window.__states.length - 1][0] !== s))
      window.__states.push([s, performance.now()]);
  };
  new MutationObserver(note).observe(document, { subtree: true, childList: true, attributes: true,
                                                attributeFilter: ['data-state'] });
  // Errors no handler caught, among the console's lines.
  window.addEventListener('error', (event) => window.__console.push(`uncaught: ${event.message}`));
  window.addEventListener('unhandledrejection', (event) => window.__console.push(`unhandled: ${event.reason}`));
  // The pointer's events as the page first sees them, with the element and the page's state: a
  // click that did not start the show says whether it reached the page at all.
  window.__pointer = [];
  for (const kind of ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click']) {
    window.addEventListener(kind, (event) => window.__pointer.push([kind, event.target.id || event.target.nodeName,
      document.body && document.body.dataset.state, Math.round(performance.now())]), { capture: true });
  }
})();
</script>"""


DESCRIBE_PAGE = """(() => {
  const page = window.quillonPage;
  const audio = page && page.audio;
  return JSON.stringify({ state: document.body && document.body.dataset.state, visibility: document.visibilityState,
    showTime: page && page.showTime, audio: audio ? [audio.state, audio.currentTime] : null, silent: !!(page && page.silent),
    states: window.__states, message: (document.getElementById('message') || {}).textContent,
    notice: (document.getElementById('notice') || {}).textContent, console: (window.__console || []).slice(-6) });
})()"""


class BrowserError(Exception):
    pass


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise BrowserError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


class PageBase:
    """What every backend's page shares; a backend gives evaluate, navigate, click, press_escape,
    resize, screenshot and close, and hide and show: the page hidden from the viewer as a
    minimised window or a tab behind another hides it (document.visibilityState 'hidden', no
    animation frames), and shown again."""

    def settled(self, expression, wanted, timeout=5):
        """The value of expression once wanted(value) holds; the last value read if it never does.
        A pointer or finger moved reaches the page at its next animation frame, not at once."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if wanted(value) or time.monotonic() > deadline:
                return value
            time.sleep(0.05)

    def wait_for(self, expression, timeout=60):
        """Polls expression until it is truthy; returns its value."""
        value = self.settled(expression, bool, timeout)
        if not value:
            raise AssertionError(f"timed out after {timeout} s waiting for {expression}; the page: {self.describe()}")
        return value

    def describe(self):
        """The page's state, show time, audio and last console lines, for a failure's message."""
        try:
            return self.evaluate(DESCRIBE_PAGE)
        except Exception as error:  # a page gone or hung says so instead
            return f"not readable ({error})"

    def state(self):
        return self.evaluate("document.body ? document.body.dataset.state : ''")

    def console_lines(self):
        return self.evaluate("window.__console || []") or []


class ActionsPage(PageBase):
    """Trusted input through W3C WebDriver input actions, which WebDriver BiDi and classic
    WebDriver share; a backend gives _perform(actions), which performs and then releases them."""

    # The action value of the keys the tests press that are not a character of their own.
    KEY_VALUES = {"Escape": "\uE00C", "Home": "\uE011", "ArrowLeft": "\uE012", "ArrowRight": "\uE014",
                  "NumpadAdd": "\uE025", "NumpadSubtract": "\uE027"}

    def _pointer(self, *actions):
        self._perform([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": list(actions)}])

    def _move(self, x, y):
        # Actions take whole CSS pixels, measured from the viewport's corner.
        return {"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport"}

    def click(self, x, y):
        """A trusted click, as a user's: the browser lets it start audio and full screen."""
        self._pointer(self._move(x, y), {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0})

    def move_mouse(self, x, y):
        self._pointer(self._move(x, y))

    def press_key(self, key):
        """A trusted key press and release, as a user's: key is the DOM key (" ", "Home", "5", ...), or
        NumpadAdd and NumpadSubtract for the keypad's + and -."""
        value = self.KEY_VALUES.get(key, key)
        self._perform([{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}])

    def press_escape(self):
        self.press_key("Escape")


class Xvfb:
    """An X server of its own for the engines that need one for WebGL."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                        pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.kill()
            raise BrowserError("Xvfb did not start (is the xvfb package installed?)")
        self.display = f":{number}"

    def close(self):
        self.process.terminate()
        self.process.wait()


class NullSink:
    """A PulseAudio server with one null sink: sound output for a browser on a machine with no
    sound card."""

    def __init__(self):
        self.directory = tempfile.mkdtemp(prefix="quillon-pulse-")
        socket_path = os.path.join(self.directory, "native")
        env = dict(os.environ, HOME=self.directory, XDG_RUNTIME_DIR=self.directory)
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--load=module-null-sink sink_name=null",
             f"--load=module-native-protocol-unix socket={socket_path} auth-anonymous=1"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(socket_path) or self.process.poll() is not None, 20, "PulseAudio")
        if self.process.poll() is not None:
            raise BrowserError("PulseAudio did not start (is the pulseaudio package installed?)")
        self.server = f"unix:{socket_path}"

    def close(self):
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.directory, ignore_errors=True)


def launch(engine, chromium_flags=(), sound=True):
    """A browser of that engine. chromium_flags go to Chromium alone; sound=False starts Firefox
    with no sound server at all."""
    if engine == "chromium":
        import devtools
        return devtools.Browser(chromium_flags)
    if engine == "firefox":
        import bidi
        return bidi.Browser(sound)
    if engine == "webkit":
        import webdriver
        return webdriver.Browser()
    raise ValueError(f"unknown engine {engine!r}: one of {', '.join(ENGINES)}")


class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A page that fails stops its song download: the browser resets the connection.
        if not isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            super().handle_error(request, client_address)


class Site:
    """The site on 127.0.0.1 at a free port, index.html with PRELUDE (and extra_prelude) run first.
    overrides maps a path to the answer that replaces the file's: an HTTP status (an int) or a
    body (bytes). extra_files maps more paths to their bytes. With compress, the site's pages,
    scripts and WebAssembly go gzipped to a browser that takes it, as common static hosts send them.

    The service worker answers 404 unless service_worker is set: a worker kept from one test would
    serve the next its files from its cache, past that test's overrides and prelude. Set, the
    worker's list names the index.html served (with the prelude). unplugged drops every request
    unanswered, as a lost network does. requests lists the paths asked for."""

    TYPES = {".opus": "audio/ogg", ".m4a": "audio/mp4", ".wav": "audio/wav", ".wasm": "application/wasm",
             ".png": "image/png", ".js": "text/javascript", ".html": "text/html",
             ".webmanifest": "application/manifest+json"}

    COMPRESSED = (".html", ".js", ".wasm")

    def __init__(self, directory, compress=False):
        site = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def answer(self, body, kind, compressible=False):
                self.send_response(200)
                self.send_header("Content-Type", kind)
                if compressible and site.compress and "gzip" in self.headers.get("Accept-Encoding", ""):
                    body = gzip.compress(body, 9)
                    self.send_header("Content-Encoding", "gzip")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                path = self.path.split("?")[0]
                if site.unplugged:
                    self.close_connection = True
                    return
                site.requests.append(path)
                if path in site.overrides:
                    if isinstance(site.overrides[path], int):
                        self.send_error(site.overrides[path])
                    else:
                        self.answer(site.overrides[path], "application/octet-stream")
                    return
                if path in site.extra_files:
                    self.answer(site.extra_files[path], site.TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
                    return
                if path in ("/", "/index.html"):
                    self.answer(site.index_html(), "text/html; charset=utf-8", True)
                    return
                if path == "/service_worker.js":
                    # A test's site already taken away still gets a late update check.
                    if site.service_worker and os.path.isfile(os.path.join(directory, "service_worker.js")):
                        self.answer(site.service_worker_script(), "text/javascript", True)
                    else:
                        self.send_error(404)
                    return
                extension = os.path.splitext(path)[1]
                if site.compress and extension in site.COMPRESSED and os.path.isfile(os.path.join(directory, path.lstrip("/"))):
                    with open(os.path.join(directory, path.lstrip("/")), "rb") as file:
                        self.answer(file.read(), site.TYPES[extension], True)
                    return
                super().do_GET()

            def end_headers(self):
                # Every load asks the server again: a file cached by an earlier page would
                # otherwise stand in for an override.
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def log_message(self, *args):
                pass

        Handler.extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **self.TYPES)
        self.overrides = {}
        self.extra_files = {}
        self.extra_prelude = ""
        self.compress = compress
        self.directory = directory
        self.service_worker = False
        self.unplugged = False
        self.requests = []
        handler = functools.partial(Handler, directory=directory)
        self.server = QuietServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def index_html(self):
        with open(os.path.join(self.directory, "index.html"), encoding="utf-8") as file:
            html = file.read()
        return html.replace("<head>", "<head>\n" + PRELUDE + self.extra_prelude, 1).encode()

    def service_worker_script(self):
        """The built worker, its list naming index.html as served: a build of its own."""
        with open(os.path.join(self.directory, "service_worker.js"), encoding="utf-8") as file:
            script = file.read()
        served = hashlib.sha256(self.index_html()).hexdigest()
        script = re.sub(r"'index\.html': '[0-9a-f]{64}'", f"'index.html': '{served}'", script)
        build = re.search(r"const BUILD = '([0-9a-f]+)'", script).group(1)
        return script.replace(f"'{build}'", "'" + hashlib.sha256((build + served).encode()).hexdigest()[:16] + "'", 1).encode()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
