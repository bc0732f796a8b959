#!/usr/bin/env python3
"""Turns one of the project's Markdown documents into the plain text that the release ships.

usage: md-to-text.py [--first-line TEXT] IN.md OUT.txt

The documents are written to read well as plain text already, so only the marks go:
- HTML comments and pictures are dropped, a picture's line with the blank line that would be left
  doubled;
- "# Title" and "## Title" become the title underlined with "=" or "-" (underlined titles stay);
- fenced code loses its fences and is indented by four blanks;
- inline code, **strong** and *emphasis* keep their text without the marks; a link keeps its text,
  followed by its address in brackets when that address is a web address;
- a backslash before punctuation (an escape) and a backslash that ends a line (a line break) go.
Text inside inline code is kept exactly as written.

The result has Windows line ends and is plain ASCII, or UTF-8 with a byte-order mark when it holds
any other character, so that old versions of Notepad show it properly. --first-line puts a line
(for example the name and version) and a blank line before the text.
"""
import re
import sys

ESCAPABLE = r"""!"#$%&'()*+,\-./:;<=>?@[\\\]^_`{|}~"""
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
PICTURE = re.compile(r"!\[[^\]]*\]\([^)]*\)")
LINK = re.compile(r"\[([^\]]*)\]\(([^)\s]*)\)")
STRONG = re.compile(r"(\*\*|__)(?=\S)(.+?)(?<=\S)\1")
EMPHASIS = re.compile(r"(?<![\w*])\*(?=\S)([^*]+?)(?<=\S)\*(?![\w*])|(?<![\w_])_(?=\S)([^_]+?)(?<=\S)_(?![\w_])")
ESCAPE = re.compile(r"\\([" + ESCAPABLE + r"])")
ATX_HEADING = re.compile(r"^ {0,3}(#{1,6})[ \t]+(.*?)(?:[ \t]+#+)?[ \t]*$")
PICTURE_LINE = re.compile(r"^\s*!\[[^\]]*\]\([^)]*\)\s*$")
FENCE = re.compile(r"^ {0,3}(```|~~~)")


def inline(text):
    """The text of one line without its inline marks; inline code is taken as written."""
    out = []
    pos = 0
    for span in CODE_SPAN.finditer(text):
        out.append(prose(text[pos:span.start()]))
        out.append(span.group(2))
        pos = span.end()
    out.append(prose(text[pos:]))
    return "".join(out)


def prose(text):
    def link(m):
        label, address = m.group(1), m.group(2)
        if re.match(r"https?://", address):
            return f"{label} ({address})"
        return label

    text = LINK.sub(link, PICTURE.sub("", text))
    text = STRONG.sub(lambda m: m.group(2), text)
    text = EMPHASIS.sub(lambda m: m.group(1) or m.group(2), text)
    return ESCAPE.sub(lambda m: m.group(1), text)


def convert(markdown):
    """The plain text of a Markdown document, with "\n" line ends."""
    markdown = re.sub(r"<!--.*?-->", "", markdown, flags=re.S)
    lines = []
    in_fence = None
    for line in markdown.splitlines():
        fence = FENCE.match(line)
        if in_fence:
            if fence and fence.group(1) == in_fence:
                in_fence = None
            else:
                lines.append("    " + line if line.strip() else "")
            continue
        if fence:
            in_fence = fence.group(1)
            continue
        if PICTURE_LINE.match(line):
            continue
        line = line.rstrip()
        if line.endswith("\\"):
            line = line[:-1].rstrip()
        heading = ATX_HEADING.match(line)
        if heading:
            title = inline(heading.group(2))
            lines.append(title)
            lines.append(("=" if len(heading.group(1)) == 1 else "-") * len(title))
            continue
        lines.append(inline(line))
    # Dropped lines leave no doubled blank lines, and the text neither starts nor ends blank.
    text = re.sub(r"\n{3,}", "\n\n", "\n".join(lines)).strip("\n")
    return text + "\n"


def encode(text):
    """The text's bytes as the release ships them: CRLF, ASCII or UTF-8 with a byte-order mark."""
    data = text.replace("\n", "\r\n").encode("utf-8")
    if any(b >= 0x80 for b in data):
        data = b"\xef\xbb\xbf" + data
    return data


def main(argv):
    first_line = None
    if len(argv) >= 2 and argv[0] == "--first-line":
        first_line, argv = argv[1], argv[2:]
    if len(argv) != 2:
        print("usage: md-to-text.py [--first-line TEXT] IN.md OUT.txt", file=sys.stderr)
        return 2
    source, target = argv
    with open(source, encoding="utf-8-sig") as f:
        text = convert(f.read())
    if first_line is not None:
        text = first_line + "\n\n" + text
    with open(target, "wb") as f:
        f.write(encode(text))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
