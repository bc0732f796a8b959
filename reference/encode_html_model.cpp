/*
 * Rewrites each sign of one table over the whole text in turn; the list of forms is built from the
 * same table, so the two cannot drift apart.
 */
#include "encode_html_model.h"

#include <cstddef>

namespace {

struct Sign {
  char16_t sign;
  std::u16string_view replacement;
};
constexpr Sign kSigns[] = {{u'<', u"&lt;"}, {u'>', u"&gt;"}};

// Ends because no replacement contains a sign of the table: "a<b" becomes "a&lt;b", with one "<"
// fewer to find.
void ReplaceAll(std::u16string& t, const Sign& s) {
  for (;;) {
    const std::size_t pos = t.find(s.sign);
    if (pos == std::u16string::npos) return;
    t.replace(pos, 1, s.replacement);
  }
}

}  // namespace

std::u16string EncodeHtmlModel(std::u16string_view text) {
  std::u16string t(text);
  for (const Sign& s : kSigns) ReplaceAll(t, s);
  return t;
}

const std::vector<std::u16string>& EncodeHtmlForms() {
  static const std::vector<std::u16string> forms = [] {
    std::vector<std::u16string> out;
    for (const Sign& s : kSigns) out.emplace_back(1, s.sign);
    return out;
  }();
  return forms;
}
