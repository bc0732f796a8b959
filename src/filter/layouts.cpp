#include "layouts.h"

#include <cstring>

#include "codepage.h"

std::u16string ReadUnicodePairWide(const char* text) {
  const char* units = text + std::strlen(text) + 1;
  std::size_t length = 0;
  for (char16_t unit;; ++length) {
    std::memcpy(&unit, units + 2 * length, sizeof unit);
    if (unit == 0) break;
  }
  std::u16string wide(length, u'\0');
  std::memcpy(&wide[0], units, 2 * length);
  return wide;
}

std::optional<std::string> WriteUnicodePair(const std::u16string& wide, unsigned codePage) {
  std::optional<std::string> pair = BytesFromWide(codePage, wide);
  if (!pair) return std::nullopt;
  const std::size_t ansiBytes = pair->size() + 1;  // the ANSI part and its NUL
  pair->resize(ansiBytes + 2 * (wide.size() + 1), '\0');
  std::memcpy(&(*pair)[ansiBytes], wide.data(), 2 * wide.size());  // the NUL unit is already zero
  return pair;
}

std::optional<std::string> WriteUtf8(const std::u16string& wide) {
  std::optional<std::string> bytes = BytesFromWide(65001 /* CP_UTF8 */, wide);
  if (bytes) bytes->push_back('\0');
  return bytes;
}
