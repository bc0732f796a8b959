// The "Accounts" tab of velsum.dll's options page in a real window: the host's Options dialog
// shows the plugin's two pages as the tabs of one entry, and the accounts tab is driven through
// its list's real check boxes. What it lists, what Apply stores and what the filters then do with
// the messages of an account's contact. Needs an X display (Wine draws the windows on it).
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "options_window.h"
#include "plugin_fixture.h"

namespace optionstest {
void PrintTo(const ListedAccount& a, std::ostream* os) {
  *os << "'" << testhost::Utf8(a.name) << "' " << (a.checked ? "[x]" : "[ ]");
}
}  // namespace optionstest

namespace testhost {
namespace {

using optionstest::kAccountsTab;
using optionstest::kGeneralTab;
using optionstest::ListedAccount;
using optionstest::ParentMessage;
using Lines = std::vector<std::string>;
using Listed = std::vector<ListedAccount>;

const ParentMessage kChanged{PSM_CHANGED, 0, 0};

struct SampleAccount {
  const char* module;
  std::u16string name;
  int order;
  bool enabled = true;
  const char* protocol = Host::kUnknownProtocol;  // null: the record names none
};

// The write of one account's choice as the host's log shows it.
std::string ChoiceWrite(const std::string& module, bool filtered) {
  return "DB/Contact/WriteSetting 0:velsum/Account/" + module + "=1:" + (filtered ? "1" : "0");
}

// What a test may ask the dialog translation to do to the accounts tab: the control's new text.
struct Translation {
  int control;
  std::u16string text;
};
std::vector<Translation> g_translations;
INT_PTR (*g_hostCallService)(const char*, WPARAM, LPARAM) = nullptr;
std::vector<HWND> g_translatedDialogs;

// "LangPack/TranslateDialog" as a language pack does it, on the way into the host: the dialog's
// texts in the pack's language, set as UTF-16.
INT_PTR InterceptCallService(const char* name, WPARAM wParam, LPARAM lParam) {
  if (std::strcmp(name, kSvcTranslateDialog) == 0 && lParam) {
    const HWND dialog = reinterpret_cast<const TranslateDialogRequest*>(lParam)->dialog;
    g_translatedDialogs.push_back(dialog);
    for (const Translation& t : g_translations)
      if (HWND control = GetDlgItem(dialog, t.control))
        SetWindowTextW(control, reinterpret_cast<const wchar_t*>(t.text.c_str()));
  }
  return g_hostCallService(name, wParam, lParam);
}

class AccountsTabTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    g_translations.clear();
    g_translatedDialogs.clear();
  }
  void TearDown() override {
    optionstest::ClosePage(window_);
    if (g_hostCallService) Host::Get().link.CallService = g_hostCallService;
    g_hostCallService = nullptr;
    PluginTest::TearDown();
  }

  // The host's accounts, known before the plugin starts.
  void AddAccounts(const std::vector<SampleAccount>& accounts) {
    for (const SampleAccount& a : accounts)
      Host::Get().AddAccount(a.module, a.name, a.order, a.enabled, false,
                             a.protocol ? std::optional<std::string>(a.protocol) : std::nullopt);
  }

  // Loads the plugin with the stored settings and the host's accounts; one contact.
  void Load(const std::vector<SampleAccount>& accounts, const std::vector<StoredSetting>& settings = {}) {
    Host& host = Host::Get();
    AddAccounts(accounts);
    for (const StoredSetting& s : settings) host.SetPluginSetting(s.name, s.value);
    ASSERT_NO_FATAL_FAILURE(Start());
    g_hostCallService = host.link.CallService;
    host.link.CallService = InterceptCallService;
  }

  // Opens the Options dialog on the tab named `tab`, as the host reopens the tab last used. Only
  // what opening did stays in the log.
  void Open(const std::string& tab = kAccountsTab) {
    Host::Get().ClearLog();
    std::string error;
    ASSERT_TRUE(optionstest::OpenPluginPage(window_, error, tab)) << error;
  }

  void ShowTab(const std::string& tab) {
    std::string error;
    ASSERT_TRUE(optionstest::ShowTab(window_, tab, error)) << error;
  }

  void Click(int item) {
    window_.received.clear();
    ASSERT_TRUE(optionstest::ClickAccount(window_, item)) << "no check box on line " << item;
  }

  HWND AccountsControl(int id) { return GetDlgItem(optionstest::TabPage(window_, kAccountsTab), id); }
  bool Visible(int id) { return (GetWindowLongPtrW(AccountsControl(id), GWL_STYLE) & WS_VISIBLE) != 0; }

