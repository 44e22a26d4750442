"""The web site's pictures (web/pictures/, drawn by tools/site_pictures.py) against the program's
--shot of their size and time, pixel for pixel, so they never drift from the show; and against
what the site says of them: the manifest's icon sizes, the share picture's size in index.html.

Run: site_pictures_test.py QUILLON_DEMO SOURCE_DIR   (Debian's python3, with python3-pil)"""
import json
import os
import re
import sys
import tempfile
import unittest

from PIL import Image

QUILLON_DEMO = SOURCE = None


def site_pictures():
    sys.path.insert(0, os.path.join(SOURCE, "tools"))
    import site_pictures
    return site_pictures


class SitePicturesTest(unittest.TestCase):
    def test_each_picture_is_the_shot_of_its_size_and_time(self):
        tool = site_pictures()
        with tempfile.TemporaryDirectory() as scratch:
            for name, (width, height, seconds) in tool.PICTURES.items():
                with self.subTest(name=name):
                    drawn = os.path.join(scratch, name)
                    tool.shot(QUILLON_DEMO, width, height, seconds, drawn)
                    kept = Image.open(os.path.join(SOURCE, "web", "pictures", name))
                    self.assertEqual(kept.size, (width, height))
                    self.assertTrue(kept.convert("RGB").tobytes() == Image.open(drawn).convert("RGB").tobytes(),
                                    f"{name} is not --shot {seconds} at {width}x{height}: draw it again with tools/site_pictures.py")

    def test_the_site_names_them_at_their_sizes(self):
        pictures = site_pictures().PICTURES
        with open(os.path.join(SOURCE, "web", "manifest.webmanifest"), encoding="utf-8") as file:
            icons = json.load(file)["icons"]
        self.assertEqual({icon["purpose"] for icon in icons}, {"any", "maskable"})
        for icon in icons:
            with self.subTest(icon=icon):
                width, height, _ = pictures[icon["src"]]
                self.assertEqual(icon["sizes"], f"{width}x{height}")
        with open(os.path.join(SOURCE, "web", "index.html"), encoding="utf-8") as file:
            page = file.read()
        width, height, _ = pictures["share.png"]
        self.assertGreaterEqual((width, height), (1200, 630))
        for tag, value in (("og:image", "@QUILLON_SITE_ADDRESS@share.png"), ("og:image:width", str(width)),
                           ("og:image:height", str(height))):
            with self.subTest(tag=tag):
                self.assertRegex(page, rf'<meta property="{re.escape(tag)}" content="{re.escape(value)}">')
        for link, name in (("icon", "favicon.png"), ("apple-touch-icon", "icon-192.png")):
            with self.subTest(link=link):
                self.assertIn(name, pictures)
                self.assertRegex(page, rf'<link rel="{link}" href="{re.escape(name)}"')


if __name__ == "__main__":
    QUILLON_DEMO, SOURCE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
