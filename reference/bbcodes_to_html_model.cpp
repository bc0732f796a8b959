#include "bbcodes_to_html_model.h"

#include <cstddef>
#include <iterator>

namespace {

// The bold, italic and underline codes: each occurrence gets "<" for its opening bracket and ">"
// for its closing bracket.
constexpr std::u16string_view kSimpleCodes[] = {u"[b]", u"[/b]", u"[i]", u"[/i]", u"[u]", u"[/u]"};

// A code with a value: the opener's first `rewrittenPart` units become `replacement`, the first
// "]" after the opener ">", and the first closing code after that bracket `closingReplacement`.
struct PairCode {
  std::u16string_view opener;
  std::size_t rewrittenPart;
  std::u16string_view replacement, closing, closingReplacement;
};
constexpr PairCode kColour{u"[color=", 1, u"<font ", u"[/color]", u"</font>"};
constexpr PairCode kLink{u"[url=", 4, u"<a href", u"[/url]", u"</a>"};

void SimpleCode(std::u16string& t, std::u16string_view form) {
  for (;;) {
    const std::size_t pos = t.find(form);
    if (pos == std::u16string::npos) return;
    t[pos] = u'<';
    t[pos + form.size() - 1] = u'>';
  }
}

void PairCodes(std::u16string& t, const PairCode& code) {
  for (;;) {
    // 1. The first opener in the text.
    const std::size_t open = t.find(code.opener);
    if (open == std::u16string::npos) return;
    // 2. Rewrite its beginning; the rest of the opener stands unchanged behind it.
    t.replace(open, code.rewrittenPart, code.replacement);
    const std::size_t openerEnd = open + code.replacement.size() + (code.opener.size() - code.rewrittenPart);
    // 3. The first closing bracket after the opener.
    const std::size_t bracket = t.find(u']', openerEnd);
    if (bracket == std::u16string::npos) continue;
    // 4.
    t[bracket] = u'>';
    // 5. The first closing code after that bracket.
    const std::size_t close = t.find(code.closing, bracket + 1);
    if (close != std::u16string::npos) t.replace(close, code.closing.size(), code.closingReplacement);
    // 6.
  }
}

}  // namespace

std::u16string BBCodesToHtmlModel(std::u16string_view text) {
  std::u16string t(text);
  for (std::u16string_view form : kSimpleCodes) SimpleCode(t, form);
  PairCodes(t, kColour);
  PairCodes(t, kLink);
  return t;
}

const std::vector<std::u16string>& BBCodesToHtmlForms() {
  static const std::vector<std::u16string> forms = [] {
    std::vector<std::u16string> out(std::begin(kSimpleCodes), std::end(kSimpleCodes));
    for (const PairCode* code : {&kColour, &kLink}) {
      out.emplace_back(code->opener);
      out.emplace_back(code->closing);
    }
    return out;
  }();
  return forms;
}
