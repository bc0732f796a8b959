// What the harnesses share: turning the fuzzer's bytes into a UTF-16 text, and reporting a
// broken property so that libFuzzer keeps the input that broke it.
//
// The first byte chooses how the rest is read. Even: one byte is one code unit (U+0000 to
// U+00FF), so that the forms of the conversions ("<br>", "[color=", "&amp;") are short byte
// strings the fuzzer finds and mutates easily. Odd: the rest is UTF-16LE, two bytes a unit (a
// trailing odd byte is dropped), which reaches every unit, unpaired surrogates and U+FFFF
// included. Bytes are read with memcpy, never through a cast pointer.
//
// The long-text mode, for the long fuzzing runs only (VELSUM_FUZZ_LONG=1 in the environment; the
// test command's short runs leave it off): a result grows, and the lists of places fill, only
// after thousands of units, which no input of a few thousand bytes reaches. Two more bytes after
// the first then place the text read from the rest after a lead and thousands of units: the
// first of them chooses the lead (none, an unclosed "<", an open "[", a tag or code, a link or
// colour opener), the power of two (4, 8 or 16 Ki units) and whether the units before the text
// are plain filler or the text itself repeated; the second moves the text's place up to
// kLongReach units either way from that power of two. Every such text is compared with the model,
// whatever its length; the fuzzer runs more slowly for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// Texts up to this length are also compared with the literal model, which is quadratic in the
// length (and the fuzzer's throughput with it); in the long-text mode, every text is.
constexpr std::size_t kModelLimit = 512;

// True when VELSUM_FUZZ_LONG is set, and not to "0": the long-text mode.
inline bool LongTextMode() {
  static const bool on = [] {
    const char* setting = std::getenv("VELSUM_FUZZ_LONG");
    return setting != nullptr && *setting != '\0' && std::strcmp(setting, "0") != 0;
  }();
  return on;
}

// Whether a harness compares its result on this text with the literal model.
inline bool ComparedWithModel(std::u16string_view text) { return text.size() <= kModelLimit || LongTextMode(); }

// The units after the first byte, read as that byte says.
inline std::u16string UnitsOf(std::uint8_t mode, const std::uint8_t* data, std::size_t size) {
  std::u16string text;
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

// The leads of the long-text mode: what changes a conversion's course from the start of a text.
inline constexpr std::u16string_view kLongLeads[] = {u"",     u"<",          u"[",       u"<b>",
                                                     u"[b]",  u"<a href=x>", u"[color=", u"<font color=x>"};
// The powers of two around which the text is placed, the last one only after filler: repeated,
// a text dense in forms costs the models seconds beyond it.
inline constexpr unsigned kLongPowers[] = {12, 13, 14};
constexpr unsigned kLongestRepeatedPower = 13;
// How far the text's place goes either way from the power of two: a few words on either side of
// where a room may grow, in few enough steps that the fuzzer meets each often.
constexpr std::size_t kLongReach = 32;
// The filler: a unit that no form of any conversion holds.
constexpr char16_t kLongFiller = u'x';

// The long-text mode's text: the lead, then filler or copies of `text` up to its place, then the
// text. shape: the lead (bits 0 to 2), the power (bits 3 and 4, the last value as the largest
// power), repeated copies (bit 5); shift: the place's distance from the power of two, from
// -kLongReach to kLongReach.
inline std::u16string LongText(std::uint8_t shape, std::uint8_t shift, const std::u16string& text) {
  const std::u16string_view lead = kLongLeads[shape & 7];
  const unsigned powerIndex = (shape >> 3) & 3;
  const bool repeated = (shape & 32) != 0 && !text.empty();
  unsigned power = kLongPowers[powerIndex < 3 ? powerIndex : 2];
  if (repeated && power > kLongestRepeatedPower) power = kLongestRepeatedPower;
  const std::size_t place = (std::size_t{1} << power) - kLongReach + shift % (2 * kLongReach + 1);
  std::u16string out(lead);
  if (repeated) {
    while (out.size() < place) out += text;
  } else {
    out.append(place - lead.size(), kLongFiller);
  }
  out += text;
  return out;
}

inline std::u16string FuzzText(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return std::u16string();
  std::uint8_t mode;
  std::memcpy(&mode, data, 1);
  if (LongTextMode() && size >= 3) {
    std::uint8_t shape, shift;
    std::memcpy(&shape, data + 1, 1);
    std::memcpy(&shift, data + 2, 1);
    return LongText(shape, shift, UnitsOf(mode, data + 3, size - 3));
  }
  return UnitsOf(mode, data + 1, size - 1);
}

inline std::size_t Count(std::u16string_view text, std::u16string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::u16string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

inline bool HasAny(std::u16string_view text, std::u16string_view units) {
  return text.find_first_of(units) != std::u16string_view::npos;
}

// The text's length and units, printable; of a long text, its first and its last 200 units.
inline void PrintUnits(const char* label, std::u16string_view text) {
  constexpr std::size_t kShown = 200;
  std::fprintf(stderr, "%s (%zu units):", label, text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.size() > 2 * kShown && i == kShown) {
      std::fprintf(stderr, "...");
      i = text.size() - kShown;
    }
    const unsigned unit = text[i];
    if (unit >= 0x20 && unit < 0x7F) std::fprintf(stderr, "%c", static_cast<char>(unit));
    else std::fprintf(stderr, "\\u%04X", unit);
  }
  std::fprintf(stderr, "\n");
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
