// HtmlToBBCodes on arbitrary UTF-16 text: the sanitizers watch every access, the result must
// equal the literal model's, and these hold on every input:
// - a text without "<" comes back equal (every form it knows starts with one);
// - the text at most triples: the largest growth is "<b>" (3 units) becoming "[b]" plus an
//   appended "[/b]" (7 units).
#include <cstddef>
#include <cstdint>

#include "fuzz_text.h"
#include "html_to_bbcodes.h"
#include "html_to_bbcodes_model.h"
#include "text_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string input = FuzzText(data, size);
  // In a block of exactly its length, so that the sanitizers see a read past its end.
  const std::u16string output = HtmlToBBCodes(ExactText(input));

  if (ComparedWithModel(input)) FUZZ_CHECK(output == HtmlToBBCodesModel(input), input, output);
  if (!HasAny(input, u"<")) FUZZ_CHECK(output == input, input, output);
  FUZZ_CHECK(output.size() <= 3 * input.size(), input, output);
  return 0;
}
