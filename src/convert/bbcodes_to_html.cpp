#include "bbcodes_to_html.h"

#include <cstddef>

namespace {

// True when the form lies entirely within the text at pos; never looks past the end.
bool FormAt(std::u16string_view text, std::size_t pos, std::u16string_view form) {
  return pos + form.size() <= text.size() && text.substr(pos, form.size()) == form;
}

struct SimpleCode {
  std::u16string_view form;
  std::u16string_view tag;
};

constexpr SimpleCode kSimpleCodes[] = {
    {u"[b]", u"<b>"}, {u"[/b]", u"</b>"}, {u"[i]", u"<i>"},
    {u"[/i]", u"</i>"}, {u"[u]", u"<u>"}, {u"[/u]", u"</u>"},
};

constexpr std::u16string_view kColorOpener = u"[color=";
constexpr std::u16string_view kColorClose = u"[/color]";
constexpr std::u16string_view kLinkOpener = u"[url=";
constexpr std::u16string_view kLinkClose = u"[/url]";

}  // namespace

// The eight passes (six simple codes, colours, links; each over the whole text, searching again
// from the start after every rewrite) come out of one left-to-right sweep, because:
// - No form overlaps another one: each begins with its only "[" and the openers hold no "]".
//   No rewrite writes a "[" or "]", so no rewrite completes a new form; the only form a rewrite
//   can break is a closing code whose "]" is taken as an opener's bracket.
// - A rewritten opener no longer matches, so the openers of a pass are rewritten once each, in
//   text order. The bracket of an opener and the closing code of that bracket follow it, and
//   the pass decides them in text order too. So whether a "]" becomes a bracket depends only on
//   what stands before it: it does exactly when an earlier opener still waits for one (no earlier
//   "]" was free for it). Likewise a closing code is rewritten exactly when an earlier bracket
//   still waits for its code. Which opener gets which bracket does not change the text, so two
//   counters per pass replace the searches.
// - The link pass sees the colour pass's output: a "]" that the colours took as a bracket, or
//   that ends a rewritten colour code or a simple code, is gone for it, and a "[/url]" whose "]"
//   a colour opener is about to take is no closing code for it.
std::u16string BBCodesToHtml(std::u16string_view text) {
  const std::size_t size = text.size();

  // Only the openers grow the text ("[color=" by five units, "[url=" by three); every other
  // rewrite keeps or shrinks it. The count gives an upper bound on the result's length.
  std::size_t growth = 0;
  for (std::size_t pos = 0; pos < size; ++pos) {
    if (text[pos] != u'[') continue;
    if (FormAt(text, pos, kColorOpener)) growth += 5;
    else if (FormAt(text, pos, kLinkOpener)) growth += 3;
  }
  std::u16string out;
  if (size <= out.max_size() && growth <= out.max_size() - size) out.reserve(size + growth);

  std::size_t colorsAwaitingBracket = 0;
  std::size_t colorsAwaitingClose = 0;
  std::size_t linksAwaitingBracket = 0;
  std::size_t linksAwaitingClose = 0;
  std::size_t pos = 0;
  while (pos < size) {
    const char16_t c = text[pos];
    if (c == u']') {
      // U+005D RIGHT SQUARE BRACKET outside every form: the colours have first claim on it.
      if (colorsAwaitingBracket > 0) {
        --colorsAwaitingBracket;
        ++colorsAwaitingClose;
        out.push_back(u'>');
      } else if (linksAwaitingBracket > 0) {
        --linksAwaitingBracket;
        ++linksAwaitingClose;
        out.push_back(u'>');
      } else {
        out.push_back(u']');
      }
      ++pos;
      continue;
    }
    if (c != u'[') {
      out.push_back(c);
      ++pos;
      continue;
    }
    // U+005B LEFT SQUARE BRACKET: at most one form starts here.
    bool simple = false;
    for (const SimpleCode& code : kSimpleCodes) {
      if (FormAt(text, pos, code.form)) {
        out.append(code.tag);
        pos += code.form.size();
        simple = true;
        break;
      }
    }
    if (simple) continue;
    if (FormAt(text, pos, kColorOpener)) {
      out.append(u"<font color=");
      ++colorsAwaitingBracket;
      pos += kColorOpener.size();
    } else if (colorsAwaitingClose > 0 && FormAt(text, pos, kColorClose)) {
      out.append(u"</font>");
      --colorsAwaitingClose;
      pos += kColorClose.size();
    } else if (FormAt(text, pos, kLinkOpener)) {
      out.append(u"<a href=");
      ++linksAwaitingBracket;
      pos += kLinkOpener.size();
    } else if (colorsAwaitingBracket == 0 && linksAwaitingClose > 0 &&
               FormAt(text, pos, kLinkClose)) {
      out.append(u"</a>");
      --linksAwaitingClose;
      pos += kLinkClose.size();
    } else {
      // An unknown code, or a closing code that no bracket waits for: its "[" is plain text and
      // its "]", if any, is decided when the sweep reaches it.
      out.push_back(u'[');
      ++pos;
    }
  }
  return out;
}
