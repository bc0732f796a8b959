// The four conversions on long texts, compared with their literal models, after each lead: every
// piece of every form at every unit around the powers of two from 4 Ki to 64 Ki units; runs of
// each form across those places; runs of each form from the start of a text past 8 Ki units; and
// random texts of all kinds past 4 Ki to 64 Ki units. The tests come in parts, the pieces' of
// about equal cost, which the test command runs as several entries at once.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "conversion_cases.h"
#include "long_texts.h"

namespace {

// One part of a long-text test: a conversion, a lead, a power of two, and which of the pieces.
struct Part {
  const ConversionCase& (*conversion)();
  std::size_t lead;
  unsigned power;
  std::size_t index, count;  // the pieces i with i % count == index
};

void PrintTo(const Part& part, std::ostream* out) {
  const ConversionCase& c = part.conversion();
  *out << c.name << ", lead " << c.leads[part.lead].name << ", 2^" << part.power << ", part " << part.index + 1
       << " of " << part.count;
}

std::string PartName(const ::testing::TestParamInfo<Part>& info) {
  const Part& part = info.param;
  std::string name = std::string(part.conversion().leads[part.lead].name) + "_" +
                     std::to_string((std::size_t{1} << part.power) / 1024) + "Ki";
  if (part.count > 1) name += "_" + std::to_string(part.index + 1) + "of" + std::to_string(part.count);
  return name;
}

using Case = const ConversionCase& (*)();

// For each lead and each of the powers, partsAt(power) parts.
template <std::size_t N>
std::vector<Part> Parts(Case conversion, const unsigned (&powers)[N],
                        std::size_t (*partsAt)(unsigned power)) {
  std::vector<Part> parts;
  for (std::size_t lead = 0; lead < conversion().leads.size(); ++lead) {
    for (const unsigned power : powers) {
      const std::size_t count = partsAt(power);
      for (std::size_t index = 0; index < count; ++index) parts.push_back({conversion, lead, power, index, count});
    }
  }
  return parts;
}

// The pieces around 2^power go in 2^(power - 12) parts, so that every part costs about the same.
std::size_t PiecePartsAt(unsigned power) { return std::size_t{1} << (power - kLongTextPowers[0]); }
std::size_t OnePart(unsigned) { return 1; }

// Runs from the start: past 2^13 units, where the models' time (in the square of the copies) is
// still a fraction of a second, after 0 to 3 units of filler, so that the writes of runs of
// forms of two to four units meet a place where the room grows at every distance from its end.
constexpr unsigned kStartRunPowers[] = {13};
constexpr std::size_t kStartRunOffsets = 4;

// Random texts: four past each power of two after each lead, each text a part with a seed of
// its own. The models take time in the square of the forms, which these texts are full of.
std::size_t RandomTextParts(unsigned) { return 4; }
constexpr std::uint32_t kRandomSeed = 20240626;

std::vector<Part> PieceParts(Case conversion) { return Parts(conversion, kLongTextPowers, PiecePartsAt); }
std::vector<Part> RunParts(Case conversion) { return Parts(conversion, kLongTextPowers, OnePart); }
std::vector<Part> StartParts(Case conversion) { return Parts(conversion, kStartRunPowers, OnePart); }
std::vector<Part> RandomParts(Case conversion) { return Parts(conversion, kLongTextPowers, RandomTextParts); }

class LongPieces : public ::testing::TestWithParam<Part> {};

TEST_P(LongPieces, EqualTheModelAroundPowersOfTwo) {
  const Part& part = GetParam();
  const ConversionCase& c = part.conversion();
  ExpectPiecesAroundPowerOfTwo(c.convert, c.model, c.leads[part.lead], c.pieces, part.power, part.index, part.count);
}

class LongRuns : public ::testing::TestWithParam<Part> {};

TEST_P(LongRuns, EqualTheModelAroundPowersOfTwo) {
  const Part& part = GetParam();
  const ConversionCase& c = part.conversion();
  ExpectRunsAroundPowerOfTwo(c.convert, c.model, c.leads[part.lead], c.forms, part.power);
}

class LongRunsFromTheStart : public ::testing::TestWithParam<Part> {};

TEST_P(LongRunsFromTheStart, EqualTheModel) {
  const Part& part = GetParam();
  const ConversionCase& c = part.conversion();
  ExpectRunsUpToPowerOfTwo(c.convert, c.model, c.leads[part.lead], c.forms, part.power, kStartRunOffsets);
}

class LongRandomTexts : public ::testing::TestWithParam<Part> {};

TEST_P(LongRandomTexts, EqualTheModel) {
  const Part& part = GetParam();
  const ConversionCase& c = part.conversion();
  const std::uint32_t seed = kRandomSeed + static_cast<std::uint32_t>((part.lead * 32 + part.power) * 8 + part.index);
  ExpectRandomTextsUpToPowerOfTwo(c.convert, c.model, c.leads[part.lead], c.allKinds.Views(), part.power, seed, 1);
}

INSTANTIATE_TEST_SUITE_P(RemoveHtml, LongPieces, ::testing::ValuesIn(PieceParts(RemoveHtmlCase)), PartName);
INSTANTIATE_TEST_SUITE_P(HtmlToBBCodes, LongPieces, ::testing::ValuesIn(PieceParts(HtmlToBBCodesCase)), PartName);
INSTANTIATE_TEST_SUITE_P(BBCodesToHtml, LongPieces, ::testing::ValuesIn(PieceParts(BBCodesToHtmlCase)), PartName);
INSTANTIATE_TEST_SUITE_P(EncodeHtml, LongPieces, ::testing::ValuesIn(PieceParts(EncodeHtmlCase)), PartName);

INSTANTIATE_TEST_SUITE_P(RemoveHtml, LongRuns, ::testing::ValuesIn(RunParts(RemoveHtmlCase)), PartName);
INSTANTIATE_TEST_SUITE_P(HtmlToBBCodes, LongRuns, ::testing::ValuesIn(RunParts(HtmlToBBCodesCase)), PartName);
INSTANTIATE_TEST_SUITE_P(BBCodesToHtml, LongRuns, ::testing::ValuesIn(RunParts(BBCodesToHtmlCase)), PartName);
INSTANTIATE_TEST_SUITE_P(EncodeHtml, LongRuns, ::testing::ValuesIn(RunParts(EncodeHtmlCase)), PartName);

INSTANTIATE_TEST_SUITE_P(RemoveHtml, LongRunsFromTheStart, ::testing::ValuesIn(StartParts(RemoveHtmlCase)), PartName);
INSTANTIATE_TEST_SUITE_P(HtmlToBBCodes, LongRunsFromTheStart, ::testing::ValuesIn(StartParts(HtmlToBBCodesCase)),
                         PartName);
INSTANTIATE_TEST_SUITE_P(BBCodesToHtml, LongRunsFromTheStart, ::testing::ValuesIn(StartParts(BBCodesToHtmlCase)),
                         PartName);
INSTANTIATE_TEST_SUITE_P(EncodeHtml, LongRunsFromTheStart, ::testing::ValuesIn(StartParts(EncodeHtmlCase)), PartName);

INSTANTIATE_TEST_SUITE_P(RemoveHtml, LongRandomTexts, ::testing::ValuesIn(RandomParts(RemoveHtmlCase)), PartName);
INSTANTIATE_TEST_SUITE_P(HtmlToBBCodes, LongRandomTexts, ::testing::ValuesIn(RandomParts(HtmlToBBCodesCase)), PartName);
INSTANTIATE_TEST_SUITE_P(BBCodesToHtml, LongRandomTexts, ::testing::ValuesIn(RandomParts(BBCodesToHtmlCase)), PartName);
INSTANTIATE_TEST_SUITE_P(EncodeHtml, LongRandomTexts, ::testing::ValuesIn(RandomParts(EncodeHtmlCase)), PartName);

}  // namespace
