// Literal model of the BBCodes-to-HTML conversion: eight passes in order, every search starting
// again at the beginning of the current text, every replacement shifting the text behind it.
// Quadratic and obviously right; the production BBCodesToHtml is compared with it. The link pass
// searches the whole current text for "[url=" like every other search, so a link opener at the
// very start of the text is rewritten like any other.
#pragma once

#include <string>
#include <string_view>

std::u16string BBCodesToHtmlModel(std::u16string_view text);
