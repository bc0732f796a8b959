/*
 * Plays the host's Options dialog: a top-level frame with a tree, a tab control and OK, Cancel and
 * Apply buttons, in which plugin pages are created from their page records. OpenPluginPage has the
 * plugin add its records, then goes through OpenOptionsWindow or, when the frame exists,
 * ReopenPage; both end in ShowTabIndex, which creates a page the first time its tab is shown. The
 * state is in the caller's OptionsWindow, where `created` runs parallel to `pages` and `page` is
 * the one on screen. FrameProc records what pages send to the frame, and the remaining functions
 * set, read or click controls and send notifications as the host would.
 */
#include "options_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace optionstest {
namespace {

constexpr char kFrameClass[] = "VelsumOptionsFrame";
constexpr int kApplyId = 0x3021;  // the Apply button of a property sheet
constexpr int kTabsId = 0x3020;
constexpr int kMargin = 7;
constexpr int kTreeWidth = 150;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

bool UnicodeHost() { return testhost::Host::Get().unicodeHost; }

// A text of a page record: UTF-16 when the record's flags say so, ANSI otherwise.
std::wstring RecordText(const OptionsPage& page, const char* text) {
  // A missing text reads as empty, which AsTabs takes as "no tab name" and ShowEntry as "no
  // group".
  if (!text) return L"";
  if (page.flags & kOptionsPageUnicode) return reinterpret_cast<const wchar_t*>(text);
  // The length -1 makes the count include the terminating zero, which the last resize removes:
  // "Abc" gives 4 units, of which 3 are kept. A failed conversion gives 0, so the string starts
  // with one unit and ends up empty.
  const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(units > 0 ? units : 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], units);
  wide.resize(wide.size() - 1);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  // WideCharToMultiByte fails on a length of 0, so the empty text is answered here. Below, the
  // length is explicit, so no terminating zero is counted or written.
  if (wide.empty()) return "";
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(bytes, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0], bytes, nullptr, nullptr);
  return text;
}

// Whether the host shows the pages as tabs of one entry: same group and title, every one with a
// tab name.
bool AsTabs(const std::vector<OptionsPage>& pages) {
  if (pages.size() < 2) return false;
  for (const OptionsPage& page : pages) {
    if (RecordText(page, page.tab).empty()) return false;
    if (RecordText(page, page.group) != RecordText(pages[0], pages[0].group) ||
        RecordText(page, page.title) != RecordText(pages[0], pages[0].title))
      return false;
  }
  return true;
}

// Returns the index of the named tab, or -1 when there is none. An empty name means the first tab,
// whatever it is called.
int TabIndex(const OptionsWindow& window, const std::string& tab) {
  if (tab.empty()) return 0;
  // A page shown without tabs cannot be asked for by name, even when its record has a tab name.
  if (window.pages.size() < 2) return -1;
  for (std::size_t i = 0; i < window.pages.size(); ++i)
    if (Utf8(RecordText(window.pages[i], window.pages[i].tab)) == tab) return static_cast<int>(i);
  return -1;
}

// FrameProc switches tabs through this function, which is defined after the layout code it needs.
bool ShowTabIndex(OptionsWindow& window, int index, std::string& error);

LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // The OptionsWindow given to CreateWindowExA arrives here and is kept with the frame. Messages
    // that come earlier find a null pointer and get the default handling.
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* window = reinterpret_cast<OptionsWindow*>(GetWindowLongPtrA(frame, GWLP_USERDATA));
  // Private messages, from WM_USER to 0x7FFF, are what pages send to a property sheet. They are
  // recorded in order of arrival and go no further; PSM_CHANGED also enables Apply, as the real
  // host does.
  if (window && message >= WM_USER && message <= 0x7FFF) {
    window->received.push_back({message, wParam, lParam});
    if (message == PSM_CHANGED && window->apply) EnableWindow(window->apply, TRUE);
    return 0;
  }
  if (window && message == WM_NOTIFY) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    // The user picked another tab. ShowTabIndex creates its page if needed; a failure here has no
    // caller to report to, so the error text is dropped.
    if (header->hwndFrom == window->tabs && header->code == TCN_SELCHANGE) {
      std::string error;
      ShowTabIndex(*window, static_cast<int>(SendMessageW(window->tabs, TCM_GETCURSEL, 0, 0)), error);
      return 0;
    }
  }
  // Without a page the buttons do nothing.
  if (window && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && window->page) {
    const int id = LOWORD(wParam);
    if (id == IDOK || id == kApplyId) {
      Apply(*window);
      // Disabled after Apply returns, so that a PSM_CHANGED sent by a page while it saves does not
      // leave the button enabled.
      EnableWindow(window->apply, FALSE);
    }
    // OK and Cancel only post WM_QUIT. The frame and its pages stay until the program calls
    // CloseOptionsWindow.
    if (id == IDOK || id == IDCANCEL) PostQuitMessage(0);
    return 0;
  }
  // Not passed on to DefWindowProc, which would destroy the frame while the OptionsWindow still
  // holds its handles.
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(frame, message, wParam, lParam);
}

