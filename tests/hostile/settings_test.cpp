// What the stored settings turn into, through the options page and the filters: a flag stored as
// 5 reads as 1 and is written back as 1; an absent setting takes its default, each on its own;
// the contact's "OTR" "Encrypted" value is judged by its first byte whatever type it is stored
// as. (Absent "Encrypted" and flags read as on are covered by the plugin tests as well.)
#include "hostile.h"
#include "options_window.h"

namespace hostile {
namespace {

using testhost::Host;

class SettingsTest : public HostileTest {
 protected:
  // The page's check boxes when it opens, then Apply without touching them. The page is closed
  // again before the plugin is unloaded.
  Settings OpenAndApply() {
    optionstest::OptionsWindow& window = optionstest::ProgramWindow();
    std::string error;
    EXPECT_TRUE(optionstest::OpenPluginPage(window, error)) << error;
    if (!window.page) return {};
    const Settings shown = optionstest::CheckedBoxes(window);
    optionstest::Apply(window);
    optionstest::ClosePage(window);
    return shown;
  }
  testhost::StoredValue Stored(const char* name) {
    return Host::Get().Setting(nullptr, "velsum", name).value_or(testhost::StoredValue{});
  }
  void ExpectStored(const Settings& s) {
    for (auto [name, value] : {std::pair<const char*, bool>{"FilterIn", s.filterIn}, {"FilterOut", s.filterOut},
                               {"BBCodes", s.bbCodes}, {"HTML", s.html}}) {
      EXPECT_EQ(Stored(name).type, kValueByte) << name;
      EXPECT_EQ(Stored(name).number, value ? 1u : 0u) << name;
    }
    EXPECT_EQ(Stored("ApplyTo").type, kValueDword);
    EXPECT_EQ(Stored("ApplyTo").number, s.applyTo);
  }
};

TEST_F(SettingsTest, FlagStoredAsFiveReadsAsOneAndIsWrittenBackAsOne) {
  if (!optionstest::HaveDisplay()) GTEST_SKIP() << "the options page needs a display (DISPLAY is not set)";
  Host& host = Host::Get();
  for (const char* flag : {"FilterIn", "FilterOut", "BBCodes", "HTML"}) host.SetPluginSetting(flag, 5);
  host.SetPluginSetting("ApplyTo", 1);
  Start();
  const Settings on{true, true, true, true, 1};
  // The filters take the flags as on: both conversions of each direction run.
  for (Service service : {Service::Recv, Service::Send}) {
    const std::string message = testhost::Utf8Message(u"<b>x</b> [i]y[/i]");
    ExpectDelivered(Deliver(service, Contact(), kFlagUtf8, message, Placement::Guarded), message,
                    ReferenceFilter(service, kFlagUtf8, message, on, 1252));
  }
  EXPECT_TRUE(OpenAndApply() == on) << "the page shows every flag checked";
  ExpectStored(on);
}

TEST_F(SettingsTest, EachAbsentSettingTakesItsDefault) {
  if (!optionstest::HaveDisplay()) GTEST_SKIP() << "the options page needs a display (DISPLAY is not set)";
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, DWORD>> stored;
    Settings shown;
  };
  const Case cases[] = {
      {"nothing stored", {}, {true, false, false, false, 1}},
      {"only FilterIn", {{"FilterIn", 0}}, {false, false, false, false, 1}},
      {"only FilterOut", {{"FilterOut", 1}}, {true, true, false, false, 1}},
      {"only BBCodes and HTML", {{"BBCodes", 1}, {"HTML", 1}}, {true, false, true, true, 1}},
      {"only ApplyTo", {{"ApplyTo", 2}}, {true, false, false, false, 2}},
      {"all but ApplyTo", {{"FilterIn", 0}, {"FilterOut", 1}, {"BBCodes", 1}, {"HTML", 0}}, {false, true, true, false, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host& host = Host::Get();
    if (host.Loaded()) host.UnloadPlugin();
    host.Reset();
    for (auto [name, value] : c.stored) host.SetPluginSetting(name, value);
    Start();
    const Settings shown = OpenAndApply();
    EXPECT_TRUE(shown == c.shown) << "page shows FilterIn " << shown.filterIn << " FilterOut " << shown.filterOut
                                  << " BBCodes " << shown.bbCodes << " HTML " << shown.html << " ApplyTo " << shown.applyTo;
    ExpectStored(c.shown);
  }
}

TEST_F(SettingsTest, OtrEncryptedIsJudgedByItsFirstByteWhateverItsType) {
  struct Case {
    const char* name;
    BYTE type;
    DWORD value;
    bool encrypted;
  };
  const Case cases[] = {
      {"byte 0", kValueByte, 0, false},         {"byte 5", kValueByte, 5, true},
      {"word 0x100", kValueWord, 0x100, false}, {"word 0x101", kValueWord, 0x101, true},
      {"dword 0x10000", kValueDword, 0x10000, false}, {"dword 1", kValueDword, 1, true},
  };
  Host& host = Host::Get();
  Host::Get().StoreSettings({true, true, false, false, 2});
  Start();
  const std::string message = testhost::Utf8Message(u"<b>x</b>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.SetSetting(Contact(), "OTR", "Encrypted", c.type, c.value);
    for (Service service : {Service::Recv, Service::Send, Service::SendW}) {
      const std::optional<std::string> expected =
          ReferenceFilter(service, kFlagUtf8, message, {true, true, false, false, 2}, 1252, c.encrypted);
      EXPECT_EQ(expected.has_value(), c.encrypted);
      ExpectDelivered(Deliver(service, Contact(), kFlagUtf8, message, Placement::Guarded), message, expected);
    }
  }
}

}  // namespace
}  // namespace hostile
