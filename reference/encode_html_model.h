// Literal model of HTML encoding: every less-than sign, then every greater-than sign, each search
// starting again at the beginning of the current text. Quadratic and obviously right; the
// production EncodeHtml is compared with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::u16string EncodeHtmlModel(std::u16string_view text);

// The forms the model rewrites, in the order it rewrites them: "<", then ">".
const std::vector<std::u16string>& EncodeHtmlForms();
