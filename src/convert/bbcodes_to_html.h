// BBCodesToHtml: turns the BBCodes a user typed into an outgoing message into HTML tags.
//
// Units are UTF-16 code units; matching is exact and case-sensitive, lower-case codes only, with
// no notion of blanks, nesting or balance. The input is only read; the caller owns the returned
// text. The forms, rewritten in this order:
// 1. The bold, italic and underline forms: "[b]", "[/b]", "[i]", "[/i]", "[u]", "[/u]" become
//    "<b>" ... "</u>" wherever they stand.
// 2. The colours: each "[color=" becomes "<font color=", takes the first "]" after it that nothing
//    earlier has taken (it becomes ">"), and then the first "[/color]" after that bracket not yet
//    taken (it becomes "</font>").
// 3. The link forms: "[url=" works the same way with "<a href=", "]" and "[/url]" -> "</a>", on
//    the text as the colours left it, from the first character of the text on.
// A colour or link value is copied as typed. Upper- or mixed-case codes, "[url]" without "=",
// and every other text pass through unchanged; a text without "[" comes back equal. There is no
// failure result (it throws only when memory runs out). Cost: linear in the length of the text.
// A text without "[" is copied once. Any other takes one result buffer, reserved for the longest
// result that a text of its length can give (twelve sevenths of it, rounded down: a text of colour
// openers alone), of which only the result and at most ResultWriter::kFillAhead units after it
// are touched; the returned text keeps that capacity.
#pragma once

#include <string>
#include <string_view>

std::u16string BBCodesToHtml(std::u16string_view text);
