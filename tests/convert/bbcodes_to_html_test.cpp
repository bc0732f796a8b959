#include "bbcodes_to_html.h"
#include "bbcodes_to_html_model.h"
#include "model_comparison.h"
#include "text_gen.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* input;
  const char* expected;
};

// Every result must hold exactly, for the production conversion and for the model alike.
const Case kCases[] = {
    {"", ""},
    // Simple codes: every occurrence by itself, never paired.
    {"[b]x[/b]", "<b>x</b>"},
    {"[b]x", "<b>x"},
    {"x[/b]", "x</b>"},
    {"[b]a[b]b[/b]", "<b>a<b>b</b>"},
    {"[b][i][u]x[/u][/i][/b]", "<b><i><u>x</u></i></b>"},
    {"[i]x[/i] [u]y[/u]", "<i>x</i> <u>y</u>"},
    {"[B]x[/B]", "[B]x[/B]"},
    {"[I]x[/I]", "[I]x[/I]"},
    {"[b ]x[/ b]", "[b ]x[/ b]"},
    // Colours.
    {"[color=red]x[/color]", "<font color=red>x</font>"},
    {"[color=#ff0000]x[/color]", "<font color=#ff0000>x</font>"},
    {"[color=\"red\"]x[/color]", "<font color=\"red\">x</font>"},
    {"[color=]x[/color]", "<font color=>x</font>"},
    {"[color=red]x", "<font color=red>x"},
    {"[color=red x", "<font color=red x"},
    {"[color=red x] y", "<font color=red x> y"},
    {"[color=red x[/color]", "<font color=red x[/color>"},
    {"[color=red]a]b[/color]", "<font color=red>a]b</font>"},
    {"[color=a]x[color=b]y[/color]z[/color]", "<font color=a>x<font color=b>y</font>z</font>"},
    {"[color=a]x[/color][color=b]y[/color]", "<font color=a>x</font><font color=b>y</font>"},
    {"[color=a][color=b]x[/color]", "<font color=a><font color=b>x</font>"},
    {"[color=red]x[/color][/color]", "<font color=red>x</font>[/color]"},
    {"x[/color]", "x[/color]"},
    {"[/color][color=red]x", "[/color]<font color=red>x"},
    {"[color=a [color=b", "<font color=a <font color=b"},
    {"[color=a [color=b]x[/color]", "<font color=a <font color=b>x</font>"},
    {"[color=red [B]x", "<font color=red [B>x"},
    {"[COLOR=red]x[/COLOR]", "[COLOR=red]x[/COLOR]"},
    {"[Color=red]x[/Color]", "[Color=red]x[/Color]"},
    {"[color =red]x[/color]", "[color =red]x[/color]"},
    {"[color=红]日本[/color]", "<font color=红>日本</font>"},
    // Links.
    {"[url=home.html]t[/url]", "<a href=home.html>t</a>"},
    {"[url=home.html", "<a href=home.html"},
    {"[url=]x[/url]", "<a href=>x</a>"},
    {"[url=x t[/url]", "<a href=x t[/url>"},
    {"[url=a]A[/url][url=b]B[/url]", "<a href=a>A</a><a href=b>B</a>"},
    {"[url=a]A[/url] [url=b]B", "<a href=a>A</a> <a href=b>B"},
    {"[url=a [url=b", "<a href=a <a href=b"},
    {"[url=a.html?x=1&y=2]t[/url]", "<a href=a.html?x=1&y=2>t</a>"},
    {"[url]home.html[/url]", "[url]home.html[/url]"},
    {"[URL=x]t[/URL]", "[URL=x]t[/URL]"},
    {"x[/url]", "x[/url]"},
    {"[url=x]\U0001F600[/url]", "<a href=x>\U0001F600</a>"},
    // A link opener at the very start is rewritten like any other, whatever the colours did.
    {"[url=a]x[/url] [color=c", "<a href=a>x</a> <font color=c"},
    {"[url=a [color=b", "<a href=a <font color=b"},
    {"[url=a]x[/url] [color=c]", "<a href=a>x</a> <font color=c>"},
    {"[url=a", "<a href=a"},
    // How the passes combine.
    {"[url=x][b]t[/b][/url]", "<a href=x><b>t</b></a>"},
    {"[color=red][url=home.html]t[/url][/color]", "<font color=red><a href=home.html>t</a></font>"},
    {"[url=home.html][color=red]t[/color][/url]", "<a href=home.html><font color=red>t</font></a>"},
    {"[color=red x [url=y]z[/url]", "<font color=red x <a href=y>z[/url>"},
    // A colour bracket taken from a closing link code, and a left-over closing colour code
    // whose bracket a link opener takes.
    {"[url=a]x[color=c [/url]", "<a href=a>x<font color=c [/url>"},
    {"[url=a [/color]", "<a href=a [/color>"},
    {"[color=[url=x]]y[/url]", "<font color=<a href=x>>y</a>"},
    // Entities are plain text.
    {"&lt;b&gt;x&lt;/b&gt;", "&lt;b&gt;x&lt;/b&gt;"},
    {"[color=red]&lt;3[/color]", "<font color=red>&lt;3</font>"},
};