  Lines Writes() {
    Lines writes;
    for (const std::string& line : Host::Get().Log())
      if (line.rfind("DB/Contact/WriteSetting", 0) == 0) writes.push_back(line);
    return writes;
  }

  // What the receive filter hands on for a message of the contact: the IRC line "<Bob> hi" loses
  // its nick when filtered.
  std::string Received(HANDLE contact) {
    return Deliver(Service::Recv, contact, kFlagUtf8, Utf8Message(u"<Bob> hi")).call.bytes;
  }
  const std::string kFiltered = Utf8Message(u" hi"), kUnfiltered = Utf8Message(u"<Bob> hi");

  optionstest::OptionsWindow& window_ = optionstest::ProgramWindow();
};

const std::vector<SampleAccount> kThreeAccounts = {
    {"JABBER", u"Jabber", 0}, {"IRC", u"Libera.Chat", 1}, {"ICQ", u"ICQ", 2}};

TEST_F(AccountsTabTest, TheTwoPagesAreTabsOfOneEntryAndEachIsCreatedWhenShown) {
  Load(kThreeAccounts);
  Open(kGeneralTab);
  EXPECT_EQ(optionstest::TabNames(window_), (std::vector<std::string>{"General", "Accounts"}));
  EXPECT_EQ(optionstest::TabPage(window_, kAccountsTab), nullptr) << "created before its tab was shown";
  EXPECT_EQ(Host::Get().Log().size(), 3u) << "two pages added, the general one translated";
  Host::Get().ClearLog();

  ShowTab(kAccountsTab);
  const HWND accounts = optionstest::TabPage(window_, kAccountsTab);
  ASSERT_NE(accounts, nullptr);
  EXPECT_EQ(window_.page, accounts);
  EXPECT_EQ(GetParent(accounts), window_.frame);
  ASSERT_EQ(g_translatedDialogs.size(), 2u);
  EXPECT_EQ(g_translatedDialogs[1], accounts) << "the accounts tab is translated like the general one";
  const Lines log = Host::Get().Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "LangPack/TranslateDialog size=" + std::to_string(ForWidth(16, 24)) + " flags=0 none");
  EXPECT_EQ(std::count(log.begin(), log.end(), "Proto/EnumAccounts"), 1) << "the accounts are read once, now";
  EXPECT_TRUE(Writes().empty());
  EXPECT_TRUE(window_.received.empty());
  EXPECT_TRUE(Visible(optionstest::kAccountList));
  EXPECT_FALSE(Visible(optionstest::kNoAccountsLine));

  // Back and forth: each page is created once and keeps its state.
  ShowTab(kGeneralTab);
  EXPECT_EQ(optionstest::TabPage(window_, kAccountsTab), accounts);
  ShowTab(kAccountsTab);
  EXPECT_EQ(window_.page, accounts);
  EXPECT_EQ(g_translatedDialogs.size(), 2u);
}

