#!/usr/bin/env python3
"""Checks what a user finds in velsum's release archives.

usage: check-release.py --version VERSION ARCHIVE...

Each ARCHIVE is dist/velsum-VERSION-x86.zip or dist/velsum-VERSION-x64.zip and must hold exactly
the files that a user unpacks into the Miranda IM folder:
- Plugins/velsum.dll, a DLL for the width that the archive's name says;
- Docs/velsum-readme.txt, Docs/velsum-changelog.txt, Docs/velsum-translation.txt and
  Docs/velsum-license.txt, each with Windows line ends (also on its last line), and plain ASCII
  or UTF-8 with a byte-order mark, so that old versions of Notepad show it properly.
The readme is plain text: no Markdown marks, and "velsum VERSION" as its first line. The
changelog has one entry for each version, newest first, the newest being VERSION, each titled
with its version and the day of its release, "VERSION (YYYY-MM-DD)". The
translation template names VERSION in its first line.
Prints every fault found, one a line, and exits 1 if there was any.
"""
import datetime
import os
import re
import struct
import sys
import zipfile

TEXTS = ["Docs/velsum-changelog.txt", "Docs/velsum-license.txt", "Docs/velsum-readme.txt",
         "Docs/velsum-translation.txt"]
FILES = sorted(["Plugins/velsum.dll"] + TEXTS)
# The machine field of the PE header for each archive width.
MACHINES = {"x86": 0x014C, "x64": 0x8664}
IMAGE_FILE_DLL = 0x2000

# Marks that Markdown gives meaning to, which a plain-text reader would see as clutter.
MARKDOWN_MARKS = [
    ("inline code or a code fence", re.compile(r"`")),
    ("strong text", re.compile(r"\*\*|__")),
    ("emphasis", re.compile(r"(?<![\w*])\*(?=\S)[^*]*?(?<=\S)\*(?![\w*])")),
    ("a heading", re.compile(r"^ {0,3}#{1,6}(\s|$)")),
    ("a link or a picture", re.compile(r"!?\[[^\]]*\]\([^)]*\)")),
    ("a picture", re.compile(r"!\[")),
    ("an HTML comment", re.compile(r"<!--|-->")),
    ("a line break mark", re.compile(r"\\$")),
    ("a code fence", re.compile(r"^ {0,3}~~~")),
]
# A changelog entry's title: the version, then the day of its release if the title is right.
ENTRY_TITLE = re.compile(r"^([0-9]+(?:\.[0-9]+)+)(?: \(([^)]*)\))?$")


def text_faults(name, data):
    """Faults of a shipped text's bytes, and its text (None when it cannot be read)."""
    faults = []
    if not data:
        return [f"{name} is empty"], None
    if data.startswith(b"\xef\xbb\xbf"):
        try:
            text = data[3:].decode("utf-8")
        except UnicodeDecodeError as e:
            return [f"{name} starts with a byte-order mark but is not UTF-8 ({e.reason} at byte {e.start + 3})"], None
    else:
        wide = next((i for i, b in enumerate(data) if b >= 0x80), None)
        if wide is not None:
            return [f"{name} is neither ASCII nor UTF-8 with a byte-order mark (byte {wide} is 0x{data[wide]:02x})"], None
        text = data.decode("ascii")
    lines = text.split("\r\n")
    bad = next((number for number, line in enumerate(lines, 1) if "\n" in line or "\r" in line), None)
    if bad is not None:
        faults.append(f"{name} line {bad} does not end with CRLF")
    elif lines[-1] != "":
        faults.append(f"{name} does not end with CRLF")
    return faults, text.replace("\r\n", "\n")


def markdown_faults(name, text):
    faults = []
    for number, line in enumerate(text.split("\n"), 1):
        for what, mark in MARKDOWN_MARKS:
            if mark.search(line):
                faults.append(f"{name} line {number} has Markdown ({what}): {line.strip()}")
                break
    return faults


def changelog_entries(text):
    """The (version, day) of each entry: the underlined lines that begin with a version; the day
    is None when the title gives none."""
    lines = text.split("\n")
    return [ENTRY_TITLE.match(line).groups() for line, below in zip(lines, lines[1:])
            if ENTRY_TITLE.match(line) and re.fullmatch(r"-+|=+", below)]


