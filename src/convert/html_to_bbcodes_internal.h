// The step of HtmlToBBCodes that its tests reach on its own: the removal of the tags in a link's
// text. Not part of the conversion's interface.
#pragma once

#include <cstddef>
#include <string_view>

class ResultWriter;

// Writes text[start, end) to out with its tags removed: each span from a "<" through the next ">"
// before end goes; a "<" with no ">" after it before end stays, with the rest of the range.
// Returns the position that end would have if the tags were removed from the text in place: end
// minus the number of units removed. end is clamped to the text's size, start to end.
// Cost: linear in end - start; nothing outside the range is read.
std::size_t RemoveTagsInRange(std::u16string_view text, std::size_t start, std::size_t end, ResultWriter& out);
