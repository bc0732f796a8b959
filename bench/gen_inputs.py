#!/usr/bin/env python3
"""Writes the benchmark inputs: ordinary chat texts and one hostile text for each way the
conversion rules can go wrong, each at the requested sizes.

    bench/gen_inputs.py OUTDIR [SIZE...]      (sizes in bytes; default 1 KiB, 64 KiB, 1 MiB, 16 MiB)

Each file OUTDIR/<kind>-<size>.txt holds UTF-8 text of exactly <size> bytes (cut at a character
boundary and padded with "x"). The output depends only on the kind and the size: the chat texts
come from a random generator with a fixed seed, the hostile ones repeat one pattern. The list of
kinds, one per line with its class ("chat-html", "chat-bbcode" or "hostile"), goes to
OUTDIR/kinds.txt. chat-html-mixed is chat-html with the tags of about half its messages in upper
case, as AIM-style clients write them: the same text, so that the two compare directly.
"""
import os
import random
import sys

DEFAULT_SIZES = [1 << 10, 64 << 10, 1 << 20, 16 << 20]

WORDS = ["hi", "hello", "the", "meeting", "is", "at", "noon", "see", "you", "there", "ok",
         "thanks", "a", "lot", "Grüße", "naïve", "café", "日本語", "テスト", "Привет", "мир",
         "😀", "👍", "€5", "1<2", "a > b", "x", "tomorrow", "maybe", "lol"]
COLOURS = ["ff0000", "00ff00", "0000ff", "red", "blue", "#336699"]
LINKS = ["http://example.com/", "https://example.org/a/b.html?x=1&amp;y=2", "home.html"]


def chat_html(rng, case_rng=None):
    """One incoming message as an HTML-rendering client would send it: its own angle brackets
    arrive as entities. With case_rng, about half the messages write their tags in upper case, as
    AIM-style clients do (<B>, <FONT COLOR=...>, <A HREF=...>, <BR>); case_rng is a generator of
    its own, so that the words and forms are those of the same seed without it."""
    def words(k):
        return " ".join(rng.choice(WORDS) for _ in range(k)).replace("<", "&lt;").replace(">", "&gt;")
    upper = case_rng is not None and case_rng.random() < 0.5

    def tag(t):
        return t.upper() if upper else t
    parts = []
    for _ in range(rng.randint(1, 4)):
        r = rng.random()
        w = words(rng.randint(2, 8))
        if r < 0.15:
            parts.append(tag("<b>") + w + tag("</b>"))
        elif r < 0.25:
            parts.append(tag("<i>") + w + tag("</i>") + " " + tag("<u>") + words(2) + tag("</u>"))
        elif r < 0.35:
            parts.append(tag('<a href="') + rng.choice(LINKS) + '">' + w + tag("</a>"))
        elif r < 0.45:
            parts.append(tag('<font color="') + rng.choice(COLOURS[:3]) + '">' + w + tag("</font>"))
        elif r < 0.50:
            parts.append(tag("<font color=") + rng.choice(COLOURS[3:]) + ">" + w + tag("</font>"))
        elif r < 0.60:
            parts.append(tag("<p>") + w + tag("</p>"))
        elif r < 0.70:
            parts.append(w + tag("<br>"))
        elif r < 0.80:
            parts.append("%s &amp; %s &lt;3 &quot;%s&quot; &nbsp;" % (w, words(1), words(1)))
        elif r < 0.85:
            parts.append(tag('<span style="') + 'x">' + w + tag("</span><hr>"))
        else:
            parts.append(w)
    return " ".join(parts) + "\n"


def chat_bbcode(rng):
    """One outgoing message as a user types it, with BBCodes and the odd angle bracket."""
    def words(k):
        return " ".join(rng.choice(WORDS) for _ in range(k))
    parts = []
    for _ in range(rng.randint(1, 4)):
        r = rng.random()
        w = words(rng.randint(2, 8))
        if r < 0.15:
            parts.append("[b]%s[/b]" % w)
        elif r < 0.25:
            parts.append("[i]%s[/i] [u]%s[/u]" % (w, words(2)))
        elif r < 0.40:
            parts.append("[url=%s]%s[/url]" % (rng.choice(LINKS), w))
        elif r < 0.55:
            parts.append("[color=%s]%s[/color]" % (rng.choice(COLOURS), w))
        elif r < 0.65:
            parts.append("%s <3 -> %s" % (w, words(1)))
        else:
            parts.append(w)
    return " ".join(parts) + "\n"


