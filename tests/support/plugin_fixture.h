// A fixture that starts velsum.dll in the host of our own with a database prepared by the test,
// and stops it again afterwards, so that every test sees a freshly loaded plugin.
#pragma once

#include <gtest/gtest.h>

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

  // Stores the settings of module "velsum" (ApplyTo as a 32-bit word, the others as bytes),
  // creates `contacts` contacts and loads the plugin; FilterOrderFix is 2 unless firstStart.
  void Start(std::initializer_list<StoredSetting> settings = {}, int contacts = 1, bool firstStart = false) {
    Host& host = Host::Get();
    for (const StoredSetting& s : settings) host.SetPluginSetting(s.name, s.value);
    if (!firstStart) host.SetPluginSetting("FilterOrderFix", 2);
    for (int i = 0; i < contacts; ++i) host.AddContact(false);
    ASSERT_TRUE(host.LoadPlugin());
    host.ClearLog();
  }

  HANDLE Contact(std::size_t i = 0) { return Host::Get().Contacts().at(i); }
};

inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

}  // namespace testhost
