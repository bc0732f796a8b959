// Long texts for the comparisons with the literal models. A conversion's result grows, and its
// lists of places fill, only after thousands of units, so the short generated texts never reach
// the code that runs there. These texts put each piece of a form after a lead (what changes the
// conversion's course from the start: an unclosed "<", an open "[", a tag) and plain filler, at
// every unit around each power of two from 4 Ki to 64 Ki units; put runs of a form over the same
// places and across the whole of a long text; and make random texts dense in forms past each of
// those powers. The places are powers of two, not any writer's constants, so that a change of
// those constants stays covered.
//
// Every text is handed to the conversion as an ExactText, and a failure names the lead, the
// piece, where it stood and where the results part, instead of printing thousands of units.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_cases.h"
#include "text_gen.h"
#include "text_support.h"

// How far on either side of each power of two a piece is placed: wider than any form and any
// word the conversions read at once.
inline constexpr std::size_t kLongTextReach = 24;

// The powers of two around which the pieces go: 4 Ki to 64 Ki units.
inline constexpr unsigned kLongTextPowers[] = {12, 13, 14, 15, 16};

// The filler between the lead and the piece: a unit that no form of any conversion holds.
inline constexpr char16_t kFillerUnit = u'x';

// Every unit within kLongTextReach of 2^power, in order.
inline std::vector<std::size_t> UnitsAround(unsigned power) {
  const std::size_t middle = std::size_t{1} << power;
  std::vector<std::size_t> out;
  for (std::size_t at = middle - kLongTextReach; at <= middle + kLongTextReach; ++at) out.push_back(at);
  return out;
}

// The filler of every long text, made once: up to the last unit around the largest power.
inline const std::u16string& Filler() {
  static const std::u16string filler(
      (std::size_t{1} << kLongTextPowers[std::size(kLongTextPowers) - 1]) + kLongTextReach, kFillerUnit);
  return filler;
}

// Long texts built in one buffer, reused from text to text: the lead, filler up to a unit, then
// the rest.
class LongTextBuilder {
 public:
  // The lead, filler so that `rest` begins at unit `at` (at least the lead's length and at most
  // the filler's), then rest.
  std::u16string_view Build(std::u16string_view lead, std::size_t at, std::u16string_view rest) {
    text_.assign(lead);
    text_.append(Filler(), 0, at - lead.size());
    text_.append(rest);
    return text_;
  }

 private:
  std::u16string text_;
};

// The first unit at which the two texts differ: the shorter one's length when it is the other's
// beginning, or npos when they are equal.
inline std::size_t FirstDifference(std::u16string_view a, std::u16string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return i;
  }
  return a.size() == b.size() ? std::u16string_view::npos : common;
}

// A few units of a long text around unit `at`, printable, with "..." where the text goes on.
inline std::string Around(std::u16string_view text, std::size_t at) {
  constexpr std::size_t kShown = 16;
  const std::size_t from = at > kShown ? at - kShown : 0;
  const std::size_t to = text.size() - at > kShown ? at + kShown : text.size();
  if (from >= text.size()) return from == 0 ? "\"\"" : "\"...\"";
  return std::string("\"") + (from > 0 ? "..." : "") + Printable(text.substr(from, to - from)) +
         (to < text.size() ? "..." : "") + "\"";
}

// The conversion gives what the model gives on the text. A failure says where the two results
// part, with their lengths and the units around that place.
template <typename Conversion, typename Model>
::testing::AssertionResult ResultEqualsModel(Conversion convert, Model model, std::u16string_view text) {
  const std::u16string actual = convert(ExactText(text));
  const std::u16string expected = model(text);
  if (actual == expected) return ::testing::AssertionSuccess();
  const std::size_t at = FirstDifference(actual, expected);
  return ::testing::AssertionFailure() << "on a text of " << text.size() << " units, the result (" << actual.size()
                                       << " units) parts from the model's (" << expected.size() << ") at unit " << at
                                       << ":\n  result: " << Around(actual, at) << "\n  model:  "
                                       << Around(expected, at);
}

