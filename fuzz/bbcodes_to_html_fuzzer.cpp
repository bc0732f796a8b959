// BBCodesToHtml on arbitrary UTF-16 text: the sanitizers watch every access, the result must
// equal the literal model's, and these hold on every input:
// - a text without "[" comes back equal (every form it knows starts with one);
// - none of "[b]", "[/b]", "[i]", "[/i]", "[u]", "[/u]" is left, since every rewrite only takes
//   brackets away and never makes a new one;
// - only openers make the text longer: at most five units for each "[color=" and three for each
//   "[url=" of the input.
#include <cstddef>
#include <cstdint>

#include "bbcodes_to_html.h"
#include "bbcodes_to_html_model.h"
#include "fuzz_text.h"
#include "text_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string input = FuzzText(data, size);
  // In a block of exactly its length, so that the sanitizers see a read past its end.
  const std::u16string output = BBCodesToHtml(ExactText(input));

  if (ComparedWithModel(input)) FUZZ_CHECK(output == BBCodesToHtmlModel(input), input, output);
  if (!HasAny(input, u"[")) FUZZ_CHECK(output == input, input, output);
  for (const char16_t* code : {u"[b]", u"[/b]", u"[i]", u"[/i]", u"[u]", u"[/u]"})
    FUZZ_CHECK(Count(output, code) == 0, input, output);
  FUZZ_CHECK(Count(output, u"[") <= Count(input, u"[") && Count(output, u"]") <= Count(input, u"]"), input, output);
  FUZZ_CHECK(output.size() <= input.size() + 5 * Count(input, u"[color=") + 3 * Count(input, u"[url="), input, output);
  return 0;
}
