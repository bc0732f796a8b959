// The reading primitives that the four conversions share: a form at a position, a blank, and
// "the next position of any of these few units" (FindAny), which passes over eight UTF-16 units
// per step where none of them is one it looks for.
//
// Every conversion stops only at a handful of units ("<", ">", "&", "[", "]") and copies the runs
// between them as blocks, so much of its time goes into finding the next stop. The scans load
// 64-bit words with memcpy (no alignment assumed; portable C++ that compiles to plain 32-bit
// loads and arithmetic on i686, nothing beyond its instruction set) and test four units at once.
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

// The word-at-a-time tests: four units loaded into one 64-bit word with memcpy.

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

// Four units from text at p, which must have four units from there on.
inline std::uint64_t WordAt(const char16_t* text, std::size_t p) {
  std::uint64_t word;
  std::memcpy(&word, text + p, sizeof word);
  return word;
}

// True when the form lies entirely within the text at pos; never looks past the end. Four units
// per comparison: the forms are up to 13 units long.
inline bool FormAt(View text, std::size_t pos, View form) {
  if (pos > text.size() || form.size() > text.size() - pos) return false;
  const char16_t* s = text.data() + pos;
  const char16_t* f = form.data();
  std::size_t i = 0;
  for (; i + 4 <= form.size(); i += 4) {
    if (WordAt(s, i) != WordAt(f, i)) return false;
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
  return pos <= text.size() && text.size() - pos >= kLength && WordAt(s, pos) == WordAt(form, 0) &&
         WordAt(s, pos + kLength - 4) == WordAt(form, kLength - 4);
}

namespace detail {

// FindAny past its first unit.
template <char16_t... Units>
std::size_t FindAnyInWords(const char16_t* s, std::size_t p, std::size_t n) {
  // Eight units without a stop are passed over in one step; the stop in the other eight is then
  // found unit by unit.
  while (p + 8 <= n && (HasAny<Units...>(WordAt(s, p)) | HasAny<Units...>(WordAt(s, p + 4))) == 0) p += 8;
  for (; p < n; ++p) {
    if (((s[p] == Units) || ...)) return p;
  }
  return kNone;
}

// FindAnyMarked past its first unit.
template <char16_t... Units>
std::size_t FindAnyMarkedInWords(const char16_t* s, std::size_t p, std::size_t n) {
  for (; p + 8 <= n; p += 8) {
    const std::uint64_t a = WordAt(s, p);
    const std::uint64_t b = WordAt(s, p + 4);
    if ((HasAny<Units...>(a) | HasAny<Units...>(b)) == 0) continue;
    // HasAny never errs on whether a word holds a stop, so one of the two words is marked.
    const std::uint64_t marks = FirstMarks<Units...>(a);
    return marks != 0 ? p + FirstMarked(marks) : p + 4 + FirstMarked(FirstMarks<Units...>(b));
  }
  for (; p < n; ++p) {
    if (((s[p] == Units) || ...)) return p;
  }
  return kNone;
}

}  // namespace detail

// The first position at or after from whose unit is one of Units (one to four of them), or
// kNone: text.find_first_of(units, from). In dense markup the next stop is often the very next
// unit, which is tested here, inline; the rest of the text is read eight units per step.
template <char16_t... Units>
inline std::size_t FindAny(View text, std::size_t from) {
  static_assert(sizeof...(Units) >= 1 && sizeof...(Units) <= 4, "one to four units");
  const char16_t* s = text.data();
  if (from < text.size() && ((s[from] == Units) || ...)) return from;
  return detail::FindAnyInWords<Units...>(s, from, text.size());
}

// FindAny with the stop within the last eight units located from the marks of its words instead
// of unit by unit. Where stops stand a dozen units or more apart at no regular distance, as in
// chat text, the search then ends with no branch that depends on where the stop lies; where they
// stand a few units apart, each stop waits for the arithmetic of the last, and FindAny is faster.
template <char16_t... Units>
inline std::size_t FindAnyMarked(View text, std::size_t from) {
  static_assert(sizeof...(Units) >= 1 && sizeof...(Units) <= 4, "one to four units");
  const char16_t* s = text.data();
  if (from < text.size() && ((s[from] == Units) || ...)) return from;
  return detail::FindAnyMarkedInWords<Units...>(s, from, text.size());
}

namespace detail {

// The first of the four units at from that is one of Units, or kNone; four units must be left.
template <char16_t... Units>
inline std::size_t AmongNextFour(const char16_t* s, std::size_t from) {
  if (((s[from] == Units) || ...)) return from;
  if (((s[from + 1] == Units) || ...)) return from + 1;
  if (((s[from + 2] == Units) || ...)) return from + 2;
  if (((s[from + 3] == Units) || ...)) return from + 3;
  return kNone;
}

}  // namespace detail

// FindAny for a stop that usually lies within a few units, such as the ">" that ends a tag: the
// first four units are tested one by one before the words are read.
template <char16_t... Units>
inline std::size_t FindAnyNear(View text, std::size_t from) {
  const char16_t* s = text.data();
  const std::size_t n = text.size();
  if (from + 4 > n) return detail::FindAnyInWords<Units...>(s, from, n);
  const std::size_t near = detail::AmongNextFour<Units...>(s, from);
  return near != kNone ? near : detail::FindAnyInWords<Units...>(s, from + 4, n);
}

// FindAnyNear with the first eight units tested one by one: for a stop that often lies five to
// eight units on, as the next "<" after a short tag in runs of such tags.
template <char16_t... Units>
inline std::size_t FindAnyNearEight(View text, std::size_t from) {
  if (from + 4 <= text.size()) {
    const std::size_t near = detail::AmongNextFour<Units...>(text.data(), from);
    if (near != kNone) return near;
    from += 4;
  }
  return FindAnyNear<Units...>(text, from);
}

// FindAnyNear with the words past the first four units read as FindAnyMarked reads them: for
// stops that often stand a few units on, and otherwise a few dozen units on at no regular
// distance, as the "<" of chat markup.
template <char16_t... Units>
inline std::size_t FindAnyNearMarked(View text, std::size_t from) {
  const char16_t* s = text.data();
  const std::size_t n = text.size();
  if (from + 4 > n) return detail::FindAnyMarkedInWords<Units...>(s, from, n);
  const std::size_t near = detail::AmongNextFour<Units...>(s, from);
  return near != kNone ? near : detail::FindAnyMarkedInWords<Units...>(s, from + 4, n);
}

// The first position at or after from whose unit is c, or kNone: text.find(c, from), eight units
// per step, for a unit known only at run time.
inline std::size_t FindUnit(View text, std::size_t from, char16_t c) {
  const std::size_t n = text.size();
  const char16_t* s = text.data();
  std::size_t p = from;
  while (p + 8 <= n && (HasUnit(WordAt(s, p), c) | HasUnit(WordAt(s, p + 4), c)) == 0) p += 8;
  for (; p < n; ++p) {
    if (s[p] == c) return p;
  }
  return kNone;
}

// True when a unit of the text is one of Units. Thirty-two units per step, so that a text
// without one goes by on one branch per eight words.
template <char16_t... Units>
inline bool ContainsAny(View text) {
  const char16_t* s = text.data();
  const std::size_t n = text.size();
  std::size_t p = 0;
  for (; p + 32 <= n; p += 32) {
    std::uint64_t any = 0;
    for (std::size_t k = 0; k < 32; k += 4) any |= HasAny<Units...>(WordAt(s, p + k));
    if (any != 0) return true;
  }
  for (; p < n; ++p) {
    if (((s[p] == Units) || ...)) return true;
  }
  return false;
}

// The number of units at or after from that are one of Units, four units per step.
template <char16_t... Units>
inline std::size_t CountAny(View text, std::size_t from) {
  const char16_t* s = text.data();
  const std::size_t n = text.size();
  std::size_t count = 0, p = from;
  for (; p + 4 <= n; p += 4) count += CountMarked(UnitsEqualAny<Units...>(WordAt(s, p)));
  for (; p < n; ++p) count += ((s[p] == Units) || ...) ? 1 : 0;
  return count;
}

// Copies the units [from, to) to out and returns the end of the copy. Runs between stops are
// mostly short, and a library call costs more than the copy itself for those.
inline char16_t* CopyRun(const char16_t* from, const char16_t* to, char16_t* out) {
  const std::size_t n = static_cast<std::size_t>(to - from);
  if (n > 16) {
    std::memcpy(out, from, n * sizeof(char16_t));
    return out + n;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = from[i];
  return out + n;
}

// The first occurrence of a non-empty form at or after from, or kNone: text.find(form, from).
// Its first two units are tested together, four positions per step, so the scan stops only where
// the form may begin ("<a", not every "<").
inline std::size_t FindForm(View text, std::size_t from, View form) {
  if (form.size() < 2) return FindUnit(text, from, form[0]);
  const std::size_t n = text.size();
  const char16_t* s = text.data();
  std::size_t p = from;
  while (p + 5 <= n) {
    const std::uint64_t a = WordAt(s, p);
    const std::uint64_t b = WordAt(s, p + 1);
    // The cheap tests never miss a unit; they only may mark one more, which FormAt rejects.
    if ((HasUnit(a, form[0]) & HasUnit(b, form[1])) == 0) {
      p += 4;
      continue;
    }
    const std::uint64_t marks = UnitsEqual(a, form[0]) & UnitsEqual(b, form[1]);
    if (marks == 0) {
      p += 4;
      continue;
    }
    p += FirstMarked(marks);
    if (FormAt(text, p, form)) return p;
    ++p;
  }
  for (; p < n; ++p) {
    if (FormAt(text, p, form)) return p;
  }
  return kNone;
}

}  // namespace scan