TEST_F(AccountsTabTest, ListsEveryAccountInTheUsersOrderByDisplayName) {
  struct Case {
    const char* name;
    std::vector<SampleAccount> accounts;
    bool unicodeHost;
    unsigned codePage;
    std::vector<StoredSetting> stored;
    Listed listed;
  };
  const Case cases[] = {
      {"the user's order, not the host's by module name",
       {{"ICQ", u"ICQ", 2}, {"IRC", u"Libera.Chat", 1}, {"JABBER", u"Jabber", 0}},
       true, 1252, {},
       {{u"Jabber", true}, {u"Libera.Chat", true}, {u"ICQ", true}}},
      {"disabled accounts are listed, marked",
       {{"AIM", u"AIM", 0, false}, {"MSN", u"Messenger", 1}, {"YAHOO", u"Yahoo", 2, false}},
       true, 1252, {},
       {{u"AIM (disabled)", true}, {u"Messenger", true}, {u"Yahoo (disabled)", true}}},
      {"check boxes show the stored choice; other values count as checked",
       {{"ICQ", u"ICQ", 0}, {"IRC", u"Libera.Chat", 1}, {"MSN", u"Messenger", 2}},
       true, 1252, {{"Account/IRC", 0}, {"Account/MSN", 5}},
       {{u"ICQ", true}, {u"Libera.Chat", false}, {u"Messenger", true}}},
      {"an account without a display name shows its module name",
       {{"GG", u"", 0}, {"GG_2", u"", 1, false}},
       true, 1252, {},
       {{u"GG", true}, {u"GG_2 (disabled)", true}}},
      {"an account left alone by default says why, and shows its stored choice",
       {{"Libera", u"Libera.Chat", 0, true, "IRC"}, {"AIM", u"AIM", 1, true, "AIM"}, {"ICQ", u"ICQ", 2, true, "ICQ"},
        {"MSN", u"MSN", 3, false, "MSN"}, {"JABBER_1", u"Jabber", 4, true, "JABBER"},
        {"GG", u"", 5, true, "GG"}, {"NOPROTO", u"No protocol", 6, true, nullptr}},
       true, 1252, {{"Account/JABBER_1", 1}},
       {{u"Libera.Chat (sends plain text)", false}, {u"AIM (handles its own HTML)", false}, {u"ICQ", true},
        {u"MSN (sends plain text) (disabled)", false}, {u"Jabber (sends plain text)", true},
        {u"GG (sends plain text)", false}, {u"No protocol", true}}},
      {"Japanese and Cyrillic names in a Unicode host",
       {{"JABBER", u"\u65e5\u672c\u8a9e\u306e\u30a2\u30ab\u30a6\u30f3\u30c8", 0},
        {"ICQ", u"\u0420\u0430\u0431\u043e\u0442\u0430", 1}},
       true, 1252, {{"Account/ICQ", 0}},
       {{u"\u65e5\u672c\u8a9e\u306e\u30a2\u30ab\u30a6\u30f3\u30c8", true},
        {u"\u0420\u0430\u0431\u043e\u0442\u0430", false}}},
      {"Cyrillic names in an ANSI host with code page 1251",
       {{"ICQ", u"\u0420\u0430\u0431\u043e\u0442\u0430", 0}, {"IRC", u"\u0414\u043e\u043c", 1, false}},
       false, 1251, {},
       {{u"\u0420\u0430\u0431\u043e\u0442\u0430", true}, {u"\u0414\u043e\u043c (disabled)", true}}},
      {"Japanese names in an ANSI host with code page 932",
       {{"JABBER", u"\u65e5\u672c\u8a9e", 0}, {"ICQ", u"ICQ", 1}},
       false, 932, {{"Account/JABBER", 0}},
       {{u"\u65e5\u672c\u8a9e", false}, {u"ICQ", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Host::Get().unicodeHost = c.unicodeHost;
    Host::Get().codePage = c.codePage;
    ASSERT_NO_FATAL_FAILURE(Load(c.accounts, c.stored));
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(optionstest::ListedAccounts(window_), c.listed);
    EXPECT_TRUE(Writes().empty());
  }
}

// Records of the host's own making: one without a module name (no choice can belong to it, so it
// is not listed and its contacts count as checked), one with a null display name and one with a
// module name of 255 characters, whose choice is stored like any other.
TEST_F(AccountsTabTest, HostileAccountRecords) {
  static char noNameModule[] = "NONAME";
  static char longModule[256];
  std::memset(longModule, 'L', 255);
  longModule[255] = '\0';
  static ProtoAccount records[3];
  records[0] = ProtoAccount{kProtoAccountSize, nullptr, 1, u"Nobody", nullptr, 1, 1, 0, 0, nullptr, nullptr, 0, 0};
  records[1] = ProtoAccount{kProtoAccountSize, noNameModule, 1, nullptr, nullptr, 1, 1, 1, 0, nullptr, nullptr, 0, 0};
  records[2] = ProtoAccount{kProtoAccountSize, longModule, 1, u"Long", nullptr, 1, 1, 2, 0, nullptr, nullptr, 0, 0};
  Host::Get().enumAccountsAction = [](std::vector<ProtoAccount*>& array) {
    array.push_back(nullptr);
    for (ProtoAccount& r : records) array.push_back(&r);
  };
  Load({});
  Open();
  EXPECT_EQ(optionstest::ListedAccounts(window_), (Listed{{u"NONAME", true}, {u"Long", true}}));
  Click(1);
  EXPECT_EQ(window_.received, std::vector<ParentMessage>{kChanged});
  optionstest::Apply(window_);
  const Lines writes = Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].rfind("DB/Contact/WriteSetting 0:velsum/Account/LLLL", 0), 0u) << writes[0];
  EXPECT_EQ(writes[0].substr(writes[0].size() - 4), "=1:0");
  EXPECT_EQ(optionstest::ListedAccounts(window_), (Listed{{u"NONAME", true}, {u"Long", false}}));
  Host::Get().enumAccountsAction = nullptr;
}

// A click on a check box tells the host at once and stores nothing; Apply stores the choice of
// the accounts whose boxes changed, and the next message of the account's contact follows it, in
// both directions.
TEST_F(AccountsTabTest, ApplyStoresTheChangedChoicesAndTheNextMessageFollowsThem) {
  Load(kThreeAccounts, {{"FilterOut", 1}});
  const HANDLE irc = Contact(), icq = Host::Get().AddContact(false);
  Host::Get().SetContactAccount(irc, "IRC");
  Host::Get().SetContactAccount(icq, "ICQ");
  auto sent = [](HANDLE contact) {
    return Deliver(Service::Send, contact, kFlagUtf8, Utf8Message(u"1 < 2 and 3 > 2")).call.bytes;
  };
  const std::string sentFiltered = Utf8Message(u"1 &lt; 2 and 3 &gt; 2"), sentUnchanged = Utf8Message(u"1 < 2 and 3 > 2");
  Open();

  Click(1);  // IRC off
  EXPECT_EQ(window_.received, std::vector<ParentMessage>{kChanged});
  EXPECT_TRUE(IsWindowEnabled(window_.apply));
  EXPECT_EQ(optionstest::ListedAccounts(window_),
            (Listed{{u"Jabber", true}, {u"Libera.Chat", false}, {u"ICQ", true}}));
  EXPECT_TRUE(Writes().empty()) << "stored before Apply";
  EXPECT_EQ(Received(irc), kFiltered) << "the choice took effect before Apply";
  EXPECT_EQ(sent(irc), sentFiltered);

  optionstest::Apply(window_);
  EXPECT_EQ(Writes(), Lines{ChoiceWrite("IRC", false)}) << "only the changed choice, only the accounts tab";
  EXPECT_EQ(Received(irc), kUnfiltered);
  EXPECT_EQ(sent(irc), sentUnchanged);
  EXPECT_EQ(Received(icq), kFiltered) << "the other account's contact";
  EXPECT_EQ(sent(icq), sentFiltered);

  // Applying again changes nothing; checking the box again and applying filters again.
  Host::Get().ClearLog();
  optionstest::Apply(window_);
  EXPECT_TRUE(Writes().empty());
  Click(1);
  EXPECT_EQ(window_.received, std::vector<ParentMessage>{kChanged});
  optionstest::Apply(window_);
  EXPECT_EQ(Writes(), Lines{ChoiceWrite("IRC", true)});
  EXPECT_EQ(Received(irc), kFiltered);
  EXPECT_EQ(sent(irc), sentFiltered);
}

// An account that velsum leaves alone by default can still be checked: Apply stores the choice,
// its messages are filtered from the next one on, and the next start keeps it. Unchecked again,
// it is stored as unchecked.
TEST_F(AccountsTabTest, AnAccountLeftAloneByDefaultCanBeChecked) {
  Load({{"Libera", u"Libera.Chat", 0, true, "IRC"}, {"ICQ", u"ICQ", 1, true, "ICQ"}});
  const HANDLE irc = Contact();
  Host::Get().SetContactAccount(irc, "Libera");
  EXPECT_EQ(Received(irc), kUnfiltered) << "left alone by default";
  Open();
  const Listed byDefault{{u"Libera.Chat (sends plain text)", false}, {u"ICQ", true}};
  EXPECT_EQ(optionstest::ListedAccounts(window_), byDefault);
  Click(0);
  optionstest::Apply(window_);
  EXPECT_EQ(Writes(), Lines{ChoiceWrite("Libera", true)});
  EXPECT_EQ(Received(irc), kFiltered);

  optionstest::ClosePage(window_);
  ASSERT_EQ(Host::Get().UnloadPlugin(), 0);
  ASSERT_TRUE(Host::Get().LoadPlugin());
  EXPECT_EQ(Received(irc), kFiltered) << "after a restart";
  Open();
  EXPECT_EQ(optionstest::ListedAccounts(window_), (Listed{{u"Libera.Chat (sends plain text)", true}, {u"ICQ", true}}));
  Click(0);
  optionstest::Apply(window_);
  EXPECT_EQ(Writes(), Lines{ChoiceWrite("Libera", false)});
  EXPECT_EQ(Received(irc), kUnfiltered);
}

// Two clicks on one box bring it back; a change that is undone before Apply stores nothing.
TEST_F(AccountsTabTest, AChangeUndoneBeforeApplyStoresNothing) {
  Load(kThreeAccounts);
  Open();
  Click(0);
  Click(0);
  EXPECT_EQ(window_.received, std::vector<ParentMessage>{kChanged});
  optionstest::Apply(window_);
  EXPECT_TRUE(Writes().empty());
}

// The space bar toggles the focused line's box, as a click does.
TEST_F(AccountsTabTest, TheSpaceBarTogglesTheFocusedBox) {
  Load(kThreeAccounts);
  Open();
  HWND list = AccountsControl(optionstest::kAccountList);
  SetFocus(list);
  LVITEMW focus{};
  focus.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
  focus.state = LVIS_FOCUSED | LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&focus));
  optionstest::PumpMessages();
  window_.received.clear();
  SendMessageW(list, WM_KEYDOWN, VK_SPACE, 0x00390001);
  SendMessageW(list, WM_CHAR, L' ', 0x00390001);
  SendMessageW(list, WM_KEYUP, VK_SPACE, 0xC0390001);
  optionstest::PumpMessages();
  EXPECT_EQ(optionstest::ListedAccounts(window_), (Listed{{u"Jabber", true}, {u"Libera.Chat", true}, {u"ICQ", false}}));
  EXPECT_EQ(window_.received, std::vector<ParentMessage>{kChanged});
  optionstest::Apply(window_);
  EXPECT_EQ(Writes(), Lines{ChoiceWrite("ICQ", false)});
}

