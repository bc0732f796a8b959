// Formatting through the loaded DLL: with BBCodes on, incoming formatting tags arrive as BBCodes
// before the rest of the markup is removed; with HTML on, outgoing BBCodes leave as HTML tags
// after the typed angle brackets have been encoded. Every layout, byte for byte.
#include "plugin_fixture.h"

namespace testhost {
namespace {

struct Layouts {
  const char* name;
  DWORD flags;
};
const Layouts kLayouts[] = {{"UTF-8", kFlagUtf8}, {"Unicode pair", kFlagUnicodePair}, {"ANSI", 0}};

// The message in a layout with code page 1252 for every ANSI text.
std::string InLayout(DWORD flags, std::u16string_view text) {
  if (flags & kFlagUtf8) return Utf8Message(text);
  if (flags & kFlagUnicodePair) return PairMessage(text, 1252);
  return AnsiMessage(text, 1252);
}

class FormattingTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // Plain ANSI is read in the system code page on receive, so the run must have 1252.
    if (GetACP() != 1252) GTEST_SKIP() << "the ANSI rows are written for system code page 1252";
  }
};

TEST_F(FormattingTest, IncomingFormattingSurvivesAsBBCodes) {
  struct Case {
    std::u16string input, expected;
  };
  const Case cases[] = {
      {u"<b>Hi</b> &amp; <a href=\"home.html\">link</a><br>", u"[b]Hi[/b] & [url=home.html]link[/url]\r\n"},
      {u"<a href=\"a.html?x=1&amp;y=2\">x</a>", u"[url=a.html?x=1&y=2]x[/url]"},
      {u"<span>s</span><b>t</b>", u"s[b]t[/b]"},
      {u"<font color=\"ff0000\">a<font color=\"00ff00\">b</font>c</font>", u"[color=ff0000]a[/color][color=00ff00]b[/color]c"},
      {u"<i>x", u"[i]x[/i]"},
      {u"[b]typed[/b] &lt;b&gt;", u"[b]typed[/b] <b>"},
  };
  Start({{"BBCodes", 1}});
  for (const Layouts& layout : kLayouts) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << layout.name << ": " << Utf8(c.input));
      Delivery d = Deliver(Service::Recv, Contact(), layout.flags, InLayout(layout.flags, c.input));
      ExpectSoundDelivery(d);
      EXPECT_EQ(Hex(d.call.bytes), Hex(InLayout(layout.flags, c.expected)));
    }
  }
}

// BBCodes acts only on incoming messages in scope, HTML only on outgoing ones.
TEST_F(FormattingTest, FormattingSettingsAndScope) {
  struct Case {
    const char* name;
    Service service;
    std::initializer_list<StoredSetting> settings;
    std::u16string input, expected;
  };
  const std::u16string in = u"<b>Hi</b>", out = u"[b]x[/b] <";
  const Case cases[] = {
      {"BBCodes off", Service::Recv, {{"BBCodes", 0}}, in, u"Hi"},
      {"BBCodes on", Service::Recv, {{"BBCodes", 1}}, in, u"[b]Hi[/b]"},
      {"BBCodes on without FilterIn", Service::Recv, {{"BBCodes", 1}, {"FilterIn", 0}}, in, in},
      {"BBCodes on, out of scope", Service::Recv, {{"BBCodes", 1}, {"ApplyTo", 0}}, in, in},
      {"HTML off", Service::Send, {{"FilterOut", 1}, {"HTML", 0}}, out, u"[b]x[/b] &lt;"},
      {"HTML on", Service::Send, {{"FilterOut", 1}, {"HTML", 1}}, out, u"<b>x</b> &lt;"},
      {"HTML on without FilterOut", Service::Send, {{"FilterOut", 0}, {"HTML", 1}}, out, out},
      {"HTML on, OTR scope, not encrypted", Service::Send, {{"FilterOut", 1}, {"HTML", 1}, {"ApplyTo", 2}}, out, out},
  };
  for (const Case& c : cases) {
    Host::Get().Reset();
    Start(c.settings);
    for (const Layouts& layout : kLayouts) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << layout.name);
      Delivery d = Deliver(c.service, Contact(), layout.flags, InLayout(layout.flags, c.input));
      EXPECT_EQ(Hex(d.call.bytes), Hex(InLayout(layout.flags, c.expected)));
    }
    Host::Get().UnloadPlugin();
  }
}

TEST_F(FormattingTest, OutgoingBBCodesLeaveAsHtml) {
  struct Case {
    std::u16string input, expected;
  };
  const Case cases[] = {
      {u"[b]1 < 2[/b]", u"<b>1 &lt; 2</b>"},
      {u"<b>x</b>", u"&lt;b&gt;x&lt;/b&gt;"},
      {u"[color=red]<3[/color]", u"<font color=red>&lt;3</font>"},
      {u"[u]x[/u]", u"<u>x</u>"},
      {u"[url=a.html?x=1&y=2]t[/url]", u"<a href=a.html?x=1&y=2>t</a>"},
      {u"[B]x[/B] &lt;", u"[B]x[/B] &lt;"},
  };
  Start({{"FilterOut", 1}, {"HTML", 1}, {"ApplyTo", 1}});
  for (Service service : {Service::Send, Service::SendW}) {
    for (const Layouts& layout : kLayouts) {
      // SendMsgW turns a message without flag 8 into a pair; the ANSI layout goes through SendMsg only.
      if (layout.flags == 0 && service == Service::SendW) continue;
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << ServiceName(service) << ", " << layout.name << ": " << Utf8(c.input));
        Delivery d = Deliver(service, Contact(), layout.flags, InLayout(layout.flags, c.input));
        ExpectSoundDelivery(d);
        EXPECT_EQ(Hex(d.call.bytes), Hex(InLayout(layout.flags, c.expected)));
      }
    }
  }
}

