// The four conversions as the long-text and dense-text comparisons take them: each with its
// literal model, the forms its model knows, what cuts those forms (the unit that opens a form,
// and tags) and the leads that change its course from the start of a text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bbcodes_to_html.h"
#include "bbcodes_to_html_model.h"
#include "encode_html.h"
#include "encode_html_model.h"
#include "html_to_bbcodes.h"
#include "html_to_bbcodes_model.h"
#include "remove_html.h"
#include "remove_html_model.h"
#include "text_gen.h"

// A text put before the others, by its name (letters and digits only, for the test names and the
// failure messages) and its units.
struct Lead {
  const char* name;
  std::u16string text;
};

using ConversionFunction = std::u16string (*)(std::u16string_view);

struct ConversionCase {
  const char* name;
  ConversionFunction convert;
  ConversionFunction model;
  std::vector<std::u16string> forms;
  std::vector<std::u16string> cuts;    // a form's opening unit and tags, which cut the forms
  char16_t closer;                     // the unit that ends its tags or codes
  std::vector<std::u16string> pieces;  // FormPieces of the forms and the cuts
  std::vector<Lead> leads;

  ConversionCase(const char* n, ConversionFunction c, ConversionFunction m, const std::vector<std::u16string>& f,
                 std::vector<std::u16string> k, char16_t close, std::vector<Lead> l)
      : name(n), convert(c), model(m), forms(f), cuts(std::move(k)), closer(close), pieces(FormPieces(forms, cuts)),
        leads(std::move(l)) {}
};

// An unclosed "<" ends tag removal for the rest of the text; a tag is removed; a decoded "&amp;"
// followed by "amp;" ends the decoding of "&amp;" for the rest of the text.
inline const ConversionCase& RemoveHtmlCase() {
  static const ConversionCase c("RemoveHtml", RemoveHtml, RemoveHtmlModel, RemoveHtmlForms(),
                                {u"<", u"<b>", u"<br>"}, u'>',
                                {{"None", u""}, {"Lt", u"<"}, {"Tag", u"<b>"}});
  return c;
}

// A bold opener gets its closing code appended at the end; a link opener's text runs to the next
// closing tag or opener, and its tags are removed.
inline const ConversionCase& HtmlToBBCodesCase() {
  static const ConversionCase c("HtmlToBBCodes", HtmlToBBCodes, HtmlToBBCodesModel, HtmlToBBCodesForms(),
                                {u"<", u"<b>"}, u'>',
                                {{"None", u""}, {"Lt", u"<"}, {"Tag", u"<b>"}, {"Link", u"<a href=x>"}});
  return c;
}

// A "[" that opens no code; a colour opener without its "]", which takes the first "]" after it
// as its bracket; a link whose closing code may come later.
inline const ConversionCase& BBCodesToHtmlCase() {
  static const ConversionCase c("BBCodesToHtml", BBCodesToHtml, BBCodesToHtmlModel, BBCodesToHtmlForms(),
                                {u"[", u"[b]"}, u']',
                                {{"None", u""}, {"Bracket", u"["}, {"OpenColour", u"[color="}, {"Link", u"[url=x]"}});
  return c;
}

// Every "<" and ">" grows the result by three units.
inline const ConversionCase& EncodeHtmlCase() {
  static const ConversionCase c("EncodeHtml", EncodeHtml, EncodeHtmlModel, EncodeHtmlForms(), {u"<", u"<b>"}, u'>',
                                {{"None", u""}, {"Lt", u"<"}, {"Tag", u"<b>"}});
  return c;
}
