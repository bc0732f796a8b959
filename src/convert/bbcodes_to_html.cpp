#include "bbcodes_to_html.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "text_scan.h"

namespace {

using scan::FindFirstOf;
using scan::FormAt;
using scan::kNone;

// The units of a literal, without its terminator.
template <std::size_t N>
constexpr std::size_t LengthOf(const char16_t (&)[N]) {
  return N - 1;
}

// Writes the literal (without its terminator) at w and returns the position after it.
template <std::size_t N>
char16_t* Put(char16_t* w, const char16_t (&tag)[N]) {
  std::memcpy(w, tag, (N - 1) * sizeof(char16_t));
  return w + (N - 1);
}

constexpr char16_t kColorOpener[] = u"[color=";
constexpr char16_t kColorTag[] = u"<font color=";
constexpr char16_t kColorClose[] = u"[/color]";
constexpr char16_t kColorCloseTag[] = u"</font>";
constexpr char16_t kLinkOpener[] = u"[url=";
constexpr char16_t kLinkTag[] = u"<a href=";
constexpr char16_t kLinkClose[] = u"[/url]";
constexpr char16_t kLinkCloseTag[] = u"</a>";

// Runs of plain text up to this many units are copied as one fixed-size block, which compiles to
// a few moves without a branch on the length; the block may copy units past the run, which the
// next writes overwrite.
constexpr std::size_t kBlock = 32;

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
  const char16_t* const in = text.data();
  std::size_t pos = FindFirstOf<u'['>(text, 0);
  if (pos == kNone) return std::u16string(text);

  // The result is written through a pointer into a buffer that always has room for the rest of
  // the input copied as it stands (so a block copy, made only where kBlock units are left to
  // read, fits too): every rewrite but an opener keeps or shrinks the text, so only openers need
  // to check it. Room for one opener in eight units covers ordinary text; a text denser in
  // openers moves once to a buffer with room for what is left as if it were all colour openers,
  // which then lasts.
  std::u16string out;
  const std::size_t maxSize = out.max_size();
  if (size > maxSize) throw std::length_error("BBCodesToHtml: text too long");
  const std::size_t room = size + std::min(size / 8, maxSize - size);
  // Filled with copies of the input, block copies where resize would fill unit by unit; the
  // text before the first "[" is then in place already, and the sweep overwrites the rest.
  out.reserve(room);
  while (out.size() < room) out.append(text, 0, room - out.size());
  char16_t* w = &out[pos];
  char16_t* limit = &out[0] + room;
  std::size_t run = pos;  // start of the units not yet copied; plain text moves in one piece

  // Copies the run up to `to`, which is where a rewrite starts, and moves the run's start there.
  auto flush = [&](std::size_t to) {
    const std::size_t n = to - run;
    if (n <= kBlock && size - run >= kBlock) {
      std::memcpy(w, in + run, kBlock * sizeof(char16_t));
    } else {
      std::memcpy(w, in + run, n * sizeof(char16_t));
    }
    w += n;
    run = to;
  };
  // Before an opener at `run` (the run just copied) that grows the text by `growth` units.
  auto makeRoom = [&](std::size_t growth) {
    const std::size_t left = size - run;
    if (static_cast<std::size_t>(limit - w) >= left + growth) return;
    const std::size_t written = static_cast<std::size_t>(w - &out[0]);
    // Each opener grows the text by at most five sevenths of its length ("[color=" by five).
    const std::size_t most = (left / 7) * 5 + ((left % 7) * 5 + 6) / 7;
    if (left > maxSize - written || most > maxSize - written - left)
      throw std::length_error("BBCodesToHtml: result too long");
    const std::size_t grown = written + left + most;
    // A new buffer of just that size: growing this one would round its capacity up.
    std::u16string bigger;
    bigger.reserve(grown);
    bigger.append(out, 0, written);
    while (bigger.size() < grown) bigger.append(text, 0, grown - bigger.size());
    out.swap(bigger);
    w = &out[0] + written;
    limit = &out[0] + grown;
  };

  std::size_t colorsAwaitingBracket = 0;
  std::size_t colorsAwaitingClose = 0;
  std::size_t linksAwaitingBracket = 0;
  std::size_t linksAwaitingClose = 0;
  while (pos != kNone) {
    const char16_t c = in[pos];
    std::size_t next = pos + 1;  // where the search for the next stop starts
    if (c == u']') {
      // U+005D RIGHT SQUARE BRACKET outside every form: the colours have first claim on it.
      if (colorsAwaitingBracket > 0) {
        --colorsAwaitingBracket;
        ++colorsAwaitingClose;
      } else {
        --linksAwaitingBracket;  // only searched for while an opener waits
        ++linksAwaitingClose;
      }
      flush(pos);
      *w++ = u'>';
      run = next;
    } else if (size - pos >= 3) {
      // U+005B LEFT SQUARE BRACKET: at most one form starts here, and the units after it tell
      // which one can. The simple codes keep their length: "[" and "]" become "<" and ">".
      const char16_t second = in[pos + 1];
      const char16_t third = in[pos + 2];
      if (third == u']' && (second == u'b' || second == u'i' || second == u'u')) {
        flush(pos);
        w[0] = u'<';
        w[1] = second;
        w[2] = u'>';
        w += 3;
        run = next = pos + 3;
      } else if (second == u'/') {
        if ((third == u'b' || third == u'i' || third == u'u') && size - pos >= 4 && in[pos + 3] == u']') {
          flush(pos);
          w[0] = u'<';
          w[1] = u'/';
          w[2] = third;
          w[3] = u'>';
          w += 4;
          run = next = pos + 4;
        } else if (colorsAwaitingClose > 0 && FormAt(text, pos, kColorClose)) {
          flush(pos);
          w = Put(w, kColorCloseTag);
          --colorsAwaitingClose;
          run = next = pos + LengthOf(kColorClose);
        } else if (colorsAwaitingBracket == 0 && linksAwaitingClose > 0 && FormAt(text, pos, kLinkClose)) {
          flush(pos);
          w = Put(w, kLinkCloseTag);
          --linksAwaitingClose;
          run = next = pos + LengthOf(kLinkClose);
        }
      } else if (second == u'c' && FormAt(text, pos, kColorOpener)) {
        flush(pos);
        makeRoom(LengthOf(kColorTag) - LengthOf(kColorOpener));
        w = Put(w, kColorTag);
        run = next = pos + LengthOf(kColorOpener);
        ++colorsAwaitingBracket;
      } else if (second == u'u' && FormAt(text, pos, kLinkOpener)) {
        flush(pos);
        makeRoom(LengthOf(kLinkTag) - LengthOf(kLinkOpener));
        w = Put(w, kLinkTag);
        run = next = pos + LengthOf(kLinkOpener);
        ++linksAwaitingBracket;
      }
      // Otherwise an unknown code, or a closing code that no bracket waits for: its "[" is plain
      // text and its "]", if any, is decided when the sweep reaches it.
    }
    // A "]" outside every form matters only while an opener waits for its bracket; otherwise the
    // sweep looks for the next "[" alone.
    pos = colorsAwaitingBracket + linksAwaitingBracket > 0 ? FindFirstOf<u'[', u']'>(text, next)
                                                           : FindFirstOf<u'['>(text, next);
  }
  flush(size);
  out.resize(static_cast<std::size_t>(w - &out[0]));
  return out;
}
