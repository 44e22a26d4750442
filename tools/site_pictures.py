#!/usr/bin/python3
"""The web site's pictures, each a --shot of the show drawn by the program itself, as the
package's icons are: the installed app's icons and favicon (the sun and skyline, which read as
the show even small) and the picture a shared link shows (the cube tunnel). The page's build
copies them from web/pictures/; tests/program/site_pictures_test.py holds them against --shot.

Usage: tools/site_pictures.py QUILLON_DEMO [DIR]   (re)draws them into DIR, web/pictures/ by default"""
import os
import subprocess
import sys
import tempfile

# name: (width, height, show time in seconds)
PICTURES = {
    "favicon.png": (32, 32, 30),
    "icon-192.png": (192, 192, 30),
    "icon-512.png": (512, 512, 30),
    "share.png": (1200, 630, 110),
}


def shot(quillon_demo, width, height, seconds, path):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    subprocess.run([quillon_demo, "--shot", str(seconds), path, "--size", f"{width}x{height}"], env=env, check=True,
                   stdout=subprocess.DEVNULL)


def main():
    from PIL import Image  # Debian's python3-pil: only to store the pictures smaller
    quillon_demo = sys.argv[1]
    directory = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "web", "pictures")
    with tempfile.TemporaryDirectory() as scratch:
        for name, (width, height, seconds) in PICTURES.items():
            drawn = os.path.join(scratch, name)
            shot(quillon_demo, width, height, seconds, drawn)
            # The same pixels, compressed harder than the program's own writer does.
            Image.open(drawn).save(os.path.join(directory, name), optimize=True)


if __name__ == "__main__":
    main()
