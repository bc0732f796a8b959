/*
 * Checks that EncodeHtml turns each "<" into "&lt;" and each ">" into "&gt;" and leaves other
 * text, ampersands included, as it is. A table states exact results for the conversion and its
 * model; generated texts and cut forms then compare the two. The last tests need no model: text
 * without either sign must come back equal, and a long run of signs has a result that is built
 * alongside it.
 */
#include "encode_html.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "encode_html_model.h"
#include "model_comparison.h"
#include "text_gen.h"

namespace {

struct Case {
  const char* input;  // UTF-8; CR LF written as \r\n
  const char* expected;
};

TEST(EncodeHtml, Table) {
  const Case cases[] = {
      {"", ""},
      {"1 < 2", "1 &lt; 2"},
      {"a > b", "a &gt; b"},
      {"->", "-&gt;"},
      {"<", "&lt;"},
      {">", "&gt;"},
      {"<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
      {"<<>>", "&lt;&lt;&gt;&gt;"},
      {"><", "&gt;&lt;"},
      {"<br>", "&lt;br&gt;"},
      // Entities and ampersands are not touched.
      {"&lt;", "&lt;"},
      {"&gt;&amp;", "&gt;&amp;"},
      {"a & b", "a & b"},
      {"&<", "&&lt;"},
      {"it's", "it's"},
      {"\"word\"", "\"word\""},
      {"[b]x[/b]", "[b]x[/b]"},
      {"a\r\nb<\r\n", "a\r\nb&lt;\r\n"},
      {"\xC3\xBC<\xE6\x97\xA5>\xF0\x9F\x98\x80", "\xC3\xBC&lt;\xE6\x97\xA5&gt;\xF0\x9F\x98\x80"},
  };
  ExpectTable(cases, EncodeHtml, EncodeHtmlModel);
}

std::vector<std::u16string> Pieces() { return FormPieces(EncodeHtmlForms(), {u"<b>"}); }

TEST(EncodeHtml, EqualsTheModelOnGeneratedTexts) {
  // "&" and "lt;" are separate fragments, so they can meet as "&lt;", which must stay, next to a
  // bare "<", which must not.
  const std::vector<std::u16string> fragments = FragmentsOf({"<", ">", "<b>", "</b>", "<br>", "&lt;", "&gt;", "&amp;", "&", "lt;",
                          "[b]", "[/b]", "word", " ", "\r\n", "\xC3\xBC", "\xF0\x9F\x98\x80",
                          "\"", "'"});
  ExpectEqualsModelOnGeneratedTexts(EncodeHtml, EncodeHtmlModel, WithPieces(fragments, Pieces()), 20240612, 20000,
                                    15000, 12, 60);
}

TEST(EncodeHtml, EqualsTheModelOnEveryPrefixAndCutOfItsForms) {
  ExpectEqualsModelOnFormPieces(EncodeHtml, EncodeHtmlModel, Pieces());
}

TEST(EncodeHtml, TextWithoutAngleBracketsComesBackEqual) {
  // Entities belong here: an encoder that also escaped "&" would turn "&lt;" into "&amp;lt;" and
  // fail.
  const std::vector<std::u16string> fragments = FragmentsOf({"word", " ", "&", "&lt;", "&amp;", ";", "[b]", "\r\n", "\xC3\xBC",
                          "\xF0\x9F\x98\x80", "\"", "'"});
  ExpectComesBackEqual(EncodeHtml, fragments, u"<>", 11, 2000, 30);
}

// A million signs: a search that restarts at the beginning would take minutes.
TEST(EncodeHtml, HostileInputsComeOutRight) {
  constexpr std::size_t n = 1 << 20;
  std::u16string input;
  std::u16string expected;
  for (std::size_t i = 0; i < n; ++i) {
    // Signs alternate with no plain text between, so each unit becomes four: 1,048,576 in,
    // 4,194,304 out.
    input.push_back(i % 2 == 0 ? u'<' : u'>');
    expected.append(i % 2 == 0 ? u"&lt;" : u"&gt;");
  }
  const std::u16string result = EncodeHtml(input);
  // Comparing inside ASSERT_TRUE keeps a failure from printing both huge strings, as ASSERT_EQ
  // would.
  ASSERT_TRUE(result == expected);
}

}  // namespace
