// Faults while a message is made, through velsum_faults.dll (the plugin's own sources with
// counting allocation functions): every allocation of a message failed in turn, and memory that
// stays exhausted from some allocation on; language-pack code pages that the platform does not
// know, 0 (what the host reports without a language pack) and 65001. In every case the chain is
// called once with the message (filtered where it can be made, as it came where not), the
// filter returns normally, nothing is left allocated, and the next message is filtered again.
#include <functional>

#include "hostile.h"

namespace hostile {
namespace {

using testhost::Host;

class FaultsTest : public HostileTest {
 protected:

  // prepare, when given, runs on the fresh host before the plugin starts (accounts, say). The
  // contact of the messages is the one the fixture adds, after any that prepare added.
  void Start(const Settings& settings, unsigned langCodePage, const std::function<void()>& prepare = nullptr) {
    ASSERT_NO_FATAL_FAILURE(Restart(settings, langCodePage, 1, ProgramDir() + "velsum_faults.dll", prepare));
    contact_ = Host::Get().Contacts().back();
    ASSERT_TRUE(faults_.Open());
    settings_ = settings;
    langCodePage_ = langCodePage;
  }

  FaultCounts Counts() const { return faults_.Counts(); }

  // One message with the n-th allocation (and with sticky every later one) failing; returns the
  // allocation counts of the call. The message must go on unfiltered when an allocation failed,
  // filtered as the reference says otherwise, and leave no allocation behind.
  FaultCounts CheckWithFailure(Service service, DWORD flags, const std::string& bytes, long failAt, bool sticky) {
    const long liveBefore = Counts().live;
    faults_.Arm(failAt, sticky);
    const Delivery outcome = Deliver(service, contact_, flags, bytes, Placement::Guarded);
    FaultCounts counts = Counts();
    faults_.Disarm();
    std::optional<std::string> expected = ReferenceFilter(service, flags, bytes, settings_, langCodePage_);
    if (counts.failed > 0) expected.reset();
    ExpectDelivered(outcome, bytes, expected);
    EXPECT_EQ(counts.live, liveBefore) << "allocations left behind";
    Host::Get().ClearLog();
    return counts;
  }

