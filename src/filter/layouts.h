// The three text layouts of a message and the conversions in and out of them.
//
// Flag 8 selects UTF-8; flag 2 without flag 8 a Unicode pair (an ANSI text and its NUL, directly
// followed by the same message in UTF-16 and its NUL unit, with no alignment, so the UTF-16 part
// may start at an odd address); neither flag plain ANSI. A new text is a byte string that holds
// every byte of the layout, terminators included, ready to be lent to the chain.
#pragma once

#include <optional>
#include <string>

#include "host_api.h"

enum class Layout { Utf8, UnicodePair, Ansi };

inline Layout LayoutOf(DWORD flags) {
  if (flags & kFlagUtf8) return Layout::Utf8;
  if (flags & kFlagUnicodePair) return Layout::UnicodePair;
  return Layout::Ansi;
}

// The UTF-16 part of a Unicode pair, copied out unit by unit (never through a misaligned pointer).
std::u16string ReadUnicodePairWide(const char* text);

// A Unicode pair made from wide alone: its rendering in the code page with its NUL, then wide and
// its NUL unit. Nothing when the code page cannot convert at all.
std::optional<std::string> WriteUnicodePair(const std::u16string& wide, unsigned codePage);

// The UTF-8 layout: the bytes with their NUL. Nothing when the conversion fails.
std::optional<std::string> WriteUtf8(const std::u16string& wide);
