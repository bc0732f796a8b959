// Literal model of HTML removal: the six passes carried out exactly as the rules read, each search
// starting again at the beginning of the current text and the text shifted on every replacement.
// Quadratic and obviously right; the production RemoveHtml is compared with it.
#pragma once

#include <string>
#include <string_view>

std::u16string RemoveHtmlModel(std::u16string_view text);
