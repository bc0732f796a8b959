// The host's Options dialog as far as a page can tell: a real top-level window with the tree of
// pages on the left, the page area on the right and OK, Cancel and Apply beneath. Pages with the
// same group and title that all have a tab name are shown as tabs of one entry, in the order they
// were added, with a tab control above them; otherwise the first page is shown alone, as the
// host shows a page without a tab name. A page is created only when its tab is first shown, from
// the plugin's own dialog resource exactly as the host creates it (with the wide dialog functions
// when the host is a Unicode one), and every message of the property-sheet range (WM_USER and
// above) that a page sends its parent is recorded. Apply notifies every page that was created,
// Cancel (closing the pages) none.
// The one driver of the pages for every test: open them from the records the plugin added, set
// or click their boxes, switch tabs, apply. A window belongs to the thread that opened it, which
// must pump its messages. Needs an X display (Wine's window driver).
#pragma once

#include <string>
#include <vector>

#include "fake_host.h"
#include "host_api.h"

namespace optionstest {

struct ParentMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const ParentMessage& o) const {
    return message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};

struct OptionsWindow {
  HWND frame = nullptr;  // the top-level Options window, the pages' parent
  HWND page = nullptr;   // the page on screen
  HWND tree = nullptr;   // the tree of pages, with the page's entry selected
  HWND tabs = nullptr;   // the tab control above the page, hidden when the entry has one page
  HWND apply = nullptr;  // the Apply button, enabled once the page reports a change
  POINT pagePosition{};  // where the page area starts, in the frame's client area
  std::vector<OptionsPage> pages;  // the entry's pages, one per tab (or the one page shown alone)
  std::vector<HWND> created;       // each tab's page once it has been shown, else null
  int shownTab = -1;
  std::vector<ParentMessage> received;
};

// The check boxes of dialog 109.
constexpr int kBoxBBCodes = 1001, kBoxHtml = 1002, kBoxEncodeHtml = 1003, kBoxAllContacts = 1004,
              kBoxOtrSessions = 1005, kBoxRemoveHtml = 1006;
// The controls of the accounts tab: the list and the line shown instead when there are no accounts.
constexpr int kAccountList = 1007, kNoAccountsLine = 1008;

// The tab names of the plugin's two pages.
constexpr char kGeneralTab[] = "General";
constexpr char kAccountsTab[] = "Accounts";

// The opaque value the host hands to "Opt/Initialise", which the plugin passes back to
// "Opt/AddPage".
constexpr WPARAM kOptionsAddInfo = 0x5150;

// Whether there is a display to open windows on (DISPLAY is set).
bool HaveDisplay();

// Fires "Opt/Initialise" as the host does when its Options dialog opens, and opens the pages the
// plugin added: in window's frame when it has one (as ReopenPage), in a new Options window
// otherwise, showing the tab named `tab` (the first when empty), as the host reopens the tab last
// used. False, with the reason in `error`, when the plugin added no page or it cannot be created.
bool OpenPluginPage(OptionsWindow& window, std::string& error, const std::string& tab = "");

// Opens the Options window with the entry of `pages` selected and the tab named `tab` (the first
// when empty) shown. On failure returns false and puts the reason into `error` (for instance no
// display to open a window on).
bool OpenOptionsWindow(const std::vector<OptionsPage>& pages, OptionsWindow& window, std::string& error,
                       const std::string& tab = "");

// Closes the pages and opens new ones from `pages` in the same window, as the host does when the
// dialog is opened again. Cheaper than a new window: hiding a framed top-level window costs Wine a
// wait for the window manager, a child window costs nothing.
bool ReopenPage(const std::vector<OptionsPage>& pages, OptionsWindow& window, std::string& error,
                const std::string& tab = "");

// Shows the tab named `tab` as a click on it does, creating its page the first time.
bool ShowTab(OptionsWindow& window, const std::string& tab, std::string& error);

// The names on the tab control, left to right, in UTF-8; empty when the page is shown alone.
std::vector<std::string> TabNames(const OptionsWindow& window);

// The page of the tab named `tab`, null while it has not been shown.
HWND TabPage(const OptionsWindow& window, const std::string& tab);

// Destroys the pages (the host's Cancel: nothing is applied); the window stays.
void ClosePage(OptionsWindow& window);

// The program's one Options window, for the thread that first asks. It stays open until the
// program ends: closing a framed top-level window costs Wine a wait of two seconds for a window
// manager that Xvfb does not have. Close its page before the plugin is unloaded.
OptionsWindow& ProgramWindow();

// Destroys the pages and the window.
void CloseOptionsWindow(OptionsWindow& window);

// Sets the six check boxes of the page on screen (the general tab) to show settings, as a user
// would leave them before Apply (without clicks: the page is not told).
void CheckBoxesFor(const OptionsWindow& window, const testhost::Settings& settings);
// What the check boxes show.
testhost::Settings CheckedBoxes(const OptionsWindow& window);

// One line of the accounts tab's list: the text it shows and its check box.
struct ListedAccount {
  std::u16string name;
  bool checked;
  bool operator==(const ListedAccount& o) const { return name == o.name && checked == o.checked; }
};
// The lines of the accounts tab's list, top to bottom; empty while the tab has not been shown.
std::vector<ListedAccount> ListedAccounts(const OptionsWindow& window);
// A mouse click on the check box of line `item` of the accounts tab's list, which scrolls it
// into view first as a user would. False when the line or its check box cannot be found.
bool ClickAccount(const OptionsWindow& window, int item);

// A WM_NOTIFY from the Options window to the page on screen: sender and notification code.
void Notify(const OptionsWindow& window, UINT_PTR sender, UINT code);
// The host's Apply: PSN_APPLY from sender 0 to every page that was created, in tab order.
void Apply(const OptionsWindow& window);

// Runs the thread's message queue until it is empty.
void PumpMessages();

}  // namespace optionstest
