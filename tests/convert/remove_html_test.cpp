#include "remove_html.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "model_comparison.h"
#include "remove_html_model.h"
#include "text_gen.h"

namespace {

struct Case {
  const char* input;  // UTF-8; CR LF written as \r\n
  const char* expected;
};

TEST(RemoveHtml, Table) {
  const Case cases[] = {
      {"", ""},
      // Paragraph, line-break and rule tags.
      {"a<p>b</p>c", "a\r\n\r\nb\r\n\r\nc"},
      {"<P><p>", "\r\n\r\n\r\n\r\n"},
      {"</P></p>", "\r\n\r\n\r\n\r\n"},
      {"x<br>y<BR>z", "x\r\ny\r\nz"},
      {"a<hr>b", "a\r\nb"},
      {"a<HR>b", "a\r\nb"},
      {"<br><br>", "\r\n\r\n"},
      // Near-misses are ordinary tags and leave nothing behind.
      {"<Br>", ""},
      {"<br/>", ""},
      {"<br >", ""},
      {"<HR >", ""},
      {"<p class=x>", ""},
      {"<P/>", ""},
      {"<bR>", ""},
      // Tags.
      {"<b>bold</b>", "bold"},
      {"<a href=x>l</a>", "l"},
      {"<a href=\"x\">l</a>", "l"},
      {"<a href='x'>l</a>", "l"},
      {"<i>unclosed", "unclosed"},
      {"<!-- c -->x", "x"},
      {"<>", ""},
      {"1 < 2", "1 < 2"},
      {"x<", "x<"},
      {"<", "<"},
      {"a > b", "a > b"},
      {">", ">"},
      {"a>b<c>d", "a>bd"},
      {"a < b <i>x</i>", "a x"},
      {"<<b>>", ">"},
      {"<a<b>c>d", "c>d"},
      // Line-break forms are replaced before tags are removed: an unclosed "<" in front of one
      // keeps its line end, and one inside a tag goes with the tag.
      {"a<x<br>y", "a<x\r\ny"},
      {"a<x<p>y", "a<x\r\n\r\ny"},
      {"<b <br>>c", "c"},
      {"<b<br>x>y", "y"},
      // Entities are decoded after tag removal.
      {"&lt;b&gt;", "<b>"},
      {"&lt;br&gt;", "<br>"},
      {"&lt;p&gt;x", "<p>x"},
      {"&l<x>t;", "<"},
      {"&quot;q&quot;", "\"q\""},
      {"&apos;", "'"},
      {"a&amp;b&amp;c", "a&b&c"},
      {"&amp;lt;", "&lt;"},
      {"&amp;quot;", "&quot;"},
      {"&amp;gt;&amp;apos;", "&gt;&apos;"},
      {"&amp;amp;", "&amp;"},
      {"&amp;amp;amp;", "&amp;amp;"},
      {"&amp;amp; &amp;", "&amp; &amp;"},
      {"&amp; &amp;amp;", "& &amp;"},
      {"&&amp;;", "&&;"},
      // After "&amp;" decoding has ended, the other four entities are still decoded.
      {"&amp;amp;&lt;&amp;&quot;", "&amp;<&amp;\""},
      // The early end of "&amp;" decoding looks at the text after tag removal.
      {"&amp;<b>amp;</b> &amp;", "&amp; &amp;"},
      {"&amp;<b></b>amp; &amp;", "&amp; &amp;"},
      {"&amp;<b>x</b>amp; &amp;", "&xamp; &"},
      {"&am<i>p;</i>amp;", "&amp;"},
      // Unknown, upper-case, incomplete and cut entities stay.
      {"&AMP;", "&AMP;"},
      {"&nbsp;", "&nbsp;"},
      {"&#60;", "&#60;"},
      {"&LT;&Quot;", "&LT;&Quot;"},
      {"&amp", "&amp"},
      {"amp;", "amp;"},
      {"&lt", "&lt"},
      {"&", "&"},
      {"&;", "&;"},
      // Everything else passes through.
      {"[b]x[/b]", "[b]x[/b]"},
      {"[url=a&amp;b]x[/url]", "[url=a&b]x[/url]"},
      {"a\r\nb", "a\r\nb"},
      {"\xC3\xBC<b>\xE6\x97\xA5\xE6\x9C\xAC</b>\xF0\x9F\x98\x80 &quot;\xC3\xA9&quot;",
       "\xC3\xBC\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80 \"\xC3\xA9\""},
      {"<b>Hi</b> &amp; bye<br>", "Hi & bye\r\n"},
  };
  ExpectTable(cases, RemoveHtml, RemoveHtmlModel);
}

// A view that ends in the middle of a form must not be read past its end, even when the
// characters beyond it would complete the form.
TEST(RemoveHtml, StopsAtTheEndOfTheView) {
  const Case cases[] = {
      {"x<br>", "x<"},  {"x<br>", "x<b"}, {"x<br>", "x<br"}, {"</p>", "</p"},
      {"<b>", "<b"},    {"&amp;", "&am"}, {"&lt;", "&lt"},   {"&quot;", "&quot"},
      {"&amp;amp;", "&amp;amp"},
  };
  for (const Case& c : cases) {
    const std::u16string whole = U(c.input);
    const std::u16string_view view = std::u16string_view(whole).substr(0, U(c.expected).size());
    EXPECT_EQ(Printable(RemoveHtml(view)), Printable(RemoveHtmlModel(view))) << "view: " << Printable(view);
  }
  // The view's own characters decide: "&amp;" then "amp" is no second entity.
  const std::u16string whole = U("&amp;amp;");
  EXPECT_EQ(Printable(RemoveHtml(std::u16string_view(whole).substr(0, 8))), "&amp");
}

// After a "<" that no ">" closes, a long filler and the beginning of an entity cut by a "<": the
// whole text stays as it is. What broke: every unit of these results past the 8,200th came out
// as U+0000.
TEST(RemoveHtml, KeepsALongTextAfterAnUnclosedTag) {
  struct Long {
    std::size_t filler;
    const char16_t* cut;
  };
  const Long cases[] = {{8195, u"&apos<"}, {8195, u"&quot<"}, {16392, u"&apos<"}};
  for (const Long& c : cases) {
    const std::u16string input = u"<" + std::u16string(c.filler, u'x') + c.cut + std::u16string(4000, u'y');
    ExpectEqualsModel(RemoveHtml, RemoveHtmlModel, input);
  }
}

// Paragraph openings, back to back, give the longest result that a text of their length can
// have. It fits the room reserved for it: a room too small grows its block by half, and one too
// large is a block that much larger.
TEST(RemoveHtml, TheLongestResultFitsItsRoom) {
  const std::u16string input = Repeat(u"<P>", 1 << 16);
  const std::u16string result = RemoveHtml(ExactText(input));
  ASSERT_EQ(result, Repeat(u"\r\n\r\n", 1 << 16));
  EXPECT_LT(result.capacity(), result.size() + result.size() / 8);
}

std::vector<std::u16string> Fragments() {
  const std::vector<std::u16string> out = FragmentsOf({
      "<P>", "<p>", "</P>", "</p>", "<BR>", "<br>", "<HR>", "<hr>", "<Br>", "<br/>", "<br >",
      "<P", "</", "<b", "<x", "<", ">", "<b>", "</b>", "<i>", "<a href=\"x\">", "<!--", "-->",
      "&quot;", "&lt;", "&gt;", "&apos;", "&amp;", "&amp", "amp;", "&", "lt;", "gt;", "quot;",
      "apos;", "&am", "p;", "&l", "t;", "&q", "&AMP;", "&nbsp;", "&#60;", ";", "[b]", "[/b]",
      "[url=x]", "word", "a", " ", "\r\n", "\r", "\n", "\xC3\xBC", "\xE6\x97\xA5\xE6\x9C\xAC",
      "\xF0\x9F\x98\x80",
  });
  return out;
}

// The forms cut by an ordinary tag, which tag removal takes out so that the form closes again
// ("&quo<b>t;" is "&quot;" once the tag is gone), and by a line tag, which leaves a line end.
std::vector<std::u16string> Pieces() { return FormPieces(RemoveHtmlForms(), {u"<b>", u"<br>"}); }

TEST(RemoveHtml, EqualsTheModelOnGeneratedTexts) {
  const std::vector<std::u16string> fragments = WithPieces(Fragments(), Pieces());
  ExpectEqualsModelOnGeneratedTexts(RemoveHtml, RemoveHtmlModel, fragments, 20240611, 30000, 20000, 12, 60);
}

TEST(RemoveHtml, EqualsTheModelOnEveryPrefixAndCutOfItsForms) {
  ExpectEqualsModelOnFormPieces(RemoveHtml, RemoveHtmlModel, Pieces());
}

// Without "<" and "&" there is nothing to replace, remove or decode.
TEST(RemoveHtml, TextWithoutMarkupComesBackEqual) {
  const std::vector<std::u16string> fragments = FragmentsOf({"word", " ", ">", ";", "amp;", "lt;", "P", "br", "[b]", "[/b]", "\r\n",
                          "\xC3\xBC", "\xF0\x9F\x98\x80", "/", "\"", "'"});
  ExpectComesBackEqual(RemoveHtml, fragments, u"<&", 7, 2000, 30);
}

// Hostile inputs of a million units: a search that restarts at the beginning would take minutes.
TEST(RemoveHtml, HostileInputsComeOutRight) {
  constexpr std::size_t n = 1 << 20;
  struct Big {
    std::u16string input;
    std::u16string expected;
  };
  const Big bigs[] = {
      {Repeat(u"<", n), Repeat(u"<", n)},
      {Repeat(u"<a", n / 2), Repeat(u"<a", n / 2)},
      {Repeat(u"<", n) + u">", u""},
      {u"x" + Repeat(u"<b", n / 2) + u">y", u"xy"},
      {Repeat(u">", n), Repeat(u">", n)},
      {Repeat(u"<>", n / 2), u""},
      {Repeat(u"<P>", n / 3), Repeat(u"\r\n\r\n", n / 3)},
      {Repeat(u"<br>", n / 4), Repeat(u"\r\n", n / 4)},
      {Repeat(u"<x<br>", n / 6), Repeat(u"<x\r\n", n / 6)},
      {Repeat(u"&amp;", n / 5), Repeat(u"&", n / 5)},
      {u"&amp;" + Repeat(u"amp;", n / 4), u"&" + Repeat(u"amp;", n / 4)},
      {u"&amp;amp;" + Repeat(u"&amp;", n / 5), u"&amp;" + Repeat(u"&amp;", n / 5)},
      {Repeat(u"&lt;", n / 4), Repeat(u"<", n / 4)},
      {Repeat(u"&", n), Repeat(u"&", n)},
  };
  for (const Big& big : bigs) {
    const std::u16string result = RemoveHtml(big.input);
    ASSERT_EQ(result.size(), big.expected.size());
    ASSERT_TRUE(result == big.expected);
  }
}

}  // namespace
