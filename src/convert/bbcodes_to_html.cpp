#include "bbcodes_to_html.h"

#include <cstddef>
#include <stdexcept>

#include "result_writer.h"
#include "text_scan.h"

namespace {

using scan::FindFirstOf;
using scan::FormAt;
using scan::kNone;
using scan::View;

// The units of a literal, without its terminator.
template <std::size_t N>
constexpr std::size_t LengthOf(const char16_t (&)[N]) {
  return N - 1;
}

constexpr char16_t kColorOpener[] = u"[color=";
constexpr char16_t kColorTag[] = u"<font color=";
constexpr char16_t kColorClose[] = u"[/color]";
constexpr char16_t kColorCloseTag[] = u"</font>";
constexpr char16_t kLinkOpener[] = u"[url=";
constexpr char16_t kLinkTag[] = u"<a href=";
constexpr char16_t kLinkClose[] = u"[/url]";
constexpr char16_t kLinkCloseTag[] = u"</a>";

// The longest result a text of `size` units can give. Only the openers grow the text, and none by
// a larger share of its own length than the colour opener ("[color=", seven units, becomes
// twelve; "[url=", five units, becomes eight). So the growth is at most five sevenths of the
// text's length, and as a whole number of units at most that rounded down.
std::size_t LongestResult(std::size_t size) {
  constexpr std::size_t kOpener = LengthOf(kColorOpener);
  constexpr std::size_t kGrowth = LengthOf(kColorTag) - kOpener;
  static_assert(kGrowth * LengthOf(kLinkOpener) >= (LengthOf(kLinkTag) - LengthOf(kLinkOpener)) * kOpener,
                "the colour opener grows the most for its length");
  const std::size_t maxSize = std::u16string().max_size();
  const std::size_t growth = size / kOpener * kGrowth + size % kOpener * kGrowth / kOpener;
  if (size > maxSize || growth > maxSize - size) throw std::length_error("BBCodesToHtml: text too long");
  return size + growth;
}

// The most units that FirstOpeningBracket reads twice: Contains tells whether a piece of the text
// holds a "[" but not where, and FindFirstOf then reads the piece again up to it.
constexpr std::size_t kMostUnitsReadTwice = 512;

// The first "[" of the text, or kNone. Contains passes over a text without one (most messages)
// thirty-two units per step, where FindFirstOf takes eight.
std::size_t FirstOpeningBracket(View text) {
  for (std::size_t from = 0; from < text.size(); from += kMostUnitsReadTwice) {
    if (scan::Contains<u'['>(text.substr(from, kMostUnitsReadTwice))) return FindFirstOf<u'['>(text, from);
  }
  return kNone;
}

// How far one pair code (the colours, or the links) has come in the sweep.
struct PendingPairs {
  std::size_t openers = 0;   // openers that wait for their bracket
  std::size_t brackets = 0;  // brackets that wait for their closing code
};

// The rewriting of all forms as one left-to-right sweep. It equals rewriting each form over the
// whole text in turn (searching again from the start after every rewrite) because no form
// overlaps another one: each begins with its only "[" and the openers hold no "]". No rewrite
// writes a "[" or "]", so no rewrite completes a new form; the only form a rewrite can break is a
// closing code whose "]" is taken as an opener's bracket (see Bracket and ClosingCode).
//
// The result is written in order: the plain text between two rewrites as one run, then the
// rewrite's tag.
class Sweep {
 public:
  // The result's room is the longest result that a text of this length can give, so that it is
  // never grown.
  explicit Sweep(View text) : text_(text), out_(LongestResult(text.size())) {}

  // The result of the whole text, whose first "[" is at `first`.
  std::u16string Run(std::size_t first) && {
    std::size_t pos = first;
    while (pos != kNone) {
      const std::size_t next = text_[pos] == u']' ? Bracket(pos) : Code(pos);
      // A "]" outside every form matters only while an opener waits for its bracket; otherwise
      // the sweep looks for the next "[" alone.
      pos = colors_.openers + links_.openers > 0 ? FindFirstOf<u'[', u']'>(text_, next)
                                                 : FindFirstOf<u'['>(text_, next);
    }
    CopyRun(text_.size());
    return std::move(out_).Finish();
  }

