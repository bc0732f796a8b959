// EncodeHtml on arbitrary UTF-16 text: the sanitizers watch every access, the result must equal
// the literal model's, and these hold on every input:
// - no raw "<" or ">" is left;
// - the text grows by exactly three units for each "<" and each ">";
// - a text without "<" and ">" comes back equal.
#include <cstddef>
#include <cstdint>

#include "encode_html.h"
#include "encode_html_model.h"
#include "fuzz_text.h"
#include "text_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string input = FuzzText(data, size);
  // In a block of exactly its length, so that the sanitizers see a read past its end.
  const std::u16string output = EncodeHtml(ExactText(input));

  if (ComparedWithModel(input)) FUZZ_CHECK(output == EncodeHtmlModel(input), input, output);
  FUZZ_CHECK(!HasAny(output, u"<>"), input, output);
  FUZZ_CHECK(output.size() == input.size() + 3 * (Count(input, u"<") + Count(input, u">")), input, output);
  if (!HasAny(input, u"<>")) FUZZ_CHECK(output == input, input, output);
  return 0;
}
