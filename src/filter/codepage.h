// The code-page layer: the only place where the conversions meet the platform's converters.
//
// Both functions convert a whole NUL-terminated text, terminator included, with the given code
// page, no flags and (towards bytes) no default character, asking the platform for the length
// first and converting into a buffer of exactly that length. They return nothing when the
// platform reports a length of zero (an unusable code page, for example); the caller then leaves
// the message as it was. Malformed input is replaced as the platform converter replaces it.
// Memory exhaustion surfaces as std::bad_alloc.
#pragma once

#include <optional>
#include <string>

std::optional<std::u16string> WideFromBytes(unsigned codePage, const char* text);
std::optional<std::string> BytesFromWide(unsigned codePage, const std::u16string& text);
