#include "bbcodes_to_html.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "text_scan.h"

namespace {

using scan::FindFirstOf;
using scan::FormAt;
using scan::kNone;
using scan::View;

// A result written through a pointer into a std::u16string whose capacity is reserved once, up
// front, for the most the result can need, and whose length runs at most kStep units ahead of
// the writing. A unit is filled just before it is written, never long before, and the room that
// the result does not use is never touched: in the host, blocks above about 512 KiB come fresh
// from the system, and an untouched page costs nothing.
class Result {
 public:
  // most: the most units that the result can hold at any moment, room for stores included; fill:
  // units to fill the buffer with before they are overwritten (block copies, where resize would
  // fill unit by unit).
  Result(std::size_t most, View fill) : fill_(fill), most_(most) { text_.reserve(most); }
  char16_t* begin() { return &text_[0]; }

  // Lengthens the buffer so that `units` units can be written at w (within the reserve).
  char16_t* Ensure(char16_t* w, std::size_t units) {
    const std::size_t used = static_cast<std::size_t>(w - begin());
    if (text_.size() - used >= units) return w;
    const std::size_t grown = used + units + kStep < most_ ? used + units + kStep : most_;
    if (fill_.empty()) text_.resize(grown);
    while (text_.size() < grown) text_.append(fill_, 0, grown - text_.size());  // within the reserve
    return begin() + used;
  }
  // The end of the units that may be written without Ensure.
  char16_t* end() { return begin() + text_.size(); }

  // The result: the units before w.
  std::u16string Finish(char16_t* w) {
    text_.resize(static_cast<std::size_t>(w - begin()));
    return std::move(text_);
  }

 private:
  static constexpr std::size_t kStep = 8192;
  View fill_;
  std::size_t most_;
  std::u16string text_;
};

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

// Runs of plain text up to this many units are copied as one fixed-size block, which compiles to
// a few moves without a branch on the length; the block may copy units past the run, which the
// next writes overwrite.
constexpr std::size_t kBlock = 32;
// The most that the writing of a run and the tag after it can store past the end of the run.
constexpr std::size_t kAhead = kBlock + LengthOf(kColorTag);

// The longest result a text of `size` units can give: only the openers grow the text, and none
// by more than five sevenths of its length ("[color=" by five units, "[url=" by three).
std::size_t LongestResult(std::size_t size) {
  const std::size_t maxSize = std::u16string().max_size();
  const std::size_t growth = (size / 7) * 5 + ((size % 7) * 5 + 6) / 7;
  if (size > maxSize || growth > maxSize - size) throw std::length_error("BBCodesToHtml: text too long");
  return size + growth;
}

// The first "[" of the text, or kNone. Contains passes over a text without one (most messages)
// thirty-two units per step; FindFirstOf then places the "[" within the piece that holds it. What
// it buys, at 1 MiB: texts without a "[" come back in 0.8 of the time that FindFirstOf alone
// takes over them.
std::size_t FirstOpeningBracket(View text) {
  constexpr std::size_t kPiece = 512;
  for (std::size_t from = 0; from < text.size(); from += kPiece) {
    if (scan::Contains<u'['>(text.substr(from, kPiece))) return FindFirstOf<u'['>(text, from);
  }
  return kNone;
}

// Fills the result's buffer so that `units` units can be written at w, within its reserve, and
// returns the end of what it holds; w stays valid, as the buffer never moves. It runs once in
// thousands of units and is kept out of line: inlined, it made the copying of runs too large to
// be inlined in turn, so the sweep kept its state in memory and took half again as long on
// colour and link openers.
[[gnu::noinline]] char16_t* FillFor(Result& result, char16_t* w, std::size_t units) {
  result.Ensure(w, units);
  return result.end();
}

// How far one pair code (the colours, or the links) has come in the sweep: its openers that
// wait for their bracket, and its brackets that wait for their closing code.
struct Waiting {
  std::size_t brackets = 0;
  std::size_t closes = 0;
};

// The rewriting of all forms as one left-to-right sweep. It equals rewriting each form over the
// whole text in turn (searching again from the start after every rewrite) because no form
// overlaps another one: each begins with its only "[" and the openers hold no "]". No rewrite
// writes a "[" or "]", so no rewrite completes a new form; the only form a rewrite can break is a
// closing code whose "]" is taken as an opener's bracket (see Bracket and ClosingCode).
class Sweep {
 public:
  // The result's buffer is reserved for the longest result, so that the rest of the input,
  // copied as it stands plus what its openers add, always fits; `result` fills it just ahead
  // of the writing (see CopyRun).
  Sweep(View text, Result& result)
      : text_(text), result_(result), w_(result.begin()), filled_(result.end()) {}

