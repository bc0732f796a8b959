// What the harnesses share: turning the fuzzer's bytes into a UTF-16 text, and reporting a
// broken property so that libFuzzer keeps the input that broke it.
//
// The first byte chooses how the rest is read. Even: one byte is one code unit (U+0000 to
// U+00FF), so that the forms of the conversions ("<br>", "[color=", "&amp;") are short byte
// strings the fuzzer finds and mutates easily. Odd: the rest is UTF-16LE, two bytes a unit (a
// trailing odd byte is dropped), which reaches every unit, unpaired surrogates and U+FFFF
// included. Bytes are read with memcpy, never through a cast pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// Texts up to this length are also compared with the literal model, which is quadratic in the
// length (and the fuzzer's throughput with it).
constexpr std::size_t kModelLimit = 512;

inline std::u16string FuzzText(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  if (size == 0) return text;
  std::uint8_t mode;
  std::memcpy(&mode, data, 1);
  ++data;
  --size;
  if ((mode & 1) == 0) {
    text.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
      std::uint8_t byte;
      std::memcpy(&byte, data + i, 1);
      text[i] = byte;
    }
  } else {
    text.resize(size / 2);
    for (std::size_t i = 0; i < size / 2; ++i) {
      std::uint8_t pair[2];
      std::memcpy(pair, data + 2 * i, 2);
      text[i] = static_cast<char16_t>(pair[0] | (pair[1] << 8));
    }
  }
  return text;
}

inline std::size_t Count(std::u16string_view text, std::u16string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::u16string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

inline bool HasAny(std::u16string_view text, std::u16string_view units) {
  return text.find_first_of(units) != std::u16string_view::npos;
}

inline void PrintUnits(const char* label, std::u16string_view text) {
  std::fprintf(stderr, "%s (%zu units):", label, text.size());
  for (std::size_t i = 0; i < text.size() && i < 400; ++i) {
    const unsigned unit = text[i];
    if (unit >= 0x20 && unit < 0x7F) std::fprintf(stderr, "%c", static_cast<char>(unit));
    else std::fprintf(stderr, "\\u%04X", unit);
  }
  std::fprintf(stderr, "%s\n", text.size() > 400 ? "..." : "");
}

// A broken property: print what is needed to see why, then abort so that libFuzzer saves the input.
#define FUZZ_CHECK(condition, input, output)                                   \
  do {                                                                         \
    if (!(condition)) {                                                        \
      std::fprintf(stderr, "property broken: %s\n", #condition);               \
      PrintUnits("input", input);                                              \
      PrintUnits("output", output);                                            \
      std::abort();                                                            \
    }                                                                          \
  } while (0)
