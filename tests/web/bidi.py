"""Firefox ESR driven through its own WebDriver BiDi (--remote-debugging-port; Debian has no
geckodriver): the Firefox backend of browsers.py. Needs Debian's python3-websocket. Firefox has
WebGL only with an X display, even headless, so it runs on an Xvfb of its own, and sound only
with a sound server: a PulseAudio null sink, or none at all for the tests of a machine without."""
import base64
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time

import websocket

from browsers import ActionsPage, BrowserError, NullSink, Xvfb, free_port, wait_until

FIREFOX = os.environ.get("QUILLON_FIREFOX", "firefox-esr")
# A fresh profile that starts quietly: no first-run pages, checks, telemetry or updates.
PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "browser.sessionstore.resume_from_crash": False,
    "media.autoplay.default": 1,  # blocked until a gesture, as for a viewer
}


class Browser:
    def __init__(self, sound=True):
        self.profile = tempfile.mkdtemp(prefix="quillon-firefox-")
        preferences = dict(PREFERENCES)
        if not sound:
            # Only the PulseAudio backend, whose server is missing: no ALSA device stands in.
            preferences["media.cubeb.backend"] = "pulse"
        with open(os.path.join(self.profile, "user.js"), "w") as file:
            for name, value in preferences.items():
                file.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.xvfb = Xvfb()
        self.sink = NullSink() if sound else None
        env = dict(os.environ, DISPLAY=self.xvfb.display, MOZ_CRASHREPORTER_DISABLE="1")
        env.pop("PULSE_SERVER", None)
        if self.sink:
            env["PULSE_SERVER"] = self.sink.server
        else:
            # No sound server to be found: not the machine's, nor one started on demand.
            env["PULSE_SERVER"] = "unix:" + os.path.join(self.profile, "no-sound-server")
        port = free_port()
        self.process = subprocess.Popen(
            [FIREFOX, "--headless", "--no-remote", "--profile", self.profile, f"--remote-debugging-port={port}", "about:blank"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.socket = None
        try:
            self.socket = wait_until(lambda: self._connect(port), 60, "Firefox's WebDriver BiDi")
            self._next_id = 0
            self.send("session.new", {"capabilities": {}})
        except Exception:
            self.close()
            raise

    def _connect(self, port):
        if self.process.poll() is not None:
            raise BrowserError(f"{FIREFOX} exited with status {self.process.returncode}")
        try:
            # The port answers first: a refused websocket would leave its socket to the collector.
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return websocket.create_connection(f"ws://127.0.0.1:{port}/session", suppress_origin=True, timeout=120)
        except (ConnectionError, OSError, websocket.WebSocketException):
            return None

    def send(self, method, params=None):
        self._next_id += 1
        ident = self._next_id
        self.socket.send(json.dumps({"id": ident, "method": method, "params": params or {}}))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("id") != ident:
                continue  # an event
            if reply.get("type") == "error":
                raise BrowserError(f"{method}: {reply.get('error')}: {reply.get('message')}")
            return reply.get("result", {})

    def new_page(self, width, height):
        context = self.send("browsingContext.create", {"type": "tab"})["context"]
        page = Page(self, context)
        page.resize(width, height)
        return page

    def close(self):
        if self.socket:
            try:
                self.send("browser.close")
            except (BrowserError, OSError, websocket.WebSocketException):
                pass
            self.socket.close()
        try:
            self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        if self.sink:
            self.sink.close()
        self.xvfb.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page(ActionsPage):
    def __init__(self, browser, context):
        self.browser = browser
        self.context = context

    def send(self, method, params):
        return self.browser.send(method, dict(params, context=self.context))

    def close(self):
        self.send("browsingContext.close", {})

    def resize(self, width, height):
        self.send("browsingContext.setViewport", {"viewport": {"width": width, "height": height}, "devicePixelRatio": 1})

    def navigate(self, url):
        self.send("browsingContext.navigate", {"url": url, "wait": "interactive"})

    def evaluate(self, expression, timeout=60):
        # The value comes back as JSON text: one string, not a tree of BiDi remote values.
        script = f"(async () => JSON.stringify(await ({expression})))()"
        reply = self.browser.send("script.evaluate", {"expression": script, "target": {"context": self.context},
                                                      "awaitPromise": True, "resultOwnership": "none"})
        if reply.get("type") == "exception":
            raise BrowserError(f"{expression}: {reply['exceptionDetails'].get('text')}")
        value = reply["result"]
        return json.loads(value["value"]) if value.get("type") == "string" else None

    def _perform(self, actions):
        self.send("input.performActions", {"actions": actions})
        self.send("input.releaseActions", {})

    def screenshot(self):
        return base64.b64decode(self.send("browsingContext.captureScreenshot", {})["data"])

    in_front = None  # the tab that hides this one

    def hide(self):
        """Another tab in front, as a viewer switching tabs would."""
        self.in_front = self.browser.send("browsingContext.create", {"type": "tab"})["context"]
        self.browser.send("browsingContext.activate", {"context": self.in_front})

    def show(self):
        self.send("browsingContext.activate", {})
        self.browser.send("browsingContext.close", {"context": self.in_front})
        self.in_front = None
