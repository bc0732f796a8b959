#!/usr/bin/env python3
"""The release's own tools: scripts/md-to-text.py, which turns the user guide and the changelog
into the shipped texts, and scripts/check-release.py, which checks an archive's contents. The
check is shown live on small archives that are broken in one way each. Also: scripts/setup.sh's
two sets of packages, installed through stand-ins for dpkg and apt, and the README naming every
one of them."""
import importlib.util
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "scripts", "check-release.py")
TO_TEXT = os.path.join(ROOT, "scripts", "md-to-text.py")


def load(path, name):
    found = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


md_to_text = load(TO_TEXT, "md_to_text")
check_release = load(CHECK, "check_release")


class MarkdownToText(unittest.TestCase):
    CASES = [
        ("underlined titles stay", "Title\n=====\n\nSub\n---\n", "Title\n=====\n\nSub\n---\n"),
        ("a # title is underlined with =", "# velsum for users\n", "velsum for users\n================\n"),
        ("a ## title is underlined with -, as long as its text", "## The `Apply` box\n",
         "The Apply box\n-------------\n"),
        ("inline code keeps its text as written", 'goes "`<b>&amp;</b>`" and `[x](y)` or `**a**`\n',
         'goes "<b>&amp;</b>" and [x](y) or **a**\n'),
        ("double backticks around a backtick", "type `` a`b `` here\n", "type  a`b  here\n"),
        ("strong and emphasis lose their marks", "**on** and *this* or _that_ and __so__\n",
         "on and this or that and so\n"),
        ("underscores and stars inside words stay", "langpack_velsum.txt, a*b*c, 2 * 3 * 4\n",
         "langpack_velsum.txt, a*b*c, 2 * 3 * 4\n"),
        ("a link to a file keeps its text", "see [the guide](docs/user-guide.md).\n", "see the guide.\n"),
        ("a web link keeps its address", "at [the site](https://example.org/a).\n",
         "at the site (https://example.org/a).\n"),
        ("bracketed codes are no links", "[b]Hi[/b] [url=x.html]here[/url] ([B])\n",
         "[b]Hi[/b] [url=x.html]here[/url] ([B])\n"),
        ("a picture line goes with its blank line", "a\n\n![The page](page.png)\n\nb\n", "a\n\nb\n"),
        ("a picture within a line goes", "see ![the page](page.png) here\n", "see  here\n"),
        ("an HTML comment goes, also over lines", "a\n<!-- one\ntwo -->\nb <!-- x --> c\n", "a\n\nb  c\n"),
        ("fenced code is indented", "Run:\n\n```sh\nrun a `x`\n\nrun b\n```\n\nDone.\n",
         "Run:\n\n    run a `x`\n\n    run b\n\nDone.\n"),
        ("a line-break mark and trailing blanks go, and break the line there", "term\\\nmore  \nlast\nline\n",
         "term\nmore\nlast line\n"),
        ("an escaped mark keeps the mark", "1\\. not a list, \\[b\\] \\# no title\n",
         "1. not a list, [b] # no title\n"),
        ("a backslash before a letter is a path", "Plugins\\velsum.dll and Docs\\velsum-readme.txt\n",
         "Plugins\\velsum.dll and Docs\\velsum-readme.txt\n"),
        ("no blank lines doubled, at the start or at the end", "\n\na\n\n\n\nb\n\n\n", "a\n\nb\n"),
        ("a ragged paragraph is filled to 76 columns",
         "A first line that is short.\nThen a second one, which is a good deal longer than the first line was,"
         " and\nends.\n",
         "A first line that is short. Then a second one, which is a good deal longer\n"
         "than the first line was, and ends.\n"),
        ("the marks' length does not count", "**Bold** and `code` and [a link](x.md), " + "word " * 11 + "end\n",
         "Bold and code and a link, " + "word " * 9 + "word\nword end\n"),
        ("a list item's lines hang beneath its text",
         "- " + "item " * 15 + "\n  more\n10. " + "ten " * 18 + "\n",
         "- " + "item " * 14 + "item\n  more\n10. " + "ten " * 17 + "ten\n"),
        ("a paragraph within a list item keeps its place", "- first\n\n  second, " + "x " * 40 + "\n",
         "- first\n\n  second, " + "x " * 32 + "x\n  " + "x " * 6 + "x\n"),
        ("inline code is not broken", "word " * 14 + "`a b c d` after\n", "word " * 13 + "word\na b c d after\n"),
        ("nor a short quote", "word " * 13 + '"Replace HTML" here\n', "word " * 12 + 'word\n"Replace HTML" here\n'),
        ("a long quote is filled as words", "word " * 10 + '"' + "q " * 30 + '"\n',
         "word " * 10 + '"' + "q " * 12 + "q\n" + "q " * 17 + '"\n'),
        ("a word longer than a line stays whole", "see https://example.org/" + "a" * 80 + " now\n",
         "see\nhttps://example.org/" + "a" * 80 + "\nnow\n"),
        ("fenced code in a list item is indented beneath it, line for line",
         "- For example,\n\n  ```\n  <b>Hi</b>   there\n    indented\n  ```\n\n  arrives as\n",
         "- For example,\n\n      <b>Hi</b>   there\n        indented\n\n  arrives as\n"),
        ("an underline as long as the title's text", "The `x` box\n---\n\n# A **b**\n", "The x box\n---------\n\nA b\n===\n"),
    ]

    def test_cases(self):
        for name, markdown, text in self.CASES:
            with self.subTest(name):
                self.assertEqual(md_to_text.convert(markdown), text)

    def test_bytes(self):
        cases = [
            ("ASCII stays ASCII, with CRLF", "a\nb\n", b"a\r\nb\r\n"),
            ("anything else is UTF-8 with a byte-order mark", "caf\u00e9\n", b"\xef\xbb\xbfcaf\xc3\xa9\r\n"),
        ]
        for name, text, data in cases:
            with self.subTest(name):
                self.assertEqual(md_to_text.encode(text), data)

    def test_first_line(self):
        with tempfile.TemporaryDirectory() as work:
            source, target = os.path.join(work, "in.md"), os.path.join(work, "out.txt")
            with open(source, "w", encoding="utf-8") as f:
                f.write("# Guide\n\nText.\n")
            subprocess.run([sys.executable, TO_TEXT, "--first-line", "velsum 1.2.3.4", source, target], check=True)
            with open(target, "rb") as f:
                self.assertEqual(f.read(), b"velsum 1.2.3.4\r\n\r\nGuide\r\n=====\r\n\r\nText.\r\n")

    def test_project_documents_become_plain_text(self):
        # The shipped guide and changelog, as the release makes them, carry no Markdown marks; the
        # changelog's entries are found as the archive check finds them.
        for document in ["docs/user-guide.md", "docs/changelog.md"]:
            with self.subTest(document):
                with open(os.path.join(ROOT, document), encoding="utf-8-sig") as f:
                    text = md_to_text.convert(f.read())
                self.assertEqual(check_release.markdown_faults(document, text), [])
                self.assertEqual([line for line in text.split("\n") if len(line) > md_to_text.WIDTH], [])
                if document == "docs/changelog.md":
                    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
                        version = next(line.split()[2] for line in f if line.startswith("project(velsum VERSION "))
                    self.assertEqual(check_release.changelog_faults(document, text, version), [])

    def test_the_first_release_names_the_accounts_tab(self):
        # The Accounts tab is what no earlier version had: the first release's entry says so.
        with open(os.path.join(ROOT, "docs/changelog.md"), encoding="utf-8-sig") as f:
            text = md_to_text.convert(f.read())
        # The first release's entry is the last one: its title, its underline, then its text.
        first, day = check_release.changelog_entries(text)[-1]
        entry = text[text.index(f"\n{first} ({day})\n"):].split("\n", 3)[3]
        self.assertIn("Accounts tab", " ".join(entry.split()))


