// The text layouts and the code-page layer under the system ANSI code page that the test run
// sets (1252 or 932), with language-pack code pages 1252 and 932.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bbcodes_to_html.h"
#include "codepage.h"
#include "layouts.h"
#include "messages.h"
#include "remove_html.h"

namespace {

using testhost::Wide;

TEST(SystemCodePage, IsTheOneTheRunAskedFor) {
  const char* expected = std::getenv("VELSUM_EXPECT_ACP");
  if (!expected) GTEST_SKIP() << "run without a chosen code page";
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
}

TEST(CodePageLayer, RoundTripsAndReportsUnusableCodePages) {
  EXPECT_EQ(WideFromBytes(CP_UTF8, "Gr\xC3\xBC\xC3\x9F" "e"), Wide("Grüße"));
  EXPECT_EQ(BytesFromWide(CP_UTF8, Wide("Grüße")), std::string("Gr\xC3\xBC\xC3\x9F" "e"));
  EXPECT_EQ(WideFromBytes(932, "\x93\xFA\x96\x7B"), Wide("日本"));
  EXPECT_EQ(BytesFromWide(932, Wide("日本")), std::string("\x93\xFA\x96\x7B"));
  EXPECT_EQ(WideFromBytes(CP_UTF8, ""), u"");
  EXPECT_EQ(BytesFromWide(1252, u""), "");
  EXPECT_FALSE(WideFromBytes(12345, "x"));
  EXPECT_FALSE(BytesFromWide(12345, u"x"));
}

// Each layout decodes to the message's wide text and encodes back to the same bytes.
TEST(Layouts, DecodeAndEncodeEveryLayout) {
  for (unsigned codePage : {1252u, 932u}) {
    const std::u16string text = Wide(codePage == 932 ? "日本 <ゾ>" : "Grüße <x>");
    struct Case {
      const char* name;
      Layout layout;
      std::string bytes;
    };
    const Case cases[] = {
        {"UTF-8", Layout::Utf8, testhost::Utf8Message(text)},
        {"Unicode pair", Layout::UnicodePair, testhost::PairMessage(text, codePage)},
        {"ANSI", Layout::Ansi, testhost::AnsiMessage(text, codePage)},
        {"empty UTF-8", Layout::Utf8, std::string(1, '\0')},
        {"empty pair", Layout::UnicodePair, std::string(3, '\0')},
        {"empty ANSI", Layout::Ansi, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", code page " << codePage);
      std::optional<std::u16string> wide = DecodeLayout(c.layout, c.bytes.c_str(), codePage);
      ASSERT_TRUE(wide);
      EXPECT_EQ(*wide, c.bytes.size() > 3 ? text : u"");
      EXPECT_EQ(EncodeLayout(c.layout, *wide, codePage), c.bytes);
    }
  }
}

TEST(Layouts, PairReadsOnlyItsWidePartAndWritesItsAnsiPartInTheCodePage) {
  // The ANSI part says something else: the UTF-16 part, at an odd offset, is the message.
  const std::string pair = testhost::PairMessage("ANSI", u"wide");
  EXPECT_EQ(DecodeLayout(Layout::UnicodePair, pair.c_str(), 12345), u"wide");
  EXPECT_EQ(EncodeLayout(Layout::UnicodePair, Wide("日本"), 932),
            testhost::PairMessage("\x93\xFA\x96\x7B", Wide("日本")));
  EXPECT_FALSE(EncodeLayout(Layout::UnicodePair, u"x", 12345));
}

TEST(Layouts, UnusableCodePagesAndMalformedText) {
  EXPECT_FALSE(DecodeLayout(Layout::Ansi, "x", 12345));
  EXPECT_FALSE(EncodeLayout(Layout::Ansi, u"x", 12345));
  // 0 is the system code page (the host reports it without a language pack).
  EXPECT_EQ(EncodeLayout(Layout::Ansi, u"a<b", 0), std::string("a<b") + '\0');
  // Malformed UTF-8 is replaced as the platform replaces it, never dropped silently.
  std::optional<std::u16string> wide = DecodeLayout(Layout::Utf8, "a\xFF" "b", 0);
  ASSERT_TRUE(wide);
  EXPECT_EQ(*wide, u"a\uFFFDb");
}

// A double-byte system code page: characters stay whole around the tags that the conversions
// add or remove, even where a trail byte has the code of a form's character.
TEST(Layouts, DoubleByteCharactersStayWholeThroughTheConversions) {
  auto through = [](const char* bytes, std::u16string (*convert)(std::u16string_view)) {
    std::optional<std::u16string> wide = DecodeLayout(Layout::Ansi, bytes, 932);
    EXPECT_TRUE(wide);
    return EncodeLayout(Layout::Ansi, convert(wide.value_or(u"")), 932).value_or("(none)");
  };
  // «[b]日本[/b]» comes back as «<b>日本</b>», each double-byte character whole.
  EXPECT_EQ(through("[b]\x93\xFA\x96\x7B[/b]", BBCodesToHtml), std::string("<b>\x93\xFA\x96\x7B</b>") + '\0');
  // "ゾ" is 83 5D: its trail byte is the code of "]" and must not close the colour's opener.
  EXPECT_EQ(through("[color=red\x83\x5Dx", BBCodesToHtml), std::string("<font color=red\x83\x5Dx") + '\0');
  // "表" is 95 5C; a less-than sign after it is still a tag's start.
  EXPECT_EQ(through("\x95\x5C<i>x</i>", RemoveHtml), std::string("\x95\x5Cx") + '\0');
}

}  // namespace
