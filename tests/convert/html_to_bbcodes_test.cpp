#include "html_to_bbcodes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "html_to_bbcodes_internal.h"
#include "html_to_bbcodes_model.h"
#include "model_comparison.h"
#include "remove_html.h"
#include "remove_html_model.h"
#include "result_writer.h"
#include "text_gen.h"

namespace {

using namespace std::string_view_literals;  // a literal's length known when compiling, as in the conversions

struct Case {
  const char* input;  // UTF-8
  const char* expected;
};

TEST(HtmlToBBCodes, BoldItalicUnderline) {
  const Case cases[] = {
      {"", ""},
      {"<b>bold</b>", "[b]bold[/b]"},
      {"<B>x</b>", "[b]x[/b]"},
      {"<b>x</B>", "[b]x[/b]"},
      {"<b>x", "[b]x[/b]"},
      {"x</b>", "x</b>"},
      {"</b>x<b>y", "[/b]x[b]y"},
      {"<b>a<b>b</b>c</b>", "[b]a[b]b[/b]c[/b]"},
      {"<b>a</b>b</b>", "[b]a[/b]b</b>"},
      {"<b>a</b><b>b", "[b]a[/b][b]b[/b]"},
      {"<B>1<B>2<b>3", "[b]1[b]2[b]3[/b][/b][/b]"},
      {"<b><i><u>x</u></i></b>", "[b][i][u]x[/u][/i][/b]"},
      {"<b>x</i>", "[b]x</i>[/b]"},
      {"<I>a</i><i>b</I>", "[i]a[/i][i]b[/i]"},
      {"<U>a</u>", "[u]a[/u]"},
      {"<b >x</b>", "<b >x</b>"},
      {"<strong>x</strong>", "<strong>x</strong>"},
      // Upper-case closing tags are taken first, wherever they stand; the rest stay.
      {"<b>1</b>2</B>3</B>", "[b]1</b>2[/b]3</B>"},
      {"<b>1<b>2</b>3</B>4</b>", "[b]1[b]2[/b]3[/b]4</b>"},
      {"</b><B></B>", "</b>[b][/b]"},
  };
  ExpectTable(cases, HtmlToBBCodes, HtmlToBBCodesModel);
}

TEST(HtmlToBBCodes, Links) {
  const Case cases[] = {
      {"<a href=\"home.html\">Home</a>", "[url=home.html]Home[/url]"},
      {"<A HREF=\"a.html\">1</A><A HREF=\"b.html\">2</A>", "[url=a.html]1[/url][url=b.html]2[/url]"},
      {"<A HREF=\"a.html\">1</A> <a href=\"b.html\">2</a>", "[url=a.html]1[/url] [url=b.html]2[/url]"},
      {"<a href=\"a.html\">x<b>y</b>z</a>", "[url=a.html]x[b]y[/b]z[/url]"},
      {"<a href=\"a.html\">te<span>x</span>t</a>", "[url=a.html]text[/url]"},
      {"<a href=\"a.html\"><font color=\"ff0000\">x</font></a>", "[url=a.html]x[/url]"},
      {"<a href=\"a.html\">a<br>b</a>", "[url=a.html]ab[/url]"},
      {"<a href=\"a.html\">text", "[url=a.html]text[/url]"},
      {"<a href=\"a.html\">1<a href=\"b.html\">2</a>", "[url=a.html]1[/url][url=b.html]2[/url]"},
      {"<a href=\"a.html\"><a href=\"b.html\">2</a>", "[url=a.html][/url][url=b.html]2[/url]"},
      {"<A HREF=\"a.html\">1</a> more", "[url=a.html]1 more[/url]"},
      {"</a><a href=\"a.html\">t", "</a>[url=a.html]t[/url]"},
      {"<a href=\"home.html\"", "[url=home.html\""},
      {"<a href=\"\">x</a>", "[url=]x[/url]"},
      {"<a name=\"x\">t</a>", "<a name=\"x\">t</a>"},
      // An opener of the other case does not end the link; it goes as a tag of the link's text.
      {"<A HREF=\"a\">1<a href=\"b\">2</A>", "[url=a]12[/url]"},
      // The address: quoted either way, unquoted, blanks around "=", further attributes dropped.
      {"<a href=\"x\" target=y>t</a>", "[url=x]t[/url]"},
      {"<A HREF=home.html>t</A>", "[url=home.html]t[/url]"},
      {"<a href='z'>t</a>", "[url=z]t[/url]"},
      {"<a href='it\"s'>t</a>", "[url=it\"s]t[/url]"},
      {"<a href=\"a b\">t</a>", "[url=a b]t[/url]"},
      {"<a href=x y=z>t</a>", "[url=x]t[/url]"},
      {"<a href = \"x\">t</a>", "[url=x]t[/url]"},
      {"<a href\t=\r\n'x'>t</a>", "[url=x]t[/url]"},
      {"<A HREF>t</A>", "[url=]t[/url]"},
      {"<a hreflang=en>t</a>", "[url=]t[/url]"},
      {"<a href=>t</a>", "[url=]t[/url]"},
      // A quoted address without its closing mate ends at the tag's ">".
      {"<a href=\"home.html>t</a> said \"hi\"", "[url=home.html]t[/url] said \"hi\""},
      {"<a href='x>t</a>", "[url=x]t[/url]"},
      // An address never holds "<": the rest of the tag, up to its ">", is dropped.
      {"<a href=\"a<b\">t</a>", "[url=a]t[/url]"},
      {"<a href=x<y>t>u</a>", "[url=x]t>u[/url]"},
      {"<a href=\"x\" <a href=\"y\">t</a>", "[url=x]t[/url]"},
      {"<a href=\"x</a>\">t</a>", "[url=x]\">t[/url]"},
      // Closing tags: blanks before ">" are part of it; anything else is no closing tag.
      {"<a href=\"a\">t</a >x", "[url=a]t[/url]x"},
      {"<a href=\"a\">t</a\r\n>x", "[url=a]t[/url]x"},
      {"<a href=\"a\">t</abbr> more", "[url=a]t more[/url]"},
      {"<a href=\"a\">t</a b>x</a>", "[url=a]tx[/url]"},
      {"<a href=\"a\">t</a", "[url=a]t</a[/url]"},
      // A "<" in the link's text without a ">" before the end mark stays, with the rest.
      {"<a href=\"a.html\">1 < 2</a>", "[url=a.html]1 < 2[/url]"},
      {"<a href=\"a\">x<span>1 < 2</a>", "[url=a]x1 < 2[/url]"},
      {"<a href=\"a\">1 < 2<a href=\"b\">c</a>", "[url=a]1 < 2[/url][url=b]c[/url]"},
      {"<a href=\"a\">t<", "[url=a]t<[/url]"},
      {"<a href=\"a\"><<span>>x</a>", "[url=a]>x[/url]"},
      // Cut off by the end of the text: what was read becomes "[url=", the rest stays.
      {"<a href", "[url="},
      {"<A HREF", "[url="},
      {"<a href=", "[url="},
      {"<a href  =  '", "[url="},
      {"<a href=\"", "[url="},
      {"<a hrefx", "[url=x"},
      {"<a href=x y", "[url=x y"},
      {"<a href=\"a\" <a href='b' x", "[url=a\" [url=b' x"},
      {"x<a hre", "x<a hre"},
  };
  ExpectTable(cases, HtmlToBBCodes, HtmlToBBCodesModel);
}

TEST(HtmlToBBCodes, Colours) {
  const Case cases[] = {
      {"<font color=\"ff0000\">x</font>", "[color=ff0000]x[/color]"},
      {"<FONT COLOR=\"FF0000\">x</FONT>", "[color=FF0000]x[/color]"},
      {"<font color=\"ff0000\">x", "[color=ff0000]x[/color]"},
      {"<font color=\"ff0000\">x</FONT>", "[color=ff0000]x</FONT>[/color]"},
      {"<font color=\"ff0000\">a<font color=\"00ff00\">b</font>c</font>",
       "[color=ff0000]a[/color][color=00ff00]b[/color]c</font>"},
      {"<font color=\"ff0000\">a</font>b</font>", "[color=ff0000]a[/color]b</font>"},
      {"<font color=\"ff0000\"", "[color=ff0000\""},
      {"<font color=red>x</font>", "[color=red]x[/color]"},
      {"<FONT COLOR=red>x</FONT>", "[color=red]x[/color]"},
      {"<font color=red>x</FONT>", "[color=red]x[/color]"},
      {"<font color=red size=2>x</font>", "[color=red size=2]x[/color]"},
      {"<font color='red'>x</font>", "[color='red']x[/color]"},
      {"<font color=red>x", "[color=red]x[/color]"},
      {"<font color=red>a<font color=blue>b</font>c</font>", "[color=red]a[color=blue]b[/color]c[/color]"},
      {"<font color=red", "[color=red"},
      {"<font color=red <font color=blue", "[color=red [color=blue"},
      {"<font size=2 color=\"red\">x</font>", "<font size=2 color=\"red\">x</font>"},
      {"<font face=\"Arial\">x</font>", "<font face=\"Arial\">x</font>"},
      {"<Font Color=red>x</Font>", "<Font Color=red>x</Font>"},
      // A quoted value keeps what stands up to its closing quotation mark.
      {"<font color=\"red\">x</font>", "[color=red]x[/color]"},
      {"<font color=\"#ff0000\" size=2>", "[color=#ff0000][/color]"},
      {"<font color=\"#ff0000\" size=2>x</font>", "[color=#ff0000]x[/color]"},
      {"<font color=\"red>x</font>", "[color=red]x[/color]"},
      {"<font color=\"\">x</font>", "[color=]x[/color]"},
      {"<font color=\"a<b\">x</font>", "[color=a<b]x[/color]"},
      // Closing tags with blanks; near-misses stay.
      {"<font color=\"f\">x</font >y", "[color=f]x[/color]y"},
      {"<font color=red>x</FONT\t>y", "[color=red]x[/color]y"},
      {"<font color=red>x</fonts>", "[color=red]x</fonts>[/color]"},
      {"<font color=\"f\">x</font", "[color=f]x</font[/color]"},
      // Unquoted colours: upper-case openers first, each taking the first ">" and closing tag still
      // free.
      {"<FONT COLOR=red>a<font color=blue>b</font>c</FONT>", "[color=red]a[color=blue]b[/color]c[/color]"},
      {"<font color=red>a<FONT COLOR=blue>b</font>c</FONT>", "[color=red]a[color=blue]b[/color]c[/color]"},
      {"<font color=red <font color=blue>x</font>", "[color=red [color=blue]x[/color]"},
      {"<font color=a <FONT COLOR=b>x</font>", "[color=a [color=b]x[/color]"},
      {"<font color=a <FONT COLOR=b>x>y</font>", "[color=a [color=b]x]y[/color][/color]"},
      {"<font color=red</font>x", "[color=red</font]x[/color]"},
      // A closing tag whose ">" an earlier opener took, or that the other case's phase took, is
      // passed over for the next one still free.
      {"<font color=a</font>b</font>", "[color=a</font]b[/color]"},
      {"<FONT COLOR=a</font>b<font color=c>d</font>", "[color=a</font]b[color=c]d[/color][/color]"},
      {"<FONT COLOR=a>b<font color=c></font>d</font>", "[color=a]b[color=c][/color]d[/color]"},
      {"<font color=a>x<FONT COLOR=u</font>y", "[color=a]x[color=u</font]y[/color][/color]"},
      {"<font color=a></FONT><FONT COLOR=b>", "[color=a][/color][color=b][/color]"},
      {"<font color=", "[color="},
      {"<FONT COLOR=\"", "[color="},
  };
  ExpectTable(cases, HtmlToBBCodes, HtmlToBBCodesModel);
}

TEST(HtmlToBBCodes, FormatsCombineAndTheRestPassesThrough) {
  const Case cases[] = {
      {"<font color=red><a href=\"home.html\">x</a></font>", "[color=red][url=home.html]x[/url][/color]"},
      {"<font color=\"ff0000\"><b>x</b></font>", "[color=ff0000][b]x[/b][/color]"},
      {"<a href=\"a\"><font color=red>x</font></a>", "[url=a]x[/url]"},
      {"<b><a href=\"a\">x</a></b>", "[b][url=a]x[/url][/b]"},
      {"a &amp; b <p>x</p><br><span>s</span>", "a &amp; b <p>x</p><br><span>s</span>"},
      {"[b]x[/b]", "[b]x[/b]"},
      {"\xC3\xBC<b>\xE6\x97\xA5</b><a href=\"\xF0\x9F\x98\x80\">\xC3\xA9</a>",
       "\xC3\xBC[b]\xE6\x97\xA5[/b][url=\xF0\x9F\x98\x80]\xC3\xA9[/url]"},
  };
  ExpectTable(cases, HtmlToBBCodes, HtmlToBBCodesModel);
}

// A form that one pass cuts through, or removes with the tag around it, is no longer there for
// the passes after it; one that lies inside what a pass keeps is, wherever the pass moved it.
TEST(HtmlToBBCodes, FormsLeftForLaterPasses) {
  const Case cases[] = {
      // A colour opener inside a quoted colour's value.
      {"<font color=\"<font color=red>x</font>", "[color=[color=red]x[/color]"},
      // A quoted opener whose quotation mark ends another's value: a colour opener is left.
      {"<FONT COLOR=\"<font color=\"x\">y</font>", "[color=[color=]y</font][/color][/color]"},
      // A closing tag whose ">" ends a quoted value is not one any more.
      {"<font color=b><font color=\"a</font >\">x</font>", "[color=b][color=a</font ]\">x[/color][/color]"},
      // Openers and closing tags inside a link's text go with its tags.
      {"<a href=\"h\"><font color=\"r\"></a><font color=s>t</font>", "[url=h][/url][color=s]t[/color]"},
      {"<a href=\"h\">t<font color=\"r\">u</font></a></font>", "[url=h]tu[/url]</font>"},
      {"<a href=x<font color=red>t</a></font>", "[url=x]t[/url]</font>"},
      {"<font color=\"a\">x<a href=y>z</font></a>", "[color=a]x[url=y]z[/url][/color]"},
      {"<b><a href=\"h\"></B><font color=r>t</a></font>", "[b][url=h][/b]t[/url]</font>"},
  };
  ExpectTable(cases, HtmlToBBCodes, HtmlToBBCodesModel);
}

// HTML removal runs on the result; the codes pass through it and the entities are decoded then.
TEST(HtmlToBBCodes, FollowedByHtmlRemoval) {
  const Case cases[] = {
      {"<b>Hi</b> &amp; <a href=\"home.html\">link</a><br>", "[b]Hi[/b] & [url=home.html]link[/url]\r\n"},
      {"<a href=\"a.html?x=1&amp;y=2\">x</a>", "[url=a.html?x=1&y=2]x[/url]"},
      {"<span>s</span><b>t</b>", "s[b]t[/b]"},
      {"<a href=\"a\">1 < 2</a>", "[url=a]1 < 2[/url]"},
  };
  ExpectTable(
      cases, [](std::u16string_view text) { return RemoveHtml(HtmlToBBCodes(text)); },
      [](std::u16string_view text) { return RemoveHtmlModel(HtmlToBBCodesModel(text)); });
}

// A view that ends in the middle of a form must not be read past its end, even when the
// characters beyond it would complete the form.
TEST(HtmlToBBCodes, StopsAtTheEndOfTheView) {
  const char* wholes[] = {
      "<b>x</b>",          "<a href=\"x\">t</a>", "<A HREF='x'>t</A>",       "<a href = x>t</a >",
      "<font color=\"f\">x</font>", "<FONT COLOR=r>x</FONT>", "<font color=a>x</font\t>",
  };
  for (const char* w : wholes) {
    const std::u16string whole = U(w);
    for (std::size_t len = 0; len <= whole.size(); ++len) {
      const std::u16string_view view = std::u16string_view(whole).substr(0, len);
      EXPECT_EQ(Printable(HtmlToBBCodes(view)), Printable(HtmlToBBCodesModel(view)))
          << "view: " << Printable(view);
    }
  }
  const std::u16string whole = U("<a href=\"x\">t</a>");
  EXPECT_EQ(Printable(HtmlToBBCodes(std::u16string_view(whole).substr(0, 16))), "[url=x]t</a[/url]");
}

std::vector<std::u16string> Fragments() {
  const std::vector<std::u16string> out = FragmentsOf({
      "<b>", "<B>", "</b>", "</B>", "<i>", "</I>", "<u>", "</u>", "<I>", "</i>", "<U>", "</U>",
      "<a href=\"x\">", "<A HREF=\"y\">", "<a href=", "<a href='z'>", "<a href", "<A HREF",
      "<A HREF=w>", "<a href = ", "</a>", "</A>", "</a", "</A", "</a >", "</abbr>",
      "<font color=\"ff0000\">", "<FONT COLOR=\"", "<font color=\"", "<font color=red>",
      "<FONT COLOR=red>", "<font color=", "<FONT COLOR=", "<font color=\"#ff0000\" size=2>",
      "</font>", "</FONT>", "</font", "</FONT", "</font >", "<", ">", "\"", "'", " ", "=", "\t",
      "<br>", "<span>", "</span>", "&amp;", "[b]", "word", "a.html", "x", "\xC3\xBC",
      "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80",
      // Unquoted colour openers inside each other's value.
      "<font color=<font color=", "<FONT COLOR=<font color=", "<font color=<FONT COLOR=red>",
      "<font color=a<font color=\"", "<FONT COLOR=<FONT COLOR=",
  });
  return out;
}

// The forms cut by one of the forms themselves.
std::vector<std::u16string> Pieces() { return FormPieces(HtmlToBBCodesForms(), {u"<b>"}); }

TEST(HtmlToBBCodes, EqualsTheModelOnGeneratedTexts) {
  const std::vector<std::u16string> fragments = WithPieces(Fragments(), Pieces());
  ExpectEqualsModelOnGeneratedTexts(HtmlToBBCodes, HtmlToBBCodesModel, fragments, 20240612, 40000, 30000, 12, 50);
}

// Runs of forms far denser than markup, and a long stretch of plain text. A text with a few of
// them holds more forms than the lists of their places are first sized for (a bold, italic or
// underline form in 32 units, a link or colour form in 64), so that the first list overflows and
// the second grows, once or more; many colour openers follow a link opener; and the results run
// past the writer's first fill.
std::vector<std::u16string> DenseRuns() {
  return {
      Repeat(u"<b>", 90),
      Repeat(u"</B>", 40),
      Repeat(u"<i>x</i><U>", 30),
      u"<a href=x>" + Repeat(u"<font color=", 60),
      u"<A HREF=\"y\">" + Repeat(u"<FONT COLOR=\"r\">", 40),
      u"<a href=\"y\">" + Repeat(u"<font color=r<font color=\"", 30),
      Repeat(u"<font color=r>", 50),
      Repeat(u"</font>", 50),
      Repeat(u"<a href=x>t", 40),
      Repeat(u"</a >", 30),
      std::u16string(2500, u'w'),
  };
}

TEST(HtmlToBBCodes, EqualsTheModelOnLongTexts) {
  const std::vector<std::u16string> fragments = WithPieces(Fragments(), DenseRuns());
  ExpectEqualsModelOnGeneratedTexts(HtmlToBBCodes, HtmlToBBCodesModel, fragments, 20270103, 1000, 0, 0, 60);
}

TEST(HtmlToBBCodes, EqualsTheModelOnEveryPrefixAndCutOfItsForms) {
  ExpectEqualsModelOnFormPieces(HtmlToBBCodes, HtmlToBBCodesModel, Pieces());
}

// A text is first looked through for any "<", thirty-two units per step: a form anywhere in a
// step, or in the units after the last whole step, must be found.
TEST(HtmlToBBCodes, AFormAtAnyOffsetIsFound) {
  for (std::size_t length : {70, 96}) {
    for (std::size_t at = 0; at + 3 <= length; ++at) {
      std::u16string input(length, u'x');
      input.replace(at, 3, u"<b>");
      std::u16string expected(length, u'x');
      expected.replace(at, 3, u"[b]");
      ASSERT_EQ(Printable(expected + u"[/b]"), Printable(HtmlToBBCodes(ExactText(input)))) << "at " << at;
    }
  }
}

// After a "<" that begins no form, the next "<" is searched unit by unit for eight units, then
// by words: a form at any distance from such a "<" must be found.
TEST(HtmlToBBCodes, AFormAtAnyDistanceAfterAnotherTagIsFound) {
  for (std::size_t gap = 0; gap < 20; ++gap) {
    const std::u16string piece = u"<p>" + std::u16string(gap, u'y') + u"<i>z";
    const std::u16string input = Repeat(piece, 5);
    ASSERT_EQ(Printable(HtmlToBBCodes(ExactText(input))), Printable(HtmlToBBCodesModel(input))) << "gap " << gap;
  }
}

// The unquoted colours are marked unit by unit in words of 64: their rewrites must land right
// wherever they fall in them.
TEST(HtmlToBBCodes, UnquotedColoursAtEveryOffsetEqualTheModel) {
  for (std::size_t pad = 0; pad < 140; ++pad) {
    const std::u16string input = std::u16string(pad, u'x') + u"<font color=red>a<FONT COLOR=b>c</font>d" +
                                 std::u16string(pad % 67, u'y') + u"</FONT >e<font color=g>";
    ASSERT_EQ(Printable(HtmlToBBCodes(ExactText(input))), Printable(HtmlToBBCodesModel(input))) << "pad " << pad;
  }
}

// Without "<" no form can match.
TEST(HtmlToBBCodes, TextWithoutLessThanComesBackEqual) {
  const std::vector<std::u16string> fragments = FragmentsOf({"word", " ", ">", "a href=\"x\"", "font color=red", "/b>", "/a>", "[b]",
                          "[url=x]", "\r\n", "&amp;", "\xC3\xBC", "\xF0\x9F\x98\x80", "\"", "'"});
  ExpectComesBackEqual(HtmlToBBCodes, fragments, u"<", 11, 2000, 30);
}

TEST(RemoveTagsInRange, Table) {
  struct RangeCase {
    const char* text;
    std::size_t start;
    std::size_t end;
    const char* appended;
    std::size_t result;
  };
  const RangeCase cases[] = {
      {"", 0, 0, "", 0},
      {"abc", 0, 3, "abc", 3},
      {"a<b>c", 0, 5, "ac", 2},
      {"<x><y>z", 0, 7, "z", 1},
      {"a<b>c", 2, 5, "b>c", 5},   // the "<" before start is not seen
      {"a<b>c", 0, 4, "a", 1},     // a ">" just before end closes the tag
      {"a<b>c", 0, 3, "a<b", 3},   // its ">" at or beyond end: the "<" stays
      {"1 < 2</a>", 0, 5, "1 < 2", 5},
      {"a<b>c<d", 0, 7, "ac<d", 4},
      {"a<b>c<d>e<f", 0, 8, "ac", 2},
      {"<<b>>", 0, 5, ">", 1},     // a tag runs to the first ">" after its "<"
      {"x<b>y", 1, 1, "", 1},
      {"abc", 2, 1, "", 1},        // start beyond end is taken as end
      {"a<b>", 0, 99, "a", 1},     // end beyond the text is taken as its size
      {"a<b>", 9, 99, "", 4},
      {"[url=a]x<span>y</span>z", 0, 23, "[url=a]xyz", 10},
  };
  for (const RangeCase& c : cases) {
    const std::u16string text = U(c.text);
    ResultWriter out(0);
    out.Put(u"pre"sv);
    const std::size_t result = RemoveTagsInRange(text, c.start, c.end, out);
    EXPECT_EQ(Printable(out.Written()), "pre" + std::string(c.appended)) << "text: " << c.text << " " << c.start;
    EXPECT_EQ(result, c.result) << "text: " << c.text << " " << c.start;
    if (c.start <= c.end && c.end <= text.size()) {
      std::u16string inPlace = text;
      const std::size_t modelEnd = RemoveTagsInRangeModel(inPlace, c.start, c.end);
      EXPECT_EQ(modelEnd, c.result) << "model, text: " << c.text;
      EXPECT_EQ(Printable(inPlace.substr(c.start, modelEnd - c.start)), c.appended) << "model, text: " << c.text;
    }
  }
}

TEST(RemoveTagsInRange, EqualsTheModelOnGeneratedRanges) {
  const std::vector<std::u16string> fragments = Fragments();
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    const std::u16string text = RandomText(rng, fragments, 15);
    std::uniform_int_distribution<std::size_t> at(0, text.size());
    std::size_t start = at(rng), end = at(rng);
    if (start > end) std::swap(start, end);
    ResultWriter out(0);
    const std::size_t result = RemoveTagsInRange(ExactText(text), start, end, out);
    std::u16string inPlace = text;
    const std::size_t modelEnd = RemoveTagsInRangeModel(inPlace, start, end);
    ASSERT_EQ(result, modelEnd) << "text: " << Printable(text) << " " << start << " " << end;
    ASSERT_EQ(Printable(out.Written()), Printable(inPlace.substr(start, modelEnd - start)))
        << "text: " << Printable(text) << " " << start << " " << end;
    ASSERT_EQ(inPlace.substr(modelEnd), text.substr(end));
  }
}