SETUP = os.path.join(ROOT, "scripts", "setup.sh")


def setup_sets():
    """The two sets of packages that scripts/setup.sh names: what running needs, what tests add."""
    with open(SETUP, encoding="utf-8") as f:
        setup = f.read()
    return [re.search(rf"^{name}=\((.*?)\)", setup, flags=re.M | re.S).group(1).split()
            for name in ("run_packages", "test_packages")]


# Stand-ins for the commands that scripts/setup.sh calls: dpkg-query knows the packages in
# $INSTALLED, apt-cache offers every package but those in $UNOFFERED, and every call of apt-get
# and dpkg is written to $CALLS.
FAKE_COMMANDS = {
    "dpkg-query": """#!/bin/sh
for p in $INSTALLED; do [ "$p" = "$3" ] && { printf 'install ok installed'; exit 0; }; done
exit 1
""",
    "apt-cache": """#!/bin/sh
for p in $UNOFFERED; do [ "$p" = "$2" ] && { printf '%s:\n  Installed: (none)\n  Candidate: (none)\n' "$2"; exit 0; }; done
printf '%s:\n  Installed: (none)\n  Candidate: 1.0\n' "$2"
""",
    "apt-get": """#!/bin/sh
echo "apt-get $*" >>"$CALLS"
""",
    "dpkg": """#!/bin/sh
[ "$1" = --print-foreign-architectures ] && { echo i386; exit 0; }
echo "dpkg $*" >>"$CALLS"
""",
    "id": "#!/bin/sh\necho 0\n",
}


