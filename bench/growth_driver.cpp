// growth_driver CONVERSION FILE: runs one conversion once on the UTF-8 text of FILE, for
// scripts/growth-check.sh, which counts the instructions of RunConversionOnce under callgrind.
// Prints the length of the result in UTF-16 units.
#include <cstdio>
#include <string>

#include "bench_support.h"

extern "C" __attribute__((noinline)) std::size_t RunConversionOnce(Conversion convert, const std::u16string* text) {
  return convert(*text).size();
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: growth_driver RemoveHtml|EncodeHtml|HtmlToBBCodes|BBCodesToHtml FILE\n");
    return 2;
  }
  const Conversion convert = ConversionByName(argv[1]);
  if (convert == nullptr) {
    std::fprintf(stderr, "growth_driver: unknown conversion %s\n", argv[1]);
    return 2;
  }
  const std::u16string text = DecodeUtf8(ReadFileOrDie(argv[2]));
  std::printf("%zu\n", RunConversionOnce(convert, &text));
  return 0;
}