def chat_text(make, seed, size, *extra):
    rng = random.Random(seed)
    out, length = [], 0
    while length < size:
        m = make(rng, *extra)
        out.append(m)
        length += len(m.encode("utf-8"))
    return "".join(out)


# Hostile texts: each is its pattern repeated to the size. Comments name what they attack.
HOSTILE = {
    "open-b": "<b>",                      # openers with no closing tag: one appended code each
    "open-p": "<p>",                      # paragraph tags: a blank line each, a tag of no code
    "open-a": '<a href="x">',             # links with no closing tag, each ended by the next
    "open-font": "<font color=",          # unquoted colour openers without ">"
    "open-font-q": '<font color="',       # quoted colour openers without ">"
    "lt-only": "<",                       # "<" without ">"
    "lt-a": "<a",                         # a link tag's start, with no ">" anywhere to end it
    "lt-gt": "<>",                        # alternating "<" and ">"
    "gt-lt": "><",                        # the other phase, with a stray ">" first
    "amp-chain": "amp;",                  # "&amp;amp;amp;..." (prefixed with "&")
    "split-entity": "&l<x>t;",            # entities cut in two by tags
    "open-color": "[color=",              # "[color=" without "]"
    "open-url": "[url=",                  # "[url=" without "]"
    "nested-color": None,                 # deeply nested colours, BBCode and HTML
    "link-tags": None,                    # links whose text is nothing but tags
}


def hostile_text(kind, size):
    if kind == "amp-chain":
        return "&" + "amp;" * (size // 4 + 1)
    if kind == "nested-color":
        # Half the text opens colours, half closes them; both notations, so that each
        # conversion meets its own forms.
        unit_open = "[color=red]" + '<font color="ff0000">' + "<font color=red>" + "t"
        unit_close = "[/color]" + "</font>" + "</font>"
        k = size // (len(unit_open) + len(unit_close)) + 1
        return unit_open * k + unit_close * k
    if kind == "link-tags":
        # One link of each notation whose text is tags all the way to the end of the text.
        body = "<i>x</i><br><span>" + "[b]y[/b]"
        return '<a href="h">' + "[url=h]" + body * (size // len(body) + 1)
    return HOSTILE[kind] * (size // len(HOSTILE[kind]) + 1)


def fit(text, size):
    """Exactly size bytes of UTF-8: cut at a character boundary, then padded with "x"."""
    data = text.encode("utf-8")[:size]
    while True:
        try:
            data.decode("utf-8")
            break
        except UnicodeDecodeError:
            data = data[:-1]
    return data + b"x" * (size - len(data))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    outdir = sys.argv[1]
    sizes = [int(s) for s in sys.argv[2:]] or DEFAULT_SIZES
    os.makedirs(outdir, exist_ok=True)
    kinds = [("chat-html", "chat-html"), ("chat-html-mixed", "chat-html"), ("chat-bbcode", "chat-bbcode")]
    kinds += [(k, "hostile") for k in HOSTILE]
    for size in sizes:
        for kind, cls in kinds:
            if kind == "chat-html":
                text = chat_text(chat_html, 1, size)
            elif kind == "chat-html-mixed":
                # The same messages as chat-html, about half of them with upper-case tags.
                text = chat_text(chat_html, 1, size, random.Random(3))
            elif kind == "chat-bbcode":
                text = chat_text(chat_bbcode, 2, size)
            else:
                text = hostile_text(kind, size)
            path = os.path.join(outdir, "%s-%d.txt" % (kind, size))
            data = fit(text, size)
            # Rewrite only what changed, so that repeated runs leave the files alone.
            if not os.path.exists(path) or os.path.getsize(path) != size or open(path, "rb").read() != data:
                with open(path, "wb") as f:
                    f.write(data)
    with open(os.path.join(outdir, "kinds.txt"), "w") as f:
        for kind, cls in kinds:
            f.write("%s %s\n" % (kind, cls))


if __name__ == "__main__":
    main()
