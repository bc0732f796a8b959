// The four conversions on texts where forms crowd and meet, compared with their literal models:
// - runs of each form, and of each form made a whole tag or code, at every count from one to
//   kMostCopies after each lead, so that every list of places a conversion keeps is full at some
//   count, whatever its room;
// - chains of each form with its own tail ("&amp;amp;amp;"), whole and cut by each tag at every
//   position and at every two positions;
// - every form made a whole tag or code inside every other one at every position, inside its
//   value too ("<font color=v<font color=v>>");
// - random texts made of all of these.
// Each of the first three comes after each lead and a few units of filler, ending the text or
// followed by one unit.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "conversion_cases.h"
#include "long_texts.h"
#include "text_gen.h"
#include "text_support.h"

namespace {

// Runs of every count from one copy to this many: a list of places that a conversion keeps, with
// room for a few dozen entries in a short text, is full at some count, wherever its room ends.
constexpr std::size_t kMostCopies = 80;
// Filler units between the lead and the text: every offset within a four-unit word.
constexpr std::size_t kOffsets = 4;
// The longest chains: a form and up to this many tails.
constexpr std::size_t kLongestChain = 3;
// The random texts of all kinds: how many, and of how many fragments at most.
constexpr int kRandomTexts = 10000;
constexpr std::size_t kRandomFragments = 40;

// A conversion, as the tests' parameter.
struct Conversion {
  const ConversionCase& (*get)();
  const ConversionCase& operator()() const { return get(); }
};

void PrintTo(const Conversion& conversion, std::ostream* out) { *out << conversion().name; }

class DenseTexts : public ::testing::TestWithParam<Conversion> {
 protected:
  // The text after each lead and 0 to kOffsets - 1 units of filler, ending the text and followed
  // by one unit: the conversion gives what the model gives.
  void ExpectAfterEachLead(const std::vector<std::u16string>& texts) {
    const ConversionCase& c = GetParam()();
    for (const std::u16string& text : texts) {
      for (const Lead& lead : c.leads) {
        for (std::size_t offset = 0; offset < kOffsets; ++offset) {
          const std::u16string input = lead.text + std::u16string(offset, kFillerUnit) + text;
          ASSERT_TRUE(ResultEqualsModel(c.convert, c.model, input)) << "input: \"" << Printable(input) << "\"";
          ASSERT_TRUE(ResultEqualsModel(c.convert, c.model, input + u"y")) << "input: \"" << Printable(input) << "y\"";
        }
      }
    }
  }
};

std::string ConversionName(const ::testing::TestParamInfo<Conversion>& info) { return info.param().name; }

TEST_P(DenseTexts, RunsOfEveryCount) {
  const ConversionCase& c = GetParam()();
  for (const std::vector<std::u16string>& forms : {c.forms, ClosedForms(c.forms, c.closer)}) {
    for (const std::u16string& form : forms) {
      std::u16string run;
      for (std::size_t copies = 1; copies <= kMostCopies; ++copies) {
        run += form;
        ExpectAfterEachLead({run});
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_P(DenseTexts, ChainsCutByTags) {
  const ConversionCase& c = GetParam()();
  for (std::size_t links = 1; links <= kLongestChain; ++links) {
    const std::vector<std::u16string> chains = ChainsOf(c.forms, links);
    for (const std::vector<std::u16string>& texts : {chains, CutsOf(chains, c.cuts), TwiceCutsOf(chains, c.cuts)}) {
      ExpectAfterEachLead(texts);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_P(DenseTexts, FormsInsideEachOther) {
  const ConversionCase& c = GetParam()();
  const std::vector<std::u16string> closed = ClosedForms(c.forms, c.closer);
  ExpectAfterEachLead(CutsOf(closed, closed));
}

TEST_P(DenseTexts, RandomTextsOfAllKinds) {
  const ConversionCase& c = GetParam()();
  std::mt19937 rng(20240625);
  std::u16string input;
  for (int i = 0; i < kRandomTexts; ++i) {
    input.clear();
    AppendRandomText(rng, c.allKinds.Views(), kRandomFragments, input);
    ASSERT_TRUE(ResultEqualsModel(c.convert, c.model, input)) << "input: \"" << Printable(input) << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(All, DenseTexts,
                         ::testing::Values(Conversion{RemoveHtmlCase}, Conversion{HtmlToBBCodesCase},
                                           Conversion{BBCodesToHtmlCase}, Conversion{EncodeHtmlCase}),
                         ConversionName);

}  // namespace
