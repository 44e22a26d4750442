"""The README and the guides in docs/ against the tree and the program.

  links    every relative link in README.md and docs/*.md reaches a file of the repository, and a
           #anchor names a heading of the file it points into (GitHub's heading ids);
  options  every option --help lists is in the README's options table, and the table names no
           option --help does not list (the man page is help2man's page of --help: the package
           test holds it to the program).

Usage: docs_test.py SOURCE_DIR [PROGRAM]   (without PROGRAM, only the links are checked)"""
import os
import re
import subprocess
import sys
import unittest

SOURCE = None
PROGRAM = None

LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
FENCE = re.compile(r"^\s*(```|~~~)")
OPTION = re.compile(r"--[a-z][a-z-]*")


def markdown_files():
    files = [os.path.join(SOURCE, "README.md")]
    docs = os.path.join(SOURCE, "docs")
    files += sorted(os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))
    return files


def prose_lines(path):
    """(line number, text) of each line outside fenced code blocks."""
    inside = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line):
                inside = not inside
                continue
            if not inside:
                yield number, line


def heading_ids(path):
    """GitHub's ids of a Markdown file's headings: lower case, punctuation dropped, spaces to
    hyphens, repeats numbered -1, -2, ..."""
    ids, seen = set(), {}
    for _, line in prose_lines(path):
        match = re.match(r"^(#{1,6})\s+(.*?)\s*#*\s*$", line)
        if not match:
            continue
        text = re.sub(r"`|\*\*|\*", "", match.group(2))
        text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
        slug = re.sub(r"[^\w\- ]", "", text.lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        ids.add(slug if count == 0 else f"{slug}-{count}")
    return ids


def broken_links(path, root=None):
    """Each relative link of path that reaches no file under root (the repository), or no heading
    of it, as a message."""
    root = os.path.realpath(root or SOURCE)
    broken = []
    for number, line in prose_lines(path):
        for target in LINK.findall(re.sub(r"`[^`]*`", "", line)):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):  # http:, https:, mailto:
                continue
            file_part, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
            where = f"{os.path.relpath(path, root)}:{number}: {target}"
            if not os.path.realpath(linked).startswith(root + os.sep):
                broken.append(f"{where}: leaves the repository")
            elif not os.path.exists(linked):
                broken.append(f"{where}: no such file")
            elif anchor and not linked.endswith(".md"):
                broken.append(f"{where}: an anchor into a file that has no headings")
            elif anchor and anchor not in heading_ids(linked):
                broken.append(f"{where}: no heading #{anchor} in {os.path.relpath(linked, root)}")
    return broken


class HeadingIds(unittest.TestCase):
    """The slugs the link check relies on, as GitHub makes them."""

    def test_slugs(self):
        import tempfile
        cases = [
            ("## The track lookup", "the-track-lookup"),
            ("## Pause, seek and step", "pause-seek-and-step"),
            ("### `QUILLON_RENDERER`", "quillon_renderer"),
            ("## The page in three engines", "the-page-in-three-engines"),
            ("## Program and package", "program-and-package"),
            ("## Capture speed", "capture-speed-1"),  # the second heading of that name
        ]
        with tempfile.NamedTemporaryFile("w", suffix=".md", delete=False) as f:
            f.write("## Capture speed\n\n```sh\n# not a heading\n```\n")
            f.write("\n".join(heading for heading, _ in cases) + "\n")
        try:
            ids = heading_ids(f.name)
        finally:
            os.unlink(f.name)
        for heading, slug in cases:
            self.assertIn(slug, ids, heading)
        self.assertNotIn("not-a-heading", ids)


class Links(unittest.TestCase):
    def test_every_relative_link_reaches_its_file_and_heading(self):
        broken = [message for path in markdown_files() for message in broken_links(path)]
        self.assertEqual(broken, [], "\n" + "\n".join(broken))

    def test_the_check_finds_broken_links(self):
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            page = os.path.join(folder, "page.md")
            with open(page, "w") as f:
                f.write("# Page\n\n## A heading\n\n"
                        "[fine](#a-heading) [fine](page.md#page) [web](https://example.org/x#y) `[code](nowhere.md)`\n"
                        "[gone](nowhere.md) [no heading](page.md#nowhere) [no anchor](#missing) [out](../../etc/passwd)\n")
            broken = broken_links(page, folder)
        self.assertEqual(len(broken), 4, broken)
        for expected in ("nowhere.md: no such file", "page.md#nowhere: no heading", "#missing: no heading",
                         "passwd: leaves the repository"):
            self.assertTrue(any(expected in message for message in broken), (expected, broken))


def help_options():
    """The options --help lists in its option list: each line that begins with two spaces and an
    option."""
    text = subprocess.run([PROGRAM, "--help"], capture_output=True, text=True, check=True).stdout
    return {match.group(1) for match in re.finditer(r"^  (--[a-z][a-z-]*)", text, re.MULTILINE)}


def readme_table_options():
    """The options named in the first column of the README's options table."""
    options, inside = set(), False
    for _, line in prose_lines(os.path.join(SOURCE, "README.md")):
        if line.startswith("## "):
            inside = line.strip() == "## Options"
            continue
        if inside and line.startswith("| `"):
            first_column = line.split("|")[1]
            options |= set(OPTION.findall(first_column))
    return options


@unittest.skipIf(PROGRAM is None and len(sys.argv) < 3, "no program given")
class Options(unittest.TestCase):
    def test_the_readme_table_names_the_options_help_lists(self):
        listed = help_options()
        self.assertGreaterEqual(len(listed), 10, listed)  # the parse found the option list
        table = readme_table_options()
        self.assertEqual(sorted(listed - table), [], "in --help, not in the README's options table")
        self.assertEqual(sorted(table - listed), [], "in the README's options table, not in --help")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SOURCE = os.path.realpath(sys.argv[1])
    PROGRAM = sys.argv[2] if len(sys.argv) > 2 else None
    unittest.main(argv=[sys.argv[0], "-v"])
