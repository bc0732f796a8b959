// The reading primitives that the four conversions share: a form at a position, a blank, the
// next position of any of a few units, whether a text holds one and how many. Nothing here
// writes; a conversion writes its result through its ResultWriter.
//
// Every conversion stops only at a handful of units ("<", ">", "&", "[", "]") and copies the runs
// between them as blocks, so much of its time goes into finding the next stop. The scans load
// 64-bit words with memcpy (no alignment assumed; portable C++ that compiles to plain 32-bit
// loads and arithmetic on i686, nothing beyond its instruction set) and test four units at once.
// This header is the only place that loads or takes apart such words; the conversions
// see positions and counts.
//
// No function here reads a unit at or past the end that it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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
//
// A word holds four units as memcpy loads them on the little-endian CPUs that every build runs
// on: the unit at the lowest address in the lowest 16 bits.

// The units in a word, and the bits in a unit.
constexpr std::size_t kWordUnits = sizeof(std::uint64_t) / sizeof(char16_t);
constexpr unsigned kUnitBits = 16;

constexpr std::uint64_t kOnes = 0x0001000100010001u;
constexpr std::uint64_t kHighs = 0x8000800080008000u;

// The kWordUnits units at s, which must have that many units from there on.
inline std::uint64_t LoadWord(const char16_t* s) {
  std::uint64_t word;
  std::memcpy(&word, s, sizeof word);
  return word;
}

// Nonzero when one of the four units of the word equals c: the xor leaves a zero unit exactly
// there, and (x - 0x0001...) & ~x & 0x8000... is nonzero exactly when x has a zero unit. A borrow
// can mark a unit above a zero one as well, never one below it, so the lowest mark is exact.
inline std::uint64_t HasUnit(std::uint64_t word, char16_t c) {
  const std::uint64_t x = word ^ (kOnes * c);
  return (x - kOnes) & ~x & kHighs;
}

// The index (0 to 3) of the first unit in memory order, the lowest, marked in a nonzero result of
// HasUnit.
inline std::size_t FirstMarked(std::uint64_t marks) {
  std::uint64_t bits = marks >> (kUnitBits - 1);  // one bit at 0, 16, 32 or 48 per marked unit
  bits &= 0 - bits;                               // the lowest one alone
  // bits is 1 << 16k; the product's top unit is k.
  return static_cast<std::size_t>((bits * 0x0000000100020003u) >> (3 * kUnitBits));
}

// Nonzero when a unit of the word equals one of Units, with its lowest mark exact (see HasUnit).
template <char16_t... Units>
inline std::uint64_t HasAny(std::uint64_t word) {
  return (HasUnit(word, Units) | ...);
}

// The index (0 to 63) of the lowest set bit of a nonzero word, by de Bruijn multiplication.
inline std::size_t LowestSetBit(std::uint64_t word) {
  static constexpr unsigned char kIndex[64] = {
      0,  1,  48, 2,  57, 49, 28, 3,  61, 58, 50, 42, 38, 29, 17, 4,  62, 55, 59, 36, 53, 51,
      43, 22, 45, 39, 33, 30, 24, 18, 12, 5,  63, 47, 56, 27, 60, 41, 37, 16, 54, 35, 52, 21,
      44, 32, 23, 11, 46, 26, 40, 15, 34, 20, 31, 10, 25, 14, 19, 9,  13, 8,  7,  6};
  // The lowest bit alone times the de Bruijn constant: its top six bits differ for each of the 64.
  constexpr unsigned kTopSix = 64 - 6;
  return kIndex[((word & (0 - word)) * 0x03F79D71B4CB0A89u) >> kTopSix];
}

// ---- Forms ------------------------------------------------------------------------------------

// True when the form lies entirely within the text at pos; never looks past the end. Four units
// per comparison: the forms are up to 13 units long.
inline bool FormAt(View text, std::size_t pos, View form) {
  if (pos > text.size() || form.size() > text.size() - pos) return false;
  const char16_t* s = text.data() + pos;
  const char16_t* f = form.data();
  std::size_t i = 0;
  for (; i + kWordUnits <= form.size(); i += kWordUnits) {
    if (LoadWord(s + i) != LoadWord(f + i)) return false;
  }
  for (; i < form.size(); ++i) {
    if (s[i] != f[i]) return false;
  }
  return true;
}

