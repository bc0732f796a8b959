// The four conversions on long texts, compared with their literal models: every piece of every
// form after each lead at every unit around the powers of two from 4 Ki to 64 Ki units, runs of
// each form across those places, and runs of each form from the start of a text past 8 Ki
// units. The tests come in parts of about equal cost, which the test command runs as several
// entries at once.
#include <gtest/gtest.h>

#include <cstddef>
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

// The pieces around 2^power in 2^(power - 12) parts, so that every part costs about the same.
std::vector<Part> PieceParts(const ConversionCase& (*conversion)()) {
  std::vector<Part> parts;
  for (std::size_t lead = 0; lead < conversion().leads.size(); ++lead) {
    for (const unsigned power : kLongTextPowers) {
      const std::size_t count = std::size_t{1} << (power - kLongTextPowers[0]);
      for (std::size_t index = 0; index < count; ++index) parts.push_back({conversion, lead, power, index, count});
    }
  }
  return parts;
}

// One part for each lead and power.
std::vector<Part> RunParts(const ConversionCase& (*conversion)()) {
  std::vector<Part> parts;
  for (std::size_t lead = 0; lead < conversion().leads.size(); ++lead) {
    for (const unsigned power : kLongTextPowers) parts.push_back({conversion, lead, power, 0, 1});
  }
  return parts;
}

// One part for each lead: runs past 2^13 units, eight times the first power, where the models'
// time (in the square of the copies) is still a fraction of a second.
constexpr unsigned kStartRunPower = 13;
// The offsets of a run from the start: the writes of runs of forms of two to four units meet a
// place where the room grows at every distance from its end.
constexpr std::size_t kStartRunOffsets = 4;

std::vector<Part> StartParts(const ConversionCase& (*conversion)()) {
  std::vector<Part> parts;
  for (std::size_t lead = 0; lead < conversion().leads.size(); ++lead) {
    parts.push_back({conversion, lead, kStartRunPower, 0, 1});
  }
  return parts;
}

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

}  // namespace