TEST(BBCodesToHtml, Table) { ExpectTable(kCases, BBCodesToHtml, BBCodesToHtmlModel); }

// Every prefix of texts that end in a form, each in a heap buffer of exactly its length (no
// terminator, no spare capacity), so a look-ahead past the end is caught by the sanitizers.
TEST(BBCodesToHtml, TruncatedFormsAtTheEnd) {
  const char* const forms[] = {"[b]", "[/b]", "[i]", "[/u]", "[color=", "[/color]", "[url=", "[/url]"};
  for (const char* form : forms) {
    const std::u16string full = U(std::string("[color=a][url=b]") + form);
    for (std::size_t n = 0; n <= full.size(); ++n) {
      const std::u16string text = full.substr(0, n);
      EXPECT_EQ(Printable(BBCodesToHtml(ExactText(text))), Printable(BBCodesToHtmlModel(text)))
          << "input: " << Printable(text);
    }
  }
}

// Plain text of every length up to a few dozen units before and after a run of openers, each
// text in a heap buffer of exactly its length: the openers fill the result's room at every
// offset, and copies of plain text meet the end of the text at every distance from it.
TEST(BBCodesToHtml, OpenersAfterAndBeforePlainTextOfEveryLength) {
  const std::u16string openers[] = {Repeat(u"[color=", 40), Repeat(u"[url=", 40),
                                    Repeat(u"[color=[url=", 20) + Repeat(u"][/url][/color]", 3)};
  for (const std::u16string& dense : openers) {
    for (std::size_t before = 0; before <= 80; before += 3) {
      for (std::size_t after = 0; after <= 70; ++after) {
        const std::u16string text = std::u16string(before, u'p') + dense + std::u16string(after, u'q');
        ExpectEqualsModel(BBCodesToHtml, BBCodesToHtmlModel, text);
        if (HasFatalFailure()) return;
      }
    }
  }
}

const std::vector<std::u16string>& Fragments() {
  static const std::vector<std::u16string> fragments = {
      u"[b]",     u"[/b]",      u"[i]",        u"[/i]",    u"[u]",      u"[/u]",  u"[B]",
      u"[/I]",    u"[color=",   u"[color=red]", u"[/color]", u"[url=",   u"[url=x]", u"[/url]",
      u"[url]",   u"[COLOR=",   u"[Color=",    u"[URL=",   u"[color =", u"]",      u"[",
      u"=",       u"[/color",   u"/url]",      u"color=",  u"url=",     u"[/colo", u"[/ur",
      u"[/u",     u"[colo",     u"[ur",        u"[b",      u"word",     u" ",      u"a b",
      U("日本"),  U("grün"),    U("\U0001F600"), u"&lt;",  u"&gt;",     u"<b>",    u"</font>",
  };
  return fragments;
}

