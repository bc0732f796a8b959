#include "encode_html.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "text_scan.h"

namespace {

using scan::UnitsEqualAny;
using scan::WordAt;

// Writes the unit, encoded when it is a sign, and returns the position after it.
inline char16_t* Put(char16_t c, char16_t* w) {
  if (c != u'<' && c != u'>') {
    *w = c;
    return w + 1;
  }
  w[0] = u'&';
  w[1] = c == u'<' ? u'l' : u'g';
  w[2] = u't';
  w[3] = u';';
  return w + 4;
}

}  // namespace

// One sweep equals the two passes (all "<" first, then all ">"): the replacements contain neither
// sign, so every sign of the input is replaced exactly once and nothing else is touched.
// The result is sized exactly once from a count of the signs. Both sweeps read four units per
// step; four units without a sign are copied as one word, which is all of ordinary text, and the
// units of the other words one by one, which is as fast as anything when signs are dense.
std::u16string EncodeHtml(std::u16string_view text) {
  const std::size_t size = text.size();
  const char16_t* const in = text.data();
  constexpr auto kSigns = UnitsEqualAny<u'<', u'>'>;
  std::size_t signs = 0;
  std::size_t p = 0;
  for (; p + 4 <= size; p += 4) signs += scan::CountMarked(kSigns(WordAt(in, p)));
  for (; p < size; ++p) signs += in[p] == u'<' || in[p] == u'>';
  if (signs == 0) return std::u16string(text);

  std::u16string out;
  if (size > out.max_size() || signs > (out.max_size() - size) / 3)
    throw std::length_error("EncodeHtml: result too long");
  // Filled with copies of the input, block copies where resize would fill unit by unit; the
  // sweep overwrites all of it.
  const std::size_t length = size + 3 * signs;
  out.reserve(length);
  while (out.size() < length) out.append(text, 0, length - out.size());

  char16_t* w = &out[0];
  for (p = 0; p + 4 <= size; p += 4) {
    const std::uint64_t word = WordAt(in, p);
    if (kSigns(word) == 0) {
      std::memcpy(w, &word, sizeof word);
      w += 4;
      continue;
    }
    for (std::size_t k = 0; k < 4; ++k) w = Put(in[p + k], w);
  }
  for (; p < size; ++p) w = Put(in[p], w);
  return out;
}
