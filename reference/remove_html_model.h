// Literal model of HTML removal, carried out exactly as the rules read: the paragraph, line-break
// and rule tags become line ends, then every other tag goes, then the entities are decoded; each
// search starts again at the beginning of the current text and the text is shifted on every
// replacement. Quadratic and obviously right; the production RemoveHtml is compared with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::u16string RemoveHtmlModel(std::u16string_view text);

// Every form the model rewrites, in the order it rewrites them, upper-case before lower-case: the
// line tags, then the entities. The generated texts of the comparison are made from these.
const std::vector<std::u16string>& RemoveHtmlForms();
