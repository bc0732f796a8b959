// The reading and writing primitives that the four conversions share: a form at a position, a
// blank, the next position of any of a few units, and the copying of a run up to such a unit.
//
// Every conversion stops only at a handful of units ("<", ">", "&", "[", "]") and copies the runs
// between them as blocks, so much of its time goes into finding the next stop. The scans load
// 64-bit words with memcpy (no alignment assumed; portable C++ that compiles to plain 32-bit
// loads and arithmetic on i686, nothing beyond its instruction set) and test four units at once.
// This header is the only place that loads, stores or takes apart such words; the conversions
// see positions and counts.
//
// No function here reads a unit at or past the end that it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace scan {

using View = std::u16string_view;
constexpr std::size_t kNone = View::npos;

// The blanks that may stand inside a tag: space, tab, CR and LF.
inline bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// True when c is one of Units.
template <char16_t... Units>
inline bool IsOneOf(char16_t c) {
  return ((c == Units) || ...);
}

// ---- Words of four units ----------------------------------------------------------------------

constexpr std::uint64_t kOnes = 0x0001000100010001u;
constexpr std::uint64_t kHighs = 0x8000800080008000u;
constexpr std::uint64_t kLows = 0x7FFF7FFF7FFF7FFFu;

// True on a CPU that stores the lowest byte of a word first; the compiler folds it.
inline bool LittleEndian() {
  const std::uint16_t one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// The four units at s, which must have four units from there on.
inline std::uint64_t LoadWord(const char16_t* s) {
  std::uint64_t word;
  std::memcpy(&word, s, sizeof word);
  return word;
}

// Stores the four units of word at w, which must have room for four units.
inline void StoreWord(char16_t* w, std::uint64_t word) { std::memcpy(w, &word, sizeof word); }

// Nonzero when one of the four units of the word equals c: the xor leaves a zero unit exactly
// there, and (x - 0x0001...) & ~x & 0x8000... is nonzero exactly when x has a zero unit (a borrow
// can mark a unit above a zero one as well, so this tells whether, not where).
inline std::uint64_t HasUnit(std::uint64_t word, char16_t c) {
  const std::uint64_t x = word ^ (kOnes * c);
  return (x - kOnes) & ~x & kHighs;
}

// The high bit of each of the four units of the word that equals c, and no other bit. The xor
// leaves a zero unit exactly where the word holds c; adding 0x7FFF to the low 15 bits of a unit
// sets its high bit unless they are all zero, and cannot carry into the next unit.
inline std::uint64_t UnitsEqual(std::uint64_t word, char16_t c) {
  const std::uint64_t x = word ^ (kOnes * c);
  return ~(((x & kLows) + kLows) | x) & kHighs;
}

// The index (0 to 3) of the first unit marked in a nonzero result of UnitsEqual, in memory
// order (the units of a word loaded with memcpy: the lowest unit first on a little-endian CPU,
// the highest on a big-endian one).
inline std::size_t FirstMarked(std::uint64_t marks) {
  std::uint64_t bits = marks >> 15;  // one bit at 0, 16, 32 or 48 per marked unit
  if (LittleEndian()) {
    bits &= 0 - bits;                // the lowest one alone
    // bits is 1 << 16k; the product's top unit is k.
    return static_cast<std::size_t>((bits * 0x0000000100020003u) >> 48);
  }
  std::size_t k = 0;
  while ((bits & (std::uint64_t{1} << 48 >> 16 * k)) == 0) ++k;
  return k;
}

// The number of units marked in a result of UnitsEqual.
inline std::size_t CountMarked(std::uint64_t marks) {
  return static_cast<std::size_t>(((marks >> 15) * kOnes) >> 48);
}

// The units of the word that equal any of Units, marked as UnitsEqual marks them.
template <char16_t... Units>
inline std::uint64_t UnitsEqualAny(std::uint64_t word) {
  return (UnitsEqual(word, Units) | ...);
}

// Nonzero when a unit of the word equals one of Units (the cheaper test; see HasUnit).
template <char16_t... Units>
inline std::uint64_t HasAny(std::uint64_t word) {
  return (HasUnit(word, Units) | ...);
}

// The units of the word that equal any of Units, marked so that the first marked unit (in memory
// order) is exact, whatever the later marks say. On a little-endian CPU the cheap test serves: a
// false mark only ever stands above a true one, which comes first in memory.
template <char16_t... Units>
inline std::uint64_t FirstMarks(std::uint64_t word) {
  if (LittleEndian()) return HasAny<Units...>(word);
  return UnitsEqualAny<Units...>(word);
}

// The index (0 to 63) of the lowest set bit of a nonzero word, by de Bruijn multiplication.
inline std::size_t LowestSetBit(std::uint64_t word) {
  static constexpr unsigned char kIndex[64] = {
      0,  1,  48, 2,  57, 49, 28, 3,  61, 58, 50, 42, 38, 29, 17, 4,  62, 55, 59, 36, 53, 51,
      43, 22, 45, 39, 33, 30, 24, 18, 12, 5,  63, 47, 56, 27, 60, 41, 37, 16, 54, 35, 52, 21,
      44, 32, 23, 11, 46, 26, 40, 15, 34, 20, 31, 10, 25, 14, 19, 9,  13, 8,  7,  6};
  return kIndex[((word & (0 - word)) * 0x03F79D71B4CB0A89u) >> 58];
}

// The word that stores the unit c first in memory, followed by three zero units.
inline std::uint64_t UnitFirst(char16_t c) {
  return LittleEndian() ? std::uint64_t{c} : std::uint64_t{c} << 48;
}

// ---- Forms ------------------------------------------------------------------------------------

// True when the form lies entirely within the text at pos; never looks past the end. Four units
// per comparison: the forms are up to 13 units long.
inline bool FormAt(View text, std::size_t pos, View form) {
  if (pos > text.size() || form.size() > text.size() - pos) return false;
  const char16_t* s = text.data() + pos;
  const char16_t* f = form.data();
  std::size_t i = 0;
  for (; i + 4 <= form.size(); i += 4) {
    if (LoadWord(s + i) != LoadWord(f + i)) return false;
  }
  for (; i < form.size(); ++i) {
    if (s[i] != f[i]) return false;
  }
  return true;
}

// FormAt for a literal of four to eight units, whose length is known when compiling: two word
// comparisons, which may overlap, and no loop.
template <std::size_t N>
inline bool FormAt(View text, std::size_t pos, const char16_t (&form)[N]) {
  constexpr std::size_t kLength = N - 1;
  static_assert(kLength >= 4 && kLength <= 8, "four to eight units");
  const char16_t* s = text.data();
  return pos <= text.size() && text.size() - pos >= kLength && LoadWord(s + pos) == LoadWord(form) &&
         LoadWord(s + pos + kLength - 4) == LoadWord(form + kLength - 4);
}

// ---- Searches ---------------------------------------------------------------------------------

// The first position at or after from whose unit is one of Units (one to four of them), or
// kNone: text.find_first_of(units, from). In dense markup the next stop is often the very next
// unit, which is tested here, inline; the rest of the text is read eight units per step, and the
// stop within the last eight is placed from the marks of its words, with no branch that depends
// on where it lies.
template <char16_t... Units>
inline std::size_t FindFirstOf(View text, std::size_t from) {
  static_assert(sizeof...(Units) >= 1 && sizeof...(Units) <= 4, "one to four units");
  const char16_t* s = text.data();
  const std::size_t n = text.size();
  if (from >= n) return kNone;
  if (IsOneOf<Units...>(s[from])) return from;
  std::size_t p = from + 1;
  for (; p + 8 <= n; p += 8) {
    const std::uint64_t a = LoadWord(s + p);
    const std::uint64_t b = LoadWord(s + p + 4);
    if ((HasAny<Units...>(a) | HasAny<Units...>(b)) == 0) continue;
    // HasAny never errs on whether a word holds a stop, so one of the two words is marked.
    const std::uint64_t marks = FirstMarks<Units...>(a);
    return marks != 0 ? p + FirstMarked(marks) : p + 4 + FirstMarked(FirstMarks<Units...>(b));
  }
  for (; p < n; ++p) {
    if (IsOneOf<Units...>(s[p])) return p;
  }
  return kNone;
}

// The first unit in [q, end) that is one of Units, or end: FindFirstOf for a stop that usually
// lies within a few units, such as the ">" that ends a tag. The first Near units are tested one by
// one in straight code, which the CPU predicts where the same distances repeat (a position
// computed from a word makes each stop wait for the one before); FindFirstOf reads the rest. What
// it buys for RemoveHtml's tag ends (16 units), at 1 MiB against FindFirstOf in its place: a
// quarter of the time on "<b>" openers, 0.6 on links; and against the same tests in a loop: 0.77
// on nested colours, 0.79 on links without closers, 0.82 to 0.86 on alternating "<" and ">",
// while the loop's time moved by up to half again with where its few bytes fell against the
// 64-byte lines of the code.
template <std::size_t Near, char16_t... Units>
[[gnu::always_inline]] inline const char16_t* FindNear(const char16_t* q, const char16_t* end) {
  if (end - q <= static_cast<std::ptrdiff_t>(Near)) {
    while (q != end && !IsOneOf<Units...>(*q)) ++q;
    return q;
  }
#pragma GCC unroll 16
  for (std::size_t k = 0; k < Near; ++k) {
    if (IsOneOf<Units...>(q[k])) return q + k;
  }
  const std::size_t k = FindFirstOf<Units...>(View(q + Near, static_cast<std::size_t>(end - q - Near)), 0);
  return k == kNone ? end : q + Near + k;
}

// FindNear by positions: text.find_first_of(units, from). Its own loop over positions: through
// the pointer form it costs HtmlToBBCodes a tenth more on "<b>" openers. GCC unrolls the loop for
// four units but not for eight; the tests written out here for four, as FindNearInSweep writes
// them, cost HtmlToBBCodes 1.15 times the time on runs of "<".
template <std::size_t Near, char16_t... Units>
inline std::size_t FindNear(View text, std::size_t from) {
  const std::size_t n = text.size();
  if (from < n && n - from > Near) {
    const char16_t* const s = text.data() + from;
    for (std::size_t k = 0; k < Near; ++k) {
      if (IsOneOf<Units...>(s[k])) return from + k;
    }
    return FindFirstOf<Units...>(text, from + Near);
  }
  for (std::size_t p = from; p < n; ++p) {
    if (IsOneOf<Units...>(text[p])) return p;
  }
  return kNone;
}

namespace detail {

// The first k of K... for which s[k] is one of Units, or kNone: one test per unit, written out.
template <char16_t... Units, std::size_t... K>
inline std::size_t FirstAmong(const char16_t* s, std::index_sequence<K...>) {
  std::size_t found = kNone;
  static_cast<void>(((IsOneOf<Units...>(s[K]) && (found = K, true)) || ...));
  return found;
}

}  // namespace detail

// FindFirstOf for a stop that may lie far on: the words without a stop are passed over in a loop
// that holds nothing else, and FindFirstOf places the stop. It is not declared inline, so it
// stays a function of its own: inlined into a large sweep, FindFirstOf's word loop was laid out
// with a jump away and back on every step.
template <char16_t... Units>
std::size_t FindFirstOfFar(View text, std::size_t from) {
  const char16_t* s = text.data();
  const std::size_t n = text.size();
  std::size_t p = from;
  while (p + 8 <= n && (HasAny<Units...>(LoadWord(s + p)) | HasAny<Units...>(LoadWord(s + p + 4))) == 0) p += 8;
  return FindFirstOf<Units...>(text, p);
}

// FindNear by positions for the loop of a sweep that does more than search: the first Near
// units are tested in code written out unit by unit (FindNear's loop is not unrolled for eight),
// and FindFirstOfFar reads the rest. What it buys in HtmlToBBCodes's sweep
// for the next "<", at 1 MiB against FindNear: 0.70 of the time on entities cut by tags, 0.77
// on "<>" runs, 0.82 on "><" runs, 0.80 on chat text with few "<" (0.89 against the written-out
// start followed by FindFirstOf inline).
template <std::size_t Near, char16_t... Units>
inline std::size_t FindNearInSweep(View text, std::size_t from) {
  const std::size_t n = text.size();
  if (from < n && n - from > Near) {
    const std::size_t k = detail::FirstAmong<Units...>(text.data() + from, std::make_index_sequence<Near>());
    return k != kNone ? from + k : FindFirstOfFar<Units...>(text, from + Near);
  }
  for (std::size_t p = from; p < n; ++p) {
    if (IsOneOf<Units...>(text[p])) return p;
  }
  return kNone;
}

// True when a unit of the text is one of Units. Thirty-two units per step, so that a text
// without one goes by on one branch per eight words.
template <char16_t... Units>
inline bool Contains(View text) {
  const char16_t* s = text.data();
  const std::size_t n = text.size();
  std::size_t p = 0;
  for (; p + 32 <= n; p += 32) {
    std::uint64_t any = 0;
    for (std::size_t k = 0; k < 32; k += 4) any |= HasAny<Units...>(LoadWord(s + p + k));
    if (any != 0) return true;
  }
  for (; p < n; ++p) {
    if (IsOneOf<Units...>(s[p])) return true;
  }
  return false;
}

// The number of units of the text that are one of Units, four units per step.
template <char16_t... Units>
inline std::size_t Count(View text) {
  const char16_t* s = text.data();
  const std::size_t n = text.size();
  std::size_t count = 0, p = 0;
  for (; p + 4 <= n; p += 4) count += CountMarked(UnitsEqualAny<Units...>(LoadWord(s + p)));
  for (; p < n; ++p) count += IsOneOf<Units...>(s[p]) ? 1 : 0;
  return count;
}

// ---- Copies -----------------------------------------------------------------------------------

// Copies the units of [p, end) to w up to the first one of Units and returns how many it copied
// (end - p when there is none). The words are stored as they are scanned, so up to three units
// past the copy are written too: w must have room for the copy and three units more, which the
// caller overwrites.
template <char16_t... Units>
inline std::size_t CopyUpTo(const char16_t* p, const char16_t* end, char16_t* w) {
  const char16_t* const start = p;
  while (end - p >= 4) {
    const std::uint64_t word = LoadWord(p);
    StoreWord(w, word);
    const std::uint64_t marks = FirstMarks<Units...>(word);
    if (marks != 0) return static_cast<std::size_t>(p - start) + FirstMarked(marks);
    p += 4;
    w += 4;
  }
  while (p < end && !IsOneOf<Units...>(*p)) *w++ = *p++;
  return static_cast<std::size_t>(p - start);
}

// Copies [p, end) to w with each unit A replaced by the four units of forA and each unit B by
// those of forB, and returns the end of the copy. Four units without either are copied as one
// word, which is all of ordinary text; in the other words each unit is stored as a whole word
// (its replacement, or the unit and three that later stores replace) and the position moves by
// four or by one: one store per unit and no branch, so a mix of signs and other units costs no
// mispredicted branch. w must have room for the copy and three units more.
template <char16_t A, char16_t B>
inline char16_t* CopyReplacingByFour(const char16_t* p, const char16_t* end, char16_t* w,
                                     const char16_t (&forA)[5], const char16_t (&forB)[5]) {
  const std::uint64_t wordA = LoadWord(forA);
  const std::uint64_t wordB = LoadWord(forB);
  const auto put = [&](char16_t c) {
    const bool a = c == A;
    const bool replaced = a || c == B;
    StoreWord(w, !replaced ? UnitFirst(c) : a ? wordA : wordB);
    w += replaced ? 4 : 1;
  };
  for (; end - p >= 4; p += 4) {
    const std::uint64_t word = LoadWord(p);
    if (UnitsEqualAny<A, B>(word) == 0) {
      StoreWord(w, word);
      w += 4;
      continue;
    }
    for (std::size_t k = 0; k < 4; ++k) put(p[k]);
  }
  for (; p < end; ++p) put(*p);
  return w;
}

// CopyUpTo for the stops of a text after a "<" that no ">" follows: an "&", or a "<" with a ">"
// two or three units on (the only "<" that can begin a paragraph, line-break or rule tag). A
// run of other "<" then goes by four units per step instead of one. It copies no unit at or past
// lim and reads none at or past end (lim <= end; the ">" of a stop may lie past lim), and writes
// as CopyUpTo does.
inline std::size_t CopyUpToAmpOrShortTag(const char16_t* p, const char16_t* lim, const char16_t* end,
                                         char16_t* w) {
  const char16_t* const start = p;
  while (lim - p >= 4 && end - p >= 8) {  // the ">" may stand three units past the word
    const std::uint64_t word = LoadWord(p);
    StoreWord(w, word);
    const std::uint64_t marks =
        UnitsEqual(word, u'&') |
        (UnitsEqual(word, u'<') & (UnitsEqual(LoadWord(p + 2), u'>') | UnitsEqual(LoadWord(p + 3), u'>')));
    if (marks != 0) return static_cast<std::size_t>(p - start) + FirstMarked(marks);
    p += 4;
    w += 4;
  }
  for (; p < lim; *w++ = *p++) {
    if (*p == u'&') break;
    if (*p == u'<' && ((end - p > 2 && p[2] == u'>') || (end - p > 3 && p[3] == u'>'))) break;
  }
  return static_cast<std::size_t>(p - start);
}

}  // namespace scan

namespace scan {

// ---- The result -------------------------------------------------------------------------------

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

}  // namespace scan