TEST_F(AccountsTabTest, CancelDiscardsTheClicks) {
  Load(kThreeAccounts);
  Host::Get().SetContactAccount(Contact(), "IRC");
  Open();
  Click(1);
  Click(2);
  optionstest::ClosePage(window_);  // Cancel
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(Received(Contact()), kFiltered);
  Open();
  EXPECT_EQ(optionstest::ListedAccounts(window_),
            (Listed{{u"Jabber", true}, {u"Libera.Chat", true}, {u"ICQ", true}}));
}

TEST_F(AccountsTabTest, TheChoiceSurvivesReopeningAndARestart) {
  Load(kThreeAccounts);
  Host::Get().SetContactAccount(Contact(), "IRC");
  Open();
  Click(1);
  optionstest::Apply(window_);
  const Listed applied{{u"Jabber", true}, {u"Libera.Chat", false}, {u"ICQ", true}};
  Open();
  EXPECT_EQ(optionstest::ListedAccounts(window_), applied) << "reopened";

  optionstest::ClosePage(window_);
  ASSERT_EQ(Host::Get().UnloadPlugin(), 0);
  ASSERT_TRUE(Host::Get().LoadPlugin());
  EXPECT_EQ(Received(Contact()), kUnfiltered) << "after the restart";
  Open();
  EXPECT_EQ(optionstest::ListedAccounts(window_), applied) << "after the restart";
}

