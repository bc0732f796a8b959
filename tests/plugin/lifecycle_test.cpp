// Start-up, shut-down, attachment and update registration of velsum.dll, driven through the
// host of our own exactly as the messenger drives a plugin.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "plugin_fixture.h"
#include "velsum_version.h"

namespace testhost {
namespace {

using Lines = std::vector<std::string>;

// The tests share one Host, whose log of calls they compare with what the plugin should have asked
// for. Tests of start-up itself call LoadPlugin directly, so that the log still holds the calls
// made while loading. After Start the log begins empty, so the lines compared there come from the
// event, contact or unload that follows.
class LifecycleTest : public PluginTest {};

// The two contacts must exist before LoadPlugin, because the plugin walks the contact list while
// it loads.
TEST_F(LifecycleTest, FirstStartOnEmptyDatabaseDetachesOnceThenAttachesEverywhere) {
  Host& host = Host::Get();
  HANDLE a = host.AddContact(false);
  HANDLE b = host.AddContact(false);
  ASSERT_TRUE(host.LoadPlugin());
  const std::string ca = "1000", cb = "1010";
  // The expected lines spell the handles out as hexadecimal text, so the test stops here if the
  // host numbers its contacts differently.
  ASSERT_EQ(a, reinterpret_cast<HANDLE>(0x1000));
  ASSERT_EQ(b, reinterpret_cast<HANDLE>(0x1010));

  // The order matters: one whole walk detaches the filter from both contacts, then FilterOrderFix
  // is stored, and only then does a second walk attach it again. In "=1:2" the 1 is the value type
  // (a byte) and the 2 is the value. Settings are read before the services exist, and the hook for
  // added contacts comes after the attaching walk. The sizes differ between 32-bit and 64-bit
  // builds, hence ForWidth.
  const Lines expected = {
      "LangPack/GetCodePage",
      "Miranda/System/GetMMI size=" + std::to_string(ForWidth(60, 120)),
      "HookEvent Opt/Initialise",
      "DB/Contact/GetSetting 0:velsum/FilterIn",
      "DB/Contact/GetSetting 0:velsum/FilterOut",
      "DB/Contact/GetSetting 0:velsum/BBCodes",
      "DB/Contact/GetSetting 0:velsum/HTML",
      "DB/Contact/GetSetting 0:velsum/ApplyTo",
      "ServiceExists Proto/GetContactBaseAccount",
      "Proto/EnumAccounts",
      "HookEvent Proto/AccListChanged",
      "Proto/RegisterModule size=" + std::to_string(ForWidth(12, 24)) + " velsumFilter type=3000",
      "CreateService velsumFilter/SendMsg",
      "CreateService velsumFilter/SendMsgW",
      "CreateService velsumFilter/RecvMessage",
      "DB/Contact/GetSetting 0:velsum/FilterOrderFix",
      "DB/Contact/FindFirst 0",
      "Proto/RemoveFromContact " + ca + ":velsumFilter",
      "DB/Contact/FindNext " + ca,
      "Proto/RemoveFromContact " + cb + ":velsumFilter",
      "DB/Contact/FindNext " + cb,
      "DB/Contact/WriteSetting 0:velsum/FilterOrderFix=1:2",
      "DB/Contact/FindFirst 0",
      "Proto/AddToContact " + ca + ":velsumFilter",
      "DB/Contact/FindNext " + ca,
      "Proto/AddToContact " + cb + ":velsumFilter",
      "DB/Contact/FindNext " + cb,
      "HookEvent DB/Contact/Added",
      "HookEvent Miranda/System/ModulesLoaded",
  };
  // Comparing whole vectors makes an extra, missing or reordered call fail, not just a wrong one.
  EXPECT_EQ(host.Log(), expected);
  ASSERT_EQ(host.attached.size(), 2u);
  EXPECT_EQ(host.attached[0], std::make_pair(a, std::string("velsumFilter")));
  EXPECT_EQ(host.attached[1], std::make_pair(b, std::string("velsumFilter")));
  // The defaults are not written back: only FilterOrderFix is stored.
  EXPECT_FALSE(host.Setting(nullptr, "velsum", "FilterIn"));
  EXPECT_FALSE(host.Setting(nullptr, "velsum", "ApplyTo"));
}

// With nothing stored, the incoming tags are removed and the outgoing text keeps its bytes, so
// FilterIn must default to on and FilterOut to off.
TEST_F(LifecycleTest, DefaultsFilterIncomingForAllContactsAndLeaveOutgoingAlone) {
  Start({}, 1, /*firstStart=*/true);
  Delivery in = Deliver(Service::Recv, Contact(), kFlagUtf8, Utf8Message(u"<b>x</b>"));
  EXPECT_EQ(in.call.bytes, Bytes({'x', 0}));
  Delivery out = Deliver(Service::Send, Contact(), kFlagUtf8, Utf8Message(u"<b>x</b>"));
  EXPECT_EQ(out.call.bytes, Utf8Message(u"<b>x</b>"));
  // ApplyTo 1 decides alone: the contact's OTR setting is never asked for.
  for (const std::string& line : Host::Get().Log()) EXPECT_EQ(line.find("OTR"), std::string::npos) << line;
}

TEST_F(LifecycleTest, LaterStartDetachesNothing) {
  Start({}, 2);
  Host& host = Host::Get();
  // Unloading leaves the host's database in place, so the second load finds FilterOrderFix already
  // at 2 and both contacts still there.
  host.UnloadPlugin();
  host.ClearLog();
  ASSERT_TRUE(host.LoadPlugin());
  Lines log = host.Log();
  for (const std::string& line : log) EXPECT_EQ(line.find("RemoveFromContact"), std::string::npos) << line;
  EXPECT_EQ(std::count(log.begin(), log.end(), "Proto/AddToContact 1000:velsumFilter"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Proto/AddToContact 1010:velsumFilter"), 1);
  // A later start must not write any setting, FilterOrderFix included.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("WriteSetting") != std::string::npos; }), 0);
}

// The stored 1 shows that the plugin compares with 2 and does not merely ask whether the setting
// exists. The contact is detached once and the value is raised to 2, so the next start leaves it
// alone.
TEST_F(LifecycleTest, FilterOrderFixOtherThanTwoTriggersTheDetach) {
  Host& host = Host::Get();
  host.SetSetting(nullptr, "velsum", "FilterOrderFix", kValueByte, 1);
  host.AddContact(false);
  ASSERT_TRUE(host.LoadPlugin());
  Lines log = host.Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Proto/RemoveFromContact 1000:velsumFilter"), 1);
  EXPECT_EQ(host.Setting(nullptr, "velsum", "FilterOrderFix")->number, 2u);
}

// The walk over the contacts finds none, yet the setting must still be written. Otherwise a later
// start, with contacts by then, would detach them all.
TEST_F(LifecycleTest, DatabaseWithoutContactsStillRecordsTheFix) {
  Host& host = Host::Get();
  ASSERT_TRUE(host.LoadPlugin());
  std::optional<StoredValue> fix = host.Setting(nullptr, "velsum", "FilterOrderFix");
  ASSERT_TRUE(fix);
  EXPECT_EQ(fix->type, kValueByte);
  EXPECT_EQ(fix->number, 2u);
  EXPECT_TRUE(host.attached.empty());
}

TEST_F(LifecycleTest, ContactAddedAtRunTimeGetsTheFilterAtOnce) {
  Start({}, 0);
  Host& host = Host::Get();
  // With notify set, the host raises the contact-added event, and the plugin's hook attaches the
  // filter before AddContact returns. The database was empty, so the new contact is 1000.
  HANDLE fresh = host.AddContact(/*notify=*/true);
  EXPECT_EQ(host.Log(), Lines{"Proto/AddToContact 1000:velsumFilter"});
  ASSERT_EQ(host.attached.size(), 1u);
  EXPECT_EQ(host.attached[0].first, fresh);
}

// velsum.dll is built without an update host: it has no address to give an update manager and
// asks for none, whether one is there or not. At the end of module loading it only lists the
// accounts again (for the protocols of the old kind that registered after Load).
TEST_F(LifecycleTest, WithoutUpdateHostModulesLoadedCallsNothing) {
  for (bool offered : {false, true}) {
    SCOPED_TRACE(offered ? "update manager offered" : "no update manager");
    Host& host = Host::Get();
    // Reset and the unload at the end give both rounds a fresh plugin and database. The offer is
    // made after Start but still in time, since only the modules-loaded event could lead the
    // plugin to ask for it.
    host.Reset();
    Start();
    host.offerUpdateManager = offered;
    host.NotifyEvent(kEvtModulesLoaded, 0, 0);
    EXPECT_EQ(host.Log(), Lines{"Proto/EnumAccounts"});
    EXPECT_FALSE(host.lastUpdate);
    host.UnloadPlugin();
  }
}

// Nor does a made-up address or any text of the update registration reach the shipped DLL.
TEST_F(LifecycleTest, ShippedDllHoldsNoAddressAndNoUpdateRecordTexts) {
  Start();
  char path[MAX_PATH];
  // The path is taken from the loaded module, so the bytes searched are those of the DLL under
  // test and not of another copy.
  DWORD n = GetModuleFileNameA(GetModuleHandleA("velsum.dll"), path, MAX_PATH);
  ASSERT_GT(n, 0u);
  std::ifstream file(std::string(path, n), std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. Binary mode and the iterator pair keep NUL bytes, so the search covers the whole
  // file.
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A failed or empty read would make each search below succeed for the wrong reason.
  ASSERT_GT(bytes.size(), 4096u);
  for (const char* text : {".invalid", "http://", "miranda_plugins", "UpdaterAUTOREGISTER", "Velsum version"})
    EXPECT_EQ(bytes.find(text), std::string::npos) << text;
}

// The plugin frame as a build given an update host, an e-mail and a homepage makes it
// (velsum_addressed.dll, built with updates.example.org, velsum@example.org and
// https://www.example.org/velsum/).
class AddressedLifecycleTest : public PluginTest {
 protected:
  // Hides the fixture's own Start, so tests of this class load the other DLL with no stored
  // settings, one contact and a start that is not the first.
  void Start() { PluginTest::Start({}, 1, false, "velsum_addressed.dll"); }
};

TEST_F(AddressedLifecycleTest, WithoutUpdateManagerModulesLoadedOnlyAsks) {
  Start();
  Host& host = Host::Get();
  host.NotifyEvent(kEvtModulesLoaded, 0, 0);
  // The parentheses around Lines are needed because the preprocessor would split the macro's
  // arguments at the comma inside the braces.
  EXPECT_EQ(host.Log(), (Lines{"Proto/EnumAccounts", "ServiceExists Update/Register"}));
  EXPECT_FALSE(host.lastUpdate);
}

TEST_F(AddressedLifecycleTest, UpdateManagerGetsTheRegistrationRecord) {
  Start();
  Host& host = Host::Get();
  host.offerUpdateManager = true;
  host.NotifyEvent(kEvtModulesLoaded, 0, 0);
  EXPECT_EQ(host.Log(), (Lines{"Proto/EnumAccounts", "ServiceExists Update/Register", "Update/Register"}));
  ASSERT_TRUE(host.lastUpdate);
  const UpdateRecord& u = *host.lastUpdate;
  EXPECT_EQ(u.cbSize, ForWidth(52, 104));
  EXPECT_STREQ(u.componentName, "velsum");
  // The ordinary version address and prefix stay empty; the version page and its prefix are given
  // in the beta fields instead.
  EXPECT_EQ(u.versionUrl, nullptr);
  EXPECT_EQ(u.versionPrefix, nullptr);
  EXPECT_EQ(u.versionPrefixLength, 0);
  EXPECT_STREQ(u.updateUrl, "UpdaterAUTOREGISTER");
  EXPECT_STREQ(u.betaVersionUrl, "https://updates.example.org/miranda_plugins/ver_velsum.html");
  // The prefix is a byte pointer with a length, so it is compared by length and not as a C string.
  // The 15 bytes include the space after "version".
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(u.betaVersionPrefix), u.betaVersionPrefixLength), "Velsum version ");
  EXPECT_EQ(u.betaVersionPrefixLength, 15);
  EXPECT_STREQ(u.betaUpdateUrl, "https://updates.example.org/miranda_plugins/velsum.zip");
  EXPECT_EQ(host.lastUpdateVersion, VELSUM_VERSION_TEXT);
  EXPECT_EQ(u.versionTextLength, static_cast<int>(std::strlen(VELSUM_VERSION_TEXT)));
  EXPECT_STREQ(u.changelogUrl, "https://updates.example.org/wsvn/mim_plugs/velsum/?op=log&rev=0&sc=0&isdir=1");
}

// A host without the memory-manager table leaves it empty: the version text is the same, and
// nothing is called through the empty table.
TEST_F(AddressedLifecycleTest, UpdateRegistrationWithoutTheMemoryManagerTable) {
  Host& host = Host::Get();
  // This must come before Start, because the plugin asks for the table (Miranda/System/GetMMI)
  // while it loads. The update manager may be offered later, as it is asked for only when the
  // modules are loaded.
  host.offerMemoryManager = false;
  Start();
  host.offerUpdateManager = true;
  host.NotifyEvent(kEvtModulesLoaded, 0, 0);
  ASSERT_TRUE(host.lastUpdate);
  EXPECT_EQ(host.lastUpdateVersion, VELSUM_VERSION_TEXT);
  EXPECT_EQ(host.lastUpdate->versionTextLength, static_cast<int>(std::strlen(VELSUM_VERSION_TEXT)));
}

TEST_F(AddressedLifecycleTest, InfoRecordCarriesTheGivenAddresses) {
  Start();
  PLUGININFOEX* ex = Host::Get().pluginInfoEx(0x00080000);
  ASSERT_NE(ex, nullptr);
  EXPECT_STREQ(ex->authorEmail, "velsum@example.org");
  EXPECT_STREQ(ex->homepage, "https://www.example.org/velsum/");
  EXPECT_STREQ(ex->shortName, "velsum");
}

TEST_F(LifecycleTest, UnloadTakesEverythingDownInOrder) {
  Start();
  Host& host = Host::Get();
  EXPECT_EQ(host.UnloadPlugin(), 0);
  // The groups come down in the reverse of their creation: the last two hooks first, then the
  // services, then the two hooks made before them. Within their group the services go in the order
  // they were created. No contact is detached, so the attachments outlast the unload.
  const Lines expected = {
      "UnhookEvent Miranda/System/ModulesLoaded", "UnhookEvent DB/Contact/Added",
      "DestroyService velsumFilter/SendMsg",      "DestroyService velsumFilter/SendMsgW",
      "DestroyService velsumFilter/RecvMessage",  "UnhookEvent Proto/AccListChanged",
      "UnhookEvent Opt/Initialise",
  };
  EXPECT_EQ(host.Log(), expected);
  EXPECT_TRUE(host.HookedEvents().empty());
  EXPECT_FALSE(host.ServiceExists("velsumFilter/RecvMessage"));
}

TEST_F(LifecycleTest, InfoRecordsAndInterfaces) {
  Start();
  Host& host = Host::Get();
  PLUGININFOEX* ex = host.pluginInfoEx(0x00080000);
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(ex->cbSize, ForWidth(56, 88));
  EXPECT_STREQ(ex->shortName, "velsum");
  EXPECT_EQ(ex->version, static_cast<DWORD>((VELSUM_VERSION_MAJOR << 24) | (VELSUM_VERSION_MINOR << 16) |
                                             (VELSUM_VERSION_RELEASE << 8) | VELSUM_VERSION_BUILD));
  EXPECT_STREQ(ex->description, "Removes HTML tags from messages, optionally replacing them with bbcodes");
  EXPECT_EQ(ex->flags, 0);
  EXPECT_EQ(ex->replacesDefaultModule, 0);
  EXPECT_STREQ(ex->author, "The velsum developers");
  EXPECT_STREQ(ex->copyright, "Copyright (C) 2026 The velsum developers");
  // The project has no address of its own: the host shows no e-mail and no homepage link, and
  // finds empty texts rather than null pointers.
  EXPECT_STREQ(ex->authorEmail, "");
  EXPECT_STREQ(ex->homepage, "");
  const MUUID zero{};
  EXPECT_NE(std::memcmp(&ex->uuid, &zero, sizeof zero), 0);

  // Both calls hand out the same record and differ in the size they write to it. The call
  // therefore lowers ex->cbSize too, which is why the full size is checked before it and again
  // after it.
  PLUGININFO* legacy = host.pluginInfo(0x00030000);
  EXPECT_EQ(legacy, reinterpret_cast<PLUGININFO*>(ex));
  EXPECT_EQ(legacy->cbSize, ForWidth(40, 72));
  // Asked again for the full record, the plugin gives its full size.
  EXPECT_EQ(host.pluginInfoEx(0x00080000)->cbSize, ForWidth(56, 88));

  // The list ends with an all-zero id, so entry 0 is the single interface and entry 1 the end
  // mark. The interface id must also differ from the plugin's own.
  MUUID* interfaces = host.pluginInterfaces();
  ASSERT_NE(interfaces, nullptr);
  EXPECT_NE(std::memcmp(&interfaces[0], &zero, sizeof zero), 0);
  EXPECT_NE(std::memcmp(&interfaces[0], &ex->uuid, sizeof zero), 0);
  EXPECT_EQ(std::memcmp(&interfaces[1], &zero, sizeof zero), 0);
}

TEST_F(LifecycleTest, StoredSettingsAreReadAsTheyAre) {
  struct Case {
    const char* name;
    std::initializer_list<StoredSetting> stored;
    bool incomingFiltered, outgoingFiltered;
  };
  // A flag counts as on for any value but 0. ApplyTo is tested by its bits: 0x101 has bit 0 set
  // and filters like 1, while 4 has neither of the two low bits and filters nothing.
  const Case cases[] = {
      {"defaults", {}, true, false},
      {"flag of 5 reads as on", {{"FilterOut", 5}}, true, true},
      {"FilterIn off", {{"FilterIn", 0}}, false, false},
      {"ApplyTo as a whole word", {{"FilterOut", 1}, {"ApplyTo", 0x101}}, true, true},
      {"ApplyTo 0 filters nothing", {{"FilterOut", 1}, {"ApplyTo", 0}}, false, false},
      {"ApplyTo above bit 1 only", {{"ApplyTo", 4}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host::Get().Reset();
    Start(c.stored);
    Delivery in = Deliver(Service::Recv, Contact(), kFlagUtf8, Utf8Message(u"<i>x</i>"));
    Delivery out = Deliver(Service::Send, Contact(), kFlagUtf8, Utf8Message(u"<i>x</i>"));
    EXPECT_EQ(in.call.bytes == Utf8Message(u"x"), c.incomingFiltered);
    // Outgoing tags are encoded, not removed, so the filtered form here differs from the incoming
    // one.
    EXPECT_EQ(out.call.bytes == Utf8Message(u"&lt;i&gt;x&lt;/i&gt;"), c.outgoingFiltered);
    Host::Get().UnloadPlugin();
  }
}

// Two pages with the same group and title, each with a tab name, which the host shows as the tabs
// of one page: "General" with dialog 109 and "Accounts" with dialog 110. The texts are ANSI.
TEST_F(LifecycleTest, OptionsInitialiseAddsTheTwoTabs) {
  Start();
  Host& host = Host::Get();
  // The made-up first parameter must reach Opt/AddPage unchanged, as the log lines show in
  // hexadecimal.
  host.NotifyEvent(kEvtOptionsInitialise, 0xC0FFEE, 0);
  EXPECT_EQ(host.Log(), (Lines{"Opt/AddPage c0ffee", "Opt/AddPage c0ffee"}));
  ASSERT_EQ(host.optionsPages.size(), 2u);
  struct Tab {
    const char* name;
    int dialog;
  };
  const Tab tabs[] = {{"General", 109}, {"Accounts", 110}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(tabs[i].name);
    const OptionsPage& page = host.optionsPages[i];
    EXPECT_EQ(page.cbSize, ForWidth(68, 120));
    EXPECT_EQ(page.position, -790000000);
    EXPECT_STREQ(page.title, "velsum");
    EXPECT_NE(page.dialogProc, nullptr);
    // The template is a number packed into a pointer, so the pointers are compared; reading it as
    // a string would access address 109 or 110.
    EXPECT_EQ(page.dialogTemplate, MAKEINTRESOURCEA(tabs[i].dialog));
    EXPECT_EQ(page.instance, GetModuleHandleA("velsum.dll"));
    EXPECT_EQ(page.icon, nullptr);
    EXPECT_STREQ(page.group, "Plugins");
    EXPECT_EQ(page.groupPosition, 0);
    EXPECT_EQ(page.groupIcon, nullptr);
    EXPECT_EQ(page.flags, 4u) << "ANSI title, group and tab name";
    for (int field : page.reservedInts) EXPECT_EQ(field, 0);
    EXPECT_EQ(page.reservedPointer, nullptr);
    EXPECT_EQ(page.reservedCount, 0);
    EXPECT_STREQ(page.tab, tabs[i].name);
    EXPECT_EQ(page.reservedParam, 0);
  }
  EXPECT_NE(host.optionsPages[0].dialogProc, host.optionsPages[1].dialogProc) << "each tab has its own procedure";
}

// A host before 0.8 knows the record only without its last field, whose value velsum leaves
// zero, and refuses the whole one: each tab is added again in the shorter record, tab name and
// all, which hosts since 0.6 take. A host that takes neither gets no page, and nothing more.
TEST_F(LifecycleTest, AHostThatRefusesTheWholeRecordGetsTheShorterOne) {
  const int whole = ForWidth(68, 120), shorter = ForWidth(64, 112);
  const std::string added = "Opt/AddPage c0ffee", refusedWhole = added + " refused size=" + std::to_string(whole),
                    refusedShorter = added + " refused size=" + std::to_string(shorter);
  struct Case {
    const char* name;
    std::vector<int> accepted;
    Lines log;
    int pageSize;  // 0: no page
  };
  const Case cases[] = {
      {"0.8 and later", {whole, shorter, ForWidth(60, 104), ForWidth(40, 72)}, {added, added}, whole},
      {"0.6 and 0.7", {shorter, ForWidth(60, 104), ForWidth(40, 72)}, {refusedWhole, added, refusedWhole, added},
       shorter},
      {"older", {ForWidth(60, 104), ForWidth(40, 72)},
       {refusedWhole, refusedShorter, refusedWhole, refusedShorter}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host& host = Host::Get();
    if (host.Loaded()) host.UnloadPlugin();
    host.Reset();
    host.offerAccounts = false;  // hosts before 0.8 have none
    Start();
    host.optionsPageSizes = c.accepted;
    host.NotifyEvent(kEvtOptionsInitialise, 0xC0FFEE, 0);
    EXPECT_EQ(host.Log(), c.log);
    ASSERT_EQ(host.optionsPages.size(), c.pageSize ? 2u : 0u);
    const char* const tabs[] = {"General", "Accounts"};
    for (std::size_t i = 0; i < host.optionsPages.size(); ++i) {
      const OptionsPage& page = host.optionsPages[i];
      EXPECT_EQ(page.cbSize, c.pageSize);
      EXPECT_STREQ(page.tab, tabs[i]);
      EXPECT_STREQ(page.title, "velsum");
      EXPECT_STREQ(page.group, "Plugins");
      EXPECT_EQ(page.flags, 4u);
      EXPECT_EQ(page.dialogTemplate, MAKEINTRESOURCEA(109 + i));
      EXPECT_NE(page.dialogProc, nullptr);
    }
  }
}

}  // namespace
}  // namespace testhost
