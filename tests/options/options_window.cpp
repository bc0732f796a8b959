#include "options_window.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>

namespace optionstest {
namespace {

constexpr char kFrameClass[] = "VelsumOptionsFrame";
constexpr int kApplyId = 0x3021;  // the Apply button of a property sheet
constexpr int kMargin = 7;
constexpr int kTreeWidth = 150;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* window = reinterpret_cast<OptionsWindow*>(GetWindowLongPtrA(frame, GWLP_USERDATA));
  if (window && message >= WM_USER && message <= 0x7FFF) {
    window->received.push_back({message, wParam, lParam});
    if (message == PSM_CHANGED && window->apply) EnableWindow(window->apply, TRUE);
    return 0;
  }
  if (window && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && window->page) {
    const int id = LOWORD(wParam);
    if (id == IDOK || id == kApplyId) {
      Apply(*window);
      EnableWindow(window->apply, FALSE);
    }
    if (id == IDOK || id == IDCANCEL) PostQuitMessage(0);
    return 0;
  }
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(frame, message, wParam, lParam);
}

bool RegisterFrameClass() {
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

HWND Child(HWND frame, const char* windowClass, const char* text, DWORD style, int id, int x, int y, int w, int h,
           HFONT font) {
  HWND child = CreateWindowExA(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, frame,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  if (child && font) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

HTREEITEM AddItem(HWND tree, HTREEITEM parent, const char* text) {
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<char*>(text);
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

bool CreatePage(const OptionsPage& page, OptionsWindow& window, std::string& error) {
  window.page = CreateDialogParamA(page.instance, page.dialogTemplate, window.frame, page.dialogProc, 0);
  if (window.page) return true;
  char text[96];
  std::snprintf(text, sizeof text, "CreateDialogParamA failed (error %lu)", GetLastError());
  error = text;
  return false;
}

void ShowPage(OptionsWindow& window) {
  SetWindowPos(window.page, HWND_TOP, window.pagePosition.x, window.pagePosition.y, 0, 0,
               SWP_NOSIZE | SWP_SHOWWINDOW);
}

void Check(const OptionsWindow& window, int id, bool on) {
  CheckDlgButton(window.page, id, on ? BST_CHECKED : BST_UNCHECKED);
}
bool Checked(const OptionsWindow& window, int id) { return IsDlgButtonChecked(window.page, id) == BST_CHECKED; }

}  // namespace

bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

bool OpenPluginPage(OptionsWindow& window, std::string& error) {
  testhost::Host& host = testhost::Host::Get();
  host.lastOptionsPage.reset();
  host.NotifyEvent(kEvtOptionsInitialise, kOptionsAddInfo, 0);
  if (!host.lastOptionsPage) {
    error = "the plugin added no page on Opt/Initialise";
    return false;
  }
  return window.frame ? ReopenPage(*host.lastOptionsPage, window, error)
                      : OpenOptionsWindow(*host.lastOptionsPage, window, error);
}

bool OpenOptionsWindow(const OptionsPage& page, OptionsWindow& window, std::string& error) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  if (!RegisterFrameClass()) {
    error = "cannot register the Options window's class";
    return false;
  }
  const DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  window.frame = CreateWindowExA(exStyle, kFrameClass, "Miranda IM Options", style, 16, 16, 400, 300, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), &window);
  if (!window.frame) {
    char text[160];
    std::snprintf(text, sizeof text, "cannot create a top-level window (error %lu); is an X display available?",
                  GetLastError());
    error = text;
    return false;
  }
  // As the host does: the page from the plugin's own resource, with the plugin's procedure.
  if (!CreatePage(page, window, error)) {
    CloseOptionsWindow(window);
    return false;
  }

  RECT pageRect;
  GetWindowRect(window.page, &pageRect);
  const int pageWidth = pageRect.right - pageRect.left, pageHeight = pageRect.bottom - pageRect.top;
  const int pageX = kMargin + kTreeWidth + kMargin, pageY = kMargin;
  window.pagePosition = POINT{pageX, pageY};
  const int clientWidth = pageX + pageWidth + kMargin;
  const int buttonY = pageY + pageHeight + kMargin;
  const int clientHeight = buttonY + kButtonHeight + kMargin;
  RECT frameRect{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frameRect, style, FALSE, exStyle);
  SetWindowPos(window.frame, nullptr, 16, 16, frameRect.right - frameRect.left, frameRect.bottom - frameRect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);

  HFONT font = reinterpret_cast<HFONT>(SendMessageA(window.page, WM_GETFONT, 0, 0));
  HWND tree = window.tree = Child(window.frame, WC_TREEVIEWA, "",
                    WS_BORDER | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                    1000, kMargin, pageY, kTreeWidth, pageHeight, font);
  if (tree) {
    for (const char* name : {"Contact List", "Events", "Message Sessions", "Network"}) AddItem(tree, TVI_ROOT, name);
    HTREEITEM group = AddItem(tree, TVI_ROOT, page.group ? page.group : "Plugins");
    HTREEITEM item = AddItem(tree, group, page.title ? page.title : "");
    AddItem(tree, TVI_ROOT, "Status");
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(group));
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  }
  int x = clientWidth - kMargin - 3 * kButtonWidth - 2 * 6;
  Child(window.frame, "Button", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, x, buttonY, kButtonWidth, kButtonHeight,
        font);
  x += kButtonWidth + 6;
  Child(window.frame, "Button", "Cancel", WS_TABSTOP, IDCANCEL, x, buttonY, kButtonWidth, kButtonHeight, font);
  x += kButtonWidth + 6;
  window.apply = Child(window.frame, "Button", "Apply", WS_TABSTOP | WS_DISABLED, kApplyId, x, buttonY,
                       kButtonWidth, kButtonHeight, font);

  ShowPage(window);
  ShowWindow(window.frame, SW_SHOWNORMAL);
  UpdateWindow(window.frame);
  PumpMessages();
  return true;
}

bool ReopenPage(const OptionsPage& page, OptionsWindow& window, std::string& error) {
  ClosePage(window);
  if (!window.frame) {
    error = "the Options window is not open";
    return false;
  }
  if (!CreatePage(page, window, error)) return false;
  ShowPage(window);
  EnableWindow(window.apply, FALSE);
  window.received.clear();
  PumpMessages();
  return true;
}

void ClosePage(OptionsWindow& window) {
  if (window.page) DestroyWindow(window.page);
  window.page = nullptr;
  PumpMessages();
}

OptionsWindow& ProgramWindow() {
  static OptionsWindow window;
  return window;
}

void CloseOptionsWindow(OptionsWindow& window) {
  if (window.frame) {
    SetWindowLongPtrA(window.frame, GWLP_USERDATA, 0);
    DestroyWindow(window.frame);  // destroys the page with it
  }
  window = OptionsWindow{};
  PumpMessages();
}

void CheckBoxesFor(const OptionsWindow& window, const testhost::Settings& s) {
  Check(window, kBoxRemoveHtml, s.filterIn);
  Check(window, kBoxBBCodes, s.bbCodes);
  Check(window, kBoxEncodeHtml, s.filterOut);
  Check(window, kBoxHtml, s.html);
  Check(window, kBoxAllContacts, (s.applyTo & 1) != 0);
  Check(window, kBoxOtrSessions, (s.applyTo & 2) != 0);
}

testhost::Settings CheckedBoxes(const OptionsWindow& window) {
  testhost::Settings s;
  s.filterIn = Checked(window, kBoxRemoveHtml);
  s.bbCodes = Checked(window, kBoxBBCodes);
  s.filterOut = Checked(window, kBoxEncodeHtml);
  s.html = Checked(window, kBoxHtml);
  s.applyTo = (Checked(window, kBoxAllContacts) ? 1u : 0u) | (Checked(window, kBoxOtrSessions) ? 2u : 0u);
  return s;
}

void Notify(const OptionsWindow& window, UINT_PTR sender, UINT code) {
  NMHDR header{};
  header.hwndFrom = window.frame;
  header.idFrom = sender;
  header.code = code;
  SendMessageA(window.page, WM_NOTIFY, sender, reinterpret_cast<LPARAM>(&header));
}

void Apply(const OptionsWindow& window) { Notify(window, 0, PSN_APPLY); }

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace optionstest
