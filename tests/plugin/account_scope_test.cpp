// The choice of accounts through the loaded velsum.dll as accounts come, change and go: an
// account added while running, a renamed one, a removed one, a restart, and the stored settings
// of earlier versions, which have no choice of accounts at all.
#include <algorithm>

#include "plugin_fixture.h"
#include "reference.h"

namespace testhost {
namespace {

using Lines = std::vector<std::string>;

class AccountScopeTest : public PluginTest {
 protected:
  // Whether a message of the contact through each filter service is filtered; the answers of
  // the three services must agree.
  bool Filtered(HANDLE contact) {
    int filtered = 0;
    for (Service service : {Service::Recv, Service::Send, Service::SendW}) {
      const std::string input = Utf8Message(u"<b>x</b>");
      const Delivery d = Deliver(service, contact, kFlagUtf8, input);
      EXPECT_EQ(d.chainCalls, 1);
      EXPECT_TRUE(d.pointerRestored);
      filtered += !d.chainSawEntry;
    }
    EXPECT_TRUE(filtered == 0 || filtered == 3) << ServiceName(Service::Recv) << " and the send services disagree";
    return filtered == 3;
  }
  // A contact of the account, created before the plugin starts.
  HANDLE ContactOf(const std::string& module) {
    const HANDLE contact = Host::Get().AddContact(false);
    Host::Get().SetContactAccount(contact, module);
    return contact;
  }
  // Both directions filtered (FilterIn and FilterOut on), FilterOrderFix 2.
  void Load() {
    Host& host = Host::Get();
    host.StoreSettings({true, true, false, false, 1});
    ASSERT_TRUE(host.LoadPlugin());
  }
};

// An account added while velsum runs is filtered until unchecked. Its stored choice (an account
// of the same module name may have existed before) is read when the host reports it, or, for a
// protocol of the old kind, which registers without an event, when module loading ends.
TEST_F(AccountScopeTest, AccountAddedWhileRunning) {
  Host& host = Host::Get();
  host.AddAccount("ICQ", u"ICQ", 0, true, false);
  host.SetPluginSetting("Account/ICQ", 0);  // keeps the table of unchecked accounts in use
  host.SetPluginSetting("Account/IRC", 0);
  host.SetPluginSetting("Account/YAHOO", 0);
  const HANDLE fresh = ContactOf("JABBER"), irc = ContactOf("IRC"), yahoo = ContactOf("YAHOO");
  Load();
  EXPECT_TRUE(Filtered(irc)) << "an account the host does not list yet counts as checked";
  host.AddAccount("JABBER", u"Jabber", 1);
  EXPECT_TRUE(Filtered(fresh)) << "a new account is checked";
  host.AddAccount("IRC", u"Libera", 2);
  EXPECT_FALSE(Filtered(irc)) << "its stored choice is read when the host reports it";
  host.AddAccount("YAHOO", u"YAHOO", 3, true, /*notify=*/false);
  EXPECT_TRUE(Filtered(yahoo));
  host.NotifyEvent(kEvtModulesLoaded, 0, 0);
  EXPECT_FALSE(Filtered(yahoo)) << "read again when module loading ends";
}

TEST_F(AccountScopeTest, RenamedAccountKeepsItsChoice) {
  Host& host = Host::Get();
  host.AddAccount("ICQ", u"ICQ", 0, true, false);
  host.AddAccount("IRC", u"Libera", 1, true, false);
  host.SetPluginSetting("Account/IRC", 0);
  const HANDLE icq = ContactOf("ICQ"), irc = ContactOf("IRC");
  Load();
  host.RenameAccount("IRC", u"OFTC");
  host.RenameAccount("ICQ", u"Home");
  EXPECT_FALSE(Filtered(irc));
  EXPECT_TRUE(Filtered(icq));
}

// A removed account's stored choice stays in the database and concerns no one; the other
// accounts' choices and the next start are as they were.
TEST_F(AccountScopeTest, RemovedAccountsChoiceDoesNoHarm) {
  Host& host = Host::Get();
  host.AddAccount("ICQ", u"ICQ", 0, true, false);
  host.AddAccount("IRC", u"Libera", 1, true, false);
  host.AddAccount("MSN", u"MSN", 2, true, false);
  host.SetPluginSetting("Account/IRC", 0);
  host.SetPluginSetting("Account/MSN", 0);
  const HANDLE icq = ContactOf("ICQ"), msn = ContactOf("MSN"), orphan = Host::Get().AddContact(false);
  Load();
  host.RemoveAccount("IRC");
  EXPECT_TRUE(Filtered(icq));
  EXPECT_FALSE(Filtered(msn));
  EXPECT_TRUE(Filtered(orphan)) << "a contact without an account";
  ASSERT_TRUE(host.Setting(nullptr, "velsum", "Account/IRC"));
  EXPECT_EQ(host.Setting(nullptr, "velsum", "Account/IRC")->number, 0u);
  host.UnloadPlugin();
  ASSERT_TRUE(host.LoadPlugin());
  EXPECT_TRUE(Filtered(icq));
  EXPECT_FALSE(Filtered(msn));
}

// The choice is read from the database at every start and forgotten at Unload: a start with the
// same database keeps it, a start after the setting changed follows the setting.
TEST_F(AccountScopeTest, ChoiceSurvivesARestart) {
  Host& host = Host::Get();
  host.AddAccount("ICQ", u"ICQ", 0, true, false);
  host.AddAccount("IRC", u"Libera", 1, true, false);
  host.SetPluginSetting("Account/IRC", 0);
  const HANDLE icq = ContactOf("ICQ"), irc = ContactOf("IRC");
  Load();
  EXPECT_FALSE(Filtered(irc));
  host.UnloadPlugin();
  ASSERT_TRUE(host.LoadPlugin());
  EXPECT_FALSE(Filtered(irc));
  EXPECT_TRUE(Filtered(icq));
  host.UnloadPlugin();
  host.SetPluginSetting("Account/IRC", 1);
  ASSERT_TRUE(host.LoadPlugin());
  EXPECT_TRUE(Filtered(irc));
}

// The settings of an earlier version name no account: with accounts and contacts of each, every
// message through every service and layout is what the reference gives without accounts, no
// contact's account is asked for, and starting writes nothing new.
TEST_F(AccountScopeTest, SettingsOfEarlierVersionsFilterExactlyAsBefore) {
  Host& host = Host::Get();
  const Settings stored{true, true, true, true, 1};
  host.StoreSettings(stored);
  host.AddAccount("ICQ", u"ICQ", 0, true, false);
  host.AddAccount("IRC", u"Libera", 1, false, false);
  const HANDLE contacts[] = {ContactOf("ICQ"), ContactOf("IRC"), host.AddContact(false)};
  ASSERT_TRUE(host.LoadPlugin());
  for (const std::string& line : host.Log()) EXPECT_EQ(line.find("WriteSetting"), std::string::npos) << line;
  host.ClearLog();
  const std::u16string text = u"<b>1 < 2</b> [i]x[/i] &amp;";
  for (HANDLE contact : contacts) {
    for (Service service : {Service::Recv, Service::Send, Service::SendW}) {
      for (const auto& [flags, bytes] : {std::pair<DWORD, std::string>{kFlagUtf8, Utf8Message(text)},
                                         {kFlagUnicodePair, PairMessage(text, 1252)}}) {
        SCOPED_TRACE(testing::Message() << ServiceName(service) << ", flags " << flags);
        const Delivery d = Deliver(service, contact, flags, bytes);
        const std::optional<std::string> expected = ReferenceFilter(service, flags, bytes, stored, 1252);
        ASSERT_TRUE(expected);
        EXPECT_EQ(Hex(d.call.bytes), Hex(*expected));
      }
    }
  }
  const Lines log = host.Log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("GetContactBaseAccount") != std::string::npos; }),
            0);
}

}  // namespace
}  // namespace testhost
