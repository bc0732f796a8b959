// The ANSI forms of the conversions: each decodes a NUL-terminated byte string with one code
// page, runs the wide conversion and encodes the result with the same code page. The input is
// only read; the result is a new byte string (its terminator is the string's own).
//
// RemoveHtmlA and BBCodesToHtmlA use the system ANSI code page; EncodeHtmlA and HtmlToBBCodesA
// use the code page they are given (the language pack's). Every character the conversions write
// is ASCII, so bytes of double-byte characters pass through whole. They return nothing when a
// code-page conversion reports a length of zero; the caller then leaves the message unfiltered.
#pragma once

#include <optional>
#include <string>

std::optional<std::string> RemoveHtmlA(const char* text);
std::optional<std::string> BBCodesToHtmlA(const char* text);
std::optional<std::string> EncodeHtmlA(const char* text, unsigned langCodePage);
std::optional<std::string> HtmlToBBCodesA(const char* text, unsigned langCodePage);
