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

}  // namespace

// One sweep equals the two passes (all "<" first, then all ">"): the replacements contain neither
// sign, so every sign of the input is replaced exactly once and nothing else is touched.
std::u16string EncodeHtml(std::u16string_view text) {
  const std::size_t length = ResultLength(text);
  if (length == text.size()) return std::u16string(text);
  ResultWriter out(length);
  std::size_t pos = 0;
  for (std::size_t sign = scan::FindFirstOf<u'<', u'>'>(text, 0); sign != scan::kNone;
       sign = scan::FindFirstOf<u'<', u'>'>(text, pos)) {
    out.Put(text.substr(pos, sign - pos));
    out.Put(text[sign] == u'<' ? kLessThan : kGreaterThan);
    pos = sign + 1;
  }
  out.Put(text.substr(pos));
  return std::move(out).Finish();
}
