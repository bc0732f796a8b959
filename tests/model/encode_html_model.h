// Literal model of HTML encoding: the less-than pass, then the greater-than pass, each search
// starting again at the beginning of the current text. Quadratic and obviously right; the
// production EncodeHtml is compared with it.
#pragma once

#include <string>
#include <string_view>

std::u16string EncodeHtmlModel(std::u16string_view text);
