#!/usr/bin/env python3
"""Writes the seed corpus of the harnesses (fuzz/corpus/<harness>/) from the forms of the
conversions, their near-misses and the examples of their rules. Each seed is a first byte that
says how the rest is read (0: one byte a unit, 1: UTF-16LE) and the text. Run it again after
changing the lists; it replaces the seeds it writes and leaves others alone."""
import hashlib
import os

REMOVE_HTML = [
    "<P>", "<p>", "</P>", "</p>", "<BR>", "<br>", "<HR>", "<hr>", "a<p>b</p>c", "<P><p>", "x<br>y<BR>z",
    "<b>bold</b>", "<a href=x>l</a>", '<a href="x">l</a>', "<i>unclosed", "<Br><br/><br ><HR ><p class=x><P/>",
    "<!-- c -->x", "<>", "1 < 2", "x<", "<", ">", "a>b<c>d", "a < b <i>x</i>", "<<b>>", "<a<b>c>d",
    "&lt;b&gt;", "&lt;br&gt;", "&l<x>t;", "&quot;q&quot;", "&apos;", "a&amp;b&amp;c", "&amp;lt;",
    "&amp;quot;", "&amp;amp;", "&amp;amp;amp;", "&amp;amp; &amp;", "&amp; &amp;amp;", "&&amp;;",
    "&AMP; &nbsp; &#60;", "[b]x[/b]", "a\r\nb", "<b>Hi</b> &amp; bye<br>", "<<<<<<<<", "&amp&amp;amp;;",
]
HTML_TO_BBCODES = [
    "<B>x</B>", "<b>x</b>", "<I>x</I>", "<i>x</i>", "<U>x</U>", "<u>x</u>", "<B>x</b>", "</b>x<b>y",
    "<B>1<B>2<b>3", "<b><i><u>x</u></i></b>", '<a href="home.html">Home</a>', '<A HREF="x">t</A>',
    "<a href=x>t</a >", "<a href='y' target=z>t<b>u</b></a>", "<a href = \"q\" >t</a>", "<a href>x</a>",
    "<a href", "<a href=x", "<a href=x>t", "<a href=x>t<i</a>", "<a href=\"a<b\">t</a>",
    '<font color="red">x</font>', '<FONT COLOR="red">x</FONT>', "<font color=red>x</font>",
    "<FONT COLOR=red>x</FONT >", '<font color="#ff0000" size=2>x</font>', "<font color=", '<font color="',
    "<font color=red>x", "<b >", "<strong>x</strong>", "<Font Color=red>x</Font>",
    "<font size=2 color=red>x</font>", "<a name=x>", "&lt;b&gt;", "[b]x[/b]",
    '<a href="x"><font color="red"><b>t</b></font></a>', "</a></font></A></FONT>",
]
BBCODES_TO_HTML = [
    "[b]x[/b]", "[b]x", "x[/b]", "[b]a[b]b[/b]", "[b][i][u]x[/u][/i][/b]", "[B]x[/B]", "[I]x[/I]",
    "[color=red]x[/color]", "[color=#ff0000]x[/color]", '[color="red"]x[/color]', "[color=]x[/color]",
    "[color=red]x", "[color=red x", "[color=red x] y", "[color=red x[/color]", "[color=red]a]b[/color]",
    "[color=a]x[color=b]y[/color]z[/color]", "[color=a]x[/color][color=b]y[/color]",
    "[color=red]x[/color][/color]", "x[/color]", "[/color][color=red]x", "[color=a [color=b",
    "[color=red [B]x", "[COLOR=red]x[/COLOR]", "[color =red]x[/color]", "[url=home.html]t[/url]",
    "[url=home.html", "[url=]x[/url]", "[url=x t[/url]", "[url=a]A[/url][url=b]B[/url]", "[url=a [url=b",
    "[url]home.html[/url]", "[URL=x]t[/URL]", "[url=x][b]t[/b][/url]",
    "[color=red][url=home.html]t[/url][/color]", "[url=home.html][color=red]t[/color][/url]",
    "[color=red x [url=y]z[/url]", "[url=a]x[/url] [color=c", "[url=a [color=b", "[url=a]x[/url] [color=c]",
    "&lt;b&gt;x&lt;/b&gt;", "x[url=a]y[/url]",
]
ENCODE_HTML = [
    "1 < 2", "a > b", "->", "<b>x</b>", "<<>>", "<br>", "&lt;", "a & b", "it's \"q\"", "[b]x[/b]",
    "a\r\nb", "<" * 64, "><><",
]
# Texts outside ASCII, read as UTF-16LE: characters of other scripts, a pair, unpaired surrogates.
WIDE = [
    "<b>Gr\u00fc\u00dfe</b> &amp; \u65e5\u672c<br>", "[b]\u65e5[/b][color=\u00e9]x[/color]",
    "<a href=\"\U0001F600\">\ud800x\udfff</a>", "\udbff\udc00<\uffff>\ufeff&lt;", "\ud83d<p>\ude00",
]


def write(harness, seeds):
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", harness)
    os.makedirs(folder, exist_ok=True)
    for mode, text in seeds:
        data = bytes([mode]) + (text.encode("latin-1") if mode == 0 else text.encode("utf-16-le", "surrogatepass"))
        name = hashlib.sha1(data).hexdigest()[:16]
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


for harness, texts in [("remove_html", REMOVE_HTML), ("html_to_bbcodes", HTML_TO_BBCODES),
                       ("bbcodes_to_html", BBCODES_TO_HTML), ("encode_html", ENCODE_HTML)]:
    write(harness, [(0, t) for t in texts] + [(1, t) for t in WIDE] + [(0, "".join(texts))])
