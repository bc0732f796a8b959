#include "encode_html.h"

#include <cstddef>

// One sweep equals the two passes (all "<" first, then all ">"): the replacements contain neither
// sign, so every sign of the input is replaced exactly once and nothing else is touched.
std::u16string EncodeHtml(std::u16string_view text) {
  std::size_t signs = 0;
  for (const char16_t c : text) {
    if (c == u'<' || c == u'>') ++signs;
  }
  std::u16string out;
  // Exact size; a sum that would not fit is left to append, which throws std::length_error.
  if (text.size() <= out.max_size() && signs <= (out.max_size() - text.size()) / 3)
    out.reserve(text.size() + 3 * signs);
  for (const char16_t c : text) {
    if (c == u'<') {
      out.append(u"&lt;");
    } else if (c == u'>') {
      out.append(u"&gt;");
    } else {
      out.push_back(c);
    }
  }
  return out;
}
