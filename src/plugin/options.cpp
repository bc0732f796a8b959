// The plugin's page in the host's Options dialog, in two tabs: "General", six check boxes for the
// five settings, and "Accounts" (accounts_page.cpp).
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include "host_link.h"
#include "plugin.h"
#include "resource.h"
#include "settings.h"

namespace {

// A box that refines another is usable only while that one is checked ("Replace HTML with
// BBCodes" under "Remove HTML", "Replace BBCodes with HTML" under "Encode HTML"); "OTR encrypted
// sessions" only while "All contacts" is not checked. A disabled box keeps its check mark.
struct Dependency {
  int box;
  int on;
  bool whenChecked;
};
constexpr Dependency kDependencies[] = {
    {IDC_BBCODES, IDC_REMOVEHTML, true},
    {IDC_HTML, IDC_ENCODE, true},
    {IDC_OTRSESSIONS, IDC_ALLCONTACTS, false},
};

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Enable(HWND dialog, const Dependency& d) {
  EnableWindow(GetDlgItem(dialog, d.box), IsChecked(dialog, d.on) == d.whenChecked);
}

void ShowSettings(HWND dialog) {
  for (const Setting& setting : kSettings) {
    const std::uint32_t value = setting.Get();
    for (const SettingBox& box : setting.boxes)
      if (box.control) CheckDlgButton(dialog, box.control, (value & box.bits) ? BST_CHECKED : BST_UNCHECKED);
  }
  for (const Dependency& d : kDependencies) Enable(dialog, d);
}

// Each setting is computed from all of its boxes first and then stored in one write, so that a
// filter never sees a value between the old and the new one (ApplyTo has two boxes).
void ApplySettings(HWND dialog) {
  for (const Setting& setting : kSettings) {
    std::uint32_t value = 0;
    for (const SettingBox& box : setting.boxes)
      if (box.control && IsChecked(dialog, box.control)) value |= box.bits;
    setting.Set(value);
  }
  SaveSettings();
}

INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      TranslateDialogRequest request{kTranslateDialogSize, 0, dialog, nullptr};
      CallService(kSvcTranslateDialog, 0, reinterpret_cast<LPARAM>(&request));
      ShowSettings(dialog);
      break;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) break;
      for (const Dependency& d : kDependencies)
        if (d.on == LOWORD(wParam)) Enable(dialog, d);
      SendMessageA(GetParent(dialog), PSM_CHANGED, 0, 0);  // the host enables its Apply button
      break;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == 0 && header->code == PSN_APPLY) ApplySettings(dialog);
      break;
    }
  }
  return 0;
}

}  // namespace

// Both tabs have the same group and title and each a tab name: the host shows pages as tabs of
// one page only when every one of them has a tab name. The texts are ANSI (ASCII, in fact), which
// ANSI and Unicode hosts read alike; the host translates the tab names. A host older than 0.8
// refuses the whole record; the page then goes again without its last field, which velsum leaves
// zero anyway, as hosts since 0.6 take it, tab name included.
INT_PTR OnOptionsInitialise(WPARAM wParam, LPARAM) {
  // The accounts' list view: its window class must exist when the host creates the tab.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  struct Tab {
    const char* name;
    int dialog;
    DLGPROC procedure;
  };
  const Tab tabs[] = {{"General", IDD_OPTIONS, OptionsDlgProc}, {"Accounts", IDD_ACCOUNTS, AccountsDlgProc}};
  for (const Tab& tab : tabs) {
    OptionsPage page{};
    page.cbSize = kOptionsPageSize;
    page.position = -790000000;
    page.title = kModuleName;
    page.dialogProc = tab.procedure;
    page.dialogTemplate = MAKEINTRESOURCEA(tab.dialog);
    page.instance = g_instance;
    page.group = "Plugins";
    page.flags = kOptionsPageFlags;
    page.tab = tab.name;
    if (CallService(kSvcAddOptionsPage, wParam, reinterpret_cast<LPARAM>(&page)) != 0) {
      page.cbSize = kOptionsPageSizeWithoutParam;
      CallService(kSvcAddOptionsPage, wParam, reinterpret_cast<LPARAM>(&page));
    }
  }
  return 0;
}