 private:
  // U+005D RIGHT SQUARE BRACKET outside every form, reached only while an opener waits for one.
  //
  // A rewritten opener no longer matches, so the openers of a pair code are rewritten once each,
  // in text order. The bracket of an opener and the closing code of that bracket follow it, and
  // the rewriting decides them in text order too. So whether a "]" becomes a bracket depends
  // only on what stands before it: it does exactly when an earlier opener still waits for one
  // (no earlier "]" was free for it). Likewise a closing code is rewritten exactly when an
  // earlier bracket still waits for its code. Which opener gets which bracket does not change the
  // text, so the two counters of PendingPairs replace the searches. The links are rewritten on
  // the text as the colours left it, so the colours have first claim on the bracket.
  std::size_t Bracket(std::size_t pos) {
    PendingPairs& code = colors_.openers > 0 ? colors_ : links_;
    --code.openers;
    ++code.brackets;
    CopyRun(pos);
    out_.Put(u'>');
    return run_ = pos + 1;
  }

  // U+005B LEFT SQUARE BRACKET: at most one form starts here, and the units after it tell which
  // one can. Returns where the search for the next stop starts.
  std::size_t Code(std::size_t pos) {
    if (text_.size() - pos < 3) return pos + 1;  // every form has at least three units
    const char16_t second = text_[pos + 1];
    const char16_t third = text_[pos + 2];
    if (third == u']' && IsBoldItalicOrUnderline(second)) return SimpleCode(pos, 3);
    if (second == u'/') return ClosingCode(pos, third);
    if (second == u'c' && FormAt(text_, pos, kColorOpener)) return Opener(pos, kColorOpener, kColorTag, colors_);
    if (second == u'u' && FormAt(text_, pos, kLinkOpener)) return Opener(pos, kLinkOpener, kLinkTag, links_);
    // An unknown code: its "[" is plain text and its "]", if any, is decided when the sweep
    // reaches it.
    return pos + 1;
  }

  // A "[/" at pos, whose third unit is `third`.
  std::size_t ClosingCode(std::size_t pos, char16_t third) {
    if (IsBoldItalicOrUnderline(third) && text_.size() - pos >= 4 && text_[pos + 3] == u']') {
      return SimpleCode(pos, 4);
    }
    if (colors_.brackets > 0 && FormAt(text_, pos, kColorClose)) {
      return Close(pos, kColorClose, kColorCloseTag, colors_);
    }
    // The links see the text as the colours left it: a "[/url]" whose "]" a colour opener is
    // about to take is no closing code for them.
    if (colors_.openers == 0 && links_.brackets > 0 && FormAt(text_, pos, kLinkClose)) {
      return Close(pos, kLinkClose, kLinkCloseTag, links_);
    }
    // A closing code that no bracket waits for, or no code: plain text, as in Code.
    return pos + 1;
  }

  static bool IsBoldItalicOrUnderline(char16_t c) { return c == u'b' || c == u'i' || c == u'u'; }

  // The bold, italic and underline forms keep their length: their "[" and "]" become "<" and ">",
  // and the letter, with its slash, stays.
  std::size_t SimpleCode(std::size_t pos, std::size_t length) {
    CopyRun(pos);
    out_.Put(u'<');
    for (std::size_t k = pos + 1; k < pos + length - 1; ++k) out_.Put(text_[k]);
    out_.Put(u'>');
    return run_ = pos + length;
  }

  // An opener of a pair code: it waits for its bracket from here on.
  template <std::size_t N, std::size_t M>
  std::size_t Opener(std::size_t pos, const char16_t (&opener)[N], const char16_t (&tag)[M], PendingPairs& code) {
    ++code.openers;
    return Rewrite(pos, LengthOf(opener), tag);
  }

  // The closing code of a pair code, which a bracket waits for.
  template <std::size_t N, std::size_t M>
  std::size_t Close(std::size_t pos, const char16_t (&close)[N], const char16_t (&tag)[M], PendingPairs& code) {
    --code.brackets;
    return Rewrite(pos, LengthOf(close), tag);
  }

  // Replaces the `length` units at pos with the tag.
  template <std::size_t M>
  std::size_t Rewrite(std::size_t pos, std::size_t length, const char16_t (&tag)[M]) {
    CopyRun(pos);
    out_.Put(View(tag, LengthOf(tag)));
    return run_ = pos + length;
  }

  // Writes the plain text from the end of the last rewrite up to `to`, where the next one starts.
  void CopyRun(std::size_t to) {
    out_.Put(text_.substr(run_, to - run_));
    run_ = to;
  }

  const View text_;
  ResultWriter out_;
  std::size_t run_ = 0;  // the start of the units not yet written: plain text moves in one piece
  PendingPairs colors_;
  PendingPairs links_;
};

}  // namespace

std::u16string BBCodesToHtml(std::u16string_view text) {
  const std::size_t first = FirstOpeningBracket(text);
  if (first == kNone) return std::u16string(text);
  return Sweep(text).Run(first);
}
