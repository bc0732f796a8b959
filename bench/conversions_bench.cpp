// Throughput of the four conversions and of the whole receive and send paths, on the inputs that
// bench/gen_inputs.py writes, beside two baselines on the same text: a plain copy and a loop that
// reads every unit once.
//
//   velsum_bench --inputs=DIR [--heap=warm|fresh] [benchmark flags]
//
// Before anything is timed, every conversion is compared with its literal model on the smallest
// input of each kind, and the UTF-8 layer is checked to give back every input byte for byte; a
// mismatch ends the program with exit code 1. Each benchmark also reports what one call of the
// timed operation costs besides time, measured outside the timed loop: "allocs", the number of
// operator new calls; "peak_bytes", the most bytes it held on the heap at one moment, over what
// was live before the call (its result included, at the size the result's block was asked for);
// "faults", the page faults of one call that the kernel served with a fresh page. The conversions
// report "in_units" and "out_units", the UTF-16 lengths of their text and their result, and
// "out_bytes", the UTF-8 length of their result.
//
// --heap=fresh hands out every block above 512 KiB fresh from the system and gives it back on
// free, as the Windows heap of the host does: glibc's malloc maps such blocks on their own, so
// that each first touch of a page faults. The default, warm, keeps glibc's own behaviour, under
// which a block freed is reused by the next call. Before timing in fresh mode, the program checks
// that a copy of the largest input really faults on its pages, and ends with exit code 1 if not.
//
// Beside them: the conversions of the earlier commits that the benchmark was built with
// (bench/CMakeLists.txt), as "RemoveHtml@<commit>" and so on, and libpurple's
// purple_markup_strip_html on the UTF-8 text ("Purple"), the peer of RemoveHtml, when built so.
// An earlier commit whose results differ from the current ones is timed all the same, and named
// in the context entry "velsum_before_differs". The context entries "velsum_compiler",
// "velsum_build" and "velsum_flags" name the build that the figures come from.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>

#include "bbcodes_to_html.h"
#include "bbcodes_to_html_model.h"
#include "before_commits.h"
#include "bench_support.h"
#include "encode_html.h"
#include "encode_html_model.h"
#include "html_to_bbcodes.h"
#include "html_to_bbcodes_model.h"
#include "remove_html.h"
#include "remove_html_model.h"

#ifdef VELSUM_BENCH_PURPLE
#include <glib.h>
#include <util.h>  // libpurple's purple_markup_strip_html
#endif