// Each piece after the lead, beginning at every unit around 2^power and ending the text: the
// conversion must give what the model gives. Every `stride`-th piece from `first` on.
template <typename Conversion, typename Model>
void ExpectPiecesAroundPowerOfTwo(Conversion convert, Model model, const Lead& lead,
                                  const std::vector<std::u16string>& pieces, unsigned power, std::size_t first = 0,
                                  std::size_t stride = 1) {
  LongTextBuilder builder;
  for (std::size_t i = first; i < pieces.size(); i += stride) {
    for (const std::size_t at : UnitsAround(power)) {
      ASSERT_TRUE(ResultEqualsModel(convert, model, builder.Build(lead.text, at, pieces[i])))
          << "lead " << lead.name << " \"" << Printable(lead.text) << "\", piece \"" << Printable(pieces[i])
          << "\" at unit " << at;
    }
  }
}

// How many copies of a piece of `length` units cover every unit around a power of two from any
// of the `length` units where the run can begin.
inline std::size_t CopiesAcross(std::size_t length) { return (2 * kLongTextReach + length - 1) / length + 1; }

// Each piece repeated after the lead and filler, the run covering every unit around 2^power and
// beginning at each of the piece's own offsets there, so that the piece's writes meet a place
// where the room may grow with every alignment; the run ends the text, or is followed by one unit.
template <typename Conversion, typename Model>
void ExpectRunsAroundPowerOfTwo(Conversion convert, Model model, const Lead& lead,
                                const std::vector<std::u16string>& pieces, unsigned power) {
  LongTextBuilder builder;
  const std::size_t middle = std::size_t{1} << power;
  for (const std::u16string& piece : pieces) {
    const std::size_t copies = CopiesAcross(piece.size());
    const std::u16string run = Repeat(piece, copies);
    const std::u16string followed = run + u"y";
    for (std::size_t shift = 0; shift < piece.size(); ++shift) {
      const std::size_t at = middle - kLongTextReach - shift;
      for (const std::u16string* rest : {&run, &followed}) {
        ASSERT_TRUE(ResultEqualsModel(convert, model, builder.Build(lead.text, at, *rest)))
            << "lead " << lead.name << " \"" << Printable(lead.text) << "\", " << copies << " times \""
            << Printable(piece) << "\" from unit " << at;
      }
    }
  }
}

// Each piece repeated from right after the lead, after 0 to `offsets - 1` units of filler, until
// the text holds more than 2^power units: a result written in small steps all the way, whose
// writes pass every place up to there where its room may grow, wherever the writer puts them.
// The literal models take time in the square of the copies; `power` keeps that in bounds.
template <typename Conversion, typename Model>
void ExpectRunsUpToPowerOfTwo(Conversion convert, Model model, const Lead& lead,
                              const std::vector<std::u16string>& pieces, unsigned power, std::size_t offsets) {
  LongTextBuilder builder;
  const std::size_t middle = std::size_t{1} << power;
  for (const std::u16string& piece : pieces) {
    const std::size_t copies = middle / piece.size() + 1;
    const std::u16string run = Repeat(piece, copies);
    for (std::size_t offset = 0; offset < offsets; ++offset) {
      ASSERT_TRUE(ResultEqualsModel(convert, model, builder.Build(lead.text, lead.text.size() + offset, run)))
          << "lead " << lead.name << " \"" << Printable(lead.text) << "\", " << offset << " units of filler, then "
          << copies << " times \"" << Printable(piece) << "\"";
    }
  }
}

// `count` random texts from the fragments (AppendRandomText, with a fixed seed) after the lead,
// each grown until it holds more than 2^power units: texts dense in forms of every kind, written
// in steps of every size, that pass every place up to there where a room may grow.
template <typename Conversion, typename Model>
void ExpectRandomTextsUpToPowerOfTwo(Conversion convert, Model model, const Lead& lead,
                                     const std::vector<std::u16string_view>& fragments, unsigned power,
                                     std::uint32_t seed, int count) {
  constexpr std::size_t kFragmentsAtOnce = 16;
  const std::size_t middle = std::size_t{1} << power;
  std::mt19937 rng(seed);
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    text = lead.text;
    while (text.size() <= middle) AppendRandomText(rng, fragments, kFragmentsAtOnce, text);
    ASSERT_TRUE(ResultEqualsModel(convert, model, text))
        << "lead " << lead.name << " \"" << Printable(lead.text) << "\", random text " << i << " of seed " << seed
        << " (" << text.size() << " units)";
  }
}
