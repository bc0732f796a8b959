// EncodeHtml: prepares an outgoing message for a peer that renders HTML.
//
// Units are UTF-16 code units. Every "<" becomes "&lt;" and every ">" becomes "&gt;"; every other
// unit, ampersands and existing entities included, is copied unchanged, so "&lt;" typed by the
// user stays "&lt;". The input is only read; the caller owns the returned text. An empty text
// gives an empty text; there is no failure result (it throws only when memory runs out).
// Cost: linear in the length of the text; one result buffer per call.
#pragma once

#include <string>
#include <string_view>

std::u16string EncodeHtml(std::u16string_view text);
