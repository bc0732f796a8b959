// The host's Options dialog as far as a page can tell: a real top-level window with the tree of
// pages on the left, the page area on the right and OK, Cancel and Apply beneath. The page is
// created from the plugin's own dialog resource exactly as the host creates it, and every message
// of the property-sheet range (WM_USER and above) that the page sends its parent is recorded.
#pragma once

#include <string>
#include <vector>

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

// Opens the Options window with the page of `page` selected and shown. On failure returns false
// and puts the reason into `error` (for instance no display to open a window on).
bool OpenOptionsWindow(const OptionsPage& page, OptionsWindow& window, std::string& error);

// Closes the shown page and opens a new one from `page` in the same window, as the host does when
// the dialog is opened again. Cheaper than a new window: hiding a framed top-level window costs
// Wine a wait for the window manager, a child window costs nothing.
bool ReopenPage(const OptionsPage& page, OptionsWindow& window, std::string& error);

// Destroys the page (the host's Cancel: nothing is applied); the window stays.
void ClosePage(OptionsWindow& window);

// Destroys the page and the window.
void CloseOptionsWindow(OptionsWindow& window);

// Runs the thread's message queue until it is empty.
void PumpMessages();

}  // namespace optionstest
