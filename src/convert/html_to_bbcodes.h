// HtmlToBBCodes: rewrites bold, italic, underline, link and font-colour tags of an incoming
// message as BBCodes, so that this formatting survives the HTML removal that follows.
//
// Units are UTF-16 code units; matching is exact and case-sensitive. The input is only read;
// the caller owns the returned text. Cost: linear in the length of the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::u16string HtmlToBBCodes(std::u16string_view text);
