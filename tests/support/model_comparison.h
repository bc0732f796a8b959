// What the conversion tests share: the table runner, the comparison of a conversion with the
// literal model of its rules on generated texts, and the property that a text without the units
// that begin a form comes back equal. Every conversion is handed an ExactText, a view that ends
// where its heap block ends.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text_gen.h"
#include "text_support.h"

// Fragments written as UTF-8 literals.
inline std::vector<std::u16string> FragmentsOf(std::initializer_list<const char*> pieces) {
  std::vector<std::u16string> out;
  for (const char* p : pieces) out.push_back(U(p));
  return out;
}

// Appends the pieces to the fragments.
inline std::vector<std::u16string> WithPieces(std::vector<std::u16string> fragments,
                                              const std::vector<std::u16string>& pieces) {
  fragments.insert(fragments.end(), pieces.begin(), pieces.end());
  return fragments;
}

// Each row ({input, expected}, UTF-8) holds for the conversion and for the model alike, so a wrong
// model cannot hide a wrong conversion.
template <typename Cases, typename Conversion, typename Model>
void ExpectTable(const Cases& cases, Conversion convert, Model model) {
  for (const auto& c : cases) {
    const std::u16string input = U(c.input);
    const std::u16string expected = U(c.expected);
    EXPECT_EQ(Printable(convert(ExactText(input))), Printable(expected)) << "input: " << Printable(input);
    EXPECT_EQ(Printable(model(input)), Printable(expected)) << "model, input: " << Printable(input);
  }
}

// The conversion gives what the model gives on this text.
template <typename Conversion, typename Model>
void ExpectEqualsModel(Conversion convert, Model model, std::u16string_view text) {
  ASSERT_EQ(Printable(convert(ExactText(text))), Printable(model(text))) << "input: " << Printable(text);
}

// `count` texts from the fragments with a fixed seed, the first `shortCount` of at most
// `shortPieces` fragments and the rest of at most `longPieces`: the conversion must give what the
// model gives.
template <typename Conversion, typename Model>
void ExpectEqualsModelOnGeneratedTexts(Conversion convert, Model model, const std::vector<std::u16string>& fragments,
                                       std::uint32_t seed, int count, int shortCount, std::size_t shortPieces,
                                       std::size_t longPieces) {
  std::mt19937 rng(seed);
  for (int i = 0; i < count; ++i) {
    const std::u16string input = RandomText(rng, fragments, i < shortCount ? shortPieces : longPieces);
    ExpectEqualsModel(convert, model, input);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The pieces made from the forms a conversion knows (FormPieces: every prefix of every form, every
// form cut by a tag at every position), each at every offset within the words that the
// conversions read at once (up to 40 units of plain text before it: four-unit words, eight-unit
// steps and thirty-two-unit scans), ending the text or followed by one unit; and every ordered
// pair of pieces, one right after the other, at every offset within an eight-unit step. The
// conversion must give what the model gives on each.
template <typename Conversion, typename Model>
void ExpectEqualsModelOnFormPieces(Conversion convert, Model model, const std::vector<std::u16string>& pieces) {
  constexpr std::size_t kOffsets = 40;
  constexpr std::size_t kPairOffsets = 8;
  for (const std::u16string& piece : pieces) {
    for (std::size_t offset = 0; offset <= kOffsets; ++offset) {
      const std::u16string before(offset, u'x');
      ExpectEqualsModel(convert, model, before + piece);
      ExpectEqualsModel(convert, model, before + piece + u"y");
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  for (const std::u16string& first : pieces) {
    for (const std::u16string& second : pieces) {
      for (std::size_t offset = 0; offset < kPairOffsets; ++offset) {
        ExpectEqualsModel(convert, model, std::u16string(offset, u'x') + first + second);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// Texts from the fragments, with every unit of `excluded` (RandomText puts single units in now
// and then) replaced by `replacement`: with none of the units that begin a form, the text comes
// back equal.
template <typename Conversion>
void ExpectComesBackEqual(Conversion convert, const std::vector<std::u16string>& fragments, std::u16string_view excluded,
                          std::uint32_t seed, int count, std::size_t maxPieces, char16_t replacement = u'x') {
  std::mt19937 rng(seed);
  for (int i = 0; i < count; ++i) {
    std::u16string input = RandomText(rng, fragments, maxPieces);
    for (char16_t& c : input) {
      if (excluded.find(c) != std::u16string_view::npos) c = replacement;
    }
    ASSERT_EQ(Printable(convert(ExactText(input))), Printable(input));
  }
}
