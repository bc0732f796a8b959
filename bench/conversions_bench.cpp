// Throughput of the four conversions and of the whole receive and send paths, on the inputs that
// bench/gen_inputs.py writes, beside two baselines on the same text: a plain copy and a loop that
// reads every unit once.
//
//   velsum_bench --inputs=DIR [benchmark flags]
//
// Before anything is timed, every conversion is compared with its literal model on the smallest
// input of each kind, and the UTF-8 layer is checked to give back every input byte for byte; a
// mismatch ends the program with exit code 1. Each benchmark also reports "allocs": the number of
// operator new calls that one call of the timed operation makes on that input, and the
// conversions "out_bytes": the UTF-8 length of their result.
//
// Beside them, when built so (bench/CMakeLists.txt): the conversions of an earlier commit
// ("BeforeRemoveHtml" and so on, checked to give the current results), and libpurple's
// purple_markup_strip_html on the UTF-8 text ("Purple"), the peer of RemoveHtml.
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

#include "bbcodes_to_html.h"
#include "bbcodes_to_html_model.h"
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

#ifdef VELSUM_BENCH_BEFORE
// The conversions of that commit, compiled under these names.
std::u16string BeforeRemoveHtml(std::u16string_view text);
std::u16string BeforeEncodeHtml(std::u16string_view text);
std::u16string BeforeHtmlToBBCodes(std::u16string_view text);
std::u16string BeforeBBCodesToHtml(std::u16string_view text);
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

template <typename F>
std::size_t AllocationsOfOneCall(F f) {
  const std::size_t before = AllocationCount();
  f();
  return AllocationCount() - before;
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

#ifdef VELSUM_BENCH_BEFORE
const ModelPair kBefore[] = {
    {"BeforeRemoveHtml", BeforeRemoveHtml, RemoveHtml},
    {"BeforeEncodeHtml", BeforeEncodeHtml, EncodeHtml},
    {"BeforeHtmlToBBCodes", BeforeHtmlToBBCodes, HtmlToBBCodes},
    {"BeforeBBCodesToHtml", BeforeBBCodesToHtml, BBCodesToHtml},
};
#endif

bool Verify(const std::vector<std::unique_ptr<Input>>& inputs) {
  bool ok = true;
  std::size_t smallest = SIZE_MAX;
  for (const auto& in : inputs) smallest = std::min(smallest, in->size);
  for (const auto& in : inputs) {
    if (EncodeUtf8(in->text) != in->utf8) {
      std::fprintf(stderr, "verify: the UTF-8 layer changes %s-%zu\n", in->kind.c_str(), in->size);
      ok = false;
    }
#ifdef VELSUM_BENCH_BEFORE
    // Every size: the earlier conversions are linear too, and must agree everywhere.
    for (const ModelPair& b : kBefore) {
      if (b.production(in->text) != b.model(in->text)) {
        std::fprintf(stderr, "verify: %s differs from the current conversion on %s-%zu\n", b.name,
                     in->kind.c_str(), in->size);
        ok = false;
      }
    }
#endif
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

// outBytes: the UTF-8 length of the operation's result, or 0 when it does not matter.
template <typename F>
void Register(const char* what, const Input& in, F f, std::size_t outBytes = 0) {
  const std::size_t allocs = AllocationsOfOneCall(f);
  benchmark::RegisterBenchmark(Name(what, in).c_str(), [f, allocs, outBytes, &in](benchmark::State& state) {
    for (auto _ : state) f();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(in.size));
    state.counters["allocs"] = static_cast<double>(allocs);
    if (outBytes != 0) state.counters["out_bytes"] = static_cast<double>(outBytes);
  })->Unit(benchmark::kMicrosecond);
}

void RegisterConversion(const char* name, Conversion convert, const Input& in) {
  const std::u16string_view text = in.text;
  Register(name, in, [text, convert] { benchmark::DoNotOptimize(convert(text)); },
           EncodeUtf8(convert(text)).size());
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--inputs=", 9) == 0) dir = argv[i] + 9;
    else args.push_back(argv[i]);
  }
  if (dir.empty()) {
    std::fprintf(stderr, "usage: velsum_bench --inputs=DIR [benchmark flags]\n");
    return 2;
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
#ifdef VELSUM_BENCH_BEFORE
  benchmark::AddCustomContext("velsum_before", VELSUM_BENCH_BEFORE);
#endif

  for (const auto& p : inputs) {
    const Input& in = *p;
    const std::u16string_view text = in.text;
    Register("Copy", in, [text] { benchmark::DoNotOptimize(std::u16string(text)); });
    Register("ReadOnce", in, [text] { benchmark::DoNotOptimize(CountLess(text)); });
    for (const char* name : kConversionNames) RegisterConversion(name, ConversionByName(name), in);
#ifdef VELSUM_BENCH_BEFORE
    for (const ModelPair& b : kBefore) RegisterConversion(b.name, b.production, in);
#endif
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
