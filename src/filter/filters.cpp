#include "filters.h"

#include <windows.h>

#include <optional>
#include <string>

#include "account_choice.h"
#include "bbcodes_to_html.h"
#include "encode_html.h"
#include "host_link.h"
#include "html_to_bbcodes.h"
#include "layouts.h"
#include "remove_html.h"
#include "settings.h"

unsigned g_langCodePage;
bool g_contactAccountService;

namespace {

enum class Direction { Receive, Send };

// 1 when the contact's "OTR" "Encrypted" byte is nonzero; 0 when it is zero, absent or unreadable.
bool IsOtrEncrypted(HANDLE contact) {
  DbValue value{};
  SettingRequest request{"OTR", "Encrypted", &value};
  if (CallService(kSvcGetSetting, reinterpret_cast<WPARAM>(contact), reinterpret_cast<LPARAM>(&request)) != 0)
    return false;
  return value.byteValue != 0;
}

// Whether the contact's account is one whose messages are filtered: one service call, no lock and
// no allocation, and a database read only at the first message of an account that velsum has
// not read yet. A contact whose account cannot be told (none, an older host without the service)
// counts as filtered.
bool AccountFiltered(HANDLE contact) {
  if (!g_contactAccountService) return true;
  return IsAccountFiltered(
      reinterpret_cast<const char*>(CallService(kSvcGetContactBaseAccount, reinterpret_cast<WPARAM>(contact), 0)));
}

// The direction's flag, then ApplyTo (all contacts, or those of an encrypted OTR session), and
// only then the contact's account, so that a message out of scope by the settings costs nothing
// more.
bool InScope(Direction direction, HANDLE contact) {
  if (!Read(direction == Direction::Receive ? g_settings.FilterIn : g_settings.FilterOut)) return false;
  const std::uint32_t applyTo = Read(g_settings.ApplyTo);
  const bool bySettings =
      (applyTo & kApplyToAllContacts) || ((applyTo & kApplyToOtrSessions) && IsOtrEncrypted(contact));
  return bySettings && AccountFiltered(contact);
}

// The direction's conversions on wide text; each intermediate is released as soon as the next
// one exists.
std::u16string Convert(Direction direction, std::u16string text) {
  if (direction == Direction::Receive) {
    if (Read(g_settings.BBCodes)) text = HtmlToBBCodes(text);
    return RemoveHtml(text);
  }
  text = EncodeHtml(text);
  if (Read(g_settings.HTML)) text = BBCodesToHtml(text);
  return text;
}

// The new text of a message in scope, in the layout it came in: decoded once, converted, encoded
// once. A plain-ANSI message is read and written in one code page, that of the direction's base
// conversion: the system's on receive, the language pack's on send. Nothing when the text cannot
// be made (no text, a code page that cannot convert it, memory exhausted): the message then goes
// on as it came, delivered rather than lost. The one place where such a failure is handled.
std::optional<std::string> Filtered(Direction direction, DWORD flags, const char* entry) noexcept {
  if (entry == nullptr) return std::nullopt;
  try {
    const Layout layout = LayoutOf(flags);
    const unsigned ansiCodePage =
        direction == Direction::Receive && layout == Layout::Ansi ? CP_ACP : g_langCodePage;
    std::optional<std::u16string> wide = DecodeLayout(layout, entry, ansiCodePage);
    if (!wide) return std::nullopt;
    return EncodeLayout(layout, Convert(direction, std::move(*wide)), ansiCodePage);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

INT_PTR FilterRecvMessage(WPARAM wParam, LPARAM lParam) {
  ChainRecord* chain = reinterpret_cast<ChainRecord*>(lParam);
  RecvEvent* event = reinterpret_cast<RecvEvent*>(chain->lParam);
  char* const entry = event->text;
  std::optional<std::string> newText;
  if (InScope(Direction::Receive, chain->contact)) newText = Filtered(Direction::Receive, event->flags, entry);
  if (newText) event->text = &(*newText)[0];
  const INT_PTR result = CallService(kSvcChainRecv, wParam, lParam);
  event->text = entry;  // also undoes a pointer that a module further down replaced
  return result;
}

INT_PTR FilterSendMsg(WPARAM wParam, LPARAM lParam) {
  ChainRecord* chain = reinterpret_cast<ChainRecord*>(lParam);
  const LPARAM entry = chain->lParam;
  std::optional<std::string> newText;
  if (InScope(Direction::Send, chain->contact))
    newText = Filtered(Direction::Send, static_cast<DWORD>(chain->wParam), reinterpret_cast<const char*>(entry));
  if (newText) chain->lParam = reinterpret_cast<LPARAM>(&(*newText)[0]);
  const INT_PTR result = CallService(kSvcChainSend, wParam, lParam);
  chain->lParam = entry;
  return result;
}

INT_PTR FilterSendMsgW(WPARAM wParam, LPARAM lParam) {
  ChainRecord* chain = reinterpret_cast<ChainRecord*>(lParam);
  if (!(chain->wParam & kFlagUtf8)) chain->wParam |= kFlagUnicodePair;
  return FilterSendMsg(wParam, lParam);
}