class Setup(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)
        self.bin = os.path.join(self.work, "bin")
        os.mkdir(self.bin)
        for name, script in FAKE_COMMANDS.items():
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write(script)
            os.chmod(path, stat.S_IRWXU)
        self.calls = os.path.join(self.work, "calls")
        self.run_set, self.test_set = setup_sets()

    def setup(self, args, installed=(), unoffered=()):
        """scripts/setup.sh's exit code, its stderr, and the apt-get and dpkg calls it made."""
        if os.path.exists(self.calls):
            os.remove(self.calls)
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"], CALLS=self.calls,
                   INSTALLED=" ".join(installed), UNOFFERED=" ".join(unoffered))
        result = subprocess.run(["bash", SETUP] + args, env=env, capture_output=True, text=True)
        calls = []
        if os.path.exists(self.calls):
            with open(self.calls) as f:
                calls = f.read().splitlines()
        return result.returncode, result.stderr, calls

    def installed(self, calls):
        install = [c for c in calls if c.startswith("apt-get install")]
        self.assertEqual(len(install), 1, calls)
        self.assertEqual(calls[-1], install[0], "the install comes last")
        self.assertIn("apt-get update -qq", calls)
        return [word for word in install[0].split()[2:] if not word.startswith("-")]

    def test_the_sets(self):
        self.assertEqual(set(self.run_set) & set(self.test_set), set())
        # Running builds the DLL and velsum-run and runs them under Wine of both widths ...
        for package in ["cmake", "g++-mingw-w64-i686-win32", "g++-mingw-w64-x86-64-posix", "wine32:i386", "wine64"]:
            self.assertIn(package, self.run_set)
        # ... and needs nothing that only the tests, the benchmarks or the release use.
        for package in ["googletest", "libbenchmark-dev", "clang", "libclang-rt-14-dev", "valgrind", "xvfb",
                        "imagemagick", "strip-nondeterminism"]:
            self.assertIn(package, self.test_set)

    def test_what_each_command_installs(self):
        cases = [
            ("running, on a bare machine", ["--run"], [], self.run_set),
            ("the tests, on a bare machine", [], [], self.run_set + self.test_set),
            ("the tests, after running", [], self.run_set, self.test_set),
            ("running, one package missing", ["--run"], [p for p in self.run_set if p != "wine64"], ["wine64"]),
            ("running, with only the tests' packages there", ["--run"], self.test_set, self.run_set),
        ]
        for what, args, installed, wanted in cases:
            with self.subTest(what):
                code, err, calls = self.setup(args, installed)
                self.assertEqual(code, 0, err)
                self.assertEqual(self.installed(calls), wanted)
                self.assertEqual(err, f"setup: installing {' '.join(wanted)}\n")

    def test_nothing_to_do_is_silent(self):
        for args, installed in [(["--run"], self.run_set), ([], self.run_set + self.test_set)]:
            with self.subTest(args=args):
                self.assertEqual(self.setup(args, installed), (0, "", []))

    def test_a_package_the_sources_lack_stops_before_apt_installs(self):
        code, err, calls = self.setup([], unoffered=["libclang-rt-14-dev", "wine32:i386"])
        self.assertEqual(code, 1)
        self.assertEqual(len(err.splitlines()), 2, err)  # what it installs, then why it cannot
        self.assertIn("no package wine32:i386 libclang-rt-14-dev in the package sources", err)
        self.assertIn("Debian 12", err)
        self.assertFalse([c for c in calls if c.startswith("apt-get install")], calls)
        # A package that is there already needs no source.
        code, err, calls = self.setup(["--run"], installed=["wine32:i386"], unoffered=["wine32:i386"])
        self.assertEqual(code, 0, err)

    def test_a_bad_argument(self):
        code, err, calls = self.setup(["--tests"])
        self.assertEqual((code, calls), (2, []))
        self.assertIn("usage: scripts/setup.sh [--run]", err)


