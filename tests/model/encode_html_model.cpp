/*
 * Turns angle brackets into entities, one sign at a time.
 */
#include "encode_html_model.h"

#include <cstddef>

namespace {

void ReplaceAll(std::u16string& t, char16_t sign, std::u16string_view replacement) {
  for (;;) {
    const std::size_t pos = t.find(sign);
    if (pos == std::u16string::npos) return;
    // Neither replacement contains the sign searched for, so the loop ends.
    t.replace(pos, 1, replacement);
  }
}

}  // namespace

std::u16string EncodeHtmlModel(std::u16string_view text) {
  std::u16string t(text);
  ReplaceAll(t, u'<', u"&lt;");
  ReplaceAll(t, u'>', u"&gt;");
  return t;
}
