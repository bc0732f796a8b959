// The choice of accounts: its setting names, the default of each protocol and the stored choice
// that overrides it, the round trip through the database, an account first met by a filter,
// module names up to 255 characters, many accounts, and readers on other threads while choices
// are saved and accounts appear.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "linked_host.h"

namespace accountstest {
namespace {

using testhost::Host;

std::string Key(const std::string& module) {
  char key[kMaxSettingName + 1];
  const std::size_t length = AccountChoiceKey(module.c_str(), key);
  EXPECT_EQ(length, std::strlen(key));
  return key;
}

// The setting names are part of the stored format: a change would lose every user's choice.
TEST(AccountChoiceKey, ModuleNameAfterAPrefixOrShortenedWithAHash) {
  EXPECT_EQ(Key("ICQ"), "Account/ICQ");
  EXPECT_EQ(Key("JABBER_1"), "Account/JABBER_1");
  EXPECT_EQ(Key(""), "Account/");
  const std::string fits(246, 'm');
  EXPECT_EQ(Key(fits), "Account/" + fits);
  // Longer names keep as much as fits and end in "#" and a hash of the whole name, so that names
  // that differ only beyond the kept part still get settings of their own.
  std::set<std::string> keys;
  for (std::size_t length : {247u, 248u, 254u, 255u}) {
    for (char last : {'a', 'b'}) {
      const std::string module = std::string(length - 1, 'm') + last;
      const std::string key = Key(module);
      SCOPED_TRACE(testing::Message() << "length " << length << ", last " << last);
      EXPECT_EQ(key.size(), kMaxSettingName);
      EXPECT_EQ(key.compare(0, 8 + 237, "Account/" + module.substr(0, 237)), 0);
      EXPECT_EQ(key[8 + 237], '#');
      keys.insert(key);
    }
  }
  EXPECT_EQ(keys.size(), 8u) << "every long name has a setting of its own";
}

// Every protocol with a default of its own, and the names that are not one of them: the name is
// compared exactly, and a missing name is an unknown protocol.
TEST(DefaultOfProtocol, PlainTextAndOwnHtmlProtocolsAreLeftAloneEveryOtherIsFiltered) {
  struct Case {
    const char* protocol;
    ProtocolDefault byDefault;
  };
  const Case cases[] = {
      {"IRC", ProtocolDefault::kPlainText},   {"JABBER", ProtocolDefault::kPlainText},
      {"MSN", ProtocolDefault::kPlainText},   {"YAHOO", ProtocolDefault::kPlainText},
      {"GG", ProtocolDefault::kPlainText},    {"AIM", ProtocolDefault::kOwnHtml},
      {"ICQ", ProtocolDefault::kFiltered},    {"PROTO", ProtocolDefault::kFiltered},
      {"FACEBOOK", ProtocolDefault::kFiltered}, {nullptr, ProtocolDefault::kFiltered},
      {"", ProtocolDefault::kFiltered},       {"irc", ProtocolDefault::kFiltered},
      {"Jabber", ProtocolDefault::kFiltered}, {"IRC_1", ProtocolDefault::kFiltered},
      {"IR", ProtocolDefault::kFiltered},     {"AIM ", ProtocolDefault::kFiltered},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DefaultOfProtocol(c.protocol), c.byDefault) << (c.protocol ? c.protocol : "(null)");
}

class AccountChoiceTest : public LinkedHostTest {
 protected:
  std::optional<testhost::StoredValue> Stored(const std::string& module) {
    return Host::Get().Setting(nullptr, "velsum", Key(module));
  }
  // How often the account's setting was read since the log was last cleared.
  int Reads(const std::string& module) {
    const std::string line = "DB/Contact/GetSetting 0:velsum/" + Key(module);
    const std::vector<std::string> log = Host::Get().Log();
    return static_cast<int>(std::count(log.begin(), log.end(), line));
  }
};

// The stored value decides, both ways, whatever the protocol's default; without one the
// protocol's default does.
TEST_F(AccountChoiceTest, AStoredChoiceWinsOverTheDefaultBothWays) {
  struct Case {
    const char* name;
    BYTE type;  // 0: nothing stored
    DWORD value;
    const char* protocol;
    bool filtered;
  };
  const Case cases[] = {
      {"nothing stored, an unknown protocol", 0, 0, "PROTO", true},
      {"nothing stored, a plain-text protocol", 0, 0, "IRC", false},
      {"nothing stored, a protocol with HTML of its own", 0, 0, "AIM", false},
      {"nothing stored, ICQ", 0, 0, "ICQ", true},
      {"nothing stored, no protocol name", 0, 0, nullptr, true},
      {"byte 1, a plain-text protocol", kValueByte, 1, "IRC", true},
      {"byte 1, a protocol with HTML of its own", kValueByte, 1, "AIM", true},
      {"byte 0, ICQ", kValueByte, 0, "ICQ", false},
      {"byte 0, an unknown protocol", kValueByte, 0, "PROTO", false},
      {"byte 0, no protocol name", kValueByte, 0, nullptr, false},
      {"byte 5, a plain-text protocol", kValueByte, 5, "JABBER", true},
      {"dword judged by its first byte, 0x100", kValueDword, 0x100, "PROTO", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host::Get().Reset();
    ForgetAccountChoices();
    if (c.type) Host::Get().SetSetting(nullptr, "velsum", "Account/ACC", c.type, c.value);
    LoadAccountChoice("ACC", c.protocol);
    EXPECT_EQ(IsAccountFiltered("ACC"), c.filtered);
    EXPECT_TRUE(IsAccountFiltered("OTHER")) << "another account is not concerned";
    EXPECT_FALSE(Stored("ACC") && !c.type) << "a default is never stored";
  }
}

TEST_F(AccountChoiceTest, SavedInTheDatabaseAndInMemory) {
  LoadAccountChoice("IRC", "IRC");
  EXPECT_FALSE(IsAccountFiltered("IRC"));
  SaveAccountChoice("IRC", true);
  EXPECT_TRUE(IsAccountFiltered("IRC"));
  ASSERT_TRUE(Stored("IRC"));
  EXPECT_EQ(Stored("IRC")->type, kValueByte);
  EXPECT_EQ(Stored("IRC")->number, 1u);
  // A restart: memory forgotten, the database read again.
  ForgetAccountChoices();
  LoadAccountChoice("IRC", "IRC");
  EXPECT_TRUE(IsAccountFiltered("IRC"));
  SaveAccountChoice("IRC", false);
  EXPECT_FALSE(IsAccountFiltered("IRC"));
  EXPECT_EQ(Stored("IRC")->number, 0u);
  // An account never read before is stored and kept as well.
  SaveAccountChoice("ICQ", false);
  EXPECT_EQ(Stored("ICQ")->number, 0u);
  EXPECT_FALSE(IsAccountFiltered("ICQ"));
}

TEST_F(AccountChoiceTest, NullModuleNameIsACheckedAccountAndStoresNothing) {
  Host& host = Host::Get();
  SaveAccountChoice("IRC", false);
  host.ClearLog();
  SaveAccountChoice(nullptr, false);
  LoadAccountChoice(nullptr, "IRC");
  EXPECT_TRUE(IsAccountFiltered(nullptr));
  EXPECT_TRUE(host.Log().empty());
}

// An account that memory does not hold when a filter asks: a protocol of the old kind that
// registered without telling anyone. Its stored choice is read then, once; without one its
// module name, which is its protocol's name, gives the default.
TEST_F(AccountChoiceTest, AnAccountFirstMetByAFilterIsReadOnce) {
  Host& host = Host::Get();
  struct Case {
    std::string module;
    std::optional<DWORD> stored;
    bool filtered;
  };
  const Case cases[] = {
      {"LATE", 0, false},  {"IRC", std::nullopt, false}, {"AIM", 1, true},
      {"ICQ", std::nullopt, true}, {"OTHER", std::nullopt, true},
      {std::string(255, 'M'), 0, false},  // the longest name that a place holds
  };
  for (const Case& c : cases)
    if (c.stored) host.SetPluginSetting(Key(c.module), *c.stored);
  host.ClearLog();
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.module);
      EXPECT_EQ(IsAccountFiltered(c.module.c_str()), c.filtered);
      EXPECT_EQ(Reads(c.module), 1);
    }
  }
  // Loading and saving find it in memory like any other account.
  SaveAccountChoice("LATE", true);
  EXPECT_TRUE(IsAccountFiltered("LATE"));
  LoadAccountChoice("ICQ", "ICQ");
  host.SetPluginSetting("Account/ICQ", 0);
  LoadAccountChoice("ICQ", "ICQ");
  EXPECT_FALSE(IsAccountFiltered("ICQ"));
}

