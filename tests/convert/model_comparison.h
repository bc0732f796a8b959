// The comparison of a conversion with the literal model of its rules on generated texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text_gen.h"

// The piece repeated `times` times: the hostile inputs of the tests.
inline std::u16string Repeat(std::u16string_view piece, std::size_t times) {
  std::u16string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

// Fragments written as UTF-8 literals.
inline std::vector<std::u16string> FragmentsOf(std::initializer_list<const char*> pieces) {
  std::vector<std::u16string> out;
  for (const char* p : pieces) out.push_back(U(p));
  return out;
}

// `count` texts from the fragments with a fixed seed, the first `shortCount` of at most
// `shortPieces` fragments and the rest of at most `longPieces`: the conversion must give what the
// model gives, and leave its input alone.
template <typename Conversion, typename Model>
void ExpectEqualsModelOnGeneratedTexts(Conversion convert, Model model, const std::vector<std::u16string>& fragments,
                                       std::uint32_t seed, int count, int shortCount, std::size_t shortPieces,
                                       std::size_t longPieces) {
  std::mt19937 rng(seed);
  for (int i = 0; i < count; ++i) {
    const std::u16string input = RandomText(rng, fragments, i < shortCount ? shortPieces : longPieces);
    const std::u16string copy = input;
    const std::u16string result = convert(input);
    ASSERT_EQ(Printable(result), Printable(model(input))) << "input: " << Printable(input);
    ASSERT_EQ(input, copy);
  }
}