// FormAt for a literal of one to two words (four to eight units), whose length is known when
// compiling: two word comparisons, which may overlap, and no loop.
template <std::size_t N>
inline bool FormAt(View text, std::size_t pos, const char16_t (&form)[N]) {
  constexpr std::size_t kLength = N - 1;  // without the literal's terminating zero
  static_assert(kLength >= kWordUnits && kLength <= 2 * kWordUnits, "four to eight units");
  const char16_t* s = text.data();
  return pos <= text.size() && text.size() - pos >= kLength && LoadWord(s + pos) == LoadWord(form) &&
         LoadWord(s + pos + kLength - kWordUnits) == LoadWord(form + kLength - kWordUnits);
}

// ---- Searches ---------------------------------------------------------------------------------

// The first position at or after from whose unit is one of Units (one to four of them), or
// kNone: text.find_first_of(units, from). In dense markup the next stop is often the very next
// unit, which is tested here, inline; the rest of the text is read two words per step, and the
// stop within them is placed from the marks of the words, with no branch that depends on where
// it lies.
template <char16_t... Units>
inline std::size_t FindFirstOf(View text, std::size_t from) {
  static_assert(sizeof...(Units) >= 1 && sizeof...(Units) <= 4, "one to four units");
  constexpr std::size_t kStep = 2 * kWordUnits;
  const char16_t* s = text.data();
  const std::size_t n = text.size();
  if (from >= n) return kNone;
  if (IsOneOf<Units...>(s[from])) return from;
  std::size_t p = from + 1;
  for (; p + kStep <= n; p += kStep) {
    const std::uint64_t a = LoadWord(s + p);
    const std::uint64_t b = LoadWord(s + p + kWordUnits);
    if ((HasAny<Units...>(a) | HasAny<Units...>(b)) == 0) continue;
    // HasAny never errs on whether a word holds a stop, so one of the two words is marked.
    const std::uint64_t marks = HasAny<Units...>(a);
    return marks != 0 ? p + FirstMarked(marks) : p + kWordUnits + FirstMarked(HasAny<Units...>(b));
  }
  for (; p < n; ++p) {
    if (IsOneOf<Units...>(s[p])) return p;
  }
  return kNone;
}

// The first position at or after from whose unit is one of Units, or kNone, as FindFirstOf finds
// it, for markup, where the next stop mostly lies within Near units. Those are tested one by one,
// a branch that the CPU learns where the same distances repeat, while the place computed from the
// marks of a word makes each search wait for the one before; FindFirstOf reads the words past
// them. A text that ends within Near units is read unit by unit.
template <std::size_t Near, char16_t... Units>
inline std::size_t FindStop(View text, std::size_t from) {
  if (from < text.size() && text.size() - from > Near) {
    for (std::size_t k = 0; k < Near; ++k) {
      if (IsOneOf<Units...>(text[from + k])) return from + k;
    }
    return FindFirstOf<Units...>(text, from + Near);
  }
  for (std::size_t p = from; p < text.size(); ++p) {
    if (IsOneOf<Units...>(text[p])) return p;
  }
  return kNone;
}

// True when a unit of the text is one of Units. Eight words per step, so that a text without one
// goes by on one branch per eight words.
template <char16_t... Units>
inline bool Contains(View text) {
  constexpr std::size_t kStep = 8 * kWordUnits;
  const char16_t* s = text.data();
  const std::size_t n = text.size();
  std::size_t p = 0;
  for (; p + kStep <= n; p += kStep) {
    std::uint64_t any = 0;
    for (std::size_t k = 0; k < kStep; k += kWordUnits) any |= HasAny<Units...>(LoadWord(s + p + k));
    if (any != 0) return true;
  }
  for (; p + kWordUnits <= n; p += kWordUnits) {
    if (HasAny<Units...>(LoadWord(s + p)) != 0) return true;
  }
  for (; p < n; ++p) {
    if (IsOneOf<Units...>(s[p])) return true;
  }
  return false;
}

// The number of units of the text that are one of Units. A plain loop with no exit, which the
// compiler turns into vector code where the target has it.
template <char16_t... Units>
inline std::size_t Count(View text) {
  std::size_t count = 0;
  for (const char16_t c : text) count += IsOneOf<Units...>(c) ? 1 : 0;
  return count;
}

}  // namespace scan
