// The options page of velsum.dll in a real window: the host's Options dialog is played by a
// top-level window that creates the page from the DLL's own dialog resource, and the page is
// driven through its real check boxes. Needs an X display (Wine draws the windows on it).
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "options_window.h"
#include "plugin_fixture.h"

namespace testhost {
namespace {

using optionstest::OptionsWindow;
using optionstest::ParentMessage;
using Lines = std::vector<std::string>;

using Sent = std::vector<ParentMessage>;

// PSM_CHANGED, which asks the host to enable its Apply button.
const ParentMessage kChanged{PSM_CHANGED, 0, 0};

// The six boxes, top to bottom as the page shows them.
constexpr int kAllContacts = optionstest::kBoxAllContacts, kOtrSessions = optionstest::kBoxOtrSessions,
              kRemoveHtml = optionstest::kBoxRemoveHtml, kHtmlToBBCodes = optionstest::kBoxBBCodes,
              kEncodeHtml = optionstest::kBoxEncodeHtml, kBBCodesToHtml = optionstest::kBoxHtml;
constexpr int kBoxes[] = {kAllContacts, kOtrSessions, kRemoveHtml, kHtmlToBBCodes, kEncodeHtml, kBBCodesToHtml};

// What "LangPack/TranslateDialog" was handed, captured on the way into the host.
std::vector<std::string> g_translateRequests;
INT_PTR (*g_hostCallService)(const char*, WPARAM, LPARAM) = nullptr;

INT_PTR InterceptCallService(const char* name, WPARAM wParam, LPARAM lParam) {
  if (std::strcmp(name, kSvcTranslateDialog) == 0 && lParam)
    g_translateRequests.emplace_back(reinterpret_cast<const char*>(lParam), kTranslateDialogSize);
  return g_hostCallService(name, wParam, lParam);
}

class OptionsPageTest : public PluginTest {
 protected:
  void TearDown() override {
    optionstest::ClosePage(window_);
    if (g_hostCallService) Host::Get().link.CallService = g_hostCallService;
    g_hostCallService = nullptr;
    PluginTest::TearDown();
  }

  // Loads the plugin with the stored settings, lets it add its page and opens the page as the
  // host's Options dialog does. Only what opening did stays in the log.
  void Open(const std::vector<StoredSetting>& settings = {}) {
    Host& host = Host::Get();
    for (const StoredSetting& s : settings) host.SetPluginSetting(s.name, s.value);
    ASSERT_NO_FATAL_FAILURE(Start());
    g_translateRequests.clear();
    g_hostCallService = host.link.CallService;
    host.link.CallService = InterceptCallService;
    std::string error;
    ASSERT_TRUE(optionstest::OpenPluginPage(window_, error)) << error;
  }

  HWND Box(int id) { return GetDlgItem(window_.page, id); }

  // One mouse click as the button control sees it: the automatic box toggles itself and tells
  // the page with WM_COMMAND, notification 0.
  void Click(int id) {
    ASSERT_NE(Box(id), nullptr) << id;
    SendMessageA(Box(id), BM_CLICK, 0, 0);
    optionstest::PumpMessages();
  }

  // The six boxes top to bottom: 'X' checked, '.' unchecked; upper case / '.' enabled,
  // lower case 'x' / '-' disabled.
  std::string State() {
    std::string state;
    for (int id : kBoxes) {
      const bool checked = IsDlgButtonChecked(window_.page, id) == BST_CHECKED;
      const bool enabled = IsWindowEnabled(Box(id)) != FALSE;
      state += checked ? (enabled ? 'X' : 'x') : (enabled ? '.' : '-');
    }
    return state;
  }

  Lines Writes() {
    Lines writes;
    for (const std::string& line : Host::Get().Log())
      if (line.rfind("DB/Contact/WriteSetting", 0) == 0) writes.push_back(line);
    return writes;
  }