// Hostile inputs: a pattern repeated k times, whose result is itself a repetition in k. The
// stated result is checked against the model at small sizes of both parities, the conversion
// against the model at k = 60, and then the conversion against the stated result at k = 65536,
// where a search that restarts at the beginning would take minutes.
TEST(HtmlToBBCodes, HostileInputsAgreeWithTheModelAndFinish) {
  using Make = std::function<std::u16string(std::size_t)>;
  struct Case {
    Make input, expected;
  };
  const Case cases[] = {
      {[](std::size_t k) { return Repeat(u"<font color=", k); }, [](std::size_t k) { return Repeat(u"[color=", k); }},
      {[](std::size_t k) { return Repeat(u"<FONT COLOR=\"", k); }, [](std::size_t k) { return Repeat(u"[color=", k); }},
      // From k = 2 on, the result no longer grows.
      {[](std::size_t k) { return Repeat(u"<font color=\"", k) + u">"; },
       [](std::size_t) { return std::u16string(u"[color=[color=][/color]"); }},
      {[](std::size_t k) { return Repeat(u"<a href=", k); }, [](std::size_t k) { return Repeat(u"[url=", k); }},
      {[](std::size_t k) { return Repeat(u"<A HREF=\"", k); }, [](std::size_t k) { return Repeat(u"[url=", k); }},
      {[](std::size_t k) { return Repeat(u"<a href", k) + u">"; }, [](std::size_t) { return std::u16string(u"[url=][/url]"); }},
      {[](std::size_t k) { return Repeat(u"<a href=x>", k); }, [](std::size_t k) { return Repeat(u"[url=x][/url]", k); }},
      {[](std::size_t k) { return u"<a href=x>" + Repeat(u"<", k) + u"</a>"; },
       [](std::size_t k) { return u"[url=x]" + Repeat(u"<", k) + u"[/url]"; }},
      {[](std::size_t k) { return u"<a href=x>" + Repeat(u"</a", k); },
       [](std::size_t k) { return u"[url=x]" + Repeat(u"</a", k) + u"[/url]"; }},
      {[](std::size_t k) { return u"<a href=x>" + Repeat(u"<span>", k); },
       [](std::size_t) { return std::u16string(u"[url=x][/url]"); }},
      {[](std::size_t k) { return Repeat(u"<a href=\"x", k) + u">"; },
       [](std::size_t) { return std::u16string(u"[url=x][/url]"); }},
      {[](std::size_t k) { return Repeat(u"<b>", k); }, [](std::size_t k) { return Repeat(u"[b]", k) + Repeat(u"[/b]", k); }},
      {[](std::size_t k) { return Repeat(u"</b>", k) + Repeat(u"<B>", k); },
       [](std::size_t k) { return Repeat(u"[/b]", k) + Repeat(u"[b]", k); }},
      {[](std::size_t k) { return Repeat(u"<font color=red>", k) + Repeat(u"</font>", k); },
       [](std::size_t k) { return Repeat(u"[color=red]", k) + Repeat(u"[/color]", k); }},
      {[](std::size_t k) { return Repeat(u"<font color=red>", k); },
       [](std::size_t k) { return Repeat(u"[color=red]", k) + Repeat(u"[/color]", k); }},
      {[](std::size_t k) { return Repeat(u"<font color=r>", k) + Repeat(u"<FONT COLOR=b>", k) + Repeat(u"</font>", k); },
       [](std::size_t k) { return Repeat(u"[color=r]", k) + Repeat(u"[color=b]", k) + Repeat(u"[/color]", 2 * k); }},
      {[](std::size_t k) { return Repeat(u"<FONT COLOR=a></font>", k) + Repeat(u"</FONT", k); },
       [](std::size_t k) { return Repeat(u"[color=a][/color]", k) + Repeat(u"</FONT", k); }},
      // One closer kept as text and one colour closed for every two openers (k odd: rounded up).
      {[](std::size_t k) { return Repeat(u"<font color=a", k) + Repeat(u"</font>", k); },
       [](std::size_t k) { return Repeat(u"[color=a", k) + Repeat(u"</font][/color]", (k + 1) / 2); }},
      {[](std::size_t k) { return Repeat(u"<font color=\"a\">x", k); },
       [](std::size_t k) { return Repeat(u"[color=a]x[/color]", k); }},
      // From k = 2 on: one colour, and all closers but two left as text.
      {[](std::size_t k) { return Repeat(u"<font color=\"a\"", k) + Repeat(u"</font>", k); },
       [](std::size_t k) { return u"[color=a][/color]" + Repeat(u"</font>", k - 2); }},
      {[](std::size_t k) { return Repeat(u"<", k); }, [](std::size_t k) { return Repeat(u"<", k); }},
  };
  for (const Case& c : cases) {
    for (std::size_t k : {4, 5, 8, 9, 60}) {
      const std::u16string small = c.input(k);
      ASSERT_EQ(Printable(c.expected(k)), Printable(HtmlToBBCodesModel(small))) << "input: " << Printable(small);
    }
    const std::u16string small = c.input(60);
    ASSERT_EQ(Printable(HtmlToBBCodes(ExactText(small))), Printable(HtmlToBBCodesModel(small))) << "input: " << Printable(small);
  }
  for (const Case& c : cases) {
    constexpr std::size_t k = std::size_t{1} << 16;
    const std::u16string result = HtmlToBBCodes(c.input(k));
    const std::u16string expected = c.expected(k);
    ASSERT_EQ(result.size(), expected.size()) << "input: " << Printable(c.input(4)) << "...";
    ASSERT_TRUE(result == expected) << "input: " << Printable(c.input(4)) << "...";
  }
}

}  // namespace
