#include "accounts.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "account_choice.h"
#include "codepage.h"
#include "filters.h"
#include "host_link.h"

namespace {

HANDLE g_hookAccountsChanged;

// Calls f with each account of the host's array that has a module name, during the one call that
// hands the array over.
template <typename F>
void ForEachAccount(F f) {
  int count = 0;
  ProtoAccount** accounts = nullptr;
  CallService(kSvcEnumAccounts, reinterpret_cast<WPARAM>(&count), reinterpret_cast<LPARAM>(&accounts));
  if (accounts == nullptr) return;
  for (int i = 0; i < count; ++i)
    if (accounts[i] != nullptr && accounts[i]->szModuleName != nullptr) f(*accounts[i]);
}

// Whether the host keeps display names as UTF-16: its version text says "Unicode". A host
// without the service, or that writes nothing, is an ANSI one.
bool UnicodeHost() {
  char text[128] = {};
  CallService(kSvcGetVersionText, sizeof text - 1, reinterpret_cast<LPARAM>(text));
  text[sizeof text - 1] = '\0';
  return std::strstr(text, "Unicode") != nullptr;
}

std::u16string DisplayName(const void* name, bool unicode) {
  if (name == nullptr) return std::u16string();
  if (unicode) return std::u16string(static_cast<const char16_t*>(name));
  const char* ansi = static_cast<const char*>(name);
  if (std::optional<std::u16string> wide = WideFromBytes(g_langCodePage, ansi)) return *wide;
  return WideFromBytes(CP_ACP, ansi).value_or(std::u16string());
}

INT_PTR OnAccountsChanged(WPARAM wParam, LPARAM lParam) {
  const ProtoAccount* account = reinterpret_cast<const ProtoAccount*>(lParam);
  // A removed account's choice stays: it concerns no contact any more and does no harm.
  if (wParam != kAccountRemoved && account != nullptr) LoadAccountChoice(account->szModuleName, ProtocolName(*account));
  return 0;
}

}  // namespace

std::vector<Account> ListAccounts() {
  try {
    const bool unicode = UnicodeHost();
    std::vector<Account> accounts;
    ForEachAccount([&](const ProtoAccount& a) {
      const bool dynamicallyDisabled =
          a.cbSize >= static_cast<int>(offsetof(ProtoAccount, bDynDisabled) + sizeof a.bDynDisabled) &&
          a.bDynDisabled != 0;
      const char* protocol = ProtocolName(a);
      accounts.push_back(Account{a.szModuleName, DisplayName(a.tszAccountName, unicode),
                                 a.bIsEnabled != 0 && !dynamicallyDisabled, a.bOldProto != 0,
                                 protocol ? protocol : "", a.iOrder});
    });
    std::stable_sort(accounts.begin(), accounts.end(),
                     [](const Account& x, const Account& y) { return x.order < y.order; });
    return accounts;
  } catch (...) {
    return {};
  }
}

const char* ProtocolName(const ProtoAccount& account) {
  return account.bOldProto ? account.szModuleName : account.szProtoName;
}

void LoadChoicesOfListedAccounts() {
  ForEachAccount([](const ProtoAccount& a) { LoadAccountChoice(a.szModuleName, ProtocolName(a)); });
}

void StartAccounts() {
  g_contactAccountService = g_pluginLink->ServiceExists(kSvcGetContactBaseAccount) != 0;
  LoadChoicesOfListedAccounts();
  g_hookAccountsChanged = g_pluginLink->HookEvent(kEvtAccListChanged, OnAccountsChanged);
}

void StopAccounts() {
  g_pluginLink->UnhookEvent(g_hookAccountsChanged);
  g_hookAccountsChanged = nullptr;
  ForgetAccountChoices();
}
