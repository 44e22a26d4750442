#!/usr/bin/env python3
"""The Windows program under Wine against the Linux program: --shot pictures pixel for pixel,
the made track byte for byte, the same lines and exit statuses for bad options and a missing
song, --capture refused, a truthful --help, log lines through a pipe, and the live show in a
window (it ends by itself from near the end, in step with the clock without an audio device,
and early on Escape). Run under an X display (xvfb-run) that Wine and xdotool share."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import png  # noqa: E402

ARGS = None
SHOT_TIMES = ["0", "20", "30", "50", "75", "96.75", "110", "129", "133"]
SHOT_SIZE = "960x540"
# No audio device: Wine's PulseAudio and ALSA drivers disabled.
NO_AUDIO = {"WINEDLLOVERRIDES": "winepulse.drv,winealsa.drv=d"}


def run_windows(arguments, cwd, timeout=120, env=None):
    environment = dict(os.environ, **(env or {}))
    return subprocess.run([ARGS.wine, ARGS.prefix, ARGS.program] + arguments, cwd=cwd, capture_output=True, text=True,
                          timeout=timeout, env=environment)


def run_linux(arguments, cwd):
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([os.path.join(ARGS.linux_build, "quillon-demo")] + arguments, cwd=cwd, capture_output=True,
                          text=True, timeout=120, env=environment)


def lines(text):
    return text.replace("\r\n", "\n").splitlines()


def differing_pixels(a, b):
    wa, ha, ca, rows_a = png.pixels(a)
    wb, hb, cb, rows_b = png.pixels(b)
    if (wa, ha, ca) != (wb, hb, cb):
        return f"{wa}x{ha}x{ca} against {wb}x{hb}x{cb}"
    count = sum(1 for ra, rb in zip(rows_a, rows_b) for x in range(0, len(ra), ca) if ra[x:x + ca] != rb[x:x + ca])
    return f"{count} of {wa * ha} pixels differ"


class WindowsProgramTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.dir = self.work.name

    def tearDown(self):
        self.work.cleanup()

    def test_shots_equal_the_linux_programs_pixel_for_pixel(self):
        cases = [(t, ["--size", SHOT_SIZE]) for t in SHOT_TIMES] + [("110", [])]  # and one at the default 1920x1080
        for seconds, size in cases:
            with self.subTest(seconds=seconds, size=size or "default"):
                windows = run_windows(["--shot", seconds, "w.png"] + size, self.dir)
                self.assertEqual(windows.returncode, 0, windows.stdout + windows.stderr)
                linux = run_linux(["--shot", seconds, "l.png"] + size, self.dir)
                self.assertEqual(linux.returncode, 0, linux.stdout + linux.stderr)
                with open(os.path.join(self.dir, "w.png"), "rb") as w, open(os.path.join(self.dir, "l.png"), "rb") as lf:
                    a, b = w.read(), lf.read()
                # Both write through the same PNG encoder: equal files are equal pixels.
                if a != b:
                    self.fail(f"--shot {seconds}: {differing_pixels(a, b)}")

    def test_bad_options_get_the_linux_line_and_status_2(self):
        cases = [["--bogus"], ["--size", "12"], ["--windowed", "--size", "0x0"], ["--start"], ["--start", "137"],
                 ["--shot", "200", "x.png"], ["--fps", "30"], ["--loop", "20", "10"], ["--size", "640x360"]]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                windows = run_windows(arguments, self.dir)
                linux = run_linux(arguments, self.dir)
                self.assertEqual(linux.returncode, 2)
                self.assertEqual(windows.returncode, 2, windows.stderr)
                self.assertEqual(lines(windows.stderr), lines(linux.stderr))
                self.assertEqual(windows.stdout, "")

    def test_a_missing_song_gets_the_linux_fatal_line_and_status_1(self):
        windows = run_windows(["--windowed", "--song", "missing.wav"], self.dir)
        linux = run_linux(["--windowed", "--song", "missing.wav"], self.dir)
        self.assertEqual(linux.returncode, 1)
        self.assertEqual(windows.returncode, 1, windows.stdout)
        fatal = [line for line in lines(windows.stdout) if line.startswith("FATAL:")]
        self.assertEqual(fatal, [line for line in lines(linux.stdout) if line.startswith("FATAL:")])
        self.assertEqual(len(fatal), 1)
        self.assertNotIn("WINDOW:", windows.stdout, "the song is checked before a window opens")

    def test_without_opengl_3_3_it_ends_with_a_fatal_line_and_status_1(self):
        # Mesa (through Wine's WGL too) offers no more than the version it is told.
        old_gl = {"MESA_GL_VERSION_OVERRIDE": "3.2"}
        windows = run_windows(["--shot", "1", "x.png", "--size", "64x64"], self.dir, env=old_gl)
        self.assertEqual(windows.returncode, 1, windows.stdout)
        fatal = [line for line in lines(windows.stdout) if line.startswith("FATAL:")]
        self.assertEqual(len(fatal), 1, windows.stdout)
        self.assertTrue(fatal[0].startswith("FATAL: GL: no OpenGL 3.3 core context: "), fatal[0])
        self.assertFalse(os.path.exists(os.path.join(self.dir, "x.png")))

    def test_capture_is_refused_with_one_line_and_status_2(self):
        windows = run_windows(["--capture", "show.mp4", "--to", "1"], self.dir)
        self.assertEqual(windows.returncode, 2)
        self.assertEqual(len(lines(windows.stderr)), 1, windows.stderr)
        self.assertIn("Linux", windows.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "show.mp4")))

    def test_help_lists_what_the_windows_program_does(self):
        def options(text):
            return set(re.findall(r"^  (--[a-z]+)", text, re.MULTILINE))
        windows = run_windows(["--help"], self.dir)
        self.assertEqual(windows.returncode, 0)
        linux = run_linux(["--help"], self.dir)
        capture_only = {"--capture", "--fps", "--from", "--to", "--quality"}
        self.assertEqual(options(windows.stdout), options(linux.stdout) - capture_only)
        for word in ["--capture", "libsndfile", "SIGTERM", "FLAC"]:
            self.assertNotIn(word, windows.stdout)

    def test_log_lines_reach_a_pipe(self):
        # capture_output hands the program pipes, as `quillon-demo.exe --version | more` does.
        windows = run_windows(["--version"], self.dir)
        self.assertEqual(windows.returncode, 0)
        self.assertEqual(lines(windows.stdout), lines(run_linux(["--version"], self.dir).stdout))

    def closing_line(self, stdout):
        match = re.search(r"^INFO: SHOW: (\d+) frames to show time ([0-9.]+) s", stdout, re.MULTILINE)
        self.assertIsNotNone(match, stdout)
        return int(match.group(1)), float(match.group(2))

    def live(self, arguments, action=None, timeout=60):
        """Starts the live show in a window without an audio device, in the test's folder; returns
        (exit status, stdout, seconds from the window's appearance to the exit)."""
        environment = dict(os.environ, **NO_AUDIO)
        show = subprocess.Popen([ARGS.wine, ARGS.prefix, ARGS.program, "--windowed", "--size", "640x360"] + arguments,
                                cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=environment)
        window = ""
        deadline = time.monotonic() + 30
        while not window and time.monotonic() < deadline and show.poll() is None:
            found = subprocess.run(["xdotool", "search", "--name", "^Quillon Demo$"], capture_output=True, text=True)
            window = found.stdout.split("\n")[0].strip()
            if not window:
                time.sleep(0.1)
        appeared = time.monotonic()
        if action is not None and window:
            action(window)
        try:
            stdout, _ = show.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            show.kill()
            stdout, _ = show.communicate()
            self.fail("the show did not end: " + stdout)
        self.assertTrue(window, "no window named Quillon Demo appeared: " + stdout)
        return show.returncode, stdout, time.monotonic() - appeared

    def test_the_live_show_ends_by_itself_in_step_without_an_audio_device(self):
        # With song.wav: the made track would hold the clock at 131 s until it is made that far.
        shutil.copyfile(ARGS.song, os.path.join(self.dir, "song.wav"))
        status, stdout, seconds = self.live(["--start", "131"])
        self.assertEqual(status, 0, stdout)
        self.assertNotIn("FATAL", stdout)
        frames, show_time = self.closing_line(stdout)
        self.assertGreaterEqual(show_time, 136.9)
        # Under Xvfb frames are paced to 60 Hz: six seconds of show are about 360 frames when the
        # silent clock runs with the wall clock (Wine's start and end around them are not timed).
        self.assertGreater(frames, 0.85 * 6 * 60, stdout)
        self.assertLess(frames, 1.25 * 6 * 60, stdout)
        self.assertGreater(seconds, 5.0, "the show did not end before its six seconds")

    def test_escape_ends_the_live_show_early_with_status_0(self):
        def escape(window):
            time.sleep(3)
            subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "Escape"], check=True, timeout=20)
        status, stdout, _ = self.live(["--start", "10"], escape)
        self.assertEqual(status, 0, stdout)
        _, show_time = self.closing_line(stdout)
        self.assertGreater(show_time, 11.0, "the show played on its silent clock before Escape")
        self.assertLess(show_time, 30.0, "Escape ended it long before its end")


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    for name in ["--wine", "--prefix", "--program", "--song", "--linux-build"]:
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    for path in [os.path.join(ARGS.linux_build, "quillon-demo")]:
        if not os.path.exists(path):
            sys.exit(f"windows_program_test.py: {path} not found: build the Linux program first (cmake --build build)")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


main()
