// Helpers shared by the conversion tests and the hostile tests: readable literals,
// printable results, the pieces of texts made from the forms a conversion knows, and a seeded
// generator of texts built from fragments (forms of the rules, their near-misses, plain text).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 (as written in the test sources) to UTF-16. Invalid input is a bug in the test itself.
std::u16string U(std::string_view utf8);

// UTF-16 to UTF-8 for failure messages; unpaired surrogates are shown as \uXXXX.
std::string Printable(std::u16string_view text);

// Every prefix of every form, from its first unit to the whole form ("&", "&q", ... "&quot;"),
// each once, in the order of the forms.
std::vector<std::u16string> PrefixesOf(const std::vector<std::u16string>& forms);

// Every form cut by a tag at each position inside it ("&quo" tag "t;"), for each of the tags,
// each text once.
std::vector<std::u16string> CutsOf(const std::vector<std::u16string>& forms, const std::vector<std::u16string>& tags);

// What the generated texts of a comparison are made from: the prefixes of the forms, then their
// cuts by the tags, each once.
std::vector<std::u16string> FormPieces(const std::vector<std::u16string>& forms, const std::vector<std::u16string>& tags);

// The kinds of text where a form meets itself or another form, which the prefixes and cuts alone
// do not make:
// - ChainsOf: each form followed by `links` more copies of its tail (the form without its first
//   unit), where a character decoded from the form reads the form again with the next tail
//   ("&amp;amp;amp;");
// - TwiceCutsOf: each text cut by a tag at every two positions inside it at once ("&a<b>m<b>p;");
// - ClosedForms: each form made a whole tag or code: as it stands when it ends with `closer`,
//   otherwise followed by `closer`, and by a one-unit value and `closer` ("<font color=" gives
//   "<font color=>" and "<font color=v>"); CutsOf(closed, closed) then puts every such tag at
//   every position inside every other one, inside its value too ("<font color=v<font color=v>>").
std::vector<std::u16string> ChainsOf(const std::vector<std::u16string>& forms, std::size_t links);
std::vector<std::u16string> TwiceCutsOf(const std::vector<std::u16string>& texts,
                                        const std::vector<std::u16string>& tags);
std::vector<std::u16string> ClosedForms(const std::vector<std::u16string>& forms, char16_t closer);

// A text of up to maxPieces fragments, each chosen uniformly from the list; now and then a
// single random code unit (ASCII, non-ASCII, a surrogate) is put between them.
std::u16string RandomText(std::mt19937& rng, const std::vector<std::u16string>& fragments,
                          std::size_t maxPieces);

// The same, appended to out, from fragments given as views (of a TextTable, say).
void AppendRandomText(std::mt19937& rng, const std::vector<std::u16string_view>& fragments, std::size_t maxPieces,
                      std::u16string& out);

// Texts kept in one block and seen as views: thousands of fragments in two allocations, where a
// list of strings takes one each (under Wine's heap checks, each of those slows every later
// allocation of the process).
class TextTable {
 public:
  explicit TextTable(const std::vector<std::u16string>& texts);
  TextTable(const TextTable&) = delete;  // the views point into this table's block
  TextTable& operator=(const TextTable&) = delete;
  const std::vector<std::u16string_view>& Views() const { return views_; }

 private:
  std::u16string units_;
  std::vector<std::u16string_view> views_;
};
