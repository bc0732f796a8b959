// The plugin's page in the host's Options dialog: six check boxes for the five settings.
#include "plugin.h"
#include "resource.h"

namespace {

constexpr UINT kPropSheetChanged = 0x468;  // PSM_CHANGED: the host enables its Apply button
constexpr int kPropSheetApply = -202;      // PSN_APPLY

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// A box that refines another is usable only while that one is checked ("Replace HTML with
// BBCodes" under "Remove HTML", "Replace BBCodes with HTML" under "Encode HTML"); "OTR encrypted
// sessions" only while "All contacts" is not checked. A disabled box keeps its check mark.
void EnableDependent(HWND dialog, int dependent, bool enable) {
  EnableWindow(GetDlgItem(dialog, dependent), enable ? TRUE : FALSE);
}

void ShowSettings(HWND dialog) {
  CheckDlgButton(dialog, IDC_REMOVEHTML, Read(g_settings.FilterIn) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_ENCODE, Read(g_settings.FilterOut) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_BBCODES, Read(g_settings.BBCodes) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_HTML, Read(g_settings.HTML) ? BST_CHECKED : BST_UNCHECKED);
  EnableDependent(dialog, IDC_BBCODES, IsChecked(dialog, IDC_REMOVEHTML));
  EnableDependent(dialog, IDC_HTML, IsChecked(dialog, IDC_ENCODE));
  const std::uint32_t applyTo = Read(g_settings.ApplyTo);
  CheckDlgButton(dialog, IDC_ALLCONTACTS, (applyTo & 1) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_OTRSESSIONS, (applyTo & 2) ? BST_CHECKED : BST_UNCHECKED);
  EnableDependent(dialog, IDC_OTRSESSIONS, !IsChecked(dialog, IDC_ALLCONTACTS));
}

void ApplySettings(HWND dialog) {
  g_settings.FilterIn.store(IsChecked(dialog, IDC_REMOVEHTML), std::memory_order_relaxed);
  g_settings.FilterOut.store(IsChecked(dialog, IDC_ENCODE), std::memory_order_relaxed);
  g_settings.BBCodes.store(IsChecked(dialog, IDC_BBCODES), std::memory_order_relaxed);
  g_settings.HTML.store(IsChecked(dialog, IDC_HTML), std::memory_order_relaxed);
  // Both scope boxes first, then one store: a filter never sees a value between old and new.
  const std::uint32_t applyTo = (IsChecked(dialog, IDC_ALLCONTACTS) ? 1u : 0u) | (IsChecked(dialog, IDC_OTRSESSIONS) ? 2u : 0u);
  g_settings.ApplyTo.store(applyTo, std::memory_order_relaxed);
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
      switch (LOWORD(wParam)) {
        case IDC_ENCODE: EnableDependent(dialog, IDC_HTML, IsChecked(dialog, IDC_ENCODE)); break;
        case IDC_ALLCONTACTS: EnableDependent(dialog, IDC_OTRSESSIONS, !IsChecked(dialog, IDC_ALLCONTACTS)); break;
        case IDC_REMOVEHTML: EnableDependent(dialog, IDC_BBCODES, IsChecked(dialog, IDC_REMOVEHTML)); break;
      }
      SendMessageA(GetParent(dialog), kPropSheetChanged, 0, 0);
      break;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == 0 && header->code == static_cast<UINT>(kPropSheetApply)) ApplySettings(dialog);
      break;
    }
  }
  return 0;
}

}  // namespace

INT_PTR OnOptionsInitialise(WPARAM wParam, LPARAM) {
  OptionsPage page{};
  page.cbSize = kOptionsPageSize;
  page.position = -790000000;
  page.title = kModuleName;
  page.dialogProc = OptionsDlgProc;
  page.dialogTemplate = MAKEINTRESOURCEA(IDD_OPTIONS);
  page.instance = g_instance;
  page.group = "Plugins";
  page.flags = kOptionsPageFlags;
  CallService(kSvcAddOptionsPage, wParam, reinterpret_cast<LPARAM>(&page));
  return 0;
}
