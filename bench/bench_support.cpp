/*
 * Replaces the program's global operator new and delete with versions that prefix every block with
 * its requested size and keep three shared counters: calls, live bytes and peak. A caller measures
 * by reading the counters, restarting the peak, running the operation and reading them again, in
 * that order. Beside this account stand a file reader, a UTF-8 decoder and encoder that replace
 * malformed input rather than fail, and a lookup from a conversion's name to its function.
 */
#include "bench_support.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>

#include <sys/resource.h>

#include "bbcodes_to_html.h"
#include "encode_html.h"
#include "html_to_bbcodes.h"
#include "remove_html.h"

namespace {
// Constant-initialised, so allocations made by static constructors before main are counted too.
// Relaxed order is enough because the counters guard no other data.
std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

// Every block carries the size it was asked for in front of it, so that the deletes that are
// not told the size can take it off the live bytes. The header is as long as malloc's alignment,
// so that the block handed out keeps that alignment; an over-aligned block puts the header at
// the end of a prefix of its alignment's length.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// The size sits directly in front of the block whatever the prefix length. With a 16-byte header
// and an 8-byte size_t, the block starts at base + 16 and its size lies at base + 8.
std::size_t& SizeOf(void* block) { return *(static_cast<std::size_t*>(block) - 1); }

// An alignment of 0 means the plain forms. Failure is reported by throwing, before any counter has
// changed.
void* CountedAlloc(std::size_t size, std::size_t alignment = 0) {
  const std::size_t prefix = alignment > kHeader ? alignment : kHeader;
  // Keeps the sums below from wrapping: the rounding adds prefix + alignment - 1, which is less
  // than 2 * prefix.
  if (size > SIZE_MAX - 2 * prefix) throw std::bad_alloc();
  // aligned_alloc gets a size rounded up to a multiple of the alignment. For 100 bytes at
  // alignment 64, (100 + 64 + 63) / 64 * 64 gives 192: a 64-byte prefix and 128 bytes for the
  // block.
  void* base = alignment > kHeader
                   ? std::aligned_alloc(alignment, (size + prefix + alignment - 1) / alignment * alignment)
                   : std::malloc(size + prefix);
  if (base == nullptr) throw std::bad_alloc();
  void* block = static_cast<char*>(base) + prefix;
  SizeOf(block) = size;
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // fetch_add returns the value before the addition, so size is added again to get the new total.
  const std::size_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
  if (live > g_peak.load(std::memory_order_relaxed)) g_peak.store(live, std::memory_order_relaxed);
  return block;
}

// The alignment must be the one the block was allocated with: the prefix is worked out from it
// again, and free needs the exact base pointer.
void CountedFree(void* block, std::size_t alignment = 0) noexcept {
  if (block == nullptr) return;
  const std::size_t prefix = alignment > kHeader ? alignment : kHeader;
  // The size has to be read before free, since the header is part of the block being released.
  g_live.fetch_sub(SizeOf(block), std::memory_order_relaxed);
  std::free(static_cast<char*>(block) - prefix);
}

std::size_t Aligned(std::align_val_t a) { return static_cast<std::size_t>(a); }
}  // namespace

// Every operator new of the program goes through the account, and every delete back out of it.
void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t a) { return CountedAlloc(size, Aligned(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return CountedAlloc(size, Aligned(a)); }
// The nothrow forms turn both the overflow check and an exhausted heap into a null pointer.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try { return CountedAlloc(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try { return CountedAlloc(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  try { return CountedAlloc(size, Aligned(a)); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  try { return CountedAlloc(size, Aligned(a)); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
// The sized forms ignore the size they are told and use the one in the header, so that all forms
// subtract what was added.
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete(void* p, std::align_val_t a) noexcept { CountedFree(p, Aligned(a)); }
void operator delete[](void* p, std::align_val_t a) noexcept { CountedFree(p, Aligned(a)); }
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { CountedFree(p, Aligned(a)); }
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept { CountedFree(p, Aligned(a)); }
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept { CountedFree(p, Aligned(a)); }
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept { CountedFree(p, Aligned(a)); }

std::size_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
std::size_t LiveHeapBytes() { return g_live.load(std::memory_order_relaxed); }
void StartHeapPeak() { g_peak.store(g_live.load(std::memory_order_relaxed), std::memory_order_relaxed); }
std::size_t HeapPeak() { return g_peak.load(std::memory_order_relaxed); }

std::size_t MinorFaults() {
  // Zeroed first, so a failed getrusage reads as 0 faults.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_minflt);
}

std::string ReadFileOrDie(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::u16string DecodeUtf8(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');  // never more units than bytes
  std::size_t w = 0;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out[w++] = c;
      ++i;
      continue;
    }
    // Stays 0 for a byte that cannot start a sequence, such as a stray continuation byte 0x82,
    // which makes ok false.
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
    // The length check comes before the loop, so a sequence cut off by the end of the input is
    // never read past it.
    bool ok = len != 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
      const unsigned char t = static_cast<unsigned char>(bytes[i + k]);
      if ((t & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (t & 0x3F);
    }
    // Rejects overlong forms, values above the Unicode range and encoded surrogates. C0 80 decodes
    // to 0, below its minimum of 0x80, and so is malformed.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    // Only one byte is skipped, so the bytes after it are tried afresh: E2 82 41 gives U+FFFD,
    // U+FFFD, then "A".
    if (!ok) {
      out[w++] = u'\xFFFD';
      ++i;
      continue;
    }
    i += len;
    // U+1F600 leaves 0xF600, whose upper ten bits 0x3D and lower ten bits 0x200 give the pair D83D
    // DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out[w++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      out[w++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out[w++] = static_cast<char16_t>(cp);
    }
  }
  out.resize(w);
  return out;
}

std::string EncodeUtf8(std::u16string_view text) {
  std::string out(3 * text.size(), '\0');  // a unit gives at most three bytes, a pair four
  std::size_t w = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    char32_t cp = text[i];
    if (cp < 0x80) {
      out[w++] = static_cast<char>(cp);
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A pair needs a high half with a low half right after it; the bound is tested before the
      // next unit is read.
      if (cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        // Steps over the low half, which would otherwise be encoded again as an unpaired
        // surrogate.
        ++i;
      } else {
        cp = 0xFFFD;
      }
    }
    // U+20AC takes the three-byte branch and becomes E2 82 AC.
    if (cp < 0x800) {
      out[w++] = static_cast<char>(0xC0 | (cp >> 6));
      out[w++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out[w++] = static_cast<char>(0xE0 | (cp >> 12));
      out[w++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[w++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out[w++] = static_cast<char>(0xF0 | (cp >> 18));
      out[w++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out[w++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[w++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  out.resize(w);
  return out;
}

// The order matters: the benchmark uses one index for both this array and
// BeforeCommit::conversions. Each name must also be known to ConversionByName, whose result the
// benchmark calls without a null check.
const char* const kConversionNames[4] = {"RemoveHtml", "EncodeHtml", "HtmlToBBCodes", "BBCodesToHtml"};

Conversion ConversionByName(std::string_view name) {
  if (name == "RemoveHtml") return RemoveHtml;
  if (name == "EncodeHtml") return EncodeHtml;
  if (name == "HtmlToBBCodes") return HtmlToBBCodes;
  if (name == "BBCodesToHtml") return BBCodesToHtml;
  return nullptr;
}
