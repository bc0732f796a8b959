// Texts as the tests build them: a piece repeated (the hostile inputs), and a copy of a text in a
// heap block of exactly its length, so that the sanitizer build sees a read one unit past its end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The piece repeated `times` times.
inline std::u16string Repeat(std::u16string_view piece, std::size_t times) {
  std::u16string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}
inline std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

// A copy of a text in a heap block of exactly its length: no terminator, no spare capacity, and
// for an empty text a block of no units. A std::u16string always has one more readable unit (its
// terminator), and a view into a longer text has the rest of that text after its end; only this
// shows a read past the end to the sanitizers.
class ExactText {
 public:
  explicit ExactText(std::u16string_view text) : size_(text.size()), units_(new char16_t[text.size()]) {
    std::copy(text.begin(), text.end(), units_.get());
  }
  std::u16string_view view() const { return {units_.get(), size_}; }
  operator std::u16string_view() const { return view(); }

 private:
  std::size_t size_;
  std::unique_ptr<char16_t[]> units_;
};