namespace {

struct Input {
  std::string kind;
  std::string cls;  // "chat-html", "chat-bbcode" or "hostile"
  std::size_t size = 0;
  std::string utf8;
  std::u16string text;
};

// The paths as the filters run them on a UTF-8 message: decode, the conversions, encode.
std::string Receive(std::string_view utf8) { return EncodeUtf8(RemoveHtml(DecodeUtf8(utf8))); }
std::string ReceiveBBCodes(std::string_view utf8) {
  return EncodeUtf8(RemoveHtml(HtmlToBBCodes(DecodeUtf8(utf8))));
}
std::string Send(std::string_view utf8) { return EncodeUtf8(EncodeHtml(DecodeUtf8(utf8))); }
std::string SendHtml(std::string_view utf8) {
  return EncodeUtf8(BBCodesToHtml(EncodeHtml(DecodeUtf8(utf8))));
}
std::string Utf8Only(std::string_view utf8) { return EncodeUtf8(DecodeUtf8(utf8)); }

// The read-once baseline: every unit is looked at once, as the cheapest conversion must.
std::size_t CountLess(std::u16string_view text) {
  std::size_t n = 0;
  for (const char16_t c : text) n += c == u'<';
  return n;
}

// What one call costs besides time. The first call counts the allocations and the peak; the
// page faults are counted on a second, so that a heap that the first call grew is not counted as
// a cost of every call.
struct CallCost {
  std::size_t allocations = 0;
  std::size_t peakBytes = 0;
  std::size_t faults = 0;
};

template <typename F>
CallCost CostOfOneCall(F f) {
  CallCost cost;
  const std::size_t allocations = AllocationCount();
  const std::size_t live = LiveHeapBytes();
  StartHeapPeak();
  f();
  cost.allocations = AllocationCount() - allocations;
  cost.peakBytes = HeapPeak() - live;
  const std::size_t faults = MinorFaults();
  f();
  cost.faults = MinorFaults() - faults;
  return cost;
}

struct ModelPair {
  const char* name;
  Conversion production;
  std::u16string (*model)(std::u16string_view);
};

const ModelPair kModels[] = {
    {"RemoveHtml", RemoveHtml, RemoveHtmlModel},
    {"EncodeHtml", EncodeHtml, EncodeHtmlModel},
    {"HtmlToBBCodes", HtmlToBBCodes, HtmlToBBCodesModel},
    {"BBCodesToHtml", BBCodesToHtml, BBCodesToHtmlModel},
};

// The name under which a conversion of an earlier commit is timed: "RemoveHtml@b60166e".
std::string BeforeName(const char* conversion, const BeforeCommit& commit) {
  return std::string(conversion) + "@" + commit.label;
}

// Compares the conversions of the earlier commits with the current ones on every input (they are
// linear too); the differences go to the context entry "velsum_before_differs".
void CompareBefore(const std::vector<std::unique_ptr<Input>>& inputs) {
  std::string differs;
  for (std::size_t c = 0; c < kBeforeCommitCount; ++c) {
    for (std::size_t i = 0; i < 4; ++i) {
      const Conversion current = ConversionByName(kConversionNames[i]);
      for (const auto& in : inputs) {
        if (kBeforeCommits[c]->conversions[i](in->text) == current(in->text)) continue;
        const std::string what = BeforeName(kConversionNames[i], *kBeforeCommits[c]) + " on " +
                                 in->kind + "-" + std::to_string(in->size);
        std::fprintf(stderr, "velsum_bench: %s differs from the current conversion\n", what.c_str());
        differs += (differs.empty() ? "" : ", ") + what;
      }
    }
  }
  if (!differs.empty()) benchmark::AddCustomContext("velsum_before_differs", differs);
}

bool Verify(const std::vector<std::unique_ptr<Input>>& inputs) {
  bool ok = true;
  std::size_t smallest = SIZE_MAX;
  for (const auto& in : inputs) smallest = std::min(smallest, in->size);
  for (const auto& in : inputs) {
    if (EncodeUtf8(in->text) != in->utf8) {
      std::fprintf(stderr, "verify: the UTF-8 layer changes %s-%zu\n", in->kind.c_str(), in->size);
      ok = false;
    }
    if (in->size != smallest) continue;
    for (const ModelPair& m : kModels) {
      if (m.production(in->text) != m.model(in->text)) {
        std::fprintf(stderr, "verify: %s differs from its model on %s-%zu\n", m.name, in->kind.c_str(),
                     in->size);
        ok = false;
      }
    }
    if (Receive(in->utf8) != EncodeUtf8(RemoveHtmlModel(in->text)) ||
        ReceiveBBCodes(in->utf8) != EncodeUtf8(RemoveHtmlModel(HtmlToBBCodesModel(in->text))) ||
        Send(in->utf8) != EncodeUtf8(EncodeHtmlModel(in->text)) ||
        SendHtml(in->utf8) != EncodeUtf8(BBCodesToHtmlModel(EncodeHtmlModel(in->text)))) {
      std::fprintf(stderr, "verify: a path differs from the models on %s-%zu\n", in->kind.c_str(), in->size);
      ok = false;
    }
  }
  return ok;
}

std::string Name(const char* what, const Input& in) {
  return std::string(what) + "/" + in.kind + "/" + std::to_string(in.size);
}

// The lengths of a conversion's text and result, for its counters; all zero for other operations.
struct Lengths {
  std::size_t inUnits = 0;
  std::size_t outUnits = 0;
  std::size_t outBytes = 0;  // UTF-8
};

template <typename F>
void Register(const std::string& what, const Input& in, F f, Lengths lengths = {}) {
  const CallCost cost = CostOfOneCall(f);
  benchmark::RegisterBenchmark(Name(what.c_str(), in).c_str(), [f, cost, lengths, &in](benchmark::State& state) {
    for (auto _ : state) f();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(in.size));
    state.counters["allocs"] = static_cast<double>(cost.allocations);
    state.counters["peak_bytes"] = static_cast<double>(cost.peakBytes);
    state.counters["faults"] = static_cast<double>(cost.faults);
    if (lengths.inUnits != 0) {
      state.counters["in_units"] = static_cast<double>(lengths.inUnits);
      state.counters["out_units"] = static_cast<double>(lengths.outUnits);
      state.counters["out_bytes"] = static_cast<double>(lengths.outBytes);
    }
  })
      ->Unit(benchmark::kMicrosecond)
      // The best repetition beside the median: other load on a shared machine only ever adds time.
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

void RegisterConversion(const std::string& name, Conversion convert, const Input& in) {
  const std::u16string_view text = in.text;
  const std::u16string result = convert(text);
  Register(name, in, [text, convert] { benchmark::DoNotOptimize(convert(text)); },
           Lengths{text.size(), result.size(), EncodeUtf8(result).size()});
}

// Hands out every block above 512 KiB fresh from the system and takes it back on free, as the
// host's heap does: glibc maps each such block on its own (and unmaps it on free) once the
// threshold is set, which also stops glibc from raising the threshold after a free.
constexpr std::size_t kFreshThreshold = 512u << 10;

bool FreshBlocks() {
  return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kFreshThreshold)) == 1 &&
         mallopt(M_MMAP_MAX, 1 << 30) == 1;
}

