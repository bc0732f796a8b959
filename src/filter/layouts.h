// The three text layouts of a message, decoded into wide text and encoded back, in one place.
//
// Flag 8 selects UTF-8; flag 2 without flag 8 a Unicode pair (an ANSI text and its NUL, directly
// followed by the same message in UTF-16 and its NUL unit, with no alignment, so the UTF-16 part
// may start at an odd address); neither flag plain ANSI. An encoded text is a byte string that
// holds every byte of the layout, terminators included, ready to be lent to the chain.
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

// The message as wide text: UTF-8 decoded, the UTF-16 part of a pair copied out unit by unit
// (never through a misaligned pointer), or plain ANSI decoded with ansiCodePage. Nothing when the
// platform cannot decode it.
std::optional<std::u16string> DecodeLayout(Layout layout, const char* text, unsigned ansiCodePage);

// The wide text in the layout: UTF-8; a pair whose ANSI part is written with ansiCodePage; or
// plain ANSI in ansiCodePage. Nothing when the platform cannot encode it at all.
std::optional<std::string> EncodeLayout(Layout layout, const std::u16string& wide, unsigned ansiCodePage);
