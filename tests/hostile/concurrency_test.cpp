// The filters are reentrant: several threads send messages through all three services at once
// while another thread applies new settings through the options page itself (the page created
// from the record the plugin adds, its check boxes set, and the Options dialog's Apply sent from
// that thread's own message loop, the main thread's here) and changes the choice of an account
// (its stored choice changed and the account reported as changed, which has the plugin store the
// choice in memory anew). Each setting is read at most once per message and written in one
// store, so every result must be the output for the old or the new value of each setting and of
// the contact's account's choice; nothing may crash, and the chain must see every message
// exactly once. The contacts belong to three accounts: one always checked, one always unchecked,
// one toggled. Inside the chain call, every few messages, the sender itself has the plugin read
// an account's choice again: a lock held by a filter across the chain call would stop it there.
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "hostile.h"
#include "options_window.h"
#include "text_gen.h"

namespace hostile {
namespace {

using testhost::Host;

const Settings kA{true, true, false, false, 1};
const Settings kB{true, true, true, true, 2};

// Every settings record whose fields each hold the value of kA or of kB.
std::vector<Settings> Mixes() {
  std::vector<Settings> mixes;
  for (int bits = 0; bits < 32; ++bits) {
    Settings s;
    s.filterIn = (bits & 1 ? kB : kA).filterIn;
    s.filterOut = (bits & 2 ? kB : kA).filterOut;
    s.bbCodes = (bits & 4 ? kB : kA).bbCodes;
    s.html = (bits & 8 ? kB : kA).html;
    s.applyTo = (bits & 16 ? kB : kA).applyTo;
    mixes.push_back(s);
  }
  return mixes;
}

std::string Show(const std::optional<std::string>& bytes) { return bytes ? Hex(*bytes, 0, 64) : "(unfiltered)"; }

class ConcurrencyTest : public HostileTest {};

TEST_F(ConcurrencyTest, ThreadsSendWhileTheOptionsPageApplies) {
  if (!optionstest::HaveDisplay()) GTEST_SKIP() << "the options page needs a display (DISPLAY is not set)";
  Host& host = Host::Get();
  // An encrypted and a plain contact of each account.
  enum AccountKind { kChecked, kUnchecked, kToggled };
  const char* const accountNames[] = {"ICQ", "IRC", "JABBER"};
  struct Contact {
    HANDLE handle;
    bool encrypted;
    AccountKind account;
  };
  std::vector<Contact> contacts;
  ASSERT_NO_FATAL_FAILURE(Restart(kA, 1252, 0, "", [&] {
    for (AccountKind kind : {kChecked, kUnchecked, kToggled}) {
      host.AddAccount(accountNames[kind], u"account", kind, true, false);
      for (bool otr : {true, false}) {
        const HANDLE contact = host.AddContact(false);
        if (otr) host.SetSetting(contact, "OTR", "Encrypted", kValueByte, 1);
        host.SetContactAccount(contact, accountNames[kind]);
        contacts.push_back({contact, otr, kind});
      }
    }
    host.SetPluginSetting("Account/IRC", 0);
  }));
  // The toggled account as the host reports it changed; a record of the test's own, so that the
  // senders need not read the host's array while the main thread reallocates it.
  static char toggledModule[] = "JABBER";
  static ProtoAccount toggledRecord{kProtoAccountSize, toggledModule, 1, u"account", nullptr, 1, 1, 2, 0,
                                    nullptr, nullptr, 0, 0};
  std::atomic<long> chainCalls{0};
  host.chainAction = [&](ChainRecord*) {
    if (++chainCalls % 8 == 0)
      host.NotifyEvent(kEvtAccListChanged, kAccountChanged, reinterpret_cast<LPARAM>(&toggledRecord));
  };
  // The page lives on this thread, which applies while the senders run.
  optionstest::OptionsWindow& window = optionstest::ProgramWindow();
  std::string error;
  ASSERT_TRUE(optionstest::OpenPluginPage(window, error)) << error;

  constexpr int kSenders = 4;
  constexpr int kMessagesEach = 300;
  constexpr int kAppliesAtLeast = 40;
  std::atomic<int> applies{0};
  std::atomic<int> sendersDone{0};
  std::atomic<bool> stop{false};
  std::atomic<int> problems{0}, onlyOld{0}, onlyNew{0}, toggledOn{0}, toggledOff{0};
  std::mutex firstProblemMutex;
  std::string firstProblem;

  auto report = [&](const std::string& what) {
    ++problems;
    std::lock_guard<std::mutex> lock(firstProblemMutex);
    if (firstProblem.empty()) firstProblem = what;
  };
  const std::vector<std::u16string> fragments = {u"<b>", u"</b>", u"<p>", u"<br>", u"<a href=\"x\">", u"</a>",
                                                 u"&amp;", u"&lt;", u"[b]", u"[/b]", u"[color=red]", u"[/color]",
                                                 u"<", u">", u"text ", u"\u00fc", u"\u65e5"};
  const std::vector<Settings> mixes = Mixes();
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&, t] {
      std::mt19937 rng(6100 + t);
      std::uniform_int_distribution<int> pick(0, 5);
      for (int i = 0; !stop && (i < kMessagesEach || applies < kAppliesAtLeast); ++i) {
        const int choice = pick(rng);
        const Service service = choice < 2 ? Service::Recv : choice < 4 ? Service::Send : Service::SendW;
        const DWORD flags = (choice % 2 == 0) ? kFlagUtf8 : kFlagUnicodePair;
        const Contact& contact = contacts[static_cast<std::size_t>(i) % contacts.size()];
        const std::u16string wide = RandomText(rng, fragments, 16);
        const std::string bytes =
            (flags & kFlagUtf8) ? testhost::Utf8Message(wide) : testhost::PairMessage(wide, 1252);
        const Delivery outcome = Deliver(service, contact.handle, flags, bytes, Placement::Guarded);
        if (outcome.chainCalls != 1 || outcome.result != host.chainResult || !outcome.pointerRestored ||
            !outcome.entryUnchanged) {
          report("message " + Hex(bytes) + ": chain calls " + std::to_string(outcome.chainCalls) +
                 (outcome.pointerRestored ? "" : ", text pointer not restored") +
                 (outcome.entryUnchanged ? "" : ", entry text changed"));
          continue;
        }
        // An unchecked account's messages go on as they came; a toggled one's may, or may be
        // filtered by the settings; a checked one's follow the settings alone.
        const bool unfilteredAllowed = contact.account != kChecked;
        bool allowed = outcome.chainSawEntry && outcome.call.bytes == bytes && unfilteredAllowed;
        for (const Settings& s : mixes) {
          if (contact.account == kUnchecked) break;
          const std::optional<std::string> expected = ReferenceFilter(service, flags, bytes, s, 1252, contact.encrypted);
          if (outcome.call.bytes == expected.value_or(bytes) && outcome.chainSawEntry == !expected) allowed = true;
        }
        const std::optional<std::string> old = ReferenceFilter(service, flags, bytes, kA, 1252, contact.encrypted);
        const std::optional<std::string> now = ReferenceFilter(service, flags, bytes, kB, 1252, contact.encrypted);
        if (!allowed)
          report(std::string(ServiceName(service)) + " message " + Hex(bytes) + " of account " +
                 accountNames[contact.account] + " gave " + Hex(outcome.call.bytes) + "; old settings give " +
                 Show(old) + ", new ones " + Show(now));
        // The toggled account's encrypted contact is in scope under both settings: only the
        // account's choice decides.
        if (contact.account == kToggled && contact.encrypted) ++(outcome.chainSawEntry ? toggledOff : toggledOn);
        if (contact.account == kChecked && old != now) {
          if (outcome.call.bytes == old.value_or(bytes)) ++onlyOld;
          if (outcome.call.bytes == now.value_or(bytes)) ++onlyNew;
        }
        if (i % 50 == 0) host.ClearLog();
      }
      ++sendersDone;
    });
  }
  // Apply from this thread's own message loop, alternating between the two settings.
  Settings lastApplied = kA;
  bool toNew = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  bool toggledFiltered = true;
  while (sendersDone < kSenders && std::chrono::steady_clock::now() < deadline) {
    toggledFiltered = !toggledFiltered;
    host.SetPluginSetting("Account/JABBER", toggledFiltered);
    host.RenameAccount("JABBER", toggledFiltered ? u"on" : u"off");  // reported as changed
    lastApplied = toNew ? kB : kA;
    optionstest::CheckBoxesFor(window, lastApplied);
    optionstest::Apply(window);
    ++applies;
    toNew = !toNew;
    optionstest::PumpMessages();
    std::this_thread::yield();
  }
  const bool timedOut = sendersDone < kSenders;
  stop = true;
  for (std::thread& sender : senders) sender.join();
  optionstest::ClosePage(window);

  EXPECT_FALSE(timedOut);
  EXPECT_EQ(problems, 0) << "first: " << firstProblem;
  EXPECT_GE(applies, kAppliesAtLeast);
  EXPECT_GT(onlyOld, 0) << "messages saw the old settings";
  EXPECT_GT(onlyNew, 0) << "messages saw the new settings";
  EXPECT_GT(toggledOn, 0) << "messages saw the toggled account checked";
  EXPECT_GT(toggledOff, 0) << "messages saw it unchecked";
  // The database holds what the page applied last.
  auto stored = [&](const char* name) { return host.Setting(nullptr, "velsum", name).value_or(testhost::StoredValue{}).number; };
  EXPECT_EQ(stored("BBCodes"), lastApplied.bbCodes ? 1u : 0u);
  EXPECT_EQ(stored("HTML"), lastApplied.html ? 1u : 0u);
  EXPECT_EQ(stored("ApplyTo"), lastApplied.applyTo);
  EXPECT_EQ(host.Setting(nullptr, "velsum", "Account/IRC")->number, 0u) << "the unchecked account's choice is kept";
  host.chainAction = nullptr;
  // Every reading of the toggled account's choice is over: memory holds the choice stored last,
  // not an older one that a reading on a sender's thread took before it.
  const Contact& toggled = contacts[4];
  ASSERT_TRUE(toggled.account == kToggled && toggled.encrypted);
  const std::string message = testhost::Utf8Message(u"<b>last</b>");
  ExpectDelivered(Deliver(Service::Recv, toggled.handle, kFlagUtf8, message, Placement::Guarded), message,
                  toggledFiltered ? ReferenceFilter(Service::Recv, kFlagUtf8, message, lastApplied, 1252, true)
                                  : std::nullopt);
  host.UnloadPlugin();
}

}  // namespace
}  // namespace hostile
