// HtmlToBBCodes: rewrites bold, italic, underline, link and font-colour tags of an incoming
// message as BBCodes, so that this formatting survives the HTML removal that follows.
//
// Units are UTF-16 code units; matching is exact and case-sensitive, anywhere in the text. The
// input is only read; the caller owns the returned text. The forms, rewritten in this order:
// 1. The bold, italic and underline forms: "<B>" "<b>" "<I>" "<i>" "<U>" "<u>" become "[b]" ...,
//    the upper-case openers before the lower-case ones. Each opener takes the first closing tag
//    left, upper case ("</B>") before lower case ("</b>"), wherever it stands, and it becomes
//    "[/b]"; an opener for which none is left gets a "[/b]" appended at the end of the text.
//    Closing tags left over stay.
// 2. The link forms, "<A HREF" ... "</A>" and then "<a href" ... "</a>": the opener becomes
//    "[url=" and its address (the href value, quoted with " or ', or unquoted up to a blank,
//    never holding "<") and "]"; the rest of the tag is dropped. The link's text runs to its
//    closing tag of the same case, which becomes "[/url]", or to the next opener of the same case
//    or the end of the text, where "[/url]" is written; the tags inside it are removed.
// 3. The quoted colours, "<FONT COLOR=\"" ... "</FONT>" and then "<font color=\"" ... "</font>":
//    the opener becomes "[color=", its value up to the closing quotation mark and "]"; the colour
//    ends like a link (closing tag of the same case, next opener, or the end) with "[/color]".
// 4. The unquoted colours, "<FONT COLOR=" and then "<font color=": the opener becomes "[color=",
//    its next ">" "]", with everything between kept; it takes the first closing tag left after
//    that bracket, "</FONT>" before "</font>", or else gets "[/color]" appended at the end.
// A closing tag of a link or colour may hold blanks (space, tab, CR, LF) before its ">". An
// opener without a ">" after it is rewritten and gets no closing code. Every other character,
// tag and entity passes through unchanged; a text without "<" comes back equal, an empty text
// gives an empty text. There is no failure result (it throws only when memory runs out).
// Cost: linear in the length of the text. Per call: at most two text buffers at a time, which the
// passes trade (a pass takes a new one only when the spare one holds less than it may write); the
// list of the places of the link and colour forms, grown a few times at most; a list of the bold,
// italic and underline forms, one in 32 units at most; and a bit per unit for the unquoted colours.
#pragma once

#include <string>
#include <string_view>

std::u16string HtmlToBBCodes(std::u16string_view text);
