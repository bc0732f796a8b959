// Literal model of the BBCodes-to-HTML conversion, carried out exactly as the rules read: the
// bold, italic and underline codes, then the colour codes, then the link codes; every search
// starting again at the beginning of the current text, every replacement shifting the text behind
// it. Quadratic and obviously right; the production BBCodesToHtml is compared with it. The link
// codes are searched for in the whole current text like every other form, so a link opener at the
// very start of the text is rewritten like any other.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::u16string BBCodesToHtmlModel(std::u16string_view text);

// Every form the model rewrites, in the order it rewrites them (lower-case codes only): the bold,
// italic and underline codes, the colour opener and closing code, the link opener and closing
// code. The generated texts of the comparison are made from these.
const std::vector<std::u16string>& BBCodesToHtmlForms();
