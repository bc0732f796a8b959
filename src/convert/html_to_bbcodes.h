// HtmlToBBCodes: rewrites bold, italic, underline, link and font-colour tags of an incoming
// message as BBCodes, so that this formatting survives the HTML removal that follows.
//
// Units are UTF-16 code units; matching is exact and case-sensitive. The input is only read;
// the caller owns the returned text. Only "<B>"/"<b>", "<I>"/"<i>", "<U>"/"<u>" and their closing
// tags, "<A HREF"/"<a href" ... "</A>"/"</a>" and "<FONT COLOR=" / "<font color=" ... "</FONT>" /
// "</font>" are recognised; every other character, tag and entity passes through unchanged,
// except that the tags inside a link's text are removed. Blanks are space, tab, CR and LF; a
// closing tag of a link or colour may hold blanks before its ">". A link's address is the href
// value (quoted with " or ', or unquoted up to a blank) and never holds "<" or ">"; the rest of
// its tag is dropped. A quoted colour keeps its value up to the closing quotation mark. An opener
// without a ">" after it is rewritten and gets no closing code; every other opener gets one,
// appended at the end of the text when no closing tag is left for it. An empty text gives an
// empty text; there is no failure result (it throws only when memory runs out).
// Cost: linear in the length of the text; per call two text buffers, a bit per unit for the
// unquoted colours, and lists of the places of forms.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::u16string HtmlToBBCodes(std::u16string_view text);

// Appends text[start, end) to out with its tags removed: each span from a "<" through the next
// ">" before end goes; a "<" with no ">" after it before end stays, with the rest of the range.
// Returns the position that end would have if the tags were removed from the text in place: end
// minus the number of characters removed. end is clamped to the text's size, start to end.
// Cost: linear in end - start; nothing outside the range is read.
std::size_t RemoveTagsInRange(std::u16string_view text, std::size_t start, std::size_t end,
                              std::u16string& out);
