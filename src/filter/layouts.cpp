/*
 * Decodes a message's bytes to wide text and encodes them back by layout; a pair is read from its
 * UTF-16 part alone but written with both parts.
 */
#include "layouts.h"

#include <windows.h>

#include <cstring>

#include "codepage.h"

namespace {

std::u16string PairWidePart(const char* text) {
  const char* units = text + std::strlen(text) + 1;
  std::size_t length = 0;
  // Only the zero unit ends this scan, so the pair must carry its second terminator.
  for (char16_t unit;; ++length) {
    std::memcpy(&unit, units + 2 * length, sizeof unit);
    if (unit == 0) break;
  }
  std::u16string wide(length, u'\0');
  std::memcpy(&wide[0], units, 2 * length);
  return wide;
}

}  // namespace

std::optional<std::u16string> DecodeLayout(Layout layout, const char* text, unsigned ansiCodePage) {
  switch (layout) {
    case Layout::Utf8: return WideFromBytes(CP_UTF8, text);
    case Layout::UnicodePair: return PairWidePart(text);
    case Layout::Ansi: break;
  }
  return WideFromBytes(ansiCodePage, text);
}

std::optional<std::string> EncodeLayout(Layout layout, const std::u16string& wide, unsigned ansiCodePage) {
  std::optional<std::string> bytes = BytesFromWide(layout == Layout::Utf8 ? CP_UTF8 : ansiCodePage, wide);
  if (!bytes) return std::nullopt;
  // BytesFromWide dropped the NUL; stored again, it counts in size(), so the UTF-16 part starts
  // right after it.
  bytes->push_back('\0');
  if (layout == Layout::UnicodePair) {
    const std::size_t ansiBytes = bytes->size();  // the ANSI part and its NUL
    // "Hi" in a single-byte code page takes 3 + 2 * (2 + 1) = 9 bytes.
    bytes->resize(ansiBytes + 2 * (wide.size() + 1), '\0');
    std::memcpy(&(*bytes)[ansiBytes], wide.data(), 2 * wide.size());  // the NUL unit is already zero
  }
  return bytes;
}
