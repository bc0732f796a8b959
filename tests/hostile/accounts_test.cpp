// The choice of accounts against hostile hosts and accounts, through the loaded plugin: no
// accounts, a host without the account services, records with null fields and null pointers,
// events with nothing or nonsense attached, a 255-character module name, 200 accounts, an
// account removed between two readings of the list. Nothing crashes, every message is delivered
// as the reference and the choice say, and no stored setting is lost.
#include <string>
#include <vector>

#include "account_choice.h"
#include "hostile.h"

namespace hostile {
namespace {

using testhost::Host;

const Settings kBothWays{true, true, false, false, 1};

class AccountsTest : public HostileTest {
 protected:
  void Load() {
    Host::Get().StoreSettings(kBothWays);
    ASSERT_TRUE(Host::Get().LoadPlugin());
  }
  HANDLE ContactOf(const std::string& module) {
    const HANDLE contact = Host::Get().AddContact(false);
    Host::Get().SetContactAccount(contact, module);
    return contact;
  }
  // A message of the contact through every service, filtered as the reference says or, when
  // the contact's account is unchecked, delivered as it came.
  void ExpectMessages(HANDLE contact, bool filtered) {
    const std::string message = testhost::Utf8Message(u"<b>1 < 2</b>");
    for (Service service : {Service::Recv, Service::Send, Service::SendW}) {
      SCOPED_TRACE(ServiceName(service));
      const std::optional<std::string> expected =
          filtered ? ReferenceFilter(service, kFlagUtf8, message, kBothWays, 1252) : std::nullopt;
      ExpectDelivered(Deliver(service, contact, kFlagUtf8, message, Placement::Guarded), message, expected);
    }
  }
  std::optional<testhost::StoredValue> Stored(const std::string& key) {
    return Host::Get().Setting(nullptr, "velsum", key);
  }
};

// A host that lists no accounts but names a contact's account, as it does for a protocol that
// registered without an event, governs the contact's messages by the account's stored choice; a
// host without the account services names no account, and every contact is filtered.
TEST_F(AccountsTest, NoAccountsOrNoAccountServices) {
  for (bool services : {true, false}) {
    SCOPED_TRACE(services ? "a host that lists no accounts" : "a host without the account services");
    Host& host = Host::Get();
    if (host.Loaded()) host.UnloadPlugin();
    host.Reset();
    host.offerAccounts = services;
    host.SetPluginSetting("Account/ICQ", 0);
    const HANDLE icq = ContactOf("ICQ"), irc = ContactOf("IRC");
    Load();
    host.NotifyEvent(kEvtModulesLoaded, 0, 0);
    ExpectMessages(icq, !services);
    ExpectMessages(irc, !services);  // unchecked by default
    EXPECT_EQ(Stored("Account/ICQ")->number, 0u) << "the stored choice stays";
    EXPECT_FALSE(Stored("Account/IRC")) << "a default is never stored";
  }
}

// Null entries in the host's array, records with a null module name or display name, and
// events without a record, with a record without a module name, and with an unknown wParam.
TEST_F(AccountsTest, NullRecordsAndFieldsAndOddEvents) {
  Host& host = Host::Get();
  host.AddAccount("IRC", u"Libera", 0, true, false);
  host.SetPluginSetting("Account/IRC", 0);
  static char noName[] = "NONAME";
  static ProtoAccount nullModule{kProtoAccountSize, nullptr, 1, u"x", nullptr, 1, 1, 0, 0, nullptr, nullptr, 0, 0};
  static ProtoAccount nullName{kProtoAccountSize, noName, 1, nullptr, nullptr, 1, 1, 0, 0, nullptr, nullptr, 0, 0};
  host.enumAccountsAction = [](std::vector<ProtoAccount*>& array) {
    array.insert(array.begin(), nullptr);
    array.push_back(&nullModule);
    array.push_back(&nullName);
    array.push_back(nullptr);
  };
  host.SetPluginSetting("Account/NONAME", 0);
  const HANDLE irc = ContactOf("IRC"), noNameContact = ContactOf("NONAME"), icq = ContactOf("ICQ");
  Load();
  host.NotifyEvent(kEvtModulesLoaded, 0, 0);
  for (WPARAM what : {kAccountAdded, kAccountChanged, kAccountRemoved, kAccountUpgraded, kAccountEnabledOrDisabled,
                      WPARAM(0), WPARAM(99)}) {
    host.NotifyEvent(kEvtAccListChanged, what, 0);
    host.NotifyEvent(kEvtAccListChanged, what, reinterpret_cast<LPARAM>(&nullModule));
    host.NotifyEvent(kEvtAccListChanged, what, reinterpret_cast<LPARAM>(&nullName));
  }
  ExpectMessages(irc, false);
  ExpectMessages(noNameContact, false);
  ExpectMessages(icq, true);
}

// A module name of 255 characters keeps its stored choice; its contacts cannot be told by the
// host (no module names of 32 characters or more) and are filtered. 31 characters still can.
TEST_F(AccountsTest, LongModuleNames) {
  Host& host = Host::Get();
  const std::string longest(255, 'L'), told(31, 'T'), untold(32, 'U');
  char key[kMaxSettingName + 1];
  AccountChoiceKey(longest.c_str(), key);
  const std::string longKey = key;
  for (const std::string& module : {longest, told, untold}) host.AddAccount(module, u"long", 0, true, false);
  host.SetPluginSetting(longKey, 0);
  host.SetPluginSetting("Account/" + told, 0);
  host.SetPluginSetting("Account/" + untold, 0);
  const HANDLE a = ContactOf(longest), b = ContactOf(told), c = ContactOf(untold);
  Load();
  ExpectMessages(a, true);
  ExpectMessages(b, false);
  ExpectMessages(c, true);
  host.RenameAccount(longest, u"renamed");
  host.RemoveAccount(longest);
  EXPECT_EQ(Stored(longKey)->number, 0u);
}

// 200 accounts, every third unchecked, with a contact each: each message follows its account's
// choice with one request for the contact's account.
TEST_F(AccountsTest, TwoHundredAccounts) {
  Host& host = Host::Get();
  std::vector<HANDLE> contacts;
  for (int i = 0; i < 200; ++i) {
    const std::string module = "ACC" + std::to_string(i);
    host.AddAccount(module, u"account", i % 5, true, false);
    if (i % 3 == 0) host.SetPluginSetting("Account/" + module, 0);
    contacts.push_back(ContactOf(module));
  }
  Load();
  host.ClearLog();
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    ExpectMessages(contacts[static_cast<std::size_t>(i)], i % 3 != 0);
  }
  int asked = 0;
  for (const std::string& line : host.Log()) asked += line.find("GetContactBaseAccount") != std::string::npos;
  EXPECT_EQ(asked, 200 * 3);
}

// The list changes between the reading at Load and the one when module loading ends: an
// account removed in between, one added without an event, and the array reallocated meanwhile.
TEST_F(AccountsTest, AccountRemovedBetweenTwoReadings) {
  Host& host = Host::Get();
  host.AddAccount("ICQ", u"ICQ", 0, true, false);
  host.AddAccount("IRC", u"Libera", 1, true, false);
  host.SetPluginSetting("Account/IRC", 0);
  host.SetPluginSetting("Account/MSN", 0);
  const HANDLE icq = ContactOf("ICQ"), irc = ContactOf("IRC"), msn = ContactOf("MSN");
  Load();
  host.RemoveAccount("IRC");
  host.AddAccount("MSN", u"MSN", 2, true, false);
  host.NotifyEvent(kEvtModulesLoaded, 0, 0);
  ExpectMessages(icq, true);
  ExpectMessages(msn, false);
  ExpectMessages(irc, false);  // the host still names the removed account: its choice stands
  EXPECT_EQ(Stored("Account/IRC")->number, 0u);
  EXPECT_EQ(Stored("Account/MSN")->number, 0u);
}

}  // namespace
}  // namespace hostile
