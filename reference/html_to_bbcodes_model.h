// Literal model of the HTML-to-BBCodes conversion, carried out exactly as the rules read: the
// bold, italic and underline forms, then the link forms, then the quoted colours, then the
// unquoted colours, each in upper case before lower case; every search starting again at the
// beginning of the current text (or at the position the rule names) and the text shifted on every
// replacement. Quadratic and obviously right; the production HtmlToBBCodes is compared with it.
//
// Where the rules leave a choice, the model makes the same one as the production code:
// - blanks are space, tab, CR and LF;
// - a closing tag of a link or a colour is its closing form, optional blanks and ">", and it is
//   replaced through that ">";
// - a link opener's address: after "<a href" come optional blanks, "=", optional blanks, then a
//   value quoted with a quotation mark or an apostrophe, or unquoted. A quoted value ends at its
//   closing mate, an unquoted one at a blank; either ends at a "<" or at the tag's ">" if that
//   comes first, so an address never holds "<" or ">". Without "=" the address is empty. The
//   tag's ">" is the first one after the characters read so far, and everything from the
//   address's end through it is dropped. Without a ">" the characters read so far (opener,
//   blanks, "=", blanks, opening quotation mark) become "[url=" and the rest stays;
// - a quoted colour keeps the characters after its opening quotation mark up to the next
//   quotation mark before the tag's ">", or up to the ">" when there is none, and drops the rest;
// - a "<" in a link's text whose next ">" is missing or lies at or beyond the end mark stays,
//   with the rest of the link's text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

std::u16string HtmlToBBCodesModel(std::u16string_view text);

// Every form the model looks for, in the order it rewrites them, upper-case before lower-case:
// the bold, italic and underline openers and closing tags, the link openers and closing forms,
// the quoted colour openers and closing forms, the unquoted colour openers. The generated texts
// of the comparison are made from these.
const std::vector<std::u16string>& HtmlToBBCodesForms();

// The four steps of tag removal in a link, in place: removes every span from a "<" at or after
// start and before end through the next ">" before end, and returns end moved back by the number
// of characters removed. end is at most text.size().
std::size_t RemoveTagsInRangeModel(std::u16string& text, std::size_t start, std::size_t end);