  // Each test opens a new page in the program's one Options window, as the host does each time
  // the dialog is opened.
  OptionsWindow& window_ = optionstest::ProgramWindow();
};

Lines ExpectedWrites(int filterIn, int filterOut, int bbcodes, int html, DWORD applyTo) {
  const std::string prefix = "DB/Contact/WriteSetting 0:velsum/";
  return {prefix + "FilterIn=1:" + std::to_string(filterIn), prefix + "FilterOut=1:" + std::to_string(filterOut),
          prefix + "BBCodes=1:" + std::to_string(bbcodes), prefix + "HTML=1:" + std::to_string(html),
          prefix + "ApplyTo=4:" + std::to_string(applyTo)};
}

TEST_F(OptionsPageTest, OpensTranslatedFromTheRecordWithoutTouchingTheDatabase) {
  Open();
  // Both tabs are added; only the one on screen is created.
  EXPECT_EQ(Host::Get().Log(), (Lines{"Opt/AddPage 5150", "Opt/AddPage 5150",
                                      "LangPack/TranslateDialog size=" + std::to_string(ForWidth(16, 24)) +
                                          " flags=0 none"}));
  ASSERT_EQ(g_translateRequests.size(), 1u);
  TranslateDialogRequest request;
  std::memcpy(&request, g_translateRequests[0].data(), sizeof request);
  EXPECT_EQ(request.cbSize, ForWidth(16, 24));
  EXPECT_EQ(request.flags, 0u);
  EXPECT_EQ(request.dialog, window_.page);
  EXPECT_EQ(request.ignoredControls, nullptr);
  EXPECT_EQ(GetParent(window_.page), window_.frame);
  EXPECT_TRUE(window_.received.empty());
}

TEST_F(OptionsPageTest, ShowsTheStoredSettings) {
  struct Case {
    const char* name;
    std::vector<StoredSetting> stored;
    const char* state;  // all contacts, OTR, remove HTML, HTML to BBCodes, encode HTML, BBCodes to HTML
  };
  const Case cases[] = {
      {"defaults", {}, "X-X..-"},
      {"refinements checked under unchecked parents stay checked, disabled",
       {{"FilterIn", 0}, {"FilterOut", 0}, {"BBCodes", 1}, {"HTML", 1}, {"ApplyTo", 0}}, "...x.x"},
      {"everything on except all contacts",
       {{"FilterIn", 1}, {"FilterOut", 1}, {"BBCodes", 1}, {"HTML", 1}, {"ApplyTo", 2}}, ".XXXXX"},
      {"stored 5 reads as checked; OTR checked but disabled under all contacts",
       {{"FilterIn", 5}, {"FilterOut", 5}, {"BBCodes", 5}, {"HTML", 5}, {"ApplyTo", 3}}, "XxXXXX"},
      {"bits above bit 1 are not shown", {{"ApplyTo", 0xFFFFFFFC}}, "..X..-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(Open(c.stored));
    EXPECT_EQ(State(), c.state);
  }
}

TEST_F(OptionsPageTest, ClicksFollowTheEnablingRulesAndApplySavesWhatTheBoxesShow) {
  struct Case {
    const char* name;
    std::vector<StoredSetting> stored;
    std::vector<int> clicks;
    const char* state;  // after the clicks
    Lines saved;
  };
  const Case cases[] = {
      {"defaults applied unchanged", {}, {}, "X-X..-", ExpectedWrites(1, 0, 0, 0, 1)},
      {"stored 5 is written back as 1",
       {{"FilterIn", 5}, {"FilterOut", 5}, {"BBCodes", 5}, {"HTML", 5}, {"ApplyTo", 3}}, {}, "XxXXXX",
       ExpectedWrites(1, 1, 1, 1, 3)},
      {"unchecking remove HTML disables the BBCodes box but keeps its mark", {{"BBCodes", 1}}, {kRemoveHtml},
       "X-.x.-", ExpectedWrites(0, 0, 1, 0, 1)},
      {"checking remove HTML again enables the BBCodes box", {{"FilterIn", 0}}, {kRemoveHtml, kHtmlToBBCodes},
       "X-XX.-", ExpectedWrites(1, 0, 1, 0, 1)},
      {"encode HTML enables BBCodes to HTML", {}, {kEncodeHtml, kBBCodesToHtml}, "X-X.XX",
       ExpectedWrites(1, 1, 0, 1, 1)},
      {"unchecking encode HTML disables BBCodes to HTML, mark kept", {{"FilterOut", 1}, {"HTML", 1}},
       {kEncodeHtml}, "X-X..x", ExpectedWrites(1, 0, 0, 1, 1)},
      {"all contacts while OTR is checked disables OTR and saves 3", {{"ApplyTo", 2}}, {kAllContacts}, "XxX..-",
       ExpectedWrites(1, 0, 0, 0, 3)},
      {"unchecking all contacts enables OTR", {}, {kAllContacts, kOtrSessions}, ".XX..-",
       ExpectedWrites(1, 0, 0, 0, 2)},
      {"both scope boxes off saves 0", {}, {kAllContacts}, "..X..-", ExpectedWrites(1, 0, 0, 0, 0)},
      {"bits above bit 1 are dropped on Apply", {{"ApplyTo", 7}}, {}, "XxX..-", ExpectedWrites(1, 0, 0, 0, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(Open(c.stored));
    for (int id : c.clicks) ASSERT_NO_FATAL_FAILURE(Click(id));
    EXPECT_EQ(State(), c.state);
    // Every click, and nothing else, tells the host to enable its Apply button.
    EXPECT_EQ(window_.received, Sent(c.clicks.size(), kChanged));
    EXPECT_EQ(IsWindowEnabled(window_.apply) != FALSE, !c.clicks.empty());
    EXPECT_TRUE(Writes().empty()) << "saved before Apply";
    optionstest::Apply(window_);
    EXPECT_EQ(Writes(), c.saved);
    EXPECT_EQ(State(), c.state) << "Apply changed the page";
  }
}

TEST_F(OptionsPageTest, EveryClickedBoxReportsAChange) {
  Open({{"ApplyTo", 0}, {"FilterOut", 1}});
  for (int id : kBoxes) {
    SCOPED_TRACE(id);
    window_.received.clear();
    ASSERT_NO_FATAL_FAILURE(Click(id));
    EXPECT_EQ(window_.received, Sent{kChanged});
  }
}

TEST_F(OptionsPageTest, OnlyClickNotificationsAreHandled) {
  struct Rule {
    int box;
    int dependent;
  };
  const Rule rules[] = {{kRemoveHtml, kHtmlToBBCodes}, {kEncodeHtml, kBBCodesToHtml}, {kAllContacts, kOtrSessions}};
  const WORD otherCodes[] = {BN_PAINT, BN_DOUBLECLICKED, BN_SETFOCUS, BN_KILLFOCUS, 0x0100, 0xFFFF};
  Open();
  for (const Rule& rule : rules) {
    SCOPED_TRACE(rule.box);
    // Toggle the box silently; only a click notification may bring its dependent in line.
    const bool checked = IsDlgButtonChecked(window_.page, rule.box) == BST_CHECKED;
    CheckDlgButton(window_.page, rule.box, checked ? BST_UNCHECKED : BST_CHECKED);
    const bool enabledBefore = IsWindowEnabled(Box(rule.dependent)) != FALSE;
    window_.received.clear();
    for (WORD code : otherCodes) {
      SendMessageA(window_.page, WM_COMMAND, MAKEWPARAM(rule.box, code), reinterpret_cast<LPARAM>(Box(rule.box)));
      EXPECT_EQ(IsWindowEnabled(Box(rule.dependent)) != FALSE, enabledBefore) << "code " << code;
    }
    EXPECT_TRUE(window_.received.empty());
    SendMessageA(window_.page, WM_COMMAND, MAKEWPARAM(rule.box, BN_CLICKED), reinterpret_cast<LPARAM>(Box(rule.box)));
    EXPECT_EQ(IsWindowEnabled(Box(rule.dependent)) != FALSE, !enabledBefore);
    EXPECT_EQ(window_.received, Sent{kChanged});
  }
  EXPECT_TRUE(Writes().empty());
}

TEST_F(OptionsPageTest, OtherNotificationsAndSendersSaveNothing) {
  Open();
  ASSERT_NO_FATAL_FAILURE(Click(kAllContacts));
  struct Notification {
    UINT_PTR sender;
    UINT code;
  };
  const Notification ignored[] = {{0, PSN_SETACTIVE}, {0, PSN_KILLACTIVE}, {0, PSN_RESET}, {0, 202},
                                  {0, NM_CLICK},      {1, PSN_APPLY},      {kAllContacts, PSN_APPLY},
                                  {0xFFFF, PSN_APPLY}};
  for (const Notification& n : ignored) optionstest::Notify(window_, n.sender, n.code);
  EXPECT_TRUE(Writes().empty());
  // The record is unchanged too: incoming messages are still filtered for every contact.
  EXPECT_EQ(Deliver(Service::Recv, Contact(), kFlagUtf8, Utf8Message(u"<b>x</b>")).call.bytes, Utf8Message(u"x"));
  // Closing the dialog without Apply changes nothing either.
  optionstest::ClosePage(window_);
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(Deliver(Service::Recv, Contact(), kFlagUtf8, Utf8Message(u"<b>x</b>")).call.bytes, Utf8Message(u"x"));
}

TEST_F(OptionsPageTest, TheFiltersUseTheAppliedSettingsOnTheirNextMessage) {
  struct Case {
    const char* name;
    std::vector<StoredSetting> stored;
    std::vector<int> clicks;
    bool incoming;
    const char* input;
    const char* before;  // the filter's output before Apply
    const char* after;   // and after
  };
  const Case cases[] = {
      {"no scope: incoming passes unchanged", {}, {kAllContacts}, true, "<b>x</b>", "x", "<b>x</b>"},
      {"encode HTML", {}, {kEncodeHtml}, false, "a<b>", "a<b>", "a&lt;b&gt;"},
      {"HTML to BBCodes", {}, {kHtmlToBBCodes}, true, "<b>x</b>", "x", "[b]x[/b]"},
      {"BBCodes to HTML", {{"FilterOut", 1}}, {kBBCodesToHtml}, false, "[b]x[/b]", "[b]x[/b]", "<b>x</b>"},
      {"remove HTML off", {}, {kRemoveHtml}, true, "<b>x</b>", "x", "<b>x</b>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(Open(c.stored));
    auto deliver = [&] {
      const std::string text = Utf8Message(Wide(c.input));
      Delivery d = Deliver(c.incoming ? Service::Recv : Service::Send, Contact(), kFlagUtf8, text);
      EXPECT_EQ(d.chainCalls, 1);
      return d.call.bytes;
    };
    for (int id : c.clicks) ASSERT_NO_FATAL_FAILURE(Click(id));
    EXPECT_EQ(deliver(), Utf8Message(Wide(c.before))) << "the record changed before Apply";
    optionstest::Apply(window_);
    EXPECT_EQ(deliver(), Utf8Message(Wide(c.after)));
  }
}

}  // namespace
}  // namespace testhost

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!optionstest::HaveDisplay()) {
    std::fprintf(stderr,
                 "options tests: DISPLAY is not set. They open real windows and need an X display "
                 "(scripts/test.sh starts Xvfb and exports DISPLAY).\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
