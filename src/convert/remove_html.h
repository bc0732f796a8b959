// RemoveHtml: turns an incoming message that may carry HTML markup into plain text.
//
// Units are UTF-16 code units; matching is exact and case-sensitive. The input is only read;
// the caller owns the returned text. The forms, rewritten in this order:
// 1. Line tags: "<P>" then "<p>", and "</P>" then "</p>", become CR LF CR LF; "<BR>" then "<br>",
//    and "<HR>" then "<hr>", become CR LF.
// 2. Tags: every other span from a "<" to the next ">" is removed; a "<" without a ">" after it
//    ends tag removal and stays, with the rest of the text.
// 3. Entities: "&quot;", "&lt;", "&gt;", "&apos;" and "&amp;" are decoded one level deep, also
//    where a tag cut one in two ("&l<b>t;" gives "<"). Decoding of "&amp;" stops for good at the
//    first "&amp;" whose decoded "&" reads "&amp;" again with the text after it ("&amp;amp;");
//    that one is decoded, later "&amp;"s stay, the other four entities are still decoded.
// Square-bracket codes and everything else pass through unchanged. An empty text gives an empty
// text; there is no failure result (it throws only when memory runs out).
// Cost: linear in the length of the text; one result buffer per call.
#pragma once

#include <string>
#include <string_view>

std::u16string RemoveHtml(std::u16string_view text);
