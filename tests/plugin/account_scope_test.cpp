// The choice of accounts through the loaded velsum.dll as accounts come, change and go: the
// default of each protocol and the stored choices that override it, an account added while
// running, one that registers late in start-up without an event, a renamed one, a removed one, a
// restart, and the stored settings of earlier versions, which have no choice of accounts at all.
#include <algorithm>
#include <optional>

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

// Each protocol's default, for an account of each kind, and a stored choice that overrides it
// either way. An account of the new kind is known by its record's protocol name, whatever its
// module name; a protocol of the old kind by its module name. A missing protocol name is an
// unknown protocol.
TEST_F(AccountScopeTest, EachProtocolsDefaultAndTheStoredChoiceThatOverridesIt) {
  struct Case {
    const char* protocol;  // null: the record names none
    bool filteredByDefault;
  };
  const Case cases[] = {
      {"IRC", false}, {"JABBER", false}, {"MSN", false}, {"YAHOO", false}, {"GG", false},
      {"AIM", false}, {"ICQ", true},     {"PROTO", true}, {"FACEBOOK", true}, {nullptr, true},
  };
  for (const Case& c : cases) {
    for (const std::optional<bool>& stored : {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
      SCOPED_TRACE(testing::Message() << (c.protocol ? c.protocol : "no protocol name") << ", stored "
                                      << (stored ? (*stored ? "checked" : "unchecked") : "nothing"));
      Host& host = Host::Get();
      if (host.Loaded()) host.UnloadPlugin();
      host.Reset();
      const std::optional<std::string> protocol =
          c.protocol ? std::optional<std::string>(c.protocol) : std::nullopt;
      host.AddAccount("Account_1", u"new kind", 0, true, false, protocol);
      if (c.protocol) host.RegisterOldKindProtocol(c.protocol, 1);
      if (stored) {
        host.SetPluginSetting("Account/Account_1", *stored);
        if (c.protocol) host.SetPluginSetting(std::string("Account/") + c.protocol, *stored);
      }
      const HANDLE newKind = ContactOf("Account_1");
      const HANDLE oldKind = c.protocol ? ContactOf(c.protocol) : nullptr;
      Load();
      const bool expected = stored.value_or(c.filteredByDefault);
      EXPECT_EQ(Filtered(newKind), expected) << "an account of the new kind";
      if (oldKind) {
        EXPECT_EQ(Filtered(oldKind), expected) << "a protocol of the old kind";
      }
      for (const std::string& line : host.Log()) EXPECT_EQ(line.find("WriteSetting"), std::string::npos) << line;
    }
  }
}

// An account added while velsum runs, with the host's event: its stored choice (an account of
// the same module name may have existed before), or its protocol's default.
TEST_F(AccountScopeTest, AccountAddedWhileRunning) {
  Host& host = Host::Get();
  host.AddAccount("ICQ", u"ICQ", 0, true, false, std::string("ICQ"));
  host.SetPluginSetting("Account/Libera", 1);
  host.SetPluginSetting("Account/Home", 0);
  const HANDLE jabber = ContactOf("JABBER_1"), libera = ContactOf("Libera"), home = ContactOf("Home"),
               fresh = ContactOf("FRESH");
  Load();
  host.AddAccount("JABBER_1", u"Jabber", 1, true, true, std::string("JABBER"));
  EXPECT_FALSE(Filtered(jabber)) << "a new plain-text account";
  host.AddAccount("Libera", u"Libera", 2, true, true, std::string("IRC"));
  EXPECT_TRUE(Filtered(libera)) << "its stored choice is read when the host reports it";
  host.AddAccount("Home", u"Home", 3, true, true, std::string("ICQ"));
  EXPECT_FALSE(Filtered(home));
  host.AddAccount("FRESH", u"Fresh", 4, true, true);
  EXPECT_TRUE(Filtered(fresh)) << "a new account of a protocol velsum does not know";
}

// The order of start-up. The host loads plugins in the order of their file names, so the
// ModulesLoaded handler of a plugin after velsum runs after velsum's; a protocol of the old kind
// that registers there becomes an account that no event reports, and the first message can come
// as soon as start-up ends. However the host came to know the account, its stored choice, or its
// protocol's default, governs its first message after a restart, before the Options dialog is
// ever opened, in every direction; the database is read once for it meanwhile.
TEST_F(AccountScopeTest, TheStoredChoiceGovernsTheFirstMessageAfterARestart) {
  enum class Registers { kInLoad, kInModulesLoaded, kLaterWithItsEvent };
  struct Order {
    const char* name;
    const char* pluginFile;
    Registers when;
    long listReadsBefore;  // how often velsum had read the host's list when the plugin registered it
  };
  const Order orders[] = {
      {"in the Load of a plugin loaded before velsum", "aim_proto.dll", Registers::kInLoad, 0},
      {"in the Load of a plugin loaded after velsum", "zprotocol.dll", Registers::kInLoad, 1},
      {"in the ModulesLoaded handler of a plugin loaded before velsum", "aim_proto.dll", Registers::kInModulesLoaded,
       1},
      {"in the ModulesLoaded handler of a plugin loaded after velsum, with no event", "zprotocol.dll",
       Registers::kInModulesLoaded, 2},
      {"after start-up, with its event", nullptr, Registers::kLaterWithItsEvent, 0},
  };
  struct Choice {
    const char* module;  // also the protocol's name
    std::optional<bool> stored;
    bool filtered;
  };
  const Choice choices[] = {
      {"TESTPROTO2", false, false},  // the user unchecked it before the restart
      {"IRC", true, true},           // ... checked it
      {"IRC", std::nullopt, false},  // never chose: its protocol's default
      {"TESTPROTO2", std::nullopt, true},
  };
  for (const Order& order : orders) {
    for (const Choice& choice : choices) {
      SCOPED_TRACE(testing::Message() << "registered " << order.name << "; " << choice.module << " stored "
                                      << (choice.stored ? (*choice.stored ? "checked" : "unchecked") : "nothing"));
      Host& host = Host::Get();
      if (host.Loaded()) host.UnloadPlugin();
      host.Reset();
      host.StoreSettings({true, true, false, false, 1});
      const std::string module = choice.module;
      const HANDLE contact = ContactOf(module);
      std::vector<long> listReads;
      if (order.pluginFile) {
        auto registers = [module, &listReads] {
          const Lines log = Host::Get().Log();
          listReads.push_back(std::count(log.begin(), log.end(), "Proto/EnumAccounts"));
          Host::Get().RegisterOldKindProtocol(module, 1);
        };
        Host::OtherPlugin plugin{order.pluginFile, nullptr, nullptr};
        (order.when == Registers::kInLoad ? plugin.load : plugin.modulesLoaded) = registers;
        host.otherPlugins.push_back(plugin);
      }
      // The first run: the account as its protocol comes up, and the choice the user applies.
      host.ClearLog();
      ASSERT_TRUE(host.StartUp());
      if (order.when == Registers::kLaterWithItsEvent) host.AddAccount(module, u"later", 1, true, true, module);
      if (choice.stored) host.SetPluginSetting("Account/" + module, *choice.stored);
      host.ShutDown();

      host.ClearLog();
      ASSERT_TRUE(host.StartUp());
      if (order.pluginFile) {
        EXPECT_EQ(listReads, (std::vector<long>{order.listReadsBefore, order.listReadsBefore}));
      }
      if (order.when == Registers::kLaterWithItsEvent) host.AddAccount(module, u"later", 1, true, true, module);
      const std::string read = "DB/Contact/GetSetting 0:velsum/Account/" + module;
      auto reads = [&] {
        const Lines log = host.Log();
        host.ClearLog();
        return std::count(log.begin(), log.end(), read);
      };
      const bool readInStartUp = reads() > 0;
      EXPECT_EQ(Filtered(contact), choice.filtered) << "the first message";
      EXPECT_EQ(reads(), readInStartUp ? 0 : 1) << "read at the first message only when start-up did not";
      EXPECT_EQ(Filtered(contact), choice.filtered) << "the next messages";
      EXPECT_EQ(reads(), 0);
      EXPECT_TRUE(host.optionsPages.empty()) << "the Options dialog was opened";
      host.ShutDown();
    }
  }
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

// The settings of an earlier version name no account: with accounts of protocols that velsum
// filters by default (ICQ, one it does not know, a disabled one) and contacts of each and of
// none, every message through every service and layout is what the reference gives without
// accounts, and starting writes nothing new. (Accounts of plain-text protocols are left alone by
// default, which earlier versions did not do: the table of defaults shows them.)
TEST_F(AccountScopeTest, SettingsOfEarlierVersionsFilterExactlyAsBefore) {
  Host& host = Host::Get();
  const Settings stored{true, true, true, true, 1};
  host.StoreSettings(stored);
  host.AddAccount("ICQ", u"ICQ", 0, true, false, std::string("ICQ"));
  host.AddAccount("FACEBOOK", u"Facebook", 1, false, false, std::string("FACEBOOK"));
  const HANDLE contacts[] = {ContactOf("ICQ"), ContactOf("FACEBOOK"), host.AddContact(false)};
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
}

}  // namespace
}  // namespace testhost
