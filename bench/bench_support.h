// Helpers shared by the benchmark and the growth-check driver: reading an input file, a plain
// UTF-8 decoder and encoder that stand in natively for the platform's code-page conversion, and
// an account of the heap kept through operator new: the calls, the bytes live and their peak.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The whole file as bytes; exits with a message when it cannot be read.
std::string ReadFileOrDie(const std::string& path);

// UTF-8 to UTF-16 and back, one pass each into a buffer sized up front, as the platform's
// converters size theirs (ask for the length, then convert). A malformed byte becomes U+FFFD;
// an unpaired surrogate is encoded as U+FFFD.
std::u16string DecodeUtf8(std::string_view bytes);
std::string EncodeUtf8(std::u16string_view text);

// The number of calls of the global operator new (every form) so far in this process.
std::size_t AllocationCount();

// The bytes asked of operator new (every form) and not yet given back to operator delete. Each
// block counts the size it was asked for: room a string reserves and never fills counts too.
std::size_t LiveHeapBytes();

// The most bytes that were live at one moment since the last StartHeapPeak, which starts the
// peak at the bytes live then. Kept for one thread: the benchmark measures from its main thread.
void StartHeapPeak();
std::size_t HeapPeak();

// The page faults this process has taken so far that the kernel served without reading a file:
// one for every fresh page that the program touches first.
std::size_t MinorFaults();

// The four conversions by name, for the programs that pick one on the command line.
using Conversion = std::u16string (*)(std::u16string_view);
Conversion ConversionByName(std::string_view name);  // nullptr when unknown
extern const char* const kConversionNames[4];
