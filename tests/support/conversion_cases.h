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

// The fragments of the random texts of all kinds: the pieces of the forms; the forms made whole
// tags or codes, and each of those inside each other; chains of each form with one tail, whole
// and cut; the leads; and plain text, some of it beyond ASCII and beyond the first plane.
inline std::vector<std::u16string> FragmentsOfAllKinds(const std::vector<std::u16string>& forms,
                                                       const std::vector<std::u16string>& cuts, char16_t closer,
                                                       const std::vector<std::u16string>& pieces,
                                                       const std::vector<Lead>& leads) {
  const std::vector<std::u16string> closed = ClosedForms(forms, closer);
  const std::vector<std::u16string> chains = ChainsOf(forms, 1);
  std::vector<std::u16string> fragments = pieces;
  for (const std::vector<std::u16string>& more : {closed, CutsOf(closed, closed), chains, CutsOf(chains, cuts)}) {
    fragments.insert(fragments.end(), more.begin(), more.end());
  }
  for (const Lead& lead : leads) fragments.push_back(lead.text);
  for (const char* plain : {"word", " ", "\r\n", "\xC3\xBC", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80"}) {
    fragments.push_back(U(plain));
  }
  return fragments;
}

struct ConversionCase {
  const char* name;
  ConversionFunction convert;
  ConversionFunction model;
  std::vector<std::u16string> forms;
  std::vector<std::u16string> cuts;    // a form's opening unit and tags, which cut the forms
  char16_t closer;                     // the unit that ends its tags or codes
  std::vector<std::u16string> pieces;  // FormPieces of the forms and the cuts
  std::vector<Lead> leads;
  TextTable allKinds;  // FragmentsOfAllKinds, made once

  ConversionCase(const char* n, ConversionFunction c, ConversionFunction m, const std::vector<std::u16string>& f,
                 std::vector<std::u16string> k, char16_t close, std::vector<Lead> l)
      : name(n), convert(c), model(m), forms(f), cuts(std::move(k)), closer(close), pieces(FormPieces(forms, cuts)),
        leads(std::move(l)), allKinds(FragmentsOfAllKinds(forms, cuts, closer, pieces, leads)) {}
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