// A protocol of the old kind that registers in a ModulesLoaded handler of its own, which runs
// after velsum's (its file name comes later), with no event. Its account unchecked on the tab
// and applied, then a restart: its first message, before the Options dialog is opened again,
// passes unchanged, in both directions.
TEST_F(AccountsTabTest, TheChoiceOfAProtocolThatRegistersLateSurvivesARestart) {
  Host& host = Host::Get();
  // How often velsum had read the host's list when the protocol registered: at its Load and at
  // its end of module loading, both before.
  std::vector<long> listReadsBefore;
  host.otherPlugins.push_back({"zprotocol.dll", nullptr, [&] {
                                 const Lines log = Host::Get().Log();
                                 listReadsBefore.push_back(std::count(log.begin(), log.end(), "Proto/EnumAccounts"));
                                 Host::Get().RegisterOldKindProtocol("TESTPROTO2", 1);
                               }});
  host.StoreSettings({true, true, false, false, 1});
  const HANDLE contact = host.AddContact(false);
  host.SetContactAccount(contact, "TESTPROTO2");
  ASSERT_TRUE(host.StartUp());
  const std::string sentUnchanged = Utf8Message(u"1 < 2"), sentFiltered = Utf8Message(u"1 &lt; 2");
  auto sent = [&] { return Deliver(Service::Send, contact, kFlagUtf8, sentUnchanged).call.bytes; };
  EXPECT_EQ(Received(contact), kFiltered) << "a protocol velsum does not know";
  Open();
  EXPECT_EQ(optionstest::ListedAccounts(window_), (Listed{{u"TESTPROTO2", true}}));
  Click(0);
  optionstest::Apply(window_);
  EXPECT_EQ(Writes(), Lines{ChoiceWrite("TESTPROTO2", false)});
  EXPECT_EQ(Received(contact), kUnfiltered);
  optionstest::ClosePage(window_);

  host.ShutDown();
  host.ClearLog();
  ASSERT_TRUE(host.StartUp());
  EXPECT_EQ(Received(contact), kUnfiltered) << "the first message after the restart";
  EXPECT_EQ(sent(), sentUnchanged);
  EXPECT_EQ(listReadsBefore, (std::vector<long>{2, 2})) << "the protocol registered before velsum's end of loading";
  Open();
  EXPECT_EQ(optionstest::ListedAccounts(window_), (Listed{{u"TESTPROTO2", false}}));
}