TEST_F(FormattingTest, UnicodePairPostPassByteForByte) {
  Start({{"FilterOut", 1}, {"HTML", 1}, {"ApplyTo", 1}});
  Delivery d = Deliver(Service::Send, Contact(), kFlagUnicodePair, PairMessage("[b]x[/b]", u"[b]x[/b]"));
  // ANSI «<b>x</b>», NUL, then the UTF-16 part from byte offset 9.
  const std::string expected = Bytes({'<', 'b', '>', 'x', '<', '/', 'b', '>', 0, '<', 0, 'b', 0, '>', 0, 'x', 0,
                                      '<', 0, '/', 0, 'b', 0, '>', 0, 0, 0});
  EXPECT_EQ(Hex(d.call.bytes), Hex(expected));
}

TEST_F(FormattingTest, DoubleByteLanguagePackCodePage) {
  // The ANSI part of a pair, and an ANSI message on the send side, are in the language pack's
  // code page: here 932, with each double-byte character kept whole around the new tags.
  Host::Get().codePage = 932;
  Start({{"FilterOut", 1}, {"HTML", 1}, {"BBCodes", 1}});
  Delivery out = Deliver(Service::Send, Contact(), kFlagUnicodePair, PairMessage(Wide("[b]日本[/b]"), 932));
  EXPECT_EQ(Hex(out.call.bytes), Hex(PairMessage(Wide("<b>日本</b>"), 932)));
  Delivery in = Deliver(Service::Recv, Contact(), kFlagUnicodePair, PairMessage(Wide("<b>日本</b>"), 932));
  EXPECT_EQ(Hex(in.call.bytes), Hex(PairMessage(Wide("[b]日本[/b]"), 932)));
}

// A plain-ANSI message is decoded once and encoded once, in the code page of the direction's base
// conversion: the system's on receive, the language pack's on send. With two different code
// pages, a second decode in the other one would turn every non-ASCII character, and the byte
// after it, into unrelated bytes. The run's system code page (LC_ALL) picks the rows that apply.
TEST_F(PluginTest, PlainAnsiKeepsItsCharactersWhenTheCodePagesDiffer) {
  struct Case {
    const char* name;
    unsigned system, languagePack;
    bool receive;
    std::initializer_list<StoredSetting> settings;
    std::string input, expected;  // without the terminator
  };
  const std::initializer_list<StoredSetting> bbCodes = {{"BBCodes", 1}};
  const std::initializer_list<StoredSetting> html = {{"FilterOut", 1}, {"HTML", 1}};
  const Case cases[] = {
      {"receive, BBCodes, system 1252, language pack 932", 1252, 932, true, bbCodes,
       "caf\xE9 <b>x</b>", "caf\xE9 [b]x[/b]"},
      {"receive, BBCodes, Gr\xC3\xBC\xC3\x9F" "e", 1252, 932, true, bbCodes,
       "Gr\xFC\xDF" "e <i>dir</i>", "Gr\xFC\xDF" "e [i]dir[/i]"},
      {"receive, BBCodes off, system 1252, language pack 932", 1252, 932, true, {{"BBCodes", 0}},
       "caf\xE9 <b>x</b>", "caf\xE9 x"},
      {"receive, BBCodes, both 1252", 1252, 1252, true, bbCodes, "caf\xE9 <b>x</b>", "caf\xE9 [b]x[/b]"},
      {"receive, BBCodes, both 932", 932, 932, true, bbCodes,
       "\x93\xFA\x96\x7B <b>\x83\x5D</b>", "\x93\xFA\x96\x7B [b]\x83\x5D[/b]"},
      {"send, HTML, system 932, language pack 1252", 932, 1252, false, html,
       "caf\xE9 [b]x[/b]", "caf\xE9 <b>x</b>"},
      {"send, HTML off, system 932, language pack 1252", 932, 1252, false, {{"FilterOut", 1}},
       "caf\xE9 [b]x[/b] <", "caf\xE9 [b]x[/b] &lt;"},
      {"send, HTML, both 932", 932, 932, false, html,
       "\x93\xFA\x96\x7B [b]\x83\x5D[/b] <", "\x93\xFA\x96\x7B <b>\x83\x5D</b> &lt;"},
      {"send, HTML, both 1252", 1252, 1252, false, html, "caf\xE9 [b]x[/b]", "caf\xE9 <b>x</b>"},
  };
  int ran = 0;
  for (const Case& c : cases) {
    if (c.system != GetACP()) continue;
    SCOPED_TRACE(c.name);
    ++ran;
    Host::Get().Reset();
    Host::Get().codePage = c.languagePack;
    Start(c.settings);
    const std::string input = c.input + '\0';
    Delivery d = Deliver(c.receive ? Service::Recv : Service::Send, Contact(), 0, input);
    ExpectSoundDelivery(d);
    EXPECT_EQ(Hex(d.call.bytes), Hex(c.expected + '\0'));
    Host::Get().UnloadPlugin();
  }
  if (ran == 0) GTEST_SKIP() << "no row for system code page " << GetACP();
}

}  // namespace
}  // namespace testhost