  Settings settings_;
  unsigned langCodePage_ = 1252;
  HANDLE contact_ = nullptr;
  FaultsDll faults_;
};

const Settings kAllOn{true, true, true, true, 1};

struct Message {
  Service service;
  DWORD flags;
  std::string bytes;
};

std::vector<Message> Messages() {
  const std::u16string in = u"<b>bold</b> <a href=\"h.html\">t<i>x</i></a> <font color=red>r</font> &amp;&lt;<br>";
  const std::u16string out = u"[b]x[/b] 1<2 [color=red]r[/color] [url=h]l[/url] a>b";
  std::vector<Message> messages;
  for (Service service : {Service::Recv, Service::Send, Service::SendW}) {
    const std::u16string& text = service == Service::Recv ? in : out;
    messages.push_back({service, kFlagUtf8, testhost::Utf8Message(text)});
    messages.push_back({service, kFlagUnicodePair, testhost::PairMessage(text, 1252)});
    if (service != Service::SendW) messages.push_back({service, 0, testhost::AnsiMessage(text, CP_ACP)});
  }
  return messages;
}

TEST_F(FaultsTest, EachAllocationFailedInTurn) {
  Start(kAllOn, 1252);
  for (const Message& m : Messages()) {
    SCOPED_TRACE(testing::Message() << ServiceName(m.service) << ", flags " << m.flags);
    const FaultCounts clean = CheckWithFailure(m.service, m.flags, m.bytes, 0, false);
    ASSERT_GT(clean.calls, 0) << "the counting allocation functions are in use";
    EXPECT_EQ(clean.failed, 0);
    for (long n = 1; n <= clean.calls + 1 && !HasFailure(); ++n) {
      SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << clean.calls << " fails");
      const FaultCounts counts = CheckWithFailure(m.service, m.flags, m.bytes, n, false);
      EXPECT_EQ(counts.failed, n <= clean.calls ? 1 : 0);
    }
    for (long n = 1; n <= clean.calls && !HasFailure(); ++n) {
      SCOPED_TRACE(testing::Message() << "memory runs out from allocation " << n << " on");
      EXPECT_GE(CheckWithFailure(m.service, m.flags, m.bytes, n, true).failed, 1);
    }
    // And the next message is filtered again.
    EXPECT_EQ(CheckWithFailure(m.service, m.flags, m.bytes, 0, false).failed, 0);
  }
}

TEST_F(FaultsTest, CodePagesThePlatformDoesNotKnowOrThatAreUnusual) {
  // 12345 and 4711 are no code pages; 1200 (UTF-16) is one the byte converters refuse; 0 is
  // what the host reports without a language pack (the system code page); 65001 writes UTF-8
  // into the ANSI part of a pair; 932 is double-byte.
  const std::u16string texts[] = {u"<b>x</b> &amp; [b]y[/b] 1<2", u"<i>Gr\u00fc\u00dfe</i> \u65e5\u672c<br>", u""};
  for (unsigned codePage : {12345u, 4711u, 1200u, 0u, 65001u, 932u}) {
    Start(kAllOn, codePage);
    for (const std::u16string& text : texts) {
      for (Service service : {Service::Recv, Service::Send, Service::SendW}) {
        SCOPED_TRACE(testing::Message() << "code page " << codePage << ", " << ServiceName(service));
        CheckWithFailure(service, kFlagUtf8, testhost::Utf8Message(text), 0, false);
        CheckWithFailure(service, kFlagUnicodePair, testhost::PairMessage(text, CP_ACP), 0, false);
        if (service != Service::SendW) CheckWithFailure(service, 0, testhost::AnsiMessage(text, CP_ACP), 0, false);
      }
    }
    // Where the code page cannot convert, the message went on unfiltered: the pair's ANSI part,
    // and the plain ANSI text on send (and with BBCodes on receive), need the language pack's.
    const bool usable = codePage == 0 || codePage == 65001 || codePage == 932;
    EXPECT_EQ(ReferenceFilter(Service::Send, 0, "<\0", kAllOn, codePage).has_value(), usable) << codePage;
    EXPECT_EQ(ReferenceFilter(Service::Recv, kFlagUnicodePair, testhost::PairMessage("", u"<b>"), kAllOn, codePage).has_value(),
              usable)
        << codePage;
  }
}

TEST_F(FaultsTest, ManyMessagesLeaveNothingAllocated) {
  Start(kAllOn, 1252);
  const long before = Counts().live;
  for (int round = 0; round < 50; ++round)
    for (const Message& m : Messages()) {
      const Delivery outcome = Deliver(m.service, Contact(), m.flags, m.bytes, Placement::Guarded);
      ASSERT_EQ(outcome.chainCalls, 1);
      Host::Get().ClearLog();
    }
  EXPECT_EQ(Counts().live, before);
}

// The choice of accounts costs a message no allocation: a message of an unchecked account's
// contact allocates nothing at all, and one of a checked account's contact exactly what it
// allocates when no account is unchecked. Memory that runs out while an account's choice is
// taken into memory leaves the account to the filter that meets its next message, which reads
// its choice without allocating; so does an account that registered without an event.
TEST_F(FaultsTest, TheChoiceOfAccountsAllocatesNothingPerMessage) {
  Host& host = Host::Get();
  const Message m = Messages().front();
  Start(kAllOn, 1252);
  const long withoutChoice = CheckWithFailure(m.service, m.flags, m.bytes, 0, false).calls;
  HANDLE icq = nullptr;
  Start(kAllOn, 1252, [&] {
    host.AddAccount("ICQ", u"ICQ", 0, true, false);
    host.AddAccount("IRC", u"IRC", 1, true, false);
    host.SetPluginSetting("Account/IRC", 0);
    icq = host.AddContact(false);
    host.SetContactAccount(icq, "ICQ");
  });
  host.SetContactAccount(contact_, "IRC");
  const long liveBefore = Counts().live;
  faults_.Disarm();
  const Delivery excluded = Deliver(m.service, contact_, m.flags, m.bytes, Placement::Guarded);
  ExpectDelivered(excluded, m.bytes, std::nullopt);
  EXPECT_EQ(Counts().calls, 0) << "an unchecked account's message";
  std::swap(contact_, icq);
  EXPECT_EQ(CheckWithFailure(m.service, m.flags, m.bytes, 0, false).calls, withoutChoice);
  EXPECT_EQ(Counts().live, liveBefore);

  static char module[] = "JABBER";
  static ProtoAccount record{kProtoAccountSize, module, 1, u"Jabber", nullptr, 1, 1, 2, 0, nullptr, nullptr, 0, 0};
  host.SetPluginSetting("Account/JABBER", 0);
  host.SetContactAccount(contact_, "JABBER");
  faults_.Arm(1, true);
  host.NotifyEvent(kEvtAccListChanged, kAccountAdded, reinterpret_cast<LPARAM>(&record));
  EXPECT_GT(Counts().failed, 0) << "the choice needed no memory";
  faults_.Disarm();
  const Delivery first = Deliver(m.service, contact_, m.flags, m.bytes, Placement::Guarded);
  ExpectDelivered(first, m.bytes, std::nullopt);
  EXPECT_EQ(Counts().calls, 0) << "the filter that read the choice";
  EXPECT_TRUE(Deliver(m.service, contact_, m.flags, m.bytes, Placement::Guarded).chainSawEntry);

  host.RegisterOldKindProtocol("TESTPROTO2", 3);
  host.SetPluginSetting("Account/TESTPROTO2", 0);
  host.SetContactAccount(contact_, "TESTPROTO2");
  faults_.Disarm();
  ExpectDelivered(Deliver(m.service, contact_, m.flags, m.bytes, Placement::Guarded), m.bytes, std::nullopt);
  EXPECT_EQ(Counts().calls, 0) << "the first message of an account that registered without an event";
  EXPECT_EQ(Counts().live, liveBefore);
}

}  // namespace
}  // namespace hostile
