#include "html_to_bbcodes.h"

std::u16string HtmlToBBCodes(std::u16string_view text) { return std::u16string(text); }
