// Every message the filters read lies flush against an inaccessible page and in read-only
// memory, so a read past its terminator or a write into it faults at once: texts of every length
// from 0 to 300 bytes in every layout, malformed UTF-8, unpaired surrogates and odd offsets in
// Unicode pairs, and random messages built from the forms of the conversions. Each message is
// checked against the reference filter byte for byte, with all conversions on and with only the
// basic ones.
#include <cstdlib>
#include <random>
#include <vector>

#include "hostile.h"
#include "text_gen.h"

namespace hostile {
namespace {

using testhost::Encode;
using testhost::Host;

const Settings kAllOn{true, true, true, true, 1};
const Settings kBasic{true, true, false, false, 1};

// One code unit as a text; unpaired surrogates cannot be written as literals.
std::u16string Unit(char16_t unit) { return std::u16string(1, unit); }

const std::vector<std::u16string>& Fragments() {
  static const std::vector<std::u16string> fragments = {
      u"<P>", u"<p>", u"</P>", u"</p>", u"<BR>", u"<br>", u"<HR>", u"<hr>", u"<b>", u"</b>", u"<B>", u"</B>",
      u"<i>", u"</I>", u"<u>", u"</u>", u"<a href=\"x.html\">", u"<A HREF=y>", u"<a href", u"</a>", u"</A >",
      u"<font color=\"red\">", u"<FONT COLOR=blue>", u"<font color=", u"</font>", u"</FONT>", u"&quot;", u"&lt;",
      u"&gt;", u"&apos;", u"&amp;", u"&amp;amp;", u"&l", u"[b]", u"[/b]", u"[i]", u"[/i]", u"[u]", u"[/u]",
      u"[color=red]", u"[color=", u"[/color]", u"[url=h.html]", u"[url=", u"[/url]", u"<", u">", u"[", u"]",
      u"&", u"text ", u" ", u"\r\n", u"\u00fc\u00df", u"\u65e5\u672c", u"\U0001F600", Unit(0xD800), Unit(0xDFFF),
  };
  return fragments;
}

// A wide text of exactly n units, none of them NUL.
std::u16string WideOfLength(std::mt19937& rng, std::size_t n) {
  std::u16string text;
  while (text.size() < n) text += RandomText(rng, Fragments(), 12) + u"x";
  text.resize(n);
  return text;
}

// Bytes that are no valid UTF-8 (and no text in most code pages either).
const std::vector<std::string>& BadBytes() {
  static const std::vector<std::string> bad = {
      "\xC3", "\xE6\x97", "\xF0\x9F\x98",                 // truncated sequences
      "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xF0\x80\x80\xAF",  // overlong forms
      "\xFE", "\xFF", "\xFE\xFF",                          // bytes that never occur
      "\x80", "\xBF", "\x80\x80\x80",                      // lone continuation bytes
      "\xED\xA0\x80", "\xED\xBF\xBF",                      // surrogates encoded
      "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80",          // beyond U+10FFFF, five-byte form
  };
  return bad;
}

// n bytes of a text in a layout's byte form: the UTF-8 (or system code page) rendering of a
// random text cut at n bytes, so that a multi-byte character may be cut right before the
// terminator, with now and then a malformed sequence mixed in. No byte is NUL.
std::string BytesOfLength(std::mt19937& rng, std::size_t n, unsigned codePage) {
  std::string bytes;
  std::uniform_int_distribution<int> coin(0, 3);
  std::uniform_int_distribution<std::size_t> pick(0, BadBytes().size() - 1);
  while (bytes.size() < n) {
    bytes += Encode(codePage, WideOfLength(rng, 24)).value_or("?");
    if (coin(rng) == 0) bytes += BadBytes()[pick(rng)];
  }
  bytes.resize(n);
  return bytes + '\0';
}

// A message of the layout that the flags name (after SendMsgW's marking) whose text is n bytes
// long, or, for a Unicode pair, whose UTF-16 part is n units behind an ANSI part of 0 to 3 bytes,
// so that the UTF-16 part begins at odd and at even offsets.
std::string MessageOfLength(std::mt19937& rng, DWORD flags, std::size_t n, unsigned langCodePage) {
  if (flags & kFlagUtf8) return BytesOfLength(rng, n, CP_UTF8);
  if (flags & kFlagUnicodePair) {
    std::string ansi = BytesOfLength(rng, n % 4, langCodePage);
    ansi.pop_back();
    return testhost::PairMessage(ansi, WideOfLength(rng, n));
  }
  return BytesOfLength(rng, n, CP_ACP);
}

class GuardPageTest : public HostileTest {
 protected:

  // Loads the plugin with these settings; the language pack's code page is the system one, so
  // that a double-byte system code page reaches the ANSI part of every pair as well.
  void Start(const Settings& settings) {
    ASSERT_NO_FATAL_FAILURE(Restart(settings, GetACP()));
    settings_ = settings;
  }