// What velsum leaves in the profile when it is uninstalled, after a session that used both tabs
// and a contact added while it ran: its settings, all in module "velsum" of the null contact,
// and each contact's attachment of the filter module "velsumFilter", which Unload leaves in
// place.
TEST_F(AccountsTabTest, WhatUninstallingLeavesInTheProfile) {
  Host& host = Host::Get();
  AddAccounts(kThreeAccounts);
  for (int i = 0; i < 2; ++i) host.AddContact(false);
  ASSERT_TRUE(host.LoadPlugin());  // the first start
  g_hostCallService = host.link.CallService;
  host.link.CallService = InterceptCallService;
  host.AddContact(true);
  Open(kGeneralTab);
  ShowTab(kAccountsTab);
  Click(1);
  optionstest::Apply(window_);
  optionstest::ClosePage(window_);
  host.ClearLog();
  ASSERT_EQ(host.UnloadPlugin(), 0);
  for (const std::string& line : host.Log()) EXPECT_EQ(line.find("Proto/RemoveFromContact"), std::string::npos) << line;
  std::vector<std::pair<HANDLE, std::string>> everyContact;
  for (HANDLE contact : host.Contacts()) everyContact.emplace_back(contact, "velsumFilter");
  EXPECT_EQ(host.attached, everyContact);
  std::vector<std::string> written;
  for (const auto& [contact, module, setting] : host.SettingNames()) {
    EXPECT_EQ(contact, nullptr) << module << "/" << setting;
    EXPECT_EQ(module, "velsum") << setting;
    written.push_back(setting);
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"Account/IRC", "ApplyTo", "BBCodes", "FilterIn", "FilterOrderFix",
                                               "FilterOut", "HTML"}));
}

