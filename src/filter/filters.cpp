#include "filters.h"

#include <optional>
#include <string>

#include "ansi_forms.h"
#include "bbcodes_to_html.h"
#include "codepage.h"
#include "encode_html.h"
#include "html_to_bbcodes.h"
#include "layouts.h"
#include "plugin.h"
#include "remove_html.h"

namespace {

constexpr unsigned kUtf8CodePage = 65001;

// The scope rule; filterOn is FilterIn or FilterOut, already read for this message.
bool InScope(std::uint8_t filterOn, HANDLE contact) {
  if (!filterOn) return false;
  const std::uint32_t applyTo = Read(g_settings.ApplyTo);
  if (applyTo & 1) return true;
  if (!(applyTo & 2)) return false;
  return IsOtrEncrypted(contact) == 1;
}

// Converts the text of a wide layout (UTF-8 or the UTF-16 part of a pair) and writes the result
// back into the same layout.
template <typename Conversion>
std::optional<std::string> ConvertWideLayout(Layout layout, const char* entry, Conversion convert) {
  if (layout == Layout::Utf8) {
    std::optional<std::u16string> wide = WideFromBytes(kUtf8CodePage, entry);
    if (!wide) return std::nullopt;
    std::u16string result = convert(std::move(*wide));
    return WriteUtf8(result);
  }
  std::u16string result = convert(ReadUnicodePairWide(entry));
  return WriteUnicodePair(result, g_langCodePage);
}

std::optional<std::string> MakeIncoming(DWORD flags, const char* entry) {
  const bool bbCodes = Read(g_settings.BBCodes) != 0;
  const Layout layout = LayoutOf(flags);
  if (layout == Layout::Ansi) {
    if (!bbCodes) return RemoveHtmlA(entry);
    std::optional<std::string> formatted = HtmlToBBCodesA(entry, g_langCodePage);
    if (!formatted) return std::nullopt;
    return RemoveHtmlA(formatted->c_str());
  }
  return ConvertWideLayout(layout, entry, [bbCodes](std::u16string wide) {
    if (!bbCodes) return RemoveHtml(wide);
    std::u16string formatted = HtmlToBBCodes(wide);
    wide = std::u16string();  // release each intermediate as soon as the next one exists
    return RemoveHtml(formatted);
  });
}

std::optional<std::string> MakeOutgoing(DWORD flags, const char* entry) {
  const bool html = Read(g_settings.HTML) != 0;
  const Layout layout = LayoutOf(flags);
  if (layout == Layout::Ansi) {
    std::optional<std::string> encoded = EncodeHtmlA(entry, g_langCodePage);
    if (!encoded || !html) return encoded;
    return BBCodesToHtmlA(encoded->c_str());
  }
  return ConvertWideLayout(layout, entry, [html](std::u16string wide) {
    std::u16string encoded = EncodeHtml(wide);
    if (!html) return encoded;
    wide = std::u16string();
    return BBCodesToHtml(encoded);
  });
}

// The one place where a failure while a text is made is handled: the message then goes on as it
// came, so a text that cannot be converted is delivered rather than lost.
template <typename Maker>
std::optional<std::string> TryMake(Maker make, DWORD flags, const char* entry) noexcept {
  if (entry == nullptr) return std::nullopt;
  try {
    return make(flags, entry);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

int IsOtrEncrypted(HANDLE contact) {
  DbValue value{};
  SettingRequest request{"OTR", "Encrypted", &value};
  if (CallService(kSvcGetSetting, reinterpret_cast<WPARAM>(contact), reinterpret_cast<LPARAM>(&request)) != 0)
    return 0;
  return value.byteValue != 0 ? 1 : 0;
}

INT_PTR FilterRecvMessage(WPARAM wParam, LPARAM lParam) {
  ChainRecord* chain = reinterpret_cast<ChainRecord*>(lParam);
  RecvEvent* event = reinterpret_cast<RecvEvent*>(chain->lParam);
  char* const entry = event->text;
  std::optional<std::string> newText;
  if (InScope(Read(g_settings.FilterIn), chain->contact)) {
    newText = TryMake(MakeIncoming, event->flags, entry);
    if (newText) event->text = &(*newText)[0];
  }
  const INT_PTR result = CallService(kSvcChainRecv, wParam, lParam);
  event->text = entry;  // also undoes a pointer that a module further down replaced
  return result;
}

INT_PTR FilterSendMsg(WPARAM wParam, LPARAM lParam) {
  ChainRecord* chain = reinterpret_cast<ChainRecord*>(lParam);
  const LPARAM entry = chain->lParam;
  std::optional<std::string> newText;
  if (InScope(Read(g_settings.FilterOut), chain->contact)) {
    newText = TryMake(MakeOutgoing, static_cast<DWORD>(chain->wParam), reinterpret_cast<const char*>(entry));
    if (newText) chain->lParam = reinterpret_cast<LPARAM>(&(*newText)[0]);
  }
  const INT_PTR result = CallService(kSvcChainSend, wParam, lParam);
  chain->lParam = entry;
  return result;
}

INT_PTR FilterSendMsgW(WPARAM wParam, LPARAM lParam) {
  ChainRecord* chain = reinterpret_cast<ChainRecord*>(lParam);
  if (!(chain->wParam & kFlagUtf8)) chain->wParam |= kFlagUnicodePair;
  return FilterSendMsg(wParam, lParam);
}
