// The "Accounts" tab of the plugin's options page: every account of the host, in the user's
// order, with a check box that says whether velsum filters the messages of that account, and for
// an account that velsum leaves alone until the user checks it, why.
//
// The list is read when the page is created, never kept from start-up: accounts come and go while
// the host runs. The page keeps only the accounts' module names (the choice belongs to the module
// name, not to the display name), never the host's array, so an account removed while the page is
// open costs nothing: its choice is stored by name on Apply like any other. The choices are stored
// only on Apply; closing the page without it changes nothing.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <new>
#include <string>
#include <vector>

#include "account_choice.h"
#include "accounts.h"
#include "host_link.h"
#include "plugin.h"
#include "resource.h"

namespace {

// What the page keeps while it is open: the module name of each listed account, by the list
// item's lParam.
struct AccountsPage {
  std::vector<std::string> modules;
  bool filling = true;  // the list is being filled: its own changes are no user's
};

AccountsPage* PageOf(HWND dialog) { return reinterpret_cast<AccountsPage*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// The check box of a list item is its state image: 1 unchecked, 2 checked.
constexpr UINT kUnchecked = INDEXTOSTATEIMAGEMASK(1), kChecked = INDEXTOSTATEIMAGEMASK(2);

bool IsItemChecked(HWND list, int item) {
  return (SendMessageW(list, LVM_GETITEMSTATE, item, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) == kChecked;
}

// A text of the dialog as the host's dialog translation left it.
std::u16string DialogText(HWND dialog, int id) {
  wchar_t text[256];
  const int length = GetDlgItemTextW(dialog, id, text, sizeof text / sizeof text[0]);
  return std::u16string(reinterpret_cast<const char16_t*>(text), length > 0 ? length : 0);
}

// The marks that the list appends to names, as the dialog translation left them.
struct Marks {
  std::u16string plainText;  // an account left alone by default: its network sends plain text
  std::u16string ownHtml;    // ... its network handles its own HTML
  std::u16string disabled;
};

// What the list shows for an account: its display name, or its module name (ASCII in practice,
// each byte taken as its own character) when it has none; then, for an account that is unchecked
// until the user checks it, why; then the disabled mark for a disabled account.
std::u16string ShownName(const Account& account, const Marks& marks) {
  std::u16string name = account.displayName;
  if (name.empty())
    for (const char c : account.module) name += static_cast<char16_t>(static_cast<unsigned char>(c));
  switch (DefaultOfProtocol(account.protocol.c_str())) {
    case ProtocolDefault::kPlainText:
      name += u" " + marks.plainText;
      break;
    case ProtocolDefault::kOwnHtml:
      name += u" " + marks.ownHtml;
      break;
    case ProtocolDefault::kFiltered:
      break;
  }
  if (!account.enabled) name += u" " + marks.disabled;
  return name;
}

void ShowNoAccounts(HWND dialog) {
  ShowWindow(GetDlgItem(dialog, IDC_ACCOUNTSFRAME), SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDC_ACCOUNTLIST), SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDC_NOACCOUNTS), SW_SHOW);
}

void FillList(HWND dialog, AccountsPage& page) {
  const std::vector<Account> accounts = ListAccounts();
  HWND list = GetDlgItem(dialog, IDC_ACCOUNTLIST);
  for (const Account& account : accounts)
    if (!account.module.empty()) page.modules.push_back(account.module);
  if (page.modules.empty()) {
    ShowNoAccounts(dialog);
    return;
  }
  // The check boxes first: turning them on later would uncheck every item.
  const DWORD extended = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT;
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  column.cx = 100;
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));

  const Marks marks{DialogText(dialog, IDC_PLAINTEXTMARK), DialogText(dialog, IDC_OWNHTMLMARK),
                    DialogText(dialog, IDC_DISABLEDMARK)};
  int item = 0;
  for (const Account& account : accounts) {
    if (account.module.empty()) continue;  // no name to keep a choice under: counts as checked
    std::u16string name = ShownName(account, marks);
    // The stored choice, read again: an account that the host came to list without telling
    // velsum shows what is stored, or its protocol's default.
    LoadAccountChoice(account.module.c_str(), account.protocol.c_str());
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = item;
    row.pszText = reinterpret_cast<wchar_t*>(&name[0]);
    row.lParam = item;
    const int index = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row)));
    if (index >= 0) {
      LVITEMW state{};
      state.stateMask = LVIS_STATEIMAGEMASK;
      state.state = IsAccountFiltered(account.module.c_str()) ? kChecked : kUnchecked;
      SendMessageW(list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&state));
    }
    ++item;
  }
  // One column as wide as the list, or as the longest name, which then scrolls sideways.
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
  RECT client;
  GetClientRect(list, &client);
  if (SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0) < client.right)
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, client.right);
}

// Stores the choice of each account whose check box differs from what is stored.
void ApplyChoices(HWND dialog, const AccountsPage& page) {
  HWND list = GetDlgItem(dialog, IDC_ACCOUNTLIST);
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int item = 0; item < count; ++item) {
    LVITEMW row{};
    row.mask = LVIF_PARAM;
    row.iItem = item;
    if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row))) continue;
    if (row.lParam < 0 || static_cast<std::size_t>(row.lParam) >= page.modules.size()) continue;
    const char* module = page.modules[row.lParam].c_str();
    const bool filtered = IsItemChecked(list, item);
    if (filtered != IsAccountFiltered(module)) SaveAccountChoice(module, filtered);
  }
}

// A change of an item's check box, made by the user (a click, or the space bar).
bool IsCheckToggle(const NMLISTVIEW& change) {
  return (change.uChanged & LVIF_STATE) && ((change.uOldState ^ change.uNewState) & LVIS_STATEIMAGEMASK) &&
         (change.uOldState & LVIS_STATEIMAGEMASK) != 0;
}

}  // namespace

// Runs on the host's UI thread; nothing it does may throw into the host.
INT_PTR CALLBACK AccountsDlgProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  try {
    switch (message) {
      case WM_INITDIALOG: {
        TranslateDialogRequest request{kTranslateDialogSize, 0, dialog, nullptr};
        CallService(kSvcTranslateDialog, 0, reinterpret_cast<LPARAM>(&request));
        AccountsPage* page = new (std::nothrow) AccountsPage;
        if (!page) {
          ShowNoAccounts(dialog);
          break;
        }
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
        try {
          FillList(dialog, *page);
        } catch (...) {
          // Out of memory while listing: the page shows the accounts listed so far.
        }
        page->filling = false;
        break;
      }
      case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        AccountsPage* page = PageOf(dialog);
        if (!page) break;
        if (header->idFrom == IDC_ACCOUNTLIST && header->code == LVN_ITEMCHANGED) {
          if (!page->filling && IsCheckToggle(*reinterpret_cast<const NMLISTVIEW*>(lParam)))
            SendMessageW(GetParent(dialog), PSM_CHANGED, 0, 0);  // the host enables its Apply button
        } else if (header->idFrom == 0 && header->code == PSN_APPLY) {
          ApplyChoices(dialog, *page);
        }
        break;
      }
      case WM_DESTROY:
        delete PageOf(dialog);
        SetWindowLongPtrW(dialog, DWLP_USER, 0);
        break;
    }
  } catch (...) {
    // Out of memory while applying: the choices not reached yet stay as they were stored.
  }
  return 0;
}