class Readme(unittest.TestCase):
    def test_names_every_package_that_setup_installs(self):
        packages = [p for packages in setup_sets() for p in packages]
        self.assertIn("strip-nondeterminism", packages)
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        self.assertEqual([p for p in packages if f"`{p}`" not in readme], [])


def fake_dll(machine, characteristics=0x2102):
    """The first bytes of a PE file: the DOS header pointing at the PE signature and file header."""
    data = bytearray(0x80)
    data[0:2] = b"MZ"
    struct.pack_into("<I", data, 0x3C, 0x40)
    data[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", data, 0x44, machine, 0, 0, 0, 0, 0xE0, characteristics)
    return bytes(data)


VERSION = "1.2.3.4"


def good_files(width):
    return {
        "Plugins/velsum.dll": fake_dll(0x014C if width == "x86" else 0x8664),
        "Docs/velsum-readme.txt": b'velsum 1.2.3.4\r\n\r\nvelsum for users\r\n================\r\n\r\n'
                                  b'- Send "<b>x</b>" as [b]x[/b].\r\n',
        "Docs/velsum-changelog.txt": b"Changes\r\n=======\r\n\r\n1.2.3.4 (2027-01-03)\r\n--------------------\r\n\r\n"
                                     b"- new\r\n\r\n1.2.3.3 (2026-12-01)\r\n--------------------\r\n\r\n- older\r\n\r\n"
                                     b"1.2.3.0 (2026-06-30)\r\n--------------------\r\n\r\n- first\r\n",
        "Docs/velsum-translation.txt": b"; velsum 1.2.3.4: the texts\r\n\r\n[Apply To]\r\nApply To\r\n",
        "Docs/velsum-license.txt": b"MIT License\r\n\r\nCopyright\r\n",
    }


def replaced(name, old, new):
    def change(files):
        assert old in files[name], (name, old)
        files[name] = files[name].replace(old, new)
    return change


def removed(name):
    return lambda files: files.pop(name)


def added(name, data=b"x\r\n"):
    return lambda files: files.update({name: data})


def old_layout(files):
    files.clear()
    for name in ["velsum/x86/velsum.dll", "velsum/x64/velsum.dll", "velsum/README.txt",
                 "velsum/langpack_velsum.txt", "velsum/LICENSE.txt"]:
        files[name] = b"x\n"


README = "Docs/velsum-readme.txt"
CHANGELOG = "Docs/velsum-changelog.txt"

# (what, archive name, change to the good files, a fragment of the fault reported; None: passes)
ARCHIVES = [
    ("a good x86 archive", "velsum-1.2.3.4-x86.zip", None, None),
    ("a good x64 archive", "velsum-1.2.3.4-x64.zip", None, None),
    ("UTF-8 with a byte-order mark", "velsum-1.2.3.4-x86.zip",
     replaced(README, b"velsum 1.2.3.4\r\n", b"\xef\xbb\xbfvelsum 1.2.3.4\r\n\xc3\xa9\r\n"), None),
    ("the old layout", "velsum-1.2.3.4-x86.zip", old_layout, "missing: Docs/velsum-changelog.txt"),
    ("a missing text", "velsum-1.2.3.4-x86.zip", removed("Docs/velsum-license.txt"),
     "missing: Docs/velsum-license.txt"),
    ("a missing DLL", "velsum-1.2.3.4-x64.zip", removed("Plugins/velsum.dll"), "missing: Plugins/velsum.dll"),
    ("a file too many", "velsum-1.2.3.4-x86.zip", added("Docs/README.md"), "not expected: Docs/README.md"),
    ("a folder entry", "velsum-1.2.3.4-x86.zip", added("Docs/", b""), "not expected: Docs/"),
    ("the 64-bit DLL in the x86 archive", "velsum-1.2.3.4-x86.zip",
     lambda files: files.update({"Plugins/velsum.dll": fake_dll(0x8664)}), "not for x86"),
    ("the 32-bit DLL in the x64 archive", "velsum-1.2.3.4-x64.zip",
     lambda files: files.update({"Plugins/velsum.dll": fake_dll(0x014C)}), "not for x64"),
    ("a program, not a DLL", "velsum-1.2.3.4-x86.zip",
     lambda files: files.update({"Plugins/velsum.dll": fake_dll(0x014C, 0x0102)}), "is not a DLL"),
    ("no Windows program at all", "velsum-1.2.3.4-x86.zip", added("Plugins/velsum.dll", b"MZ"),
     "is not a Windows program"),
    ("LF line ends", "velsum-1.2.3.4-x86.zip",
     replaced("Docs/velsum-license.txt", b"\r\n", b"\n"), "velsum-license.txt line 1 does not end with CRLF"),
    ("one LF line end", "velsum-1.2.3.4-x64.zip", replaced(README, b"users\r\n", b"users\n"),
     "velsum-readme.txt line 3 does not end with CRLF"),
    ("a CR alone", "velsum-1.2.3.4-x86.zip", replaced(CHANGELOG, b"- new\r\n", b"- new\r"),
     "velsum-changelog.txt line 7 does not end with CRLF"),
    ("no line end on the last line", "velsum-1.2.3.4-x86.zip",
     replaced("Docs/velsum-translation.txt", b"]\r\nApply To\r\n", b"]\r\nApply To"),
     "velsum-translation.txt does not end with CRLF"),
    ("an empty text", "velsum-1.2.3.4-x86.zip", added("Docs/velsum-license.txt", b""), "velsum-license.txt is empty"),
    ("UTF-8 without a byte-order mark", "velsum-1.2.3.4-x86.zip", replaced(README, b"users", b"us\xc3\xa9rs"),
     "velsum-readme.txt is neither ASCII nor UTF-8"),
    ("a byte-order mark on other bytes", "velsum-1.2.3.4-x86.zip",
     replaced(README, b"velsum 1.2.3.4\r\n", b"\xef\xbb\xbfvelsum 1.2.3.4\r\n\xe9\r\n"), "is not UTF-8"),
    ("inline code in the readme", "velsum-1.2.3.4-x86.zip", replaced(README, b'"<b>x</b>"', b"`<b>x</b>`"),
     "line 6 has Markdown (inline code"),
    ("strong text in the readme", "velsum-1.2.3.4-x86.zip", replaced(README, b"Send", b"**Send**"),
     "has Markdown (strong"),
    ("emphasis in the readme", "velsum-1.2.3.4-x86.zip", replaced(README, b"Send", b"*Send*"),
     "has Markdown (emphasis"),
    ("a # heading in the readme", "velsum-1.2.3.4-x86.zip",
     replaced(README, b"velsum for users\r\n================", b"## velsum for users"), "has Markdown (a heading"),
    ("a link in the readme", "velsum-1.2.3.4-x86.zip", replaced(README, b"[b]x[/b]", b"[b](x.md)"),
     "has Markdown (a link"),
    ("a picture in the readme", "velsum-1.2.3.4-x86.zip", replaced(README, b"- Send", b"![page]\r\n- Send"),
     "has Markdown (a picture"),
    ("an HTML comment in the readme", "velsum-1.2.3.4-x86.zip",
     replaced(README, b"- Send", b"<!-- user guide -->\r\n- Send"), "has Markdown (an HTML comment"),
    ("a line-break mark in the readme", "velsum-1.2.3.4-x86.zip", replaced(README, b"users\r\n", b"users\\\r\n"),
     "has Markdown (a line break"),
    ("a readme without the version", "velsum-1.2.3.4-x86.zip", replaced(README, b"velsum 1.2.3.4\r\n\r\n", b""),
     "begins with 'velsum for users'"),
    ("a readme of another version", "velsum-1.2.3.4-x64.zip", replaced(README, b"1.2.3.4", b"1.2.3.3"),
     "begins with 'velsum 1.2.3.3'"),
    ("a changelog without this version", "velsum-1.2.3.4-x86.zip",
     replaced(CHANGELOG, b"1.2.3.4 (2027-01-03)\r\n--------------------\r\n\r\n- new\r\n\r\n", b""),
     "begins with 1.2.3.3, not with the version"),
    ("a changelog oldest first", "velsum-1.2.3.4-x86.zip",
     replaced(CHANGELOG, b"1.2.3.0 (2026-06-30)", b"1.2.3.5 (2026-06-30)"), "has 1.2.3.3 before 1.2.3.5"),
    ("an entry without its day", "velsum-1.2.3.4-x86.zip", replaced(CHANGELOG, b"1.2.3.4 (2027-01-03)", b"1.2.3.4"),
     "the entry for 1.2.3.4 gives no day of release"),
    ("an entry with no real day", "velsum-1.2.3.4-x64.zip",
     replaced(CHANGELOG, b"(2026-12-01)", b"(2026-02-30)"), "the entry for 1.2.3.3 gives no day of release"),
    ("an entry with a day in words", "velsum-1.2.3.4-x86.zip",
     replaced(CHANGELOG, b"(2026-06-30)", b"(June 2026)"), "the entry for 1.2.3.0 gives no day of release"),
    ("a newer version released before an older one", "velsum-1.2.3.4-x86.zip",
     replaced(CHANGELOG, b"(2026-12-01)", b"(2027-02-01)"), "dates 1.2.3.4 (2027-01-03) before 1.2.3.3 (2027-02-01)"),
    ("a changelog with a version twice", "velsum-1.2.3.4-x86.zip", replaced(CHANGELOG, b"1.2.3.3", b"1.2.3.4"),
     "has 1.2.3.4 before 1.2.3.4"),
    ("a changelog without entries", "velsum-1.2.3.4-x86.zip",
     lambda files: files.update({CHANGELOG: b"Changes\r\n=======\r\n\r\n- 1.2.3.4: new\r\n"}), "no entry"),
    ("an entry's title that is no version", "velsum-1.2.3.4-x86.zip",
     replaced(CHANGELOG, b"1.2.3.4 (2027-01-03)", b"Version 1.2.3.4"), "begins with 1.2.3.3, not with the version"),
    ("a translation template of another version", "velsum-1.2.3.4-x86.zip",
     replaced("Docs/velsum-translation.txt", b"1.2.3.4", b"1.2.3.3"), "does not name velsum 1.2.3.4"),
    ("an archive of another version", "velsum-1.2.3.3-x86.zip", None, "is named for version 1.2.3.3"),
    ("one archive for both widths", "velsum-1.2.3.4.zip", None, "is not named velsum-<version>-x86.zip"),
    ("no zip archive", "velsum-1.2.3.4-x86.zip", "not a zip", "cannot be read"),
]


class ArchiveCheck(unittest.TestCase):
    def test_archives(self):
        with tempfile.TemporaryDirectory() as work:
            for what, name, change, fault in ARCHIVES:
                with self.subTest(what):
                    width = "x64" if "x64" in name else "x86"
                    path = os.path.join(work, name)
                    if change == "not a zip":
                        with open(path, "wb") as f:
                            f.write(b"PK but no archive")
                    else:
                        files = good_files(width)
                        if change:
                            change(files)
                        with zipfile.ZipFile(path, "w") as archive:
                            for file, data in files.items():
                                archive.writestr(file, data)
                    result = subprocess.run([sys.executable, CHECK, "--version", VERSION, path],
                                            capture_output=True, text=True)
                    os.remove(path)
                    if fault is None:
                        self.assertEqual((result.returncode, result.stderr), (0, ""))
                    else:
                        self.assertEqual(result.returncode, 1, result.stderr)
                        self.assertIn(fault, result.stderr)

    def test_every_archive_is_checked(self):
        # A fault in the second archive fails the run as one in the first does.
        with tempfile.TemporaryDirectory() as work:
            paths = []
            for width in ["x86", "x64"]:
                files = good_files(width)
                if width == "x64":
                    removed("Docs/velsum-license.txt")(files)
                paths.append(os.path.join(work, f"velsum-1.2.3.4-{width}.zip"))
                with zipfile.ZipFile(paths[-1], "w") as archive:
                    for file, data in files.items():
                        archive.writestr(file, data)
            result = subprocess.run([sys.executable, CHECK, "--version", VERSION] + paths,
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 1)
            self.assertIn("velsum-1.2.3.4-x64.zip holds", result.stderr)
            self.assertNotIn("x86.zip", result.stderr)


if __name__ == "__main__":
    unittest.main()