  // One message through the service, checked against the reference filter.
  void Check(Service service, DWORD flags, const std::string& bytes) {
    SCOPED_TRACE(testing::Message() << ServiceName(service) << ", flags " << flags << ", message " << Hex(bytes, 0, 96));
    const Delivery outcome = Deliver(service, Contact(), flags, bytes, Placement::Guarded);
    ExpectDelivered(outcome, bytes, ReferenceFilter(service, flags, bytes, settings_, GetACP()));
    EXPECT_EQ(outcome.call.flags, EffectiveFlags(service, flags));
    Host::Get().ClearLog();
  }

  Settings settings_;
};

TEST_F(GuardPageTest, SystemCodePageIsTheOneTheRunAskedFor) {
  const char* expected = std::getenv("VELSUM_EXPECT_ACP");
  if (!expected) GTEST_SKIP() << "run without a chosen code page";
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
}

constexpr Service kServices[] = {Service::Recv, Service::Send, Service::SendW};
constexpr DWORD kLayouts[] = {kFlagUtf8, kFlagUnicodePair, 0};

TEST_F(GuardPageTest, EveryLengthInEveryLayout) {
  for (const Settings& settings : {kAllOn, kBasic}) {
    Start(settings);
    std::mt19937 rng(6001);
    for (std::size_t n = 0; n <= 300 && !HasFailure(); ++n)
      for (Service service : kServices)
        for (DWORD flags : kLayouts) Check(service, flags, MessageOfLength(rng, EffectiveFlags(service, flags), n, GetACP()));
  }
}

TEST_F(GuardPageTest, MalformedUtf8) {
  for (const Settings& settings : {kAllOn, kBasic}) {
    Start(settings);
    for (const std::string& bad : BadBytes()) {
      for (const std::string& text : {bad, "<b>" + bad + "</b>", "[b]x[/b]<" + bad, "&amp;" + bad + bad,
                                      "<a href=\"" + bad + "\">t</a>" + bad, bad + "<p>", "a" + bad})
        for (Service service : kServices) Check(service, kFlagUtf8, text + '\0');
    }
  }
}

TEST_F(GuardPageTest, UnicodePairsWithUnpairedSurrogatesAtOddAndEvenOffsets) {
  const char16_t hi = 0xD800, lo = 0xDC00, hiLast = 0xDBFF, loLast = 0xDFFF;
  const std::u16string wides[] = {
      u"",
      Unit(hi),
      Unit(lo),
      u"<b>" + Unit(hi) + u"</b>",
      u"x" + Unit(hiLast) + Unit(hiLast),
      Unit(loLast) + Unit(hi),
      u"\U0001F600<br>",
      u"<i>" + Unit(0xD83D) + u"</i>" + Unit(0xDE00),
      u"[b]" + Unit(lo) + u"[/b]",
      u"&lt;" + Unit(hi) + u"&gt;",
      u"\uFFFF\uFEFF<p>",
      u"<a href=\"" + Unit(hi) + u"\">t</a>",
  };
  const std::string ansis[] = {"", "a", "ab", "<b>", "\xFF\xFE", "something else entirely"};
  for (const Settings& settings : {kAllOn, kBasic}) {
    Start(settings);
    for (const std::u16string& wide : wides)
      for (const std::string& ansi : ansis)
        for (Service service : kServices) Check(service, kFlagUnicodePair, testhost::PairMessage(ansi, wide));
  }
}

TEST_F(GuardPageTest, EmptyTextsInEveryLayout) {
  for (const Settings& settings : {kAllOn, kBasic}) {
    Start(settings);
    for (Service service : kServices) {
      Check(service, kFlagUtf8, std::string(1, '\0'));
      Check(service, kFlagUnicodePair, std::string(3, '\0'));
      Check(service, kFlagUnicodePair, testhost::PairMessage("", u"<b>x</b>"));
      if (service != Service::SendW) Check(service, 0, std::string(1, '\0'));
    }
  }
}

TEST_F(GuardPageTest, RandomMessages) {
  std::mt19937 rng(6006);
  std::uniform_int_distribution<int> pickService(0, 2), pickLayout(0, 2), pickLength(0, 400);
  for (const Settings& settings : {kAllOn, kBasic}) {
    Start(settings);
    for (int i = 0; i < 600 && !HasFailure(); ++i) {
      const Service service = kServices[pickService(rng)];
      const DWORD flags = kLayouts[pickLayout(rng)];
      Check(service, flags, MessageOfLength(rng, EffectiveFlags(service, flags), pickLength(rng), GetACP()));
    }
  }
}

}  // namespace
}  // namespace hostile
