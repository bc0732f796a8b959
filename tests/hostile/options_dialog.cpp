/*
 * Creates the plugin's options page as a hidden dialog, sets and reads its check boxes, and sends
 * it the Apply notification. OpenOptionsPage fills the two handles that CloseOptionsPage later
 * destroys; the calls in between need only the page handle. Open and close on one thread, because
 * only the creating thread can destroy a window.
 */
#include "options_dialog.h"

#include <cstdlib>

namespace hostile {
namespace {

// The check boxes of dialog 109.
constexpr int kBBCodes = 1001, kHtml = 1002, kEncode = 1003, kAllContacts = 1004, kOtrSessions = 1005,
              kRemoveHtml = 1006;
constexpr UINT kPropSheetApply = static_cast<UINT>(-202);  // PSN_APPLY

void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

}  // namespace

bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

bool OpenOptionsPage(OptionsDialog* dialog) {
  testhost::Host& host = testhost::Host::Get();
  // Cleared first, so that a page recorded by an earlier opening cannot pass for the answer to
  // this event.
  host.lastOptionsPage.reset();
  host.NotifyEvent(kEvtOptionsInitialise, 0x0D1A, 0);
  if (!host.lastOptionsPage) return false;
  const OptionsPage page = *host.lastOptionsPage;
  dialog->parent = CreateWindowExA(0, "STATIC", "options", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
  if (!dialog->parent) return false;
  dialog->page = CreateDialogParamA(page.instance, page.dialogTemplate, dialog->parent, page.dialogProc, 0);
  // When this is false the hidden parent still exists, and CloseOptionsPage destroys it.
  return dialog->page != nullptr;
}

void CloseOptionsPage(OptionsDialog* dialog) {
  // The page goes first: destroying the parent also destroys its children, which would leave this
  // handle stale.
  if (dialog->page) DestroyWindow(dialog->page);
  if (dialog->parent) DestroyWindow(dialog->parent);
  PumpMessages();
  *dialog = OptionsDialog{};
}

void CheckBoxesFor(HWND page, const Settings& s) {
  Check(page, kRemoveHtml, s.filterIn);
  Check(page, kBBCodes, s.bbCodes);
  Check(page, kEncode, s.filterOut);
  Check(page, kHtml, s.html);
  Check(page, kAllContacts, (s.applyTo & 1) != 0);
  Check(page, kOtrSessions, (s.applyTo & 2) != 0);
}

Settings CheckedBoxes(HWND page) {
  Settings s;
  s.filterIn = Checked(page, kRemoveHtml);
  s.bbCodes = Checked(page, kBBCodes);
  s.filterOut = Checked(page, kEncode);
  s.html = Checked(page, kHtml);
  // Both boxes checked give 1 | 2 = 3, neither gives 0.
  s.applyTo = (Checked(page, kAllContacts) ? 1u : 0u) | (Checked(page, kOtrSessions) ? 2u : 0u);
  return s;
}

void ApplyPage(HWND page) {
  NMHDR header{};
  header.hwndFrom = GetParent(page);
  header.idFrom = 0;
  header.code = kPropSheetApply;
  // SendMessage returns after the page has handled the notification, so header can live on the
  // stack.
  SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
}

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace hostile
