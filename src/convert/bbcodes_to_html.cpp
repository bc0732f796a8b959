#include "bbcodes_to_html.h"

#include <cstddef>

#include "text_scan.h"

namespace {

using scan::FindAny;
using scan::FormAt;
using scan::kNone;
using scan::View;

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

  // Only the openers grow the text ("[color=" by five units, "[url=" by three), each by less
  // than its own length; every other rewrite keeps or shrinks it. Room for one opener in eight
  // units covers ordinary text; in a text denser in openers the buffer grows once, since the
  // result is shorter than twice the text.
  std::u16string out;
  if (size < out.max_size() / 2) out.reserve(size + size / 8 + 8);

  std::size_t colorsAwaitingBracket = 0;
  std::size_t colorsAwaitingClose = 0;
  std::size_t linksAwaitingBracket = 0;
  std::size_t linksAwaitingClose = 0;
  std::size_t run = 0;  // start of the characters not yet copied; plain text moves in one piece
  // Replaces text[pos, pos + length) with the tag.
  auto rewrite = [&](std::size_t pos, std::size_t length, View tag) {
    out.append(text.data() + run, pos - run);
    out.append(tag.data(), tag.size());
    run = pos + length;
  };
  // A "]" outside every form matters only while an opener waits for its bracket; otherwise the
  // sweep looks for the next "[" alone.
  auto next = [&](std::size_t from) {
    return colorsAwaitingBracket + linksAwaitingBracket > 0 ? FindAny<u'[', u']'>(text, from)
                                                            : FindAny<u'['>(text, from);
  };
  for (std::size_t pos = next(0); pos != kNone; pos = next(pos + 1)) {
    const char16_t c = text[pos];
    if (c == u']') {
      // U+005D RIGHT SQUARE BRACKET outside every form: the colours have first claim on it.
      if (colorsAwaitingBracket > 0) {
        --colorsAwaitingBracket;
        ++colorsAwaitingClose;
        rewrite(pos, 1, u">");
      } else if (linksAwaitingBracket > 0) {
        --linksAwaitingBracket;
        ++linksAwaitingClose;
        rewrite(pos, 1, u">");
      }
      continue;
    }
    if (pos + 2 >= size) continue;  // a "[": every form has at least three units
    // U+005B LEFT SQUARE BRACKET: at most one form starts here, and the units after it tell
    // which one can.
    const char16_t second = text[pos + 1];
    const char16_t third = text[pos + 2];
    if ((second == u'b' || second == u'i' || second == u'u') && third == u']') {
      const char16_t tag[] = {u'<', second, u'>'};
      rewrite(pos, 3, View(tag, 3));
      pos += 2;
    } else if (second == u'/' && (third == u'b' || third == u'i' || third == u'u') &&
               pos + 3 < size && text[pos + 3] == u']') {
      const char16_t tag[] = {u'<', u'/', third, u'>'};
      rewrite(pos, 4, View(tag, 4));
      pos += 3;
    } else if (second == u'c' && FormAt(text, pos, kColorOpener)) {
      rewrite(pos, kColorOpener.size(), u"<font color=");
      ++colorsAwaitingBracket;
      pos += kColorOpener.size() - 1;
    } else if (second == u'/' && colorsAwaitingClose > 0 && FormAt(text, pos, kColorClose)) {
      rewrite(pos, kColorClose.size(), u"</font>");
      --colorsAwaitingClose;
      pos += kColorClose.size() - 1;
    } else if (second == u'u' && FormAt(text, pos, kLinkOpener)) {
      rewrite(pos, kLinkOpener.size(), u"<a href=");
      ++linksAwaitingBracket;
      pos += kLinkOpener.size() - 1;
    } else if (second == u'/' && colorsAwaitingBracket == 0 && linksAwaitingClose > 0 &&
               FormAt(text, pos, kLinkClose)) {
      rewrite(pos, kLinkClose.size(), u"</a>");
      --linksAwaitingClose;
      pos += kLinkClose.size() - 1;
    }
    // Otherwise an unknown code, or a closing code that no bracket waits for: its "[" is plain
    // text and its "]", if any, is decided when the sweep reaches it.
  }
  out.append(text.data() + run, size - run);
  return out;
}
