#include "encode_html.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "text_scan.h"

namespace {

using scan::UnitsEqualAny;
using scan::WordAt;

// Writes the unit, encoded when it is a sign, and returns the position after it. Four units are
// stored in one word whatever the unit is (its entity, or the unit and three that later writes
// replace), and the position moves by four or by one: one store per unit and no branch, so a mix
// of signs and other units costs no mispredicted branch. The caller leaves three units of room
// after the result for the last unit.
inline char16_t* Put(char16_t c, char16_t* w) {
  static constexpr char16_t kLt[] = u"&lt;";
  static constexpr char16_t kGt[] = u"&gt;";
  const std::uint64_t alone = scan::LittleEndian() ? std::uint64_t{c} : std::uint64_t{c} << 48;
  const bool sign = c == u'<' || c == u'>';
  const std::uint64_t word = !sign ? alone : c == u'<' ? WordAt(kLt, 0) : WordAt(kGt, 0);
  std::memcpy(w, &word, sizeof word);
  return w + (sign ? 4 : 1);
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
  if (size > out.max_size() - 3 || signs > (out.max_size() - 3 - size) / 3)
    throw std::length_error("EncodeHtml: result too long");
  // Filled with copies of the input, block copies where resize would fill unit by unit; the
  // sweep overwrites all of it.
  const std::size_t length = size + 3 * signs;
  out.reserve(length + 3);
  while (out.size() < length + 3) out.append(text, 0, length + 3 - out.size());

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
  out.resize(length);
  return out;
}
