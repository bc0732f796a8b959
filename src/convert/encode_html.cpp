#include "encode_html.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

// One sweep equals the two passes (all "<" first, then all ">"): the replacements contain neither
// sign, so every sign of the input is replaced exactly once and nothing else is touched.
// The result is sized exactly once from a count of the signs, then the text between two signs is
// copied in one piece; only the two signs cost a branch each.
std::u16string EncodeHtml(std::u16string_view text) {
  const std::size_t size = text.size();
  std::size_t signs = 0;
  // "<" (U+003C) and ">" (U+003E) are the only units whose value with bit 1 set is U+003E.
  for (const char16_t c : text) signs += (c | 2u) == u'>';
  if (signs == 0) return std::u16string(text);

  std::u16string out;
  if (size > out.max_size() || signs > (out.max_size() - size) / 3)
    throw std::length_error("EncodeHtml: result too long");
  // Filled with copies of the input, block copies where resize would fill unit by unit; the
  // sweep overwrites all of it.
  const std::size_t length = size + 3 * signs;
  out.reserve(length);
  while (out.size() < length) out.append(text, 0, length - out.size());

  const char16_t* p = text.data();
  const char16_t* const end = p + size;
  char16_t* w = &out[0];
  while (p < end) {
    const char16_t* q = p;
    while (q < end && (*q | 2u) != u'>') ++q;
    w = std::copy(p, q, w);
    if (q == end) break;
    w[0] = u'&';
    w[1] = *q == u'<' ? u'l' : u'g';
    w[2] = u't';
    w[3] = u';';
    w += 4;
    p = q + 1;
  }
  return out;
}
