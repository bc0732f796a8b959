#include "encode_html.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "result_writer.h"
#include "text_scan.h"

namespace {

constexpr std::u16string_view kLessThan = u"&lt;";    // for U+003C LESS-THAN SIGN
constexpr std::u16string_view kGreaterThan = u"&gt;";  // for U+003E GREATER-THAN SIGN
// What each sign adds to the text's length.
constexpr std::size_t kGrowthPerSign = kLessThan.size() - 1;
static_assert(kGreaterThan.size() == kLessThan.size(), "both signs grow the text alike");

// The length of the result: the text's, and three units more for each sign.
std::size_t ResultLength(std::u16string_view text) {
  const std::size_t signs = scan::Count<u'<', u'>'>(text);
  const std::size_t most = std::u16string().max_size();
  if (text.size() > most || signs > (most - text.size()) / kGrowthPerSign) {
    throw std::length_error("EncodeHtml: result too long");
  }
  return text.size() + kGrowthPerSign * signs;
}

// Writes the unit, or the entity of a sign.
void PutEncoded(ResultWriter& out, char16_t c) {
  if (c == u'<') {
    out.Put(kLessThan);
  } else if (c == u'>') {
    out.Put(kGreaterThan);
  } else {
    out.Put(c);
  }
}

}  // namespace

// One sweep equals the two passes (all "<" first, then all ">"): the replacements contain neither
// sign, so every sign of the input is replaced exactly once and nothing else is touched.
std::u16string EncodeHtml(std::u16string_view text) {
  const std::size_t length = ResultLength(text);
  if (length == text.size()) return std::u16string(text);
  ResultWriter out(length, ResultWriter::Room::kExact);
  // A word of four units without a sign is copied as one block: most of the text, at a
  // fraction of the cost of unit by unit.
  std::size_t pos = 0;
  for (; text.size() - pos >= scan::kWordUnits; pos += scan::kWordUnits) {
    const std::u16string_view word = text.substr(pos, scan::kWordUnits);
    if (!scan::Contains<u'<', u'>'>(word)) {
      out.Put(word);
      continue;
    }
    for (const char16_t c : word) PutEncoded(out, c);
  }
  for (const char16_t c : text.substr(pos)) PutEncoded(out, c);
  return std::move(out).Finish();
}
