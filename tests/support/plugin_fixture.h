// The one fixture of the tests that drive the loaded velsum.dll: a fresh host for every test, the
// plugin started with a database the test prepares and stopped again afterwards, and the checks
// that every delivered message must pass.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "fake_host.h"
#include "messages.h"

namespace testhost {

struct StoredSetting {
  const char* name;
  DWORD value;
};

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override { Host::Get().Reset(); }
  void TearDown() override {
    if (Host::Get().Loaded()) Host::Get().UnloadPlugin();
  }

  // Stores the settings of module "velsum" that are named (ApplyTo as a 32-bit word, the others
  // as bytes; the rest stay absent), creates `contacts` contacts and loads the plugin (velsum.dll
  // unless `dll` names a test build beside it); FilterOrderFix is 2 unless firstStart. The host
  // keeps what the test configured before.
  void Start(std::initializer_list<StoredSetting> settings = {}, int contacts = 1, bool firstStart = false,
             const std::string& dll = "") {
    Host& host = Host::Get();
    for (const StoredSetting& s : settings) host.SetPluginSetting(s.name, s.value);
    if (!firstStart) host.SetPluginSetting("FilterOrderFix", 2);
    Load(contacts, dll);
  }

  // From scratch: unloads a loaded plugin, resets the host, sets the language pack's code page,
  // stores all five settings (and FilterOrderFix 2), creates `contacts` contacts and loads the
  // plugin: velsum.dll beside the running program, or the DLL at `dll`.
  // `prepare`, when given, runs on the fresh host before the settings are stored (accounts, say).
  void Restart(const Settings& settings, unsigned langCodePage, int contacts = 1, const std::string& dll = "",
               const std::function<void()>& prepare = nullptr) {
    Host& host = Host::Get();
    if (host.Loaded()) host.UnloadPlugin();
    host.Reset();
    host.codePage = langCodePage;
    if (prepare) prepare();
    host.StoreSettings(settings);
    Load(contacts, dll);
  }

  HANDLE Contact(std::size_t i = 0) { return Host::Get().Contacts().at(i); }

 private:
  void Load(int contacts, const std::string& dll) {
    Host& host = Host::Get();
    for (int i = 0; i < contacts; ++i) host.AddContact(false);
    ASSERT_TRUE(host.LoadPlugin(dll)) << (dll.empty() ? std::string("velsum.dll") : dll);
    host.ClearLog();
  }
};

// Every delivery must reach the chain once, with the filter's wParam (Deliver's default) and the
// chain's result returned, the entry text untouched and its pointer back in the record.
inline void ExpectSoundDelivery(const Delivery& d) {
  EXPECT_EQ(d.chainCalls, 1);
  EXPECT_EQ(d.result, Host::Get().chainResult);
  EXPECT_EQ(d.call.wParam, 0x77u);
  EXPECT_TRUE(d.pointerRestored);
  EXPECT_TRUE(d.entryUnchanged);
}

inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

}  // namespace testhost
