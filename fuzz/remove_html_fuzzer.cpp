// RemoveHtml on arbitrary UTF-16 text: the sanitizers watch every access, the result must equal
// the literal model's, and these hold on every input:
// - a text without "<" and "&" comes back equal;
// - only the paragraph openings "<P>" and "<p>" make the text longer, by one unit each;
// - without "&" no tag survives (no ">" after the first "<"), and a second run changes nothing.
#include <cstddef>
#include <cstdint>

#include "fuzz_text.h"
#include "remove_html.h"
#include "remove_html_model.h"
#include "text_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string input = FuzzText(data, size);
  // In a block of exactly its length, so that the sanitizers see a read past its end.
  const std::u16string output = RemoveHtml(ExactText(input));

  if (ComparedWithModel(input)) FUZZ_CHECK(output == RemoveHtmlModel(input), input, output);
  if (!HasAny(input, u"<&")) FUZZ_CHECK(output == input, input, output);
  FUZZ_CHECK(output.size() <= input.size() + Count(input, u"<P>") + Count(input, u"<p>"), input, output);
  if (!HasAny(input, u"&")) {
    const std::size_t lessThan = output.find(u'<');
    FUZZ_CHECK(lessThan == std::u16string::npos || output.find(u'>', lessThan) == std::u16string::npos, input,
               output);
    FUZZ_CHECK(RemoveHtml(output) == output, input, output);
  }
  return 0;
}
