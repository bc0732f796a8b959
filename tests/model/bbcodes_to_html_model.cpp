#include "bbcodes_to_html_model.h"

#include <cstddef>

namespace {

// Passes 1 to 6: each occurrence of the form, searched from the beginning every time, gets "<"
// for its opening bracket and ">" for its closing bracket.
void SimplePass(std::u16string& t, std::u16string_view form) {
  for (;;) {
    const std::size_t pos = t.find(form);
    if (pos == std::u16string::npos) return;
    t[pos] = u'<';
    t[pos + form.size() - 1] = u'>';
  }
}

// Passes 7 and 8. `rewrittenPart` is the opener's beginning that is replaced (the opening bracket,
// or "[url"), `replacement` what takes its place.
void PairPass(std::u16string& t, std::u16string_view opener, std::size_t rewrittenPart,
              std::u16string_view replacement, std::u16string_view closing,
              std::u16string_view closingReplacement) {
  for (;;) {
    // 1. The first opener in the text.
    const std::size_t open = t.find(opener);
    if (open == std::u16string::npos) return;
    // 2. Rewrite its beginning; the rest of the opener stands unchanged behind it.
    t.replace(open, rewrittenPart, replacement);
    const std::size_t openerEnd = open + replacement.size() + (opener.size() - rewrittenPart);
    // 3. The first closing bracket after the opener.
    const std::size_t bracket = t.find(u']', openerEnd);
    if (bracket == std::u16string::npos) continue;
    // 4.
    t[bracket] = u'>';
    // 5. The first closing code after that bracket.
    const std::size_t close = t.find(closing, bracket + 1);
    if (close != std::u16string::npos) t.replace(close, closing.size(), closingReplacement);
    // 6.
  }
}

}  // namespace

std::u16string BBCodesToHtmlModel(std::u16string_view text) {
  std::u16string t(text);
  SimplePass(t, u"[b]");
  SimplePass(t, u"[/b]");
  SimplePass(t, u"[i]");
  SimplePass(t, u"[/i]");
  SimplePass(t, u"[u]");
  SimplePass(t, u"[/u]");
  PairPass(t, u"[color=", 1, u"<font ", u"[/color]", u"</font>");
  PairPass(t, u"[url=", 4, u"<a href", u"[/url]", u"</a>");
  return t;
}