void ExpectSameAsModel(std::u16string_view text) { ExpectEqualsModel(BBCodesToHtml, BBCodesToHtmlModel, text); }

// The forms cut by one of the forms themselves.
std::vector<std::u16string> Pieces() { return FormPieces(BBCodesToHtmlForms(), {u"[b]"}); }

TEST(BBCodesToHtml, MatchesModelOnGeneratedTexts) {
  const std::vector<std::u16string> fragments = WithPieces(Fragments(), Pieces());
  std::mt19937 rng(20240613);
  for (int i = 0; i < 40000; ++i) {
    ExpectSameAsModel(RandomText(rng, fragments, 24));
    if (HasFatalFailure()) return;
  }
  // Longer texts, where many openers, brackets and closing codes interleave.
  for (int i = 0; i < 2000; ++i) {
    ExpectSameAsModel(RandomText(rng, fragments, 300));
    if (HasFatalFailure()) return;
  }
}

// Texts of tens of thousands of units, so dense in openers that the result grows far past the
// text's length. The result's room is filled only a little ahead of the writing, so rewrites
// meet the edge of the filled part at many offsets, and the densest ones come near the end of
// the room.
TEST(BBCodesToHtml, MatchesModelOnLongTexts) {
  std::vector<std::u16string> fragments = WithPieces(Fragments(), Pieces());
  fragments.insert(fragments.end(), 200, u"[color=");
  fragments.insert(fragments.end(), 200, u"[url=");
  std::mt19937 rng(20270102);
  for (int i = 0; i < 4; ++i) {
    std::u16string text;
    while (text.size() < 30000) text += RandomText(rng, fragments, 300);
    ExpectSameAsModel(text);
    if (HasFatalFailure()) return;
  }
}

// The result's room is reserved once, for the longest result that a text of its length can give:
// twelve sevenths of its length, rounded down, which colour openers alone fill exactly. A room
// stated too small would grow by half, one stated too large would stay: either shows in the
// capacity that the result keeps. Lengths from the smallest that the string's own rounding of
// a reserve leaves alone to past the writer's first fills.
TEST(BBCodesToHtml, ReservesTheLongestResultOnce) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 14; n <= 300; ++n) lengths.push_back(n);
  lengths.insert(lengths.end(), {7 * 4096, 7 * 4096 + 5, 7 * 10000 + 6});
  for (const std::size_t n : lengths) {
    const std::size_t longest = n * 12 / 7;
    const std::u16string texts[] = {
        Repeat(u"[color=", n / 7) + (n % 7 >= 5 ? u"[url=" + std::u16string(n % 7 - 5, u'x') : std::u16string(n % 7, u'x')),
        Repeat(u"[url=", n / 5) + std::u16string(n % 5, u']'),
        std::u16string(n - 3, u'x') + u"[b]",
    };
    for (const std::u16string& text : texts) {
      ASSERT_EQ(text.size(), n);
      const std::u16string result = BBCodesToHtml(ExactText(text));
      ASSERT_LE(result.capacity(), longest) << "length " << n << ": " << Printable(text.substr(0, 20));
    }
    const std::u16string colors = BBCodesToHtml(ExactText(Repeat(u"[color=", n / 7)));
    ASSERT_EQ(colors.size(), n / 7 * 12);
    ASSERT_EQ(colors.capacity(), colors.size()) << "length " << n / 7 * 7;
  }
}

TEST(BBCodesToHtml, EqualsTheModelOnEveryPrefixAndCutOfItsForms) {
  ExpectEqualsModelOnFormPieces(BBCodesToHtml, BBCodesToHtmlModel, Pieces());
}