// The page faults of one copy of the text, after a first copy has been made and freed: about one
// per page of the block in fresh mode, next to none on a warm heap.
std::size_t FaultsOfACopy(std::u16string_view text) {
  benchmark::DoNotOptimize(std::u16string(text));
  const std::size_t faults = MinorFaults();
  benchmark::DoNotOptimize(std::u16string(text));
  return MinorFaults() - faults;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  std::string heap = "warm";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--inputs=", 9) == 0) dir = argv[i] + 9;
    else if (std::strncmp(argv[i], "--heap=", 7) == 0) heap = argv[i] + 7;
    else args.push_back(argv[i]);
  }
  if (dir.empty() || (heap != "warm" && heap != "fresh")) {
    std::fprintf(stderr, "usage: velsum_bench --inputs=DIR [--heap=warm|fresh] [benchmark flags]\n");
    return 2;
  }
  if (heap == "fresh" && !FreshBlocks()) {
    std::fprintf(stderr, "velsum_bench: malloc does not take the fresh-block settings\n");
    return 1;
  }
  int benchArgc = static_cast<int>(args.size());
  benchmark::Initialize(&benchArgc, args.data());
  if (benchmark::ReportUnrecognizedArguments(benchArgc, args.data())) return 2;

  // kinds.txt names the kinds; every size found for a kind is loaded.
  static const std::size_t kSizes[] = {1u << 10, 64u << 10, 1u << 20, 16u << 20};
  std::vector<std::unique_ptr<Input>> inputs;
  std::ifstream kinds(dir + "/kinds.txt");
  std::string kind, cls;
  while (kinds >> kind >> cls) {
    for (std::size_t size : kSizes) {
      const std::string path = dir + "/" + kind + "-" + std::to_string(size) + ".txt";
      if (!std::ifstream(path)) continue;
      auto in = std::make_unique<Input>();
      in->kind = kind;
      in->cls = cls;
      in->size = size;
      in->utf8 = ReadFileOrDie(path);
      in->text = DecodeUtf8(in->utf8);
      inputs.push_back(std::move(in));
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs in %s (run bench/gen_inputs.py)\n", dir.c_str());
    return 2;
  }
  if (!Verify(inputs)) return 1;
  CompareBefore(inputs);
  std::string labels;
  for (std::size_t c = 0; c < kBeforeCommitCount; ++c) {
    labels += std::string(c == 0 ? "" : ";") + kBeforeCommits[c]->label;
    benchmark::AddCustomContext(std::string("velsum_before_") + kBeforeCommits[c]->label, kBeforeCommits[c]->commit);
  }
  benchmark::AddCustomContext("velsum_before", labels);
  // The build of these figures, as bench/CMakeLists.txt names it.
#ifdef VELSUM_BENCH_BUILD
  benchmark::AddCustomContext("velsum_compiler", VELSUM_BENCH_COMPILER);
  benchmark::AddCustomContext("velsum_build", VELSUM_BENCH_BUILD);
  benchmark::AddCustomContext("velsum_flags", VELSUM_BENCH_FLAGS);
#endif

  // The heap mode, and the proof that it holds: the faults of a copy of the largest input.
  const Input& largest = **std::max_element(inputs.begin(), inputs.end(),
                                            [](const auto& a, const auto& b) { return a->size < b->size; });
  const std::size_t copyBytes = largest.text.size() * sizeof(char16_t);
  const std::size_t copyFaults = FaultsOfACopy(largest.text);
  const std::size_t pages = copyBytes / 4096;
  benchmark::AddCustomContext("velsum_heap", heap);
  benchmark::AddCustomContext("velsum_heap_check", "a copy of " + std::to_string(copyBytes) + " bytes (" +
                                                       std::to_string(pages) + " pages) faults on " +
                                                       std::to_string(copyFaults) + " pages");
  if (heap == "fresh" && copyBytes > kFreshThreshold && copyFaults < pages * 9 / 10) {
    std::fprintf(stderr, "velsum_bench: blocks are not fresh: a copy of %zu bytes faults on %zu pages\n",
                 copyBytes, copyFaults);
    return 1;
  }

  for (const auto& p : inputs) {
    const Input& in = *p;
    const std::u16string_view text = in.text;
    Register("Copy", in, [text] { benchmark::DoNotOptimize(std::u16string(text)); });
    Register("ReadOnce", in, [text] { benchmark::DoNotOptimize(CountLess(text)); });
    for (const char* name : kConversionNames) RegisterConversion(name, ConversionByName(name), in);
    for (std::size_t c = 0; c < kBeforeCommitCount; ++c) {
      for (std::size_t i = 0; i < 4; ++i) {
        RegisterConversion(BeforeName(kConversionNames[i], *kBeforeCommits[c]), kBeforeCommits[c]->conversions[i], in);
      }
    }
#ifdef VELSUM_BENCH_PURPLE
    {
      const char* const bytes = in.utf8.c_str();
      Register("Purple", in, [bytes] {
        char* stripped = purple_markup_strip_html(bytes);
        benchmark::DoNotOptimize(stripped);
        g_free(stripped);
      });
    }
#endif
    if (in.cls == "hostile") continue;
    const std::string_view utf8 = in.utf8;
    Register("Utf8Only", in, [utf8] { benchmark::DoNotOptimize(Utf8Only(utf8)); });
    if (in.cls == "chat-html") {
      Register("Receive", in, [utf8] { benchmark::DoNotOptimize(Receive(utf8)); });
      Register("ReceiveBBCodes", in, [utf8] { benchmark::DoNotOptimize(ReceiveBBCodes(utf8)); });
    } else {
      Register("Send", in, [utf8] { benchmark::DoNotOptimize(Send(utf8)); });
      Register("SendHtml", in, [utf8] { benchmark::DoNotOptimize(SendHtml(utf8)); });
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