// Far more accounts first met by filters than memory sets places aside for, and a module name
// too long for one: each still gets its stored choice, from memory or read again.
TEST_F(AccountChoiceTest, ManyAccountsFirstMetByFilters) {
  Host& host = Host::Get();
  std::vector<std::string> modules;
  for (int i = 0; i < 300; ++i) modules.push_back("LATE" + std::to_string(i));
  modules.push_back(std::string(300, 'X'));
  for (std::size_t i = 0; i < modules.size(); ++i)
    if (i % 3 == 0) host.SetPluginSetting(Key(modules[i]), 0);
  for (int round = 0; round < 2; ++round)
    for (std::size_t i = 0; i < modules.size(); ++i)
      EXPECT_EQ(IsAccountFiltered(modules[i].c_str()), i % 3 != 0) << modules[i] << ", round " << round;
  // Forgotten at Unload: the next start reads them again, into places of its own.
  ForgetAccountChoices();
  host.SetPluginSetting(Key(modules[1]), 0);
  EXPECT_FALSE(IsAccountFiltered(modules[1].c_str()));
}

// Module names up to 255 characters, and names that differ only at their end, each keep a
// choice of their own through a restart.
TEST_F(AccountChoiceTest, LongModuleNames) {
  const std::string a = std::string(254, 'x') + "a", b = std::string(254, 'x') + "b", fits(246, 'y');
  SaveAccountChoice(a.c_str(), false);
  SaveAccountChoice(fits.c_str(), false);
  ForgetAccountChoices();
  for (const std::string& module : {a, b, fits}) LoadAccountChoice(module.c_str(), "PROTO");
  EXPECT_FALSE(IsAccountFiltered(a.c_str()));
  EXPECT_TRUE(IsAccountFiltered(b.c_str()));
  EXPECT_FALSE(IsAccountFiltered(fits.c_str()));
}