  // Rewrites the text from its first "[", at `first`, and returns the end of the result.
  char16_t* Run(std::size_t first) {
    std::size_t pos = first;
    while (pos != kNone) {
      const std::size_t next = text_[pos] == u']' ? Bracket(pos) : Code(pos);
      // A "]" outside every form matters only while an opener waits for its bracket; otherwise
      // the sweep looks for the next "[" alone.
      pos = colors_.brackets + links_.brackets > 0 ? FindFirstOf<u'[', u']'>(text_, next)
                                                   : FindFirstOf<u'['>(text_, next);
    }
    CopyRun(text_.size());
    return w_;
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
  // text, so the two counters of Waiting replace the searches. The links are rewritten on the
  // text as the colours left it, so the colours have first claim on the bracket.
  std::size_t Bracket(std::size_t pos) {
    if (colors_.brackets > 0) {
      --colors_.brackets;
      ++colors_.closes;
    } else {
      --links_.brackets;
      ++links_.closes;
    }
    CopyRun(pos);
    *w_++ = u'>';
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
    if (second == u'c' && FormAt(text_, pos, kColorOpener)) {
      return Opener(pos, kColorOpener, kColorTag, colors_);
    }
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
    if (colors_.closes > 0 && FormAt(text_, pos, kColorClose)) {
      return Close(pos, kColorClose, kColorCloseTag, colors_);
    }
    // The links see the text as the colours left it: a "[/url]" whose "]" a colour opener is
    // about to take is no closing code for them.
    if (colors_.brackets == 0 && links_.closes > 0 && FormAt(text_, pos, kLinkClose)) {
      return Close(pos, kLinkClose, kLinkCloseTag, links_);
    }
    // A closing code that no bracket waits for, or no code: plain text, as in Code.
    return pos + 1;
  }

  static bool IsBoldItalicOrUnderline(char16_t c) { return c == u'b' || c == u'i' || c == u'u'; }

  // The bold, italic and underline forms keep their length: their "[" and "]" become "<" and ">".
  std::size_t SimpleCode(std::size_t pos, std::size_t length) {
    CopyRun(pos);
    std::memcpy(w_, text_.data() + pos, length * sizeof(char16_t));
    w_[0] = u'<';
    w_[length - 1] = u'>';
    w_ += length;
    return run_ = pos + length;
  }

  // An opener of a pair code: it waits for its bracket from here on.
  template <std::size_t N, std::size_t M>
  std::size_t Opener(std::size_t pos, const char16_t (&opener)[N], const char16_t (&tag)[M], Waiting& code) {
    ++code.brackets;
    return Rewrite(pos, LengthOf(opener), tag);
  }

  // The closing code of a pair code, which a bracket waits for.
  template <std::size_t N, std::size_t M>
  std::size_t Close(std::size_t pos, const char16_t (&close)[N], const char16_t (&tag)[M], Waiting& code) {
    --code.closes;
    return Rewrite(pos, LengthOf(close), tag);
  }

  // Replaces the `length` units at pos with the tag.
  template <std::size_t M>
  std::size_t Rewrite(std::size_t pos, std::size_t length, const char16_t (&tag)[M]) {
    CopyRun(pos);
    std::memcpy(w_, tag, LengthOf(tag) * sizeof(char16_t));
    w_ += LengthOf(tag);
    return run_ = pos + length;
  }

  // Copies the plain text from the end of the last rewrite up to `to`, where the next one starts,
  // and makes sure that the buffer is filled far enough for that rewrite's tag. Every block above
  // about 512 KiB comes fresh from the system in the host, and each of its pages faults when it
  // is first touched; filled just ahead of the writing, the buffer is touched only as far as the
  // result reaches.
  void CopyRun(std::size_t to) {
    const std::size_t n = to - run_;
    // Near the end of the reserve, what is filled may stay short of n + kAhead; what will be
    // written always fits.
    if (static_cast<std::size_t>(filled_ - w_) < n + kAhead) filled_ = FillFor(result_, w_, n + kAhead);
    const char16_t* const from = text_.data() + run_;
    if (n <= kBlock && text_.size() - run_ >= kBlock) {
      std::memcpy(w_, from, kBlock * sizeof(char16_t));
    } else {
      std::memcpy(w_, from, n * sizeof(char16_t));
    }
    w_ += n;
    run_ = to;
  }

  const View text_;
  Result& result_;
  char16_t* w_;             // the end of the result so far
  char16_t* filled_;        // the end of what the buffer holds: the writing stays before it
  std::size_t run_ = 0;     // the start of the units not yet copied: plain text moves in one piece
  Waiting colors_;
  Waiting links_;
};

}  // namespace

std::u16string BBCodesToHtml(std::u16string_view text) {
  const std::size_t first = FirstOpeningBracket(text);
  if (first == kNone) return std::u16string(text);
  // Filled with copies of the input, block copies where resize would fill unit by unit.
  Result result(LongestResult(text.size()), text);
  return result.Finish(Sweep(text, result).Run(first));
}