bool RegisterFrameClass() {
  // A class name can be registered once per process, so success is remembered across windows;
  // after a failure the next call tries again.
  static bool registered = false;
  if (registered) return true;
  WNDCLASSA frameClass{};
  frameClass.lpfnWndProc = FrameProc;
  frameClass.hInstance = GetModuleHandleA(nullptr);
  frameClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  frameClass.lpszClassName = kFrameClass;
  registered = RegisterClassA(&frameClass) != 0;
  return registered;
}

// Creates a visible child control; for a child window the menu argument carries the control id,
// which GetDlgItem and WM_COMMAND use. A null font leaves the control with its default one.
HWND Child(HWND frame, const char* windowClass, const char* text, DWORD style, int id, int x, int y, int w, int h,
           HFONT font) {
  HWND child = CreateWindowExA(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, frame,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  if (child && font) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

HTREEITEM AddItem(HWND tree, HTREEITEM parent, const std::wstring& text) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  // The tree copies the text when it inserts the item, so the string need not outlive the call,
  // and it is not written to.
  insert.item.pszText = const_cast<wchar_t*>(text.c_str());
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Returns null and fills `error` on failure. Storing the handle in `created` is left to
// ShowTabIndex.
HWND CreatePage(const OptionsPage& page, OptionsWindow& window, std::string& error) {
  // As the host does: the page from the plugin's own resource, with the plugin's procedure; a
  // Unicode host creates it with the wide function.
  HWND created = UnicodeHost()
                     ? CreateDialogParamW(page.instance, reinterpret_cast<const wchar_t*>(page.dialogTemplate),
                                          window.frame, page.dialogProc, 0)
                     : CreateDialogParamA(page.instance, page.dialogTemplate, window.frame, page.dialogProc, 0);
  if (created) return created;
  char text[96];
  std::snprintf(text, sizeof text, "CreateDialogParam failed (error %lu)", GetLastError());
  error = text;
  return nullptr;
}

// Places the tree, the tab control, the pages and the buttons around the largest page created so
// far, and sizes the frame to them.
void Layout(OptionsWindow& window) {
  // Hidden pages count too, so the frame does not shrink when a smaller tab is shown; a tab not
  // created yet counts only from its first showing.
  int pageWidth = 0, pageHeight = 0;
  for (HWND page : window.created) {
    if (!page) continue;
    RECT r;
    GetWindowRect(page, &r);
    pageWidth = std::max<int>(pageWidth, r.right - r.left);
    pageHeight = std::max<int>(pageHeight, r.bottom - r.top);
  }
  const int areaX = kMargin + kTreeWidth + kMargin, areaY = kMargin;
  int areaWidth = pageWidth, areaHeight = pageHeight;
  window.pagePosition = POINT{areaX, areaY};
  if (window.pages.size() > 1) {
    RECT r{0, 0, pageWidth, pageHeight};
    // TRUE turns the page's rectangle into that of the tab control around it, so left and top
    // become negative. If a 300 x 200 page gave (-4, -24, 304, 204), the control would be 308 x
    // 228 and the page would sit 4 right of and 24 below its corner.
    SendMessageW(window.tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    areaWidth = r.right - r.left;
    areaHeight = r.bottom - r.top;
    window.pagePosition = POINT{areaX - r.left, areaY - r.top};
    // The tab control and the pages are siblings that overlap, so the control goes to the bottom
    // or it would cover them.
    SetWindowPos(window.tabs, HWND_BOTTOM, areaX, areaY, areaWidth, areaHeight, SWP_NOACTIVATE);
  }
  // Only the current page is shown. The others are hidden, not destroyed, so changes made on them
  // survive a switch of tabs and are still there for Apply.
  for (HWND page : window.created)
    if (page)
      SetWindowPos(page, HWND_TOP, window.pagePosition.x, window.pagePosition.y, 0, 0,
                   SWP_NOSIZE | SWP_NOACTIVATE | (page == window.page ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));

  const int clientWidth = areaX + areaWidth + kMargin;
  const int buttonY = areaY + areaHeight + kMargin;
  const int clientHeight = buttonY + kButtonHeight + kMargin;
  SetWindowPos(window.tree, nullptr, kMargin, areaY, kTreeWidth, areaHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  // The three buttons are right-aligned with gaps of 6. A page 300 wide without tabs gives a
  // client width of 164 + 300 + 7 = 471 and a first button at 471 - 7 - 225 - 12 = 227; the others
  // follow at 308 and 389, and the last ends at 464, one margin from the edge.
  int x = clientWidth - kMargin - 3 * kButtonWidth - 2 * 6;
  for (int id : {IDOK, IDCANCEL, kApplyId}) {
    SetWindowPos(GetDlgItem(window.frame, id), nullptr, x, buttonY, kButtonWidth, kButtonHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    x += kButtonWidth + 6;
  }
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(window.frame, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrA(window.frame, GWL_EXSTYLE));
  // AdjustWindowRectEx grows the client size by the caption and borders. Its left and top turn
  // negative, so only the differences are used.
  RECT frameRect{0, 0, clientWidth, clientHeight}, now;
  AdjustWindowRectEx(&frameRect, style, FALSE, exStyle);
  GetWindowRect(window.frame, &now);
  // Only a change of size: resizing a framed top-level window costs Wine a wait.
  if (now.right - now.left != frameRect.right - frameRect.left || now.bottom - now.top != frameRect.bottom - frameRect.top)
    SetWindowPos(window.frame, nullptr, 0, 0, frameRect.right - frameRect.left, frameRect.bottom - frameRect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Brings a tab to the front, creating its page on first use. ShowEntry must have filled `pages`
// and `created` before. On failure the page on screen stays as it was.
bool ShowTabIndex(OptionsWindow& window, int index, std::string& error) {
  if (index < 0 || static_cast<std::size_t>(index) >= window.created.size()) {
    error = "no such tab";
    return false;
  }
  // A page is created once and then reused until ClosePage. After a failure the slot stays null,
  // so the next attempt tries again.
  if (!window.created[index]) {
    window.created[index] = CreatePage(window.pages[index], window, error);
    if (!window.created[index]) return false;
  }
  // Set before Layout, which shows this page and hides the others.
  window.page = window.created[index];
  window.shownTab = index;
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so this does not come back here through FrameProc.
  if (window.pages.size() > 1) SendMessageW(window.tabs, TCM_SETCURSEL, index, 0);
  Layout(window);
  PumpMessages();
  return true;
}

// Puts the entry of `pages` into the tree and their tab names on the tab control.
void ShowEntry(OptionsWindow& window, const std::vector<OptionsPage>& pages) {
  const bool tabs = AsTabs(pages);
  // Records that do not form tabs are cut down to the first one. `pages` must not be empty;
  // OpenEntry checks that.
  window.pages = tabs ? pages : std::vector<OptionsPage>(pages.begin(), pages.begin() + 1);
  // This forgets the old handles without destroying their windows, so earlier pages must be closed
  // first, as ReopenPage does.
  window.created.assign(window.pages.size(), nullptr);
  window.page = nullptr;
  window.shownTab = -1;

  SendMessageW(window.tabs, TCM_DELETEALLITEMS, 0, 0);
  if (tabs)
    for (std::size_t i = 0; i < window.pages.size(); ++i) {
      std::wstring name = RecordText(window.pages[i], window.pages[i].tab);
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = &name[0];
      SendMessageW(window.tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
  ShowWindow(window.tabs, tabs ? SW_SHOWNA : SW_HIDE);

  const OptionsPage& first = window.pages[0];
  // Deleting TVI_ROOT empties the whole tree, so a reopened window does not list its entries
  // twice.
  SendMessageW(window.tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  for (const wchar_t* name : {L"Contact List", L"Events", L"Message Sessions", L"Network"})
    AddItem(window.tree, TVI_ROOT, name);
  const std::wstring group = RecordText(first, first.group);
  // A page without a group goes under "Plugins".
  HTREEITEM groupItem = AddItem(window.tree, TVI_ROOT, group.empty() ? L"Plugins" : group);
  HTREEITEM item = AddItem(window.tree, groupItem, RecordText(first, first.title));
  AddItem(window.tree, TVI_ROOT, L"Status");
  // An item can only expand once it has a child, so this comes after the page's own entry is
  // inserted.
  SendMessageW(window.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(groupItem));
  SendMessageW(window.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

bool OpenEntry(OptionsWindow& window, const std::vector<OptionsPage>& pages, const std::string& tab,
               std::string& error) {
  if (pages.empty()) {
    error = "no page to show";
    return false;
  }
  ShowEntry(window, pages);
  const int index = TabIndex(window, tab);
  // By now the tree and tabs already show the new entry, but no page has been created.
  if (index < 0) {
    error = "no tab named " + tab;
    return false;
  }
  return ShowTabIndex(window, index, error);
}

// The accounts tab's list, null while the tab has not been shown or when the list is hidden.
HWND AccountList(const OptionsWindow& window) {
  // GetDlgItem returns null for a null page, which covers a tab not shown yet. The list's own
  // WS_VISIBLE bit is tested because IsWindowVisible would also be false while its tab is merely
  // hidden.
  HWND list = GetDlgItem(TabPage(window, kAccountsTab), kAccountList);
  return list && (GetWindowLongPtrW(list, GWL_STYLE) & WS_VISIBLE) ? list : nullptr;
}

}  // namespace

// An empty DISPLAY counts as none. Whether the display can be reached only shows when the frame is
// created.
bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

bool OpenPluginPage(OptionsWindow& window, std::string& error, const std::string& tab) {
  testhost::Host& host = testhost::Host::Get();
  // Cleared so that the list holds just what the plugin adds in answer to this event, not pages
  // from an earlier opening.
  host.optionsPages.clear();
  host.lastOptionsPage.reset();
  host.NotifyEvent(kEvtOptionsInitialise, kOptionsAddInfo, 0);
  if (host.optionsPages.empty()) {
    error = "the plugin added no page on Opt/Initialise";
    return false;
  }
  const std::vector<OptionsPage> pages = host.optionsPages;
  return window.frame ? ReopenPage(pages, window, error, tab) : OpenOptionsWindow(pages, window, error, tab);
}

bool OpenOptionsWindow(const std::vector<OptionsPage>& pages, OptionsWindow& window, std::string& error,
                       const std::string& tab) {
  // The tree and tab classes must exist before the frame's controls are created, and the list view
  // class before a page whose dialog holds one.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  if (!RegisterFrameClass()) {
    error = "cannot register the Options window's class";
    return false;
  }
  // WS_VISIBLE is left out: the frame appears only after the page is in place and the layout is
  // final.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  // The frame keeps the address of `window`, so that object must neither move nor go away before
  // CloseOptionsWindow.
  window.frame = CreateWindowExA(exStyle, kFrameClass, "Miranda IM Options", style, 16, 16, 400, 300, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), &window);
  if (!window.frame) {
    char text[160];
    std::snprintf(text, sizeof text, "cannot create a top-level window (error %lu); is an X display available?",
                  GetLastError());
    error = text;
    return false;
  }
  // The frame's controls get the first page's font once it exists.
  HFONT font = nullptr;
  window.tree = Child(window.frame, WC_TREEVIEWA, "",
                      WS_BORDER | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                      1000, 0, 0, kTreeWidth, 100, font);
  window.tabs = Child(window.frame, WC_TABCONTROLA, "", WS_CLIPSIBLINGS | WS_TABSTOP, kTabsId, 0, 0, 100, 100, font);
  Child(window.frame, "Button", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 0, 0, kButtonWidth, kButtonHeight, font);
  Child(window.frame, "Button", "Cancel", WS_TABSTOP, IDCANCEL, 0, 0, kButtonWidth, kButtonHeight, font);
  window.apply = Child(window.frame, "Button", "Apply", WS_TABSTOP | WS_DISABLED, kApplyId, 0, 0, kButtonWidth,
                       kButtonHeight, font);
  // A failure closes the half-built frame again and resets `window`, so the caller has nothing to
  // clean up.
  if (!OpenEntry(window, pages, tab, error)) {
    CloseOptionsWindow(window);
    return false;
  }
  font = reinterpret_cast<HFONT>(SendMessageA(window.page, WM_GETFONT, 0, 0));
  for (HWND child = GetWindow(window.frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (child != window.page) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Laid out a second time because the new font can change the height of the tab labels, and with
  // it the place of the page.
  Layout(window);
  ShowWindow(window.frame, SW_SHOWNORMAL);
  UpdateWindow(window.frame);
  PumpMessages();
  return true;
}

bool ReopenPage(const std::vector<OptionsPage>& pages, OptionsWindow& window, std::string& error,
                const std::string& tab) {
  // The old pages go first: ShowEntry would otherwise lose their handles.
  ClosePage(window);
  if (!window.frame) {
    error = "the Options window is not open";
    return false;
  }
  EnableWindow(window.apply, FALSE);
  // Cleared between closing and opening. Messages the old pages sent while closing are dropped,
  // but those the new page sends while it opens are kept for the caller to check.
  window.received.clear();
  // The frame stays open without a page on failure, so a later call can try again.
  if (!OpenEntry(window, pages, tab, error)) return false;
  PumpMessages();
  return true;
}

bool ShowTab(OptionsWindow& window, const std::string& tab, std::string& error) {
  const int index = TabIndex(window, tab);
  if (index < 0) {
    error = "no tab named " + tab;
    return false;
  }
  return ShowTabIndex(window, index, error);
}

// Reads the names back from the tab control, not from the records, so the result is what is on
// screen. It is empty for a page shown without tabs.
std::vector<std::string> TabNames(const OptionsWindow& window) {
  std::vector<std::string> names;
  if (window.pages.size() < 2) return names;
  const int count = static_cast<int>(SendMessageW(window.tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[128] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(window.tabs, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
    names.push_back(Utf8(text));
  }
  return names;
}

// Null for an unknown tab and for one that has not been shown since the page was opened.
HWND TabPage(const OptionsWindow& window, const std::string& tab) {
  const int index = TabIndex(window, tab);
  return index >= 0 && static_cast<std::size_t>(index) < window.created.size() ? window.created[index] : nullptr;
}

// Destroys the pages but keeps the frame for ReopenPage. With no pages open it only pumps
// messages, so it may be called twice.
void ClosePage(OptionsWindow& window) {
  for (HWND& page : window.created) {
    if (page) DestroyWindow(page);
    page = nullptr;
  }
  window.page = nullptr;
  window.shownTab = -1;
  PumpMessages();
}

OptionsWindow& ProgramWindow() {
  static OptionsWindow window;
  return window;
}

void CloseOptionsWindow(OptionsWindow& window) {
  if (window.frame) {
    // Detached first, so that messages arriving during the destruction no longer reach the
    // OptionsWindow.
    SetWindowLongPtrA(window.frame, GWLP_USERDATA, 0);
    DestroyWindow(window.frame);  // destroys the pages with it
  }
  // With `frame` null again, the next OpenPluginPage builds a new window.
  window = OptionsWindow{};
  PumpMessages();
}

namespace {

// CheckDlgButton sends no WM_COMMAND, so the page does not react: no PSM_CHANGED, and dependent
// boxes keep their enabled state.
void Check(const OptionsWindow& window, int id, bool on) {
  CheckDlgButton(window.page, id, on ? BST_CHECKED : BST_UNCHECKED);
}
bool Checked(const OptionsWindow& window, int id) { return IsDlgButtonChecked(window.page, id) == BST_CHECKED; }

}  // namespace

// Sets the boxes on the page now on screen, which must be the one that has them. In applyTo, bit 0
// is the all-contacts box and bit 1 the OTR box: 2 checks only OTR, 3 checks both.
void CheckBoxesFor(const OptionsWindow& window, const testhost::Settings& s) {
  Check(window, kBoxRemoveHtml, s.filterIn);
  Check(window, kBoxBBCodes, s.bbCodes);
  Check(window, kBoxEncodeHtml, s.filterOut);
  Check(window, kBoxHtml, s.html);
  Check(window, kBoxAllContacts, (s.applyTo & 1) != 0);
  Check(window, kBoxOtrSessions, (s.applyTo & 2) != 0);
}

// The reverse of CheckBoxesFor. Bits of applyTo above bit 1 have no box, so setting 7 and reading
// back gives 3.
testhost::Settings CheckedBoxes(const OptionsWindow& window) {
  testhost::Settings s;
  s.filterIn = Checked(window, kBoxRemoveHtml);
  s.bbCodes = Checked(window, kBoxBBCodes);
  s.filterOut = Checked(window, kBoxEncodeHtml);
  s.html = Checked(window, kBoxHtml);
  s.applyTo = (Checked(window, kBoxAllContacts) ? 1u : 0u) | (Checked(window, kBoxOtrSessions) ? 2u : 0u);
  return s;
}

std::vector<ListedAccount> ListedAccounts(const OptionsWindow& window) {
  std::vector<ListedAccount> listed;
  HWND list = AccountList(window);
  if (!list) return listed;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[1024] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = 1024;
    // The message returns the length copied, so the text is taken without its terminator. The cast
    // works because wchar_t has 16 bits on Windows.
    const int length = static_cast<int>(SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item)));
    // A list view with check boxes keeps the mark as a state image: 1 is unchecked, 2 is checked.
    const UINT state = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK));
    listed.push_back({std::u16string(reinterpret_cast<const char16_t*>(text), length),
                      (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2)});
  }
  return listed;
}

bool ClickAccount(const OptionsWindow& window, int item) {
  HWND list = AccountList(window);
  if (!list) return false;
  // Scrolled into view first, since the item's rectangle and the mouse position are in the list's
  // visible coordinates.
  SendMessageW(list, LVM_ENSUREVISIBLE, item, FALSE);
  RECT bounds{};
  // LVM_GETITEMRECT reads from `left` which rectangle is wanted, before overwriting it with the
  // answer.
  bounds.left = LVIR_BOUNDS;
  if (!SendMessageW(list, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&bounds))) return false;
  // The check box is the item's state image, at its left end: the first point that the list
  // itself says is on it.
  const int y = (bounds.top + bounds.bottom) / 2;
  for (int x = bounds.left; x < bounds.left + 40; ++x) {
    LVHITTESTINFO hit{};
    hit.pt = POINT{x, y};
    if (SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) != item || !(hit.flags & LVHT_ONITEMSTATEICON))
      continue;
    // The click lands 2 pixels inside the box instead of on its edge.
    const LPARAM at = MAKELPARAM(x + 2, y);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
    PumpMessages();
    return true;
  }
  return false;
}

// Sends one notification to the page on screen only, with any sender and code, so callers can also
// try those a page has to ignore.
void Notify(const OptionsWindow& window, UINT_PTR sender, UINT code) {
  NMHDR header{};
  header.hwndFrom = window.frame;
  header.idFrom = sender;
  header.code = code;
  SendMessageA(window.page, WM_NOTIFY, sender, reinterpret_cast<LPARAM>(&header));
}

// Tells each created page, hidden ones included, in tab order. Tabs never shown have no window and
// hear nothing.
void Apply(const OptionsWindow& window) {
  for (HWND page : window.created) {
    if (!page) continue;
    NMHDR header{};
    header.hwndFrom = window.frame;
    header.idFrom = 0;
    header.code = PSN_APPLY;
    SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  }
}

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT is dropped, so a click on OK or Cancel does not end a test run. A program that wants
    // to stop on it needs its own loop.
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace optionstest
