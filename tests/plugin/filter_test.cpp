// The receive and send filters of the loaded velsum.dll: scope, layouts, code pages, the text
// pointer that must come back, and what the next module of the chain receives, byte for byte.
#include <algorithm>
#include <cstring>

#include "plugin_fixture.h"
#include "reference.h"

namespace testhost {
namespace {

// The two names are needed only where a test calls a service by hand with a record whose text is
// null; the other tests go through Deliver, which takes the message as bytes.
const char* const kRecv = ServiceName(Service::Recv);
const char* const kSend = ServiceName(Service::Send);

// Both fixtures add nothing to PluginTest; they only give the receive and send tests suite names
// of their own, so that either direction can be run alone.
class ReceiveTest : public PluginTest {};
class SendTest : public PluginTest {};

TEST_F(ReceiveTest, LayoutsByteForByte) {
  struct Case {
    const char* name;
    DWORD flags;
    std::string input, expected;
  };
  // Each row gives the complete buffer, terminators included. In the offset 3 row, "ab" and its
  // NUL take bytes 0 to 2, so the UTF-16 part starts at byte 3 and cannot be read as aligned
  // 16-bit units. The rows whose two parts differ show that the ANSI part of a pair is rebuilt
  // from the UTF-16 part: "something else" disappears and both parts become the filtered text.
  const Case cases[] = {
      {"UTF-8", kFlagUtf8, Utf8Message(Wide("<i>Grüße</i>")), Bytes({0x47, 0x72, 0xC3, 0xBC, 0xC3, 0x9F, 0x65, 0})},
      {"flags 10 are UTF-8", kFlagUtf8 | kFlagUnicodePair, Utf8Message(Wide("<i>Grüße</i>")),
       Bytes({0x47, 0x72, 0xC3, 0xBC, 0xC3, 0x9F, 0x65, 0})},
      {"sample message", kFlagUtf8, Utf8Message(u"<b>Hi</b> &amp; bye<br>"), Utf8Message(u"Hi & bye\r\n")},
      {"pair, UTF-16 at odd offset 3", kFlagUnicodePair, PairMessage("<b>ab</b>", u"<b>ab</b>"),
       Bytes({0x61, 0x62, 0, 0x61, 0, 0x62, 0, 0, 0})},
      {"pair made from its UTF-16 part alone", kFlagUnicodePair, PairMessage("something else", u"<p>x"),
       PairMessage("\r\n\r\nx", u"\r\n\r\nx")},
      {"pair keeps what the code page lacks", kFlagUnicodePair, PairMessage("?", Wide("<b>日</b>")),
       PairMessage("?", Wide("日"))},
      {"ANSI", 0, AnsiMessage(u"a &lt; b", 1252), AnsiMessage(u"a < b", 1252)},
      {"empty UTF-8", kFlagUtf8, Bytes({0}), Bytes({0})},
      {"empty pair", kFlagUnicodePair, Bytes({0, 0, 0}), Bytes({0, 0, 0})},
      {"empty ANSI", 0, Bytes({0}), Bytes({0})},
      {"pair with an empty ANSI part", kFlagUnicodePair, PairMessage("", u"<u>y</u>"), PairMessage("y", u"y")},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the rows with flags 0 are skipped on another system code page. The UTF-8 and pair rows
    // still run, because their result does not depend on GetACP().
    if (c.flags == 0 && GetACP() != 1252) continue;  // plain ANSI is read in the system code page
    Delivery d = Deliver(Service::Recv, Contact(), c.flags, c.input);
    ExpectSoundDelivery(d);
    // Hex makes a mismatch readable even where the bytes hold NULs or half of a UTF-16 unit.
    EXPECT_EQ(Hex(d.call.bytes), Hex(c.expected));
    EXPECT_EQ(d.call.flags, c.flags) << "the flags word is not changed";
  }
}

TEST_F(ReceiveTest, DoubleByteLanguagePackCodePageWritesBothBytes) {
  // The code page is set before Start, here and in every other test that changes it, so that the
  // plugin finds it in place when it loads.
  Host::Get().codePage = 932;
  Start();
  Delivery d = Deliver(Service::Recv, Contact(), kFlagUnicodePair, PairMessage(Wide("<b>日本</b>"), 932));
  ExpectSoundDelivery(d);
  // Two characters become four ANSI bytes, so the UTF-16 part starts at byte 5, after the NUL. A
  // filter that counted characters instead of bytes would put it at byte 3.
  EXPECT_EQ(Hex(d.call.bytes), Hex(PairMessage("\x93\xFA\x96\x7B", Wide("日本"))));
}

TEST_F(ReceiveTest, MessageInScopeAlwaysTravelsInANewText) {
  Start();
  // There is no markup in this text, so equal bytes alone would not show whether the filter had
  // run; the check of chainSawEntry below tells the two apart.
  const std::string plain = Utf8Message(u"nothing to remove");
  Delivery d = Deliver(Service::Recv, Contact(), kFlagUtf8, plain);
  ExpectSoundDelivery(d);
  EXPECT_EQ(d.call.bytes, plain);
  EXPECT_FALSE(d.chainSawEntry) << "the chain sees a text of the filter's own";
}

TEST_F(ReceiveTest, PointerRestoredAfterAModuleFurtherDownReplacesIt) {
  Start();
  // Static storage lets the lambda use the array without a capture and keeps the array valid for
  // as long as the host holds the action.
  static char other[] = "replaced";
  // On receive the text pointer sits inside the RecvEvent that lParam points to, so that is the
  // field overwritten while the filter waits for the chain. The filter has to put the entry
  // pointer back even though the field no longer holds the pointer it stored there.
  Host::Get().chainAction = [](ChainRecord* record) { reinterpret_cast<RecvEvent*>(record->lParam)->text = other; };
  Delivery d = Deliver(Service::Recv, Contact(), kFlagUtf8, Utf8Message(u"<b>x</b>"));
  ExpectSoundDelivery(d);
  Host::Get().chainAction = nullptr;
}

TEST_F(ReceiveTest, OutOfScopeTheChainGetsTheUntouchedRecord) {
  Start({{"FilterIn", 0}});
  // The placement is spelled out only to reach the last argument, a wParam with a recognisable
  // value that has to arrive in the chain unchanged.
  Delivery d = Deliver(Service::Recv, Contact(), kFlagUtf8, Utf8Message(u"<b>x</b>"), Placement::Heap, 0x1234);
  EXPECT_EQ(d.chainCalls, 1);
  EXPECT_EQ(d.call.wParam, 0x1234u);
  EXPECT_TRUE(d.pointerRestored);
  EXPECT_TRUE(d.chainSawEntry);
  EXPECT_EQ(d.call.bytes, Utf8Message(u"<b>x</b>"));
  // The comparison is with the whole log: a message that FilterIn puts out of scope causes the
  // chain call and nothing else, neither a setting read nor a question about the contact's
  // account.
  EXPECT_EQ(Host::Get().Log(), std::vector<std::string>{"Proto/ChainRecv"});
}

TEST_F(ReceiveTest, ChainResultIsReturnedWhateverItIs) {
  Start();
  // The values include zero, a negative number and the largest positive 32-bit one, so a filter
  // that turned the result into a mere success or failure would be caught.
  for (INT_PTR result : {INT_PTR(0), INT_PTR(1), INT_PTR(-1), INT_PTR(0x7FFFFFFF)}) {
    Host::Get().chainResult = result;
    EXPECT_EQ(Deliver(Service::Recv, Contact(), kFlagUtf8, Utf8Message(u"<b>x</b>")).result, result);
  }
}

TEST_F(ReceiveTest, TextThatCannotBeMadeGoesOnUnfiltered) {
  // A language-pack code page that the platform does not know: the pair cannot be written.
  Host::Get().codePage = 12345;
  Start();
  const std::string pair = PairMessage("<b>x</b>", u"<b>x</b>");
  Delivery d = Deliver(Service::Recv, Contact(), kFlagUnicodePair, pair);
  ExpectSoundDelivery(d);
  // Failure to build the new text must not lose the message: the chain still gets the same bytes,
  // with the tags in them, through the entry pointer.
  EXPECT_EQ(d.call.bytes, pair);
  EXPECT_TRUE(d.chainSawEntry);

  // A null text pointer reaches the chain as it came.
  RecvEvent event{kFlagUtf8, 0, nullptr, 0};
  // The event is marked UTF-8, so the unknown code page set above plays no part here and the null
  // pointer is the only obstacle.
  ChainRecord record{Contact(), nullptr, 0, reinterpret_cast<LPARAM>(&event)};
  EXPECT_EQ(Host::Get().CallService(kRecv, 1, reinterpret_cast<LPARAM>(&record)), Host::Get().chainResult);
  EXPECT_EQ(event.text, nullptr);
}

TEST_F(SendTest, FilterOutOffPassesTheRecordOn) {
  // With no settings given, outgoing messages are not filtered, while the receive tests that call
  // Start() the same way do see their markup removed. Send tests that expect encoding therefore
  // set FilterOut to 1.
  Start();
  const std::string input = PairMessage("<b>x</b>", u"<b>x</b>");
  Delivery d = Deliver(Service::Send, Contact(), kFlagUnicodePair, input);
  ExpectSoundDelivery(d);
  EXPECT_EQ(d.call.bytes, input);
  EXPECT_EQ(d.flagsAfter, kFlagUnicodePair);
  // The decision to pass the message on may not cost a settings read, so no line of the log may
  // mention GetSetting.
  for (const std::string& line : Host::Get().Log()) EXPECT_EQ(line.find("GetSetting"), std::string::npos);
}

TEST_F(SendTest, SendMsgWMarksEveryMessageWithoutUtf8AsAPair) {
  struct Case {
    DWORD before, after;
  };
  // The marking does not depend on FilterOut: the flags must change in the same way whether or not
  // the text is encoded.
  for (bool filterOut : {false, true}) {
    Host::Get().Reset();
    Start({{"FilterOut", filterOut}});
    // Flag 2 is added exactly when flag 8 is missing, and other bits survive: 0x100 becomes 0x102,
    // while 8 and 10 stay as they are.
    for (Case c : {Case{0, 2}, Case{2, 2}, Case{8, 8}, Case{10, 10}, Case{0x100, 0x102}}) {
      SCOPED_TRACE(testing::Message() << "FilterOut " << filterOut << ", flags " << c.before);
      // The layout follows the flags after the call, not before it. A caller of SendMsgW with
      // flags 0 already hands over a pair, so the input for 0 and 0x100 is built as one.
      const std::string input = (c.after & kFlagUtf8) ? Utf8Message(u"a>b") : PairMessage("a>b", u"a>b");
      Delivery d = Deliver(Service::SendW, Contact(), c.before, input);
      ExpectSoundDelivery(d);
      EXPECT_EQ(d.call.flags, c.after) << "the chain sees the new flags";
      // Unlike the text pointer, the changed flags word is not put back when the chain returns.
      EXPECT_EQ(d.flagsAfter, c.after) << "and they stay after the call";
      const std::string encoded = (c.after & kFlagUtf8) ? Utf8Message(u"a&gt;b") : PairMessage("a&gt;b", u"a&gt;b");
      EXPECT_EQ(d.call.bytes, filterOut ? encoded : input);
    }
    // The plugin is unloaded at the end of each pass because the next one resets the host and
    // starts it again with the other FilterOut value.
    Host::Get().UnloadPlugin();
  }
}

TEST_F(SendTest, LayoutsByteForByte) {
  struct Case {
    const char* name;
    Service service;
    DWORD flags;
    std::string input, expected;
  };
  // In the offset 7 row, "a&gt;b" has six bytes and a NUL, so the UTF-16 part starts at byte 7.
  // Encoding touches angle brackets only and leaves ampersands alone; a typed "&lt;" is therefore
  // not encoded a second time and leaves in the same form as a typed "<".
  const Case cases[] = {
      {"UTF-8", Service::Send, kFlagUtf8, Utf8Message(u"x < y"), Utf8Message(u"x &lt; y")},
      {"UTF-8, non-ASCII", Service::Send, kFlagUtf8, Utf8Message(Wide("Grüße <3")), Utf8Message(Wide("Grüße &lt;3"))},
      {"pair, UTF-16 at offset 7", Service::Send, kFlagUnicodePair, PairMessage("a>b", u"a>b"),
       Bytes({'a', '&', 'g', 't', ';', 'b', 0, 'a', 0, '&', 0, 'g', 0, 't', 0, ';', 0, 'b', 0, 0, 0})},
      {"pair through SendMsgW with flags 0", Service::SendW, 0, PairMessage("1<2", u"1<2"), PairMessage("1&lt;2", u"1&lt;2")},
      {"pair made from its UTF-16 part alone", Service::Send, kFlagUnicodePair, PairMessage("zzz", u"<"), PairMessage("&lt;", u"&lt;")},
      {"ANSI in the language pack's code page", Service::Send, 0, AnsiMessage(u"1<2", 1252), AnsiMessage(u"1&lt;2", 1252)},
      {"ANSI keeps what the code page defines", Service::Send, 0, AnsiMessage(Wide("é<ü"), 1252), AnsiMessage(Wide("é&lt;ü"), 1252)},
      {"entities stay as typed", Service::Send, kFlagUtf8, Utf8Message(u"&lt; & &amp;"), Utf8Message(u"&lt; & &amp;")},
      {"empty pair", Service::Send, kFlagUnicodePair, Bytes({0, 0, 0}), Bytes({0, 0, 0})},
      {"empty UTF-8", Service::Send, kFlagUtf8, Bytes({0}), Bytes({0})},
  };
  Start({{"FilterOut", 1}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Delivery d = Deliver(c.service, Contact(), c.flags, c.input);
    ExpectSoundDelivery(d);
    EXPECT_EQ(Hex(d.call.bytes), Hex(c.expected));
  }
}

TEST_F(SendTest, AnsiLayoutUsesTheLanguagePackCodePage) {
  Host::Get().codePage = 932;
  Start({{"FilterOut", 1}});
  // No check of GetACP() is needed, unlike in the receive rows: outgoing ANSI is read and written
  // in the language pack's code page, whatever the system's is.
  Delivery d = Deliver(Service::Send, Contact(), 0, AnsiMessage(Wide("日<本"), 932));
  ExpectSoundDelivery(d);
  EXPECT_EQ(Hex(d.call.bytes), Hex(AnsiMessage(Wide("日&lt;本"), 932)));
}

TEST_F(SendTest, PointerRestoredAndNewTextEvenWithoutBrackets) {
  Start({{"FilterOut", 1}});
  static char other[] = "other";
  // On send lParam is itself the text pointer, so the action overwrites the record's field
  // directly instead of going through an event.
  Host::Get().chainAction = [](ChainRecord* record) { record->lParam = reinterpret_cast<LPARAM>(other); };
  const std::string input = Utf8Message(u"plain");
  Delivery d = Deliver(Service::Send, Contact(), kFlagUtf8, input);
  ExpectSoundDelivery(d);
  EXPECT_EQ(d.call.bytes, input);
  EXPECT_FALSE(d.chainSawEntry);
  Host::Get().chainAction = nullptr;
}

TEST_F(SendTest, TextThatCannotBeMadeGoesOnUnfiltered) {
  Host::Get().codePage = 12345;
  Start({{"FilterOut", 1}});
  // UTF-8 is left out because it needs no code page; the ANSI and pair layouts are the two that an
  // unknown one stops.
  for (DWORD flags : {DWORD(0), kFlagUnicodePair}) {
    const std::string input = flags ? PairMessage("<", u"<") : AnsiMessage(u"<", 1252);
    Delivery d = Deliver(Service::Send, Contact(), flags, input);
    ExpectSoundDelivery(d);
    EXPECT_EQ(d.call.bytes, input);
  }
  // A null text in a message that is in scope must reach the chain, whose result comes back, and
  // lParam must still be null afterwards.
  ChainRecord record{Contact(), nullptr, kFlagUtf8, 0};
  EXPECT_EQ(Host::Get().CallService(kSend, 1, reinterpret_cast<LPARAM>(&record)), Host::Get().chainResult);
  EXPECT_EQ(record.lParam, 0);
}

// Searches for a substring, so "velsum/Account/" matches the choice of any account and
// "velsum/Account/Gone" that of one. The answer covers everything logged since the last ClearLog,
// which is why the caller clears the log before each delivery.
bool Asked(const char* what) {
  for (const std::string& line : Host::Get().Log())
    if (line.find(what) != std::string::npos) return true;
  return false;
}

// The scope rule of both directions: the direction's flag, then ApplyTo with the contact's OTR
// state, and then the contact's account, crossed with every kind of account a contact can have.
// The OTR setting is read only when ApplyTo has bit 1 without bit 0, the contact's account only
// when the settings put the message in scope, and an account's choice only at the first message
// of an account that the host did not list (one that registered without telling).
class ScopeRuleTest : public PluginTest {};

TEST_F(ScopeRuleTest, SettingsCrossedWithTheContactsAccount) {
  enum class Direction { Receive, Send };
  struct Rule {
    const char* name;
    Direction direction;
    DWORD flag, applyTo;
    int encrypted;  // -1: no OTR setting
    // inScope is the verdict of the settings alone, before the account is considered; asksOtr says
    // whether reaching that verdict has to read the OTR setting.
    bool inScope, asksOtr;
  };
  // ApplyTo is tested bit by bit. The value 6 is binary 110: bit 1 without bit 0, so OTR is asked,
  // and the absent setting counts as not encrypted. The value 5 is binary 101: bit 0 puts all
  // contacts in scope and OTR is not asked. Any nonzero Encrypted value, such as 7, counts as
  // encrypted.
  const Rule rules[] = {
      {"FilterIn off", Direction::Receive, 0, 1, 1, false, false},
      {"FilterIn off, OTR scope", Direction::Receive, 0, 2, 1, false, false},
      {"all contacts", Direction::Receive, 1, 1, 0, true, false},
      {"all and OTR", Direction::Receive, 1, 3, 0, true, false},
      {"nobody", Direction::Receive, 1, 0, 1, false, false},
      {"OTR, encrypted", Direction::Receive, 1, 2, 1, true, true},
      {"OTR, encrypted 7", Direction::Receive, 1, 2, 7, true, true},
      {"OTR, not encrypted", Direction::Receive, 1, 2, 0, false, true},
      {"OTR, setting absent", Direction::Receive, 1, 2, -1, false, true},
      {"bits above 1 ignored", Direction::Receive, 1, 6, -1, false, true},
      {"FilterOut off", Direction::Send, 0, 1, 1, false, false},
      {"FilterOut off, OTR scope", Direction::Send, 0, 2, 1, false, false},
      {"all contacts", Direction::Send, 1, 1, 0, true, false},
      {"all and OTR", Direction::Send, 1, 3, 0, true, false},
      {"nobody", Direction::Send, 1, 0, 1, false, false},
      {"OTR, encrypted", Direction::Send, 1, 2, 1, true, true},
      {"OTR, not encrypted", Direction::Send, 1, 2, 0, false, true},
      {"OTR, setting absent", Direction::Send, 1, 2, -1, false, true},
      {"bits above 1 ignored", Direction::Send, 1, 5, 1, true, false},
  };
  // The host has the accounts "ICQ" and "IRC" of protocols velsum does not know; "IRC" is
  // unchecked unless said otherwise.
  struct AccountCase {
    const char* name;
    const char* contactAccount;  // nullptr: the contact has none
    bool ircUnchecked, hostHasServices;
    bool filtered;
    bool unlisted;  // the host names it for the contact but did not list it
  };
  // An account keeps a message from being filtered only when the host can name it and its stored
  // choice is 0. No account, an unlisted account without a stored choice, and a host without the
  // account services all leave the message filtered, the last even though IRC is unchecked.
  const AccountCase accountCases[] = {
      {"checked account", "ICQ", true, true, true, false},
      {"unchecked account", "IRC", true, true, false, false},
      {"no account", nullptr, true, true, true, false},
      {"account the host does not list", "Gone", true, true, true, true},
      {"every account checked", "IRC", false, true, true, false},
      {"older host without the account services", "IRC", true, false, true, false},
  };
  for (const Rule& rule : rules) {
    for (const AccountCase& account : accountCases) {
      SCOPED_TRACE(testing::Message() << (rule.direction == Direction::Receive ? "receive, " : "send, ") << rule.name
                                      << ", " << account.name);
      Host& host = Host::Get();
      // Settings, accounts and the contact are all put in place between this reset and LoadPlugin,
      // so each of the 19 x 6 = 114 combinations starts from a freshly loaded plugin.
      host.Reset();
      host.offerAccounts = account.hostHasServices;
      host.SetPluginSetting(rule.direction == Direction::Receive ? "FilterIn" : "FilterOut", rule.flag);
      host.SetPluginSetting("ApplyTo", rule.applyTo);
      host.SetPluginSetting("FilterOrderFix", 2);
      if (account.ircUnchecked) host.SetPluginSetting("Account/IRC", 0);
      host.AddAccount("ICQ", u"ICQ", 0, true, false);
      host.AddAccount("IRC", u"IRC", 1, true, false);
      const HANDLE contact = host.AddContact(false);
      // The handle is pinned because the log line counted below contains it as the text "1000".
      ASSERT_EQ(contact, reinterpret_cast<HANDLE>(0x1000));
      // A value of -1 leaves the setting out altogether, which is a different case from a stored
      // 0.
      if (rule.encrypted >= 0) host.SetSetting(contact, "OTR", "Encrypted", kValueByte, static_cast<DWORD>(rule.encrypted));
      if (account.contactAccount) host.SetContactAccount(contact, account.contactAccount);
      ASSERT_TRUE(host.LoadPlugin());
      const bool filtered = rule.inScope && account.filtered;
      // The question is expected even for a contact without an account, since the filter learns
      // that only by asking.
      const bool asksAccount = rule.inScope && account.hostHasServices;
      bool accountMet = false;  // a message has asked for the unlisted account
      const Service services[] = {Service::Recv, Service::Send, Service::SendW};
      for (Service service : services) {
        // Receive rules run through Recv alone, send rules through both Send and SendMsgW.
        if ((service == Service::Recv) != (rule.direction == Direction::Receive)) continue;
        host.ClearLog();
        const std::string input = Utf8Message(u"<b>x</b>");
        Delivery d = Deliver(service, contact, kFlagUtf8, input);
        ExpectSoundDelivery(d);
        const std::string expected = rule.direction == Direction::Receive ? Utf8Message(u"x") : Utf8Message(u"&lt;b&gt;x&lt;/b&gt;");
        EXPECT_EQ(d.call.bytes, filtered ? expected : input) << ServiceName(service);
        EXPECT_EQ(d.chainSawEntry, !filtered);
        EXPECT_EQ(Asked("OTR/Encrypted"), rule.asksOtr);
        // With the account "Gone" and a send rule in scope, Send is the first message and reads
        // the choice; SendMsgW follows on the same loaded plugin and must not read it again. Out
        // of scope, neither does.
        const bool readsChoice = asksAccount && account.unlisted && !accountMet;
        accountMet = accountMet || readsChoice;
        EXPECT_EQ(Asked("velsum/Account/Gone"), readsChoice) << "read at the unlisted account's first message";
        // Has the same expected value as the check above, which rules out a read of any other
        // account's choice during delivery, ICQ and IRC included.
        EXPECT_EQ(Asked("velsum/Account/"), readsChoice) << "the choice is read from memory";
        const std::vector<std::string> log = host.Log();
        EXPECT_EQ(std::count(log.begin(), log.end(), "Proto/GetContactBaseAccount 1000"), asksAccount ? 1 : 0)
            << "one call for the contact, or none";
      }
      host.UnloadPlugin();
    }
  }
}

// Every service, layout and both sets of conversions, with language packs 1252 and 932 under the
// run's system code page, against the reference filter chain: texts with characters that only
// one of the code pages has, plain ANSI in the code page the direction reads and in the other.
TEST_F(PluginTest, EveryLayoutAndCodePageAgreesWithTheReference) {
  const std::u16string texts[] = {
      Wide("<b>Grüße</b> &amp; [i]dir[/i] 1<2"),
      Wide("<i>日本</i> [b]ゾ[/b] &lt;表<br>"),
      Wide("café <a href=\"x.html\">é</a> [url=y]ü[/url] <font color=red>r</font> [color=red]c[/color]"),
      u"",
  };
  // The two sets differ in having BBCodes and HTML both off or both on, which is why the trace
  // below prints only one of them.
  const Settings basic{true, true, false, false, 1}, formatting{true, true, true, true, 1};
  for (unsigned languagePack : {1252u, 932u}) {
    for (const Settings& settings : {basic, formatting}) {
      // A failed ASSERT inside a helper only leaves the helper; this wrapper ends the test, so no
      // message is delivered to a plugin that did not start.
      ASSERT_NO_FATAL_FAILURE(Restart(settings, languagePack));
      const HANDLE contact = Contact();
      for (Service service : {Service::Recv, Service::Send, Service::SendW}) {
        const unsigned reads = service == Service::Recv ? GetACP() : languagePack;
        // Picks the page the direction does not read: 1252 if it reads 932, otherwise 932, also
        // when the system code page is neither of the two.
        const unsigned other = reads == 932 ? 1252 : 932;
        for (const std::u16string& text : texts) {
          // The last row is deliberately in the wrong code page. Its characters may be misread,
          // but the filter and the reference must misread them alike.
          const std::pair<DWORD, std::string> messages[] = {
              {kFlagUtf8, Utf8Message(text)},
              {kFlagUnicodePair, PairMessage(text, languagePack)},
              {0, AnsiMessage(text, reads)},
              {0, AnsiMessage(text, other)},
          };
          for (const auto& [flags, bytes] : messages) {
            // SendMsgW is handed Unicode pairs or UTF-8 only: it marks the rest as pairs.
            if (service == Service::SendW && flags == 0) continue;
            SCOPED_TRACE(testing::Message() << ServiceName(service) << ", language pack " << languagePack
                                            << ", BBCodes and HTML " << settings.bbCodes << ", flags " << flags
                                            << ", message " << Hex(bytes));
            // An empty result means that the reference passes the message on: the chain must then
            // get the input bytes through the entry pointer, which the two checks below derive
            // from the same optional.
            const std::optional<std::string> expected = ReferenceFilter(service, flags, bytes, settings, languagePack);
            const Delivery d = Deliver(service, contact, flags, bytes);
            ExpectSoundDelivery(d);
            EXPECT_EQ(Hex(d.call.bytes), Hex(expected.value_or(bytes)));
            EXPECT_EQ(d.chainSawEntry, !expected);
            EXPECT_EQ(d.call.flags, EffectiveFlags(service, flags));
          }
        }
      }
      // Nothing in this test reads the log, so it is dropped after each round of 40 deliveries: 16
      // for Recv, 16 for Send and 8 for SendMsgW, which skips the ANSI rows.
      Host::Get().ClearLog();
    }
  }
}

}  // namespace
}  // namespace testhost
