// The host's Options dialog as far as a page can tell: a real top-level window with the tree of
// pages on the left, the page area on the right and OK, Cancel and Apply beneath. The page is
// created from the plugin's own dialog resource exactly as the host creates it, and every message
// of the property-sheet range (WM_USER and above) that the page sends its parent is recorded.
// The one driver of the page for every test: open it from the record the plugin added, set or
// click its boxes, apply. A window belongs to the thread that opened it, which must pump its
// messages. Needs an X display (Wine's window driver).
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
  HWND frame = nullptr;  // the top-level Options window, the page's parent
  HWND page = nullptr;   // the plugin's page
  HWND tree = nullptr;   // the tree of pages, with the page's entry selected
  HWND apply = nullptr;  // the Apply button, enabled once the page reports a change
  POINT pagePosition{};  // where the page area starts, in the frame's client area
  std::vector<ParentMessage> received;
};

// The check boxes of dialog 109.
constexpr int kBoxBBCodes = 1001, kBoxHtml = 1002, kBoxEncodeHtml = 1003, kBoxAllContacts = 1004,
              kBoxOtrSessions = 1005, kBoxRemoveHtml = 1006;

// The opaque value the host hands to "Opt/Initialise", which the plugin passes back to
// "Opt/AddPage".
constexpr WPARAM kOptionsAddInfo = 0x5150;

// Whether there is a display to open windows on (DISPLAY is set).
bool HaveDisplay();

// Fires "Opt/Initialise" as the host does when its Options dialog opens, and opens the page the
// plugin added: in window's frame when it has one (as ReopenPage), in a new Options window
// otherwise. False, with the reason in `error`, when the plugin added no page or it cannot be
// created.
bool OpenPluginPage(OptionsWindow& window, std::string& error);

// Opens the Options window with the page of `page` selected and shown. On failure returns false
// and puts the reason into `error` (for instance no display to open a window on).
bool OpenOptionsWindow(const OptionsPage& page, OptionsWindow& window, std::string& error);

// Closes the shown page and opens a new one from `page` in the same window, as the host does when
// the dialog is opened again. Cheaper than a new window: hiding a framed top-level window costs
// Wine a wait for the window manager, a child window costs nothing.
bool ReopenPage(const OptionsPage& page, OptionsWindow& window, std::string& error);

// Destroys the page (the host's Cancel: nothing is applied); the window stays.
void ClosePage(OptionsWindow& window);

// The program's one Options window, for the thread that first asks. It stays open until the
// program ends: closing a framed top-level window costs Wine a wait of two seconds for a window
// manager that Xvfb does not have. Close its page before the plugin is unloaded.
OptionsWindow& ProgramWindow();

// Destroys the page and the window.
void CloseOptionsWindow(OptionsWindow& window);

// Sets the six check boxes to show settings, as a user would leave them before Apply (without
// clicks: the page is not told).
void CheckBoxesFor(const OptionsWindow& window, const testhost::Settings& settings);
// What the check boxes show.
testhost::Settings CheckedBoxes(const OptionsWindow& window);

// A WM_NOTIFY from the Options window to the page: sender and notification code.
void Notify(const OptionsWindow& window, UINT_PTR sender, UINT code);
// The host's Apply: PSN_APPLY from sender 0.
void Apply(const OptionsWindow& window);

// Runs the thread's message queue until it is empty.
void PumpMessages();

}  // namespace optionstest
