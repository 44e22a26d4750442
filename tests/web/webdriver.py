"""WebKitGTK's MiniBrowser driven through WebKitWebDriver (W3C WebDriver, HTTP and JSON): the
WebKit backend of browsers.py. Standard library only. MiniBrowser has no headless mode: it runs
on an Xvfb of its own. A session has one window, so one page at a time."""
import base64
import json
import os
import subprocess
import urllib.error
import urllib.request

from browsers import ActionsPage, BrowserError, Xvfb, free_port, wait_until

DRIVER = os.environ.get("QUILLON_WEBKIT_DRIVER", "WebKitWebDriver")
MINIBROWSER = os.environ.get("QUILLON_MINIBROWSER", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")


class Browser:
    def __init__(self):
        self.xvfb = Xvfb()
        port = free_port()
        self.url = f"http://127.0.0.1:{port}"
        env = dict(os.environ, DISPLAY=self.xvfb.display)
        self.process = subprocess.Popen([DRIVER, f"--port={port}"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session = None
        try:
            wait_until(lambda: self._status(), 30, "WebKitWebDriver")
            # Without --automation MiniBrowser does not match the capabilities.
            capabilities = {"browserName": "MiniBrowser",
                            "webkitgtk:browserOptions": {"binary": MINIBROWSER, "args": ["--automation"]}}
            self.session = self.request("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})["sessionId"]
            self.request("POST", f"/session/{self.session}/timeouts", {"script": 120000})
        except Exception:
            self.close()
            raise
        self.page = None

    def _status(self):
        if self.process.poll() is not None:
            raise BrowserError(f"{DRIVER} exited with status {self.process.returncode}")
        try:
            return self.request("GET", "/status", timeout=2).get("ready")
        except (OSError, BrowserError):
            return False

    def request(self, method, path, body=None, timeout=180):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.url + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read())["value"]
        except urllib.error.HTTPError as error:
            detail = json.loads(error.read() or b"{}").get("value", {})
            raise BrowserError(f"{method} {path}: {detail.get('error')}: {detail.get('message')}") from None

    def new_page(self, width, height):
        self.page = Page(self)
        self.page.resize(width, height)
        return self.page

    def close(self):
        if self.session:
            try:
                self.request("DELETE", f"/session/{self.session}", timeout=20)
            except (OSError, BrowserError):
                pass
        # The driver keeps its port when a session failed: it is always stopped here.
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.xvfb.close()


class Page(ActionsPage):
    def __init__(self, browser):
        self.browser = browser

    def send(self, method, path, body=None):
        return self.browser.request(method, f"/session/{self.browser.session}{path}", body)

    def close(self):
        self.send("POST", "/url", {"url": "about:blank"})

    def resize(self, width, height):
        # The window's outer size is set, then corrected once by what the frame around the page takes.
        self.send("POST", "/window/rect", {"width": width, "height": height})
        inner = self.evaluate("[window.innerWidth, window.innerHeight]")
        self.send("POST", "/window/rect", {"width": 2 * width - inner[0], "height": 2 * height - inner[1]})

    def navigate(self, url):
        self.send("POST", "/url", {"url": url})

    def evaluate(self, expression, timeout=60):
        script = ("const done = arguments[arguments.length - 1];"
                  f"Promise.resolve().then(() => ({expression}))"
                  ".then((value) => done({ value: JSON.stringify(value) }), (error) => done({ error: String(error) }));")
        reply = self.send("POST", "/execute/async", {"script": script, "args": []})
        if "error" in reply:
            raise BrowserError(f"{expression}: {reply['error']}")
        return json.loads(reply["value"]) if reply.get("value") is not None else None

    def _perform(self, actions):
        self.send("POST", "/actions", {"actions": actions})
        self.send("DELETE", "/actions")

    def screenshot(self):
        return base64.b64decode(self.send("GET", "/screenshot"))

    shown_rect = None  # the window's place and size before it was minimised

    def hide(self):
        """The window minimised, as a viewer would."""
        self.shown_rect = self.send("GET", "/window/rect")
        self.send("POST", "/window/minimize", {})

    def show(self):
        # Setting the window's rectangle restores a minimised window first.
        self.send("POST", "/window/rect", self.shown_rect)
