/*
 * Each wrapper passes its wide conversion and a code page to one template, which does the
 * decoding, converting and encoding for all four.
 */
#include "ansi_forms.h"

#include <windows.h>

#include "bbcodes_to_html.h"
#include "codepage.h"
#include "encode_html.h"
#include "html_to_bbcodes.h"
#include "remove_html.h"

namespace {

template <typename Conversion>
std::optional<std::string> ThroughCodePage(unsigned codePage, const char* text, Conversion convert) {
  // An empty optional ends the call here, before the conversion runs.
  std::optional<std::u16string> wide = WideFromBytes(codePage, text);
  if (!wide) return std::nullopt;
  // The result owns its units, so releasing the decoded text next leaves it intact.
  std::u16string result = convert(*wide);
  wide.reset();  // the decoded text is released before the result is encoded
  return BytesFromWide(codePage, result);
}

}  // namespace

// CP_ACP follows the system's setting, so the same bytes can decode differently on another
// machine.
std::optional<std::string> RemoveHtmlA(const char* text) {
  return ThroughCodePage(CP_ACP, text, RemoveHtml);
}

std::optional<std::string> BBCodesToHtmlA(const char* text) {
  return ThroughCodePage(CP_ACP, text, BBCodesToHtml);
}

std::optional<std::string> EncodeHtmlA(const char* text, unsigned langCodePage) {
  return ThroughCodePage(langCodePage, text, EncodeHtml);
}

std::optional<std::string> HtmlToBBCodesA(const char* text, unsigned langCodePage) {
  return ThroughCodePage(langCodePage, text, HtmlToBBCodes);
}