// The host notifies only the pages that were created: a user who opens the dialog on the accounts
// tab and applies stores the accounts' choices and not the five settings, and the other way round.
TEST_F(AccountsTabTest, EachTabAppliesOnlyWhenItWasCreated) {
  const std::string settingsPrefix = "DB/Contact/WriteSetting 0:velsum/";
  const Lines fiveSettings = {settingsPrefix + "FilterIn=1:1", settingsPrefix + "FilterOut=1:0",
                              settingsPrefix + "BBCodes=1:0", settingsPrefix + "HTML=1:0",
                              settingsPrefix + "ApplyTo=4:1"};
  struct Case {
    const char* name;
    std::vector<std::string> tabsShown;  // the first is the one the dialog opens on
    bool clickIrc;
    Lines saved;
  };
  const Case cases[] = {
      {"opened on the accounts tab", {kAccountsTab}, true, {ChoiceWrite("IRC", false)}},
      {"the accounts tab, nothing changed", {kAccountsTab}, false, {}},
      {"opened on the general tab", {kGeneralTab}, false, fiveSettings},
      {"both tabs shown",
       {kGeneralTab, kAccountsTab},
       true,
       {fiveSettings[0], fiveSettings[1], fiveSettings[2], fiveSettings[3], fiveSettings[4], ChoiceWrite("IRC", false)}},
      {"from accounts to general", {kAccountsTab, kGeneralTab}, true,
       {fiveSettings[0], fiveSettings[1], fiveSettings[2], fiveSettings[3], fiveSettings[4], ChoiceWrite("IRC", false)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(Load(kThreeAccounts));
    ASSERT_NO_FATAL_FAILURE(Open(c.tabsShown[0]));
    for (std::size_t i = 1; i < c.tabsShown.size(); ++i) ASSERT_NO_FATAL_FAILURE(ShowTab(c.tabsShown[i]));
    if (c.clickIrc) {
      ASSERT_NO_FATAL_FAILURE(Click(1));
      EXPECT_EQ(window_.received, std::vector<ParentMessage>{kChanged});
    }
    optionstest::Apply(window_);
    EXPECT_EQ(Writes(), c.saved);
  }
}

// A host before 0.8 has no accounts to list, nor the whole record of a page; a later one may list
// none. The tab says so instead of showing an empty list, Apply stores nothing and velsum filters
// every contact as before.
TEST_F(AccountsTabTest, WithoutAccountsTheTabSaysSo) {
  struct Case {
    const char* name;
    bool offerAccounts;
    int largestPage;  // the largest record of a page that the host takes
  };
  const Case cases[] = {
      {"a host without the accounts services", false, kOptionsPageSize},
      {"a host before 0.8, which takes the page's record only without its last field", false,
       kOptionsPageSizeWithoutParam},
      {"a host with no accounts", true, kOptionsPageSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Host::Get().offerAccounts = c.offerAccounts;
    if (c.largestPage != kOptionsPageSize)
      Host::Get().optionsPageSizes = {kOptionsPageSizeWithoutParam, ForWidth(60, 104), ForWidth(40, 72)};
    ASSERT_NO_FATAL_FAILURE(Load({}));
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(Visible(optionstest::kNoAccountsLine));
    EXPECT_FALSE(Visible(optionstest::kAccountList));
    wchar_t text[256] = {};
    GetWindowTextW(AccountsControl(optionstest::kNoAccountsLine), text, 256);
    EXPECT_EQ(Utf8(reinterpret_cast<const char16_t*>(text)),
              "This version of Miranda IM lists no accounts; velsum filters the messages of every contact.");
    EXPECT_TRUE(optionstest::ListedAccounts(window_).empty());
    optionstest::Apply(window_);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Received(Contact()), kFiltered);
    ASSERT_EQ(window_.pages.size(), 2u);
    EXPECT_EQ(window_.pages[1].cbSize, c.largestPage);
  }
}

// 200 accounts: the list scrolls, the last line can be reached and its choice is stored.
TEST_F(AccountsTabTest, ALongListScrolls) {
  // The host's order by module name is the reverse of the user's.
  std::vector<SampleAccount> accounts;
  std::vector<std::string> modules;
  Listed listed;
  for (int i = 0; i < 200; ++i) {
    char module[16];
    std::snprintf(module, sizeof module, "ACC%03d", i);
    modules.push_back(module);
  }
  for (int i = 0; i < 200; ++i) accounts.push_back({modules[i].c_str(), Wide("Account " + std::to_string(i)), 199 - i});
  for (int i = 199; i >= 0; --i) listed.push_back({accounts[i].name, true});
  ASSERT_NO_FATAL_FAILURE(Load(accounts));
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(optionstest::ListedAccounts(window_), listed);

  HWND list = AccountsControl(optionstest::kAccountList);
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &scroll)) << "no vertical scroll bar";
  EXPECT_GT(scroll.nMax - scroll.nMin + 1, static_cast<int>(scroll.nPage)) << "the list does not scroll";
  EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
  Click(199);  // "Account 0", module ACC000
  EXPECT_GT(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0) << "the last line was not scrolled into view";
  EXPECT_EQ(window_.received, std::vector<ParentMessage>{kChanged});
  optionstest::Apply(window_);
  EXPECT_EQ(Writes(), Lines{ChoiceWrite("ACC000", false)});
}

// The page keeps the module names it listed, not the host's records: an account removed or
// renamed while the page is open is applied by its module name, harmlessly.
TEST_F(AccountsTabTest, AccountsChangedWhileThePageIsOpen) {
  struct Case {
    const char* name;
    bool remove;  // else renamed
    Lines saved;
  };
  const Case cases[] = {
      {"removed, then its box clicked and applied", true, {ChoiceWrite("IRC", false), ChoiceWrite("ICQ", false)}},
      {"renamed, then its box clicked and applied", false, {ChoiceWrite("IRC", false), ChoiceWrite("ICQ", false)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(Load(kThreeAccounts));
    const HANDLE icq = Contact();
    Host::Get().SetContactAccount(icq, "ICQ");
    ASSERT_NO_FATAL_FAILURE(Open());
    if (c.remove) Host::Get().RemoveAccount("IRC");
    else Host::Get().RenameAccount("IRC", u"Renamed");
    // The host's array has been reallocated; the page must not read the old one.
    ASSERT_NO_FATAL_FAILURE(Click(1));
    ASSERT_NO_FATAL_FAILURE(Click(2));
    optionstest::Apply(window_);
    EXPECT_EQ(Writes(), c.saved);
    EXPECT_EQ(Received(icq), kUnfiltered);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(optionstest::ListedAccounts(window_),
              c.remove ? (Listed{{u"Jabber", true}, {u"ICQ", false}})
                       : (Listed{{u"Jabber", true}, {u"Renamed", false}, {u"ICQ", false}}));
  }
}

// The texts the tab sets at run time come from its dialog after the host's dialog translation:
// the marks and the no-accounts line in the language pack's language.
TEST_F(AccountsTabTest, RunTimeTextsAreTheTranslatedOnes) {
  const std::u16string mark = u"(\u7121\u52b9)";  // Japanese "(disabled)"
  const std::u16string plain = u"(\u30c6\u30ad\u30b9\u30c8)", own = u"(HTML \u81ea\u8eab)";
  const std::u16string none = u"\u30a2\u30ab\u30a6\u30f3\u30c8\u306f\u3042\u308a\u307e\u305b\u3093";
  g_translations = {{1009, mark}, {1011, plain}, {1012, own}, {optionstest::kNoAccountsLine, none}};
  Load({{"ICQ", u"ICQ", 0, false}, {"IRC", u"IRC", 1, true, "IRC"}, {"AIM", u"AIM", 2, false, "AIM"}});
  Open();
  EXPECT_EQ(optionstest::ListedAccounts(window_),
            (Listed{{u"ICQ " + mark, true}, {u"IRC " + plain, false}, {u"AIM " + own + u" " + mark, false}}));

  TearDown();
  SetUp();
  g_translations = {{1009, mark}, {optionstest::kNoAccountsLine, none}};
  Load({});
  Open();
  ASSERT_TRUE(Visible(optionstest::kNoAccountsLine));
  wchar_t text[64] = {};
  GetWindowTextW(AccountsControl(optionstest::kNoAccountsLine), text, 64);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), none);
}

