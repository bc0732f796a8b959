#!/usr/bin/env python3
"""Turns one of the project's Markdown documents into the plain text that the release ships.

usage: md-to-text.py [--first-line TEXT] IN.md OUT.txt

The marks go and the text is filled anew, so that it reads well on its own:
- paragraphs and list items are filled to lines of at most 76 characters (an 80-column window,
  such as Notepad's, shows them whole), a list item's further lines indented beneath its text; a
  line break mark (a backslash, or two blanks, at the end of a line) starts a new line there;
- inline code keeps its text exactly as written, without the marks, and is never broken over two
  lines, nor is a short text in double quotes (a setting's name, say); **strong** and *emphasis* keep their text without the marks; a link keeps its text,
  followed by its address in brackets when that address is a web address;
- a backslash before punctuation (an escape) goes;
- HTML comments and pictures are dropped, a picture's line with the blank line that would be left
  doubled;
- "# Title" and "## Title", and titles underlined with "=" or "-", become the title's text
  underlined with "=" or "-" as long as it;
- fenced code loses its fences and is indented by four blanks more than its fence, and is kept
  line for line.

The result has Windows line ends and is plain ASCII, or UTF-8 with a byte-order mark when it holds
any other character, so that old versions of Notepad show it properly. --first-line puts a line
(for example the name and version) and a blank line before the text.
"""
import re
import sys
import textwrap

ESCAPABLE = r"""!"#$%&'()*+,\-./:;<=>?@[\\\]^_`{|}~"""
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
PICTURE = re.compile(r"!\[[^\]]*\]\([^)]*\)")
LINK = re.compile(r"\[([^\]]*)\]\(([^)\s]*)\)")
STRONG = re.compile(r"(\*\*|__)(?=\S)(.+?)(?<=\S)\1")
EMPHASIS = re.compile(r"(?<![\w*])\*(?=\S)([^*]+?)(?<=\S)\*(?![\w*])|(?<![\w_])_(?=\S)([^_]+?)(?<=\S)_(?![\w_])")
ESCAPE = re.compile(r"\\([" + ESCAPABLE + r"])")
ATX_HEADING = re.compile(r"^ {0,3}(#{1,6})[ \t]+(.*?)(?:[ \t]+#+)?[ \t]*$")
UNDERLINE = re.compile(r"^ {0,3}(=+|-+)[ \t]*$")
PICTURE_LINE = re.compile(r"^\s*!\[[^\]]*\]\([^)]*\)\s*$")
FENCE = re.compile(r"^( {0,3})(```|~~~)")
LIST_ITEM = re.compile(r"^( *)([-*+]|[0-9]+[.)])( +)(\S.*)$")

WIDTH = 76  # the longest line: an 80-column window shows it whole
# Stands for a blank inside inline code or a short quote while a text is filled, so that no line
# ends there.
KEPT_BLANK = "\ue000"
# A text in double quotes that is kept on one line: short enough to leave room beside it.
SHORT_QUOTE = re.compile(r'"[^"]{1,40}"')


def inline(text):
    """The text of a line or a paragraph without its inline marks; inline code is taken as written,
    its blanks as KEPT_BLANK."""
    out = []
    pos = 0
    for span in CODE_SPAN.finditer(text):
        out.append(prose(text[pos:span.start()]))
        out.append(span.group(2).replace(" ", KEPT_BLANK))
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


def fill(segments, first, rest):
    """The lines of a paragraph or a list item: each segment (the source lines up to a line break
    mark) filled to WIDTH, its first line after `first` (the item's mark, or the indentation), all
    others after `rest`."""
    lines = []
    for number, segment in enumerate(segments):
        text = SHORT_QUOTE.sub(lambda m: m.group(0).replace(" ", KEPT_BLANK), inline(" ".join(segment)))
        start = first if number == 0 else rest
        lines += textwrap.wrap(text, WIDTH, initial_indent=start, subsequent_indent=rest,
                               break_long_words=False, break_on_hyphens=False) or [start.rstrip()]
    return [line.replace(KEPT_BLANK, " ") for line in lines]


def underlined(title, mark):
    text = inline(title).replace(KEPT_BLANK, " ")
    return [text, mark * len(text)]


def convert(markdown):
    """The plain text of a Markdown document, with "\n" line ends."""
    markdown = re.sub(r"<!--.*?-->", "", markdown, flags=re.S)
    if KEPT_BLANK in markdown:
        raise ValueError("the document holds U+E000, which filling uses")
    lines = []
    segments = []  # the paragraph or list item being read: lists of source lines
    first = rest = ""

    def flush():
        nonlocal segments
        if segments:
            lines.extend(fill(segments, first, rest))
        segments = []

    source = markdown.splitlines()
    i = 0
    while i < len(source):
        line = source[i]
        i += 1
        fence = FENCE.match(line)
        if fence:
            flush()
            indent, mark = len(fence.group(1)), fence.group(2)
            while i < len(source) and not source[i].lstrip().startswith(mark):
                code = source[i]
                code = code[min(indent, len(code) - len(code.lstrip(" "))):]
                lines.append(" " * (indent + 4) + code.rstrip() if code.strip() else "")
                i += 1
            i += 1  # the closing fence
            continue
        if not line.strip():
            flush()
            lines.append("")
            continue
        if PICTURE_LINE.match(line):
            continue
        heading = ATX_HEADING.match(line)
        if heading:
            flush()
            lines += underlined(heading.group(2), "=" if len(heading.group(1)) == 1 else "-")
            continue
        underline = UNDERLINE.match(line)
        if underline and len(segments) == 1 and len(segments[0]) == 1 and first == rest == "":
            title = segments[0][0]
            segments = []
            lines += underlined(title, underline.group(1)[0])
            continue
        item = LIST_ITEM.match(line)
        if item:
            flush()
            first = item.group(1) + item.group(2) + " "
            rest = " " * len(first)
            text = item.group(4)
        elif segments:
            text = line.strip()
        else:
            first = rest = " " * (len(line) - len(line.lstrip(" ")))
            text = line.strip()
        broken = text.endswith("\\") or line.endswith("  ")
        if text.endswith("\\"):
            text = text[:-1].rstrip()
        if not segments:
            segments = [[]]
        segments[-1].append(text)
        if broken:
            segments.append([])
    flush()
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