def changelog_faults(name, text, version):
    entries = changelog_entries(text)
    if not entries:
        return [f"{name} has no entry for a version"]
    faults = []
    if entries[0][0] != version:
        faults.append(f"{name} begins with {entries[0][0]}, not with the version {version}")
    days = []
    for entry, day in entries:
        try:
            days.append(datetime.date.fromisoformat(day or ""))
        except ValueError:
            faults.append(f"{name}: the entry for {entry} gives no day of release as (YYYY-MM-DD)")
            days.append(None)
    numbers = [tuple(int(n) for n in entry.split(".")) for entry, _ in entries]
    for i in range(len(entries) - 1):
        (newer, newer_day), (older, older_day) = entries[i], entries[i + 1]
        if numbers[i] <= numbers[i + 1]:
            faults.append(f"{name} has {newer} before {older}: not one entry a version, newest first")
        elif days[i] and days[i + 1] and days[i] < days[i + 1]:
            faults.append(f"{name} dates {newer} ({newer_day}) before {older} ({older_day})")
    return faults


def dll_faults(name, data, width):
    if data[:2] != b"MZ" or len(data) < 0x40:
        return [f"{name} is not a Windows program"]
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0" or len(data) < pe + 24:
        return [f"{name} is not a Windows program"]
    machine, = struct.unpack_from("<H", data, pe + 4)
    characteristics, = struct.unpack_from("<H", data, pe + 22)
    faults = []
    if machine != MACHINES[width]:
        faults.append(f"{name} is built for machine 0x{machine:04x}, not for {width}")
    if not characteristics & IMAGE_FILE_DLL:
        faults.append(f"{name} is not a DLL")
    return faults


def archive_faults(path, version):
    base = os.path.basename(path)
    match = re.fullmatch(r"velsum-(.+)-(x86|x64)\.zip", base)
    if not match:
        return [f"{base} is not named velsum-<version>-x86.zip or velsum-<version>-x64.zip"]
    if match.group(1) != version:
        return [f"{base} is named for version {match.group(1)}, not {version}"]
    width = match.group(2)
    try:
        archive = zipfile.ZipFile(path)
    except (OSError, zipfile.BadZipFile) as e:
        return [f"{base} cannot be read: {e}"]
    with archive:
        names = archive.namelist()
        faults = []
        if sorted(names) != FILES:
            missing = sorted(set(FILES) - set(names))
            extra = sorted(set(names) - set(FILES))
            faults.append(f"{base} holds {', '.join(sorted(names))}; missing: {', '.join(missing) or 'none'}; "
                          f"not expected: {', '.join(extra) or 'none'}"
                          + ("; a name twice" if len(names) != len(set(names)) else ""))
        present = set(names)
        if "Plugins/velsum.dll" in present:
            faults += dll_faults("Plugins/velsum.dll", archive.read("Plugins/velsum.dll"), width)
        texts = {}
        for name in TEXTS:
            if name in present:
                more, texts[name] = text_faults(name, archive.read(name))
                faults += more
    readme = texts.get("Docs/velsum-readme.txt")
    if readme is not None:
        faults += markdown_faults("Docs/velsum-readme.txt", readme)
        first = readme.split("\n", 1)[0]
        if first != f"velsum {version}":
            faults.append(f"Docs/velsum-readme.txt begins with {first!r}, not with 'velsum {version}'")
    changelog = texts.get("Docs/velsum-changelog.txt")
    if changelog is not None:
        faults += changelog_faults("Docs/velsum-changelog.txt", changelog, version)
    translation = texts.get("Docs/velsum-translation.txt")
    if translation is not None and f"velsum {version}" not in translation.split("\n", 1)[0]:
        faults.append(f"Docs/velsum-translation.txt does not name velsum {version} in its first line")
    return [fault if fault.startswith(base) else f"{base}: {fault}" for fault in faults]


def main(argv):
    if len(argv) < 3 or argv[0] != "--version":
        print("usage: check-release.py --version VERSION ARCHIVE...", file=sys.stderr)
        return 2
    version, archives = argv[1], argv[2:]
    faults = [fault for path in archives for fault in archive_faults(path, version)]
    for fault in faults:
        print(f"check-release: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