TEST_F(AccountChoiceTest, TwoHundredAccounts) {
  std::vector<std::string> modules;
  for (int i = 0; i < 200; ++i) modules.push_back("ACC" + std::to_string(i));
  for (std::size_t i = 0; i < modules.size(); ++i) SaveAccountChoice(modules[i].c_str(), i % 3 != 0);
  ForgetAccountChoices();
  for (const std::string& m : modules) LoadAccountChoice(m.c_str(), "IRC");
  for (std::size_t i = 0; i < modules.size(); ++i) EXPECT_EQ(IsAccountFiltered(modules[i].c_str()), i % 3 != 0) << modules[i];
}

// Readers on other threads while this one saves choices and adds accounts to memory: an account
// that stays unchecked is never seen checked, one never touched never unchecked, and a toggled
// one is seen both ways.
TEST_F(AccountChoiceTest, ReadersWhileChoicesAreSaved) {
  SaveAccountChoice("Fixed", false);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<long> sawOn{0}, sawOff{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop) {
        if (IsAccountFiltered("Fixed")) ++wrong;
        if (!IsAccountFiltered("Never")) ++wrong;
        (IsAccountFiltered("Toggled") ? sawOn : sawOff)++;
      }
    });
  }
  for (int i = 0; i < 3000; ++i) {
    SaveAccountChoice("Toggled", i % 2 == 1);
    const std::string fresh = "New" + std::to_string(i);
    SaveAccountChoice(fresh.c_str(), false);
    if (i % 100 == 0) std::this_thread::yield();
  }
  stop = true;
  for (std::thread& r : readers) r.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(sawOn, 0);
  EXPECT_GT(sawOff, 0);
  EXPECT_FALSE(IsAccountFiltered("New2999"));
}

// A reading of a choice held up between the database's answer and the keeping of it, while on
// another thread the account's choice is read again after it changed, or is saved: the newer
// choice is the one memory keeps, as the database does. The held-up reading is a loading (the
// other thread waits for its turn) or a filter's first meeting of the account (nobody waits for
// it, and it must not keep its older answer over the newer choice). Were the database answered
// outside the turns of loading and saving, or did a filter keep what it read regardless, the
// held-up reading would put the older choice back.
TEST_F(AccountChoiceTest, AReadingHeldUpDoesNotPutBackAnOlderChoice) {
  struct Newer {
    const char* what;
    void (*run)();
  };
  const Newer newers[] = {
      {"read again", [] {
         Host::Get().SetPluginSetting("Account/IRC", 0);
         LoadAccountChoice("IRC", "PROTO");
       }},
      {"saved", [] { SaveAccountChoice("IRC", false); }},
  };
  for (const bool byFilter : {false, true}) {
    for (const Newer& newer : newers) {
      SCOPED_TRACE(std::string(byFilter ? "a filter's reading, " : "a loading, ") + newer.what);
      Host& host = Host::Get();
      ForgetAccountChoices();
      host.SetPluginSetting("Account/IRC", 1);
      std::atomic<bool> heldUp{false}, newerDone{false};
      std::thread other;
      host.settingReadAction = [&](HANDLE, const std::string&, const std::string& setting) {
        if (setting != "Account/IRC" || heldUp.exchange(true)) return;
        other = std::thread([&] {
          newer.run();
          newerDone = true;
        });
        // Long enough for the other thread to be done, unless it has to wait for this reading;
        // behind a filter's reading it never waits, so its end is awaited.
        const int waits = byFilter ? 2500 : 100;
        for (int i = 0; i < waits && !newerDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      };
      if (byFilter) {
        IsAccountFiltered("IRC");  // the old or the new choice, for this message
        EXPECT_TRUE(newerDone) << "the other thread waited for a filter";
      } else {
        LoadAccountChoice("IRC", "PROTO");
      }
      ASSERT_TRUE(other.joinable()) << "the reading never asked the database";
      other.join();
      host.settingReadAction = nullptr;
      EXPECT_EQ(Stored("IRC")->number, 0u);
      EXPECT_FALSE(IsAccountFiltered("IRC")) << "the older choice was put back";
    }
  }
}

}  // namespace
}  // namespace accountstest
