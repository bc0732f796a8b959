// The choice of accounts: its setting names, what a stored value means, the round trip through
// the database, module names up to 255 characters, many accounts, and readers on other threads
// while choices are saved and accounts appear.
#include <atomic>
#include <chrono>
#include <cstring>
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

class AccountChoiceTest : public LinkedHostTest {
 protected:
  std::optional<testhost::StoredValue> Stored(const std::string& module) {
    return Host::Get().Setting(nullptr, "velsum", Key(module));
  }
};

TEST_F(AccountChoiceTest, WhatAStoredValueMeans) {
  struct Case {
    const char* name;
    BYTE type;  // 0: nothing stored
    DWORD value;
    bool filtered;
  };
  const Case cases[] = {
      {"nothing stored", 0, 0, true},  {"byte 1", kValueByte, 1, true},
      {"byte 0", kValueByte, 0, false}, {"byte 5", kValueByte, 5, true},
      {"dword judged by its first byte, 0x100", kValueDword, 0x100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host::Get().Reset();
    ForgetAccountChoices();
    if (c.type) Host::Get().SetSetting(nullptr, "velsum", "Account/IRC", c.type, c.value);
    LoadAccountChoice("IRC");
    EXPECT_EQ(IsAccountFiltered("IRC"), c.filtered);
    EXPECT_EQ(AnyAccountExcluded(), !c.filtered);
    EXPECT_TRUE(IsAccountFiltered("ICQ")) << "another account is not concerned";
  }
}

TEST_F(AccountChoiceTest, SavedInTheDatabaseAndInMemory) {
  EXPECT_TRUE(IsAccountFiltered("IRC"));
  SaveAccountChoice("IRC", false);
  EXPECT_FALSE(IsAccountFiltered("IRC"));
  ASSERT_TRUE(Stored("IRC"));
  EXPECT_EQ(Stored("IRC")->type, kValueByte);
  EXPECT_EQ(Stored("IRC")->number, 0u);
  // A restart: memory forgotten, the database read again.
  ForgetAccountChoices();
  EXPECT_TRUE(IsAccountFiltered("IRC"));
  LoadAccountChoice("IRC");
  EXPECT_FALSE(IsAccountFiltered("IRC"));
  SaveAccountChoice("IRC", true);
  EXPECT_TRUE(IsAccountFiltered("IRC"));
  EXPECT_EQ(Stored("IRC")->number, 1u);
  EXPECT_FALSE(AnyAccountExcluded());
  // Checking an account that was never unchecked stores it too, and keeps nothing else.
  SaveAccountChoice("ICQ", true);
  EXPECT_EQ(Stored("ICQ")->number, 1u);
  EXPECT_TRUE(IsAccountFiltered("ICQ"));
}

TEST_F(AccountChoiceTest, NullModuleNameIsACheckedAccountAndStoresNothing) {
  Host& host = Host::Get();
  SaveAccountChoice("IRC", false);
  host.ClearLog();
  SaveAccountChoice(nullptr, false);
  LoadAccountChoice(nullptr);
  EXPECT_TRUE(host.Log().empty());
  EXPECT_TRUE(IsAccountFiltered(nullptr));
}

// Module names up to 255 characters, and names that differ only at their end, each keep a
// choice of their own through a restart.
TEST_F(AccountChoiceTest, LongModuleNames) {
  const std::string a = std::string(254, 'x') + "a", b = std::string(254, 'x') + "b", fits(246, 'y');
  SaveAccountChoice(a.c_str(), false);
  SaveAccountChoice(fits.c_str(), false);
  ForgetAccountChoices();
  for (const std::string& module : {a, b, fits}) LoadAccountChoice(module.c_str());
  EXPECT_FALSE(IsAccountFiltered(a.c_str()));
  EXPECT_TRUE(IsAccountFiltered(b.c_str()));
  EXPECT_FALSE(IsAccountFiltered(fits.c_str()));
}

TEST_F(AccountChoiceTest, TwoHundredAccounts) {
  std::vector<std::string> modules;
  for (int i = 0; i < 200; ++i) modules.push_back("ACC" + std::to_string(i));
  for (std::size_t i = 0; i < modules.size(); ++i) SaveAccountChoice(modules[i].c_str(), i % 3 != 0);
  ForgetAccountChoices();
  for (const std::string& m : modules) LoadAccountChoice(m.c_str());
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
// choice is the one memory keeps, as the database does. (Were the database answered outside the
// turns of loading and saving, the held-up reading would put the older choice back.)
TEST_F(AccountChoiceTest, AReadingHeldUpDoesNotPutBackAnOlderChoice) {
  struct Case {
    const char* what;
    void (*newer)();
  };
  const Case cases[] = {
      {"read again", [] {
         Host::Get().SetPluginSetting("Account/IRC", 0);
         LoadAccountChoice("IRC");
       }},
      {"saved", [] { SaveAccountChoice("IRC", false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host& host = Host::Get();
    ForgetAccountChoices();
    host.SetPluginSetting("Account/IRC", 1);
    std::atomic<bool> heldUp{false}, newerDone{false};
    std::thread other;
    host.settingReadAction = [&](HANDLE, const std::string&, const std::string& setting) {
      if (setting != "Account/IRC" || heldUp.exchange(true)) return;
      other = std::thread([&] {
        c.newer();
        newerDone = true;
      });
      // Long enough for the other thread to be done, unless it has to wait for this reading.
      for (int i = 0; i < 100 && !newerDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    LoadAccountChoice("IRC");
    ASSERT_TRUE(other.joinable()) << "the reading never asked the database";
    other.join();
    host.settingReadAction = nullptr;
    EXPECT_EQ(Stored("IRC")->number, 0u);
    EXPECT_FALSE(IsAccountFiltered("IRC")) << "the older choice was put back";
  }
}

}  // namespace
}  // namespace accountstest