// Every sequence of up to five pieces from the forms that interact in the colour and link codes.
TEST(BBCodesToHtml, MatchesModelOnAllShortCombinations) {
  const std::u16string pieces[] = {u"[color=", u"[/color]", u"[url=", u"[/url]", u"]",
                                   u"x",       u"[/color",  u"[b]"};
  const std::size_t count = sizeof pieces / sizeof pieces[0];
  for (std::size_t length = 0; length <= 5; ++length) {
    std::vector<std::size_t> index(length, 0);
    for (;;) {
      std::u16string text;
      for (std::size_t k : index) text += pieces[k];
      ExpectSameAsModel(text);
      if (HasFatalFailure()) return;
      std::size_t k = 0;
      while (k < length && ++index[k] == count) index[k++] = 0;
      if (k == length) break;
    }
  }
}

TEST(BBCodesToHtml, TextWithoutOpeningBracketComesBackEqual) {
  const std::vector<std::u16string> fragments = {u"]",  u"=",    u"b]",   u"/color]", u"url=x]",
                                                 u"<b>", u"&lt;", u"word", U("日本"), U("\U0001F600")};
  ExpectComesBackEqual(BBCodesToHtml, fragments, u"[", 11, 5000, 30, u'(');
}

// A text whose only code comes after plain text of every length up to a few thousand units: the
// search for the first "[" finds it wherever it stands, in whatever piece of the text it reads.
TEST(BBCodesToHtml, FindsTheFirstCodeAfterPlainTextOfEveryLength) {
  for (std::size_t n = 0; n <= 4096 + 64; ++n) {
    const std::u16string plain(n, u'x');
    ASSERT_EQ(BBCodesToHtml(ExactText(plain + u"[b]")), plain + u"<b>") << "after " << n << " units";
  }
}

// Inputs on which restarted searches would be quadratic; the sweep must stay linear. The large
// ones have results that are easy to state; the medium ones are checked against the model.
TEST(BBCodesToHtml, HostileInputs) {
  const std::size_t n = 200000;
  EXPECT_EQ(BBCodesToHtml(Repeat(u"[color=", n)), Repeat(u"<font color=", n));
  EXPECT_EQ(BBCodesToHtml(Repeat(u"[url=", n)), Repeat(u"<a href=", n));
  EXPECT_EQ(BBCodesToHtml(Repeat(u"[color=", n) + Repeat(u"]", n)),
            Repeat(u"<font color=", n) + Repeat(u">", n));
  EXPECT_EQ(BBCodesToHtml(Repeat(u"[/color]", n)), Repeat(u"[/color]", n));
  EXPECT_EQ(BBCodesToHtml(Repeat(u"[color=x]", n) + Repeat(u"[/color]", n)),
            Repeat(u"<font color=x>", n) + Repeat(u"</font>", n));
  EXPECT_EQ(BBCodesToHtml(u"[color=x]" + Repeat(u"]", n) + u"[/color]"),
            u"<font color=x>" + Repeat(u"]", n) + u"</font>");
  EXPECT_EQ(BBCodesToHtml(Repeat(u"[url=x]", n) + Repeat(u"[/url]", n)),
            Repeat(u"<a href=x>", n) + Repeat(u"</a>", n));
  EXPECT_EQ(BBCodesToHtml(Repeat(u"[b]", n)), Repeat(u"<b>", n));

  const std::size_t m = 1500;
  const std::u16string medium[] = {
      Repeat(u"[url=", m) + Repeat(u"[/url]", m),
      Repeat(u"[color=", m) + Repeat(u"[/color]", m),
      Repeat(u"[color=[url=", m) + Repeat(u"][/url][/color]", m),
      Repeat(u"[color=a [url=b]", m) + Repeat(u"[/url]", m),
      Repeat(u"[/color][color=", m) + Repeat(u"]", m),
  };
  for (const std::u16string& text : medium) ExpectSameAsModel(text);
}

}  // namespace
