"""Headless Chromium driven through the DevTools protocol over --remote-debugging-pipe: the
Chromium backend of browsers.py. Standard library only."""
import base64
import fcntl
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from browsers import PageBase

CHROMIUM = os.environ.get("QUILLON_CHROMIUM", "/usr/lib/chromium/chromium")
# Mesa's llvmpipe through surfaceless EGL: WebGL2 with no GPU and no display server.
LLVMPIPE_FLAGS = ["--use-angle=gl-egl", "--ignore-gpu-blocklist"]
QUIET_FLAGS = ["--headless", "--no-sandbox", "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--no-first-run", "--disable-quic", "--disable-extensions"]


class ProtocolError(Exception):
    pass


class Browser:
    """One Chromium process. Messages are JSON separated by NUL bytes: the browser reads them on its
    descriptor 3 and writes on 4."""

    def __init__(self, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix="quillon-chromium-")
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()
        # Moved above 4 first, so the dup2 onto 3 and 4 in the child never overwrites its own source.
        high_read, high_write = _dup_high(to_browser_read), _dup_high(from_browser_write)
        os.close(to_browser_read)
        os.close(from_browser_write)

        def child_pipes():
            os.dup2(high_read, 3)
            os.dup2(high_write, 4)

        env = dict(os.environ, EGL_PLATFORM="surfaceless")
        flags = QUIET_FLAGS + LLVMPIPE_FLAGS + list(extra_flags) + [
            "--remote-debugging-pipe", f"--user-data-dir={self.profile}", "about:blank"]
        self.process = subprocess.Popen([CHROMIUM] + flags, env=env, close_fds=False, preexec_fn=child_pipes,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(high_read)
        os.close(high_write)
        self._next_id = 0
        self._closed = False
        self._replies = {}
        self.events = []
        self._lock = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        buffer = b""
        while True:
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                message, buffer = buffer.split(b"\0", 1)
                data = json.loads(message)
                with self._lock:
                    if "id" in data:
                        self._replies[data["id"]] = data
                    else:
                        self.events.append(data)
                    self._lock.notify_all()
        with self._lock:
            self._closed = True
            self._lock.notify_all()

    def send(self, method, params=None, session=None, timeout=60):
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._lock:
            while ident not in self._replies:
                left = deadline - time.monotonic()
                if left <= 0 or self._closed:
                    raise ProtocolError(f"{method}: no reply within {timeout} s")
                self._lock.wait(left)
            reply = self._replies.pop(ident)
        if "error" in reply:
            raise ProtocolError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def new_page(self, width, height):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session, target)
        page.send("Page.enable")
        page.send("Runtime.enable")
        page.resize(width, height)
        return page

    def close(self):
        try:
            self.send("Browser.close", timeout=10)
        except ProtocolError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        shutil.rmtree(self.profile, ignore_errors=True)


def _dup_high(fd):
    return fcntl.fcntl(fd, fcntl.F_DUPFD, 10)


class Page(PageBase):
    def __init__(self, browser, session, target):
        self.browser = browser
        self.session = session
        self.target = target

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, self.session, timeout)

    def resize(self, width, height):
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def evaluate(self, expression, timeout=60):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout)
        if "exceptionDetails" in result:
            raise ProtocolError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def click(self, x, y):
        """A trusted click, as a user's: the browser lets it start audio and full screen."""
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def press_escape(self):
        for kind in ("keyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent", {"type": kind, "key": "Escape", "code": "Escape",
                                                 "windowsVirtualKeyCode": 27, "nativeVirtualKeyCode": 27})

    # DOM key and code, and the virtual key code, of the keys the tests press.
    KEYS = {" ": ("Space", 32), "Home": ("Home", 36), "ArrowLeft": ("ArrowLeft", 37), "ArrowRight": ("ArrowRight", 39),
            "l": ("KeyL", 76), "m": ("KeyM", 77), ".": ("Period", 190), ",": ("Comma", 188), "=": ("Equal", 187),
            "-": ("Minus", 189), "NumpadAdd": ("NumpadAdd", 107), "NumpadSubtract": ("NumpadSubtract", 109)}
    KEYS.update({str(d): (f"Digit{d}", 48 + d) for d in range(10)})
    KEYPAD = {"NumpadAdd": "+", "NumpadSubtract": "-"}  # the keypad's keys, named by their code

    def press_key(self, key):
        """A trusted key press and release, as a user's."""
        code, number = self.KEYS[key]
        for kind in ("keyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent", {"type": kind, "key": self.KEYPAD.get(key, key), "code": code,
                                                 "windowsVirtualKeyCode": number, "nativeVirtualKeyCode": number})

    def move_mouse(self, x, y):
        self.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})

    def screenshot(self):
        return base64.b64decode(self.send("Page.captureScreenshot", {"format": "png"})["data"])

    def _window_state(self, state):
        window = self.browser.send("Browser.getWindowForTarget", {"targetId": self.target})
        # Chromium minimises only a window out of full screen, as a viewer's system would first.
        if state == "minimized" and window["bounds"]["windowState"] == "fullscreen":
            self.browser.send("Browser.setWindowBounds", {"windowId": window["windowId"], "bounds": {"windowState": "normal"}})
        self.browser.send("Browser.setWindowBounds", {"windowId": window["windowId"], "bounds": {"windowState": state}})

    def hide(self):
        """The page's window minimised, as a viewer would."""
        self._window_state("minimized")

    def show(self):
        self._window_state("normal")

    def tap(self, x, y):
        """A touch on the screen, as a phone's finger gives it."""
        self.touch_down(x, y)
        self.touch_up()

    def touch_down(self, x, y):
        """A finger put on the screen; touch_move drags it, touch_up lifts it."""
        self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})

    def touch_move(self, x, y):
        self.send("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [{"x": x, "y": y}]})

    def touch_up(self):
        self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def emulate_phone(self, width, height, ratio):
        """A phone's screen of width x height CSS px at that device pixel ratio, with touch."""
        self.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def throttle(self, bytes_per_second, latency_ms=20):
        """Every download of this page shares that bandwidth, each request waiting latency_ms
        first, as on a slow line."""
        self.send("Network.enable")
        self.send("Network.emulateNetworkConditions", {"offline": False, "latency": latency_ms, "uploadThroughput": -1,
                                                       "downloadThroughput": bytes_per_second})