// An ANSI host creates the page with the ANSI dialog functions: the names are still shown
// through the wide list messages, so a name outside the system code page stays intact.
TEST_F(AccountsTabTest, AnAnsiHostsPageShowsNamesOutsideTheSystemCodePage) {
  Host::Get().unicodeHost = false;
  Host::Get().codePage = 1251;  // the language pack's: Cyrillic, outside the system's 1252 or 932
  Load({{"ICQ", u"\u0420\u0430\u0431\u043e\u0442\u0430", 0}});
  Open();
  EXPECT_EQ(IsWindowUnicode(optionstest::TabPage(window_, kAccountsTab)), FALSE);
  EXPECT_EQ(optionstest::ListedAccounts(window_), (Listed{{u"\u0420\u0430\u0431\u043e\u0442\u0430", true}}));
}

// Threads deliver messages of an account's contact in both directions while the UI thread
// toggles the account's check box and applies, again and again, through the tab itself. Every
// message must come out either filtered or as it came, reach the chain exactly once and get its
// text pointer back; both outcomes must be seen.
TEST_F(AccountsTabTest, FiltersOnOtherThreadsSeeTheOldOrTheNewChoice) {
  Load(kThreeAccounts, {{"FilterOut", 1}});
  const HANDLE irc = Contact();
  Host::Get().SetContactAccount(irc, "IRC");
  Open();

  const std::string in = Utf8Message(u"<Bob> hi"), out = Utf8Message(u"1 < 2 and 3 > 2");
  const std::string inFiltered = Utf8Message(u" hi"), outFiltered = Utf8Message(u"1 &lt; 2 and 3 &gt; 2");
  constexpr int kSenders = 4, kMessagesEach = 400, kAppliesAtLeast = 40;
  std::atomic<int> applies{0}, sendersDone{0}, wrong{0}, filtered{0}, unfiltered{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t)
    senders.emplace_back([&, t] {
      for (int i = 0; i < kMessagesEach || applies < kAppliesAtLeast; ++i) {
        const bool receive = (i + t) % 2 == 0;
        const Delivery d = Deliver(receive ? Service::Recv : Service::Send, irc, kFlagUtf8, receive ? in : out);
        const std::string& came = receive ? in : out;
        const std::string& cleaned = receive ? inFiltered : outFiltered;
        if (d.chainCalls != 1 || !d.pointerRestored || !d.entryUnchanged ||
            (d.call.bytes != came && d.call.bytes != cleaned) || d.chainSawEntry != (d.call.bytes == came))
          ++wrong;
        else
          ++(d.call.bytes == came ? unfiltered : filtered);
        if (i % 50 == 0) Host::Get().ClearLog();
      }
      ++sendersDone;
    });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (sendersDone < kSenders && std::chrono::steady_clock::now() < deadline) {
    if (!optionstest::ClickAccount(window_, 1)) break;
    optionstest::Apply(window_);
    ++applies;
    optionstest::PumpMessages();
  }
  applies = kAppliesAtLeast;  // lets the senders finish if the loop ended early
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(filtered, 0);
  EXPECT_GT(unfiltered, 0);
}

}  // namespace
}  // namespace testhost
