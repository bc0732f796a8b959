// The code-page layer and the ANSI forms of the conversions, under the system ANSI code page that
// the test run sets (1252 or 932) and with language-pack code pages 1252 and 932.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ansi_forms.h"
#include "codepage.h"
#include "text_gen.h"

namespace {

// Bytes of a text in a code page, as the platform writes them (the test's own reference).
std::string InCodePage(std::u16string_view text, unsigned codePage) {
  if (text.empty()) return {};
  const wchar_t* w = reinterpret_cast<const wchar_t*>(text.data());
  int n = WideCharToMultiByte(codePage, 0, w, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, w, static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

TEST(SystemCodePage, IsTheOneTheRunAskedFor) {
  const char* expected = std::getenv("VELSUM_EXPECT_ACP");
  if (!expected) GTEST_SKIP() << "run without a chosen code page";
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
}

TEST(CodePageLayer, RoundTripsAndReportsUnusableCodePages) {
  EXPECT_EQ(WideFromBytes(CP_UTF8, "Gr\xC3\xBC\xC3\x9F" "e"), U("Grüße"));
  EXPECT_EQ(BytesFromWide(CP_UTF8, U("Grüße")), std::string("Gr\xC3\xBC\xC3\x9F" "e"));
  EXPECT_EQ(WideFromBytes(932, "\x93\xFA\x96\x7B"), U("日本"));
  EXPECT_EQ(BytesFromWide(932, U("日本")), std::string("\x93\xFA\x96\x7B"));
  EXPECT_EQ(WideFromBytes(CP_UTF8, ""), u"");
  EXPECT_EQ(BytesFromWide(1252, u""), "");
  EXPECT_FALSE(WideFromBytes(12345, "x"));
  EXPECT_FALSE(BytesFromWide(12345, u"x"));
}

TEST(AnsiForms, SystemCodePageForms) {
  const unsigned acp = GetACP();
  // Non-ASCII text that the system code page defines comes back unchanged around the markup.
  const std::u16string word = acp == 932 ? U("日本ゾ") : U("Grüße");
  struct Case {
    const char* name;
    std::optional<std::string> (*convert)(const char*);
    std::u16string input, expected;
  };
  const Case cases[] = {
      {"RemoveHtmlA", RemoveHtmlA, u"<b>" + word + u"</b> &lt;3<br>", word + u" <3\r\n"},
      {"RemoveHtmlA, empty", RemoveHtmlA, u"", u""},
      {"BBCodesToHtmlA", BBCodesToHtmlA, u"[b]" + word + u"[/b] [url=x]" + word + u"[/url]",
       u"<b>" + word + u"</b> <a href=x>" + word + u"</a>"},
      {"BBCodesToHtmlA, empty", BBCodesToHtmlA, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> out = c.convert(InCodePage(c.input, CP_ACP).c_str());
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, InCodePage(c.expected, CP_ACP));
  }
}

TEST(AnsiForms, DoubleByteSystemCodePageKeepsCharactersWhole) {
  if (GetACP() != 932) GTEST_SKIP() << "needs system code page 932";
  // «[b]日本[/b]» comes back as «<b>日本</b>»: eleven bytes, each double-byte character whole.
  std::optional<std::string> out = BBCodesToHtmlA("[b]\x93\xFA\x96\x7B[/b]");
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, std::string("<b>\x93\xFA\x96\x7B</b>"));
  EXPECT_EQ(out->size(), 11u);
  // "ゾ" is 83 5D: its trail byte is the code of "]" and must not close the colour's opener.
  out = BBCodesToHtmlA("[color=red\x83\x5Dx");
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, std::string("<font color=red\x83\x5Dx"));
  // "表" is 95 5C; a less-than sign after it is still a tag's start.
  out = RemoveHtmlA("\x95\x5C<i>x</i>");
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, std::string("\x95\x5Cx"));
}

TEST(AnsiForms, LanguagePackCodePageForms) {
  for (unsigned lang : {1252u, 932u}) {
    SCOPED_TRACE(lang);
    const std::u16string word = lang == 932 ? U("日本ゾ") : U("Grüße");
    std::optional<std::string> encoded = EncodeHtmlA(InCodePage(word + u" <b>", lang).c_str(), lang);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, InCodePage(word + u" &lt;b&gt;", lang));
    std::optional<std::string> formatted =
        HtmlToBBCodesA(InCodePage(u"<b>" + word + u"</b><i>x", lang).c_str(), lang);
    ASSERT_TRUE(formatted);
    EXPECT_EQ(*formatted, InCodePage(u"[b]" + word + u"[/b][i]x[/i]", lang));
  }
}

TEST(AnsiForms, UsableAndUnusableLanguagePackCodePages) {
  // 0 is the system code page (the host reports it without a language pack); 65001 is UTF-8.
  std::optional<std::string> out = EncodeHtmlA("a<b", 0);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "a&lt;b");
  out = EncodeHtmlA("\xC3\xBC<", 65001);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "\xC3\xBC&lt;");
  EXPECT_FALSE(EncodeHtmlA("a<b", 12345));
  EXPECT_FALSE(HtmlToBBCodesA("<b>x</b>", 12345));
}

}  // namespace
