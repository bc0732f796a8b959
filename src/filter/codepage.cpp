/*
 * Converts text between bytes and UTF-16 with two platform calls each way: one measures, the next
 * fills a string of that size, and the counted terminator is then dropped.
 */
#include "codepage.h"

#include <windows.h>

// The pointer casts below rely on both types having the same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units on Windows");

std::optional<std::u16string> WideFromBytes(unsigned codePage, const char* text) {
  int units = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  if (MultiByteToWideChar(codePage, 0, text, -1, reinterpret_cast<wchar_t*>(&wide[0]), units) != units)
    return std::nullopt;
  wide.pop_back();  // the converted terminator; the string keeps its own
  return wide;
}

// The length -1 ends the conversion at the first NUL, so units after an embedded one are not
// converted.
std::optional<std::string> BytesFromWide(unsigned codePage, const std::u16string& text) {
  const wchar_t* source = reinterpret_cast<const wchar_t*>(text.c_str());
  int bytes = WideCharToMultiByte(codePage, 0, source, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(bytes), '\0');
  if (WideCharToMultiByte(codePage, 0, source, -1, &out[0], bytes, nullptr, nullptr) != bytes)
    return std::nullopt;
  out.pop_back();
  return out;
}
