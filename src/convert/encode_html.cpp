#include "encode_html.h"

#include <cstddef>
#include <stdexcept>

#include "text_scan.h"

// One sweep equals the two passes (all "<" first, then all ">"): the replacements contain neither
// sign, so every sign of the input is replaced exactly once and nothing else is touched.
// The result is sized exactly once from a count of the signs.
std::u16string EncodeHtml(std::u16string_view text) {
  const std::size_t size = text.size();
  const std::size_t signs = scan::Count<u'<', u'>'>(text);
  if (signs == 0) return std::u16string(text);

  std::u16string out;
  if (size > out.max_size() - 3 || signs > (out.max_size() - 3 - size) / 3)
    throw std::length_error("EncodeHtml: result too long");
  // Filled with copies of the input, block copies where resize would fill unit by unit; the
  // sweep overwrites all of it. Three units more for the stores past a copied run.
  const std::size_t length = size + 3 * signs;
  out.reserve(length + 3);
  while (out.size() < length + 3) out.append(text, 0, length + 3 - out.size());

  // U+003C LESS-THAN SIGN and U+003E GREATER-THAN SIGN.
  scan::CopyReplacingByFour<u'<', u'>'>(text.data(), text.data() + size, &out[0], u"&lt;", u"&gt;");
  out.resize(length);
  return out;
}
