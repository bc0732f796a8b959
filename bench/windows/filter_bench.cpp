// filter_bench: times the real receive and send paths of velsum.dll under Windows (Wine), from a
// UTF-8 message through the platform's code-page conversion, the conversions and back, beside
// the UTF-8 conversion alone (MultiByteToWideChar and WideCharToMultiByte, each asked for the
// length first, as the filters call them).
//
//   filter_bench INPUTDIR [SIZE...]     (default sizes 1 KiB, 64 KiB, 1 MiB)
//
// The DLL beside the program is loaded into the host of our own, which keeps no log while timing:
// the filter services are called with the message's own records, and the chain's next module
// only reads the first byte of the text it was lent. It is loaded twice, once with FilterIn and
// FilterOut on (the plain paths) and once with BBCodes and HTML on as well. Before timing, what
// the chain receives for each first-size input is compared with the reference filter chain.
// Prints one tab-separated line per measurement: path, input, size, microseconds per call,
// MiB/s, ratio to the UTF-8 conversion alone.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_host.h"
#include "messages.h"
#include "reference.h"

namespace {

using testhost::Host;
using testhost::Service;

volatile char g_chainByte;

// One UTF-8 message (without its terminator) through a filter service, as the host's chain hands
// it over.
void Filter(Service service, const std::string& message) {
  ChainRecord chain{nullptr, nullptr, 0, 0};
  RecvEvent event{kFlagUtf8, 0, const_cast<char*>(message.c_str()), 0};
  if (service == Service::Recv) {
    chain.lParam = reinterpret_cast<LPARAM>(&event);
  } else {
    chain.wParam = kFlagUtf8;
    chain.lParam = reinterpret_cast<LPARAM>(message.c_str());
  }
  Host::Get().CallService(testhost::ServiceName(service), 0, reinterpret_cast<LPARAM>(&chain));
}

// The platform's UTF-8 conversion there and back, each asked for the length first.
std::size_t Utf8RoundTrip(const std::string& message) {
  return testhost::Encode(CP_UTF8, testhost::Decode(CP_UTF8, message.c_str()).value_or(u"")).value_or("").size();
}

void LoadDll(const testhost::Settings& settings) {
  Host& host = Host::Get();
  host.Reset();
  host.StoreSettings(settings);
  if (!host.LoadPlugin()) {
    std::fprintf(stderr, "filter_bench: cannot load velsum.dll beside the program\n");
    std::exit(2);
  }
}

// The best time of one call, in microseconds, over batches that together last about 0.3 s.
template <typename F>
double BestMicroseconds(F f) {
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  double best = 1e300, total = 0;
  int calls = 0;
  while ((total < 0.3 || calls < 5) && calls < 100000) {
    QueryPerformanceCounter(&t0);
    f();
    QueryPerformanceCounter(&t1);
    const double s = static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart);
    best = std::min(best, s);
    total += s;
    ++calls;
  }
  return best * 1e6;
}

volatile std::size_t g_sink;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "filter_bench: cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: filter_bench INPUTDIR [SIZE...]\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::size_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {1u << 10, 64u << 10, 1u << 20};

  struct Path {
    const char* name;
    const char* kind;
    bool formatting;
    Service service;
  };
  const Path paths[] = {{"Receive", "chat-html", false, Service::Recv},
                        {"Send", "chat-bbcode", false, Service::Send},
                        {"ReceiveBBCodes", "chat-html", true, Service::Recv},
                        {"SendHtml", "chat-bbcode", true, Service::Send}};
  Host& host = Host::Get();
  bool failed = false;
  for (bool formatting : {false, true}) {
    const testhost::Settings settings{true, true, formatting, formatting, 1};
    LoadDll(settings);
    for (const Path& p : paths) {
      if (p.formatting != formatting) continue;
      for (std::size_t size : sizes) {
        const std::string message = ReadFile(dir + "/" + p.kind + "-" + std::to_string(size) + ".txt");
        if (size == sizes.front()) {
          const testhost::Delivery d = testhost::Deliver(p.service, nullptr, kFlagUtf8, message + '\0');
          const std::optional<std::string> expected =
              testhost::ReferenceFilter(p.service, kFlagUtf8, message + '\0', settings, host.codePage);
          if (d.chainCalls != 1 || !expected || d.call.bytes != *expected) {
            std::fprintf(stderr, "filter_bench: %s differs from the reference on %s-%zu\n", p.name, p.kind, size);
            failed = true;
            continue;
          }
        }
        // Timing: the host keeps no log, and the chain's next module reads the first byte only.
        host.quiet = true;
        host.chainAction = [service = p.service](ChainRecord* record) {
          g_chainByte = service == Service::Recv ? reinterpret_cast<RecvEvent*>(record->lParam)->text[0]
                                                 : reinterpret_cast<const char*>(record->lParam)[0];
        };
        const double utf8 = BestMicroseconds([&] { g_sink = Utf8RoundTrip(message); });
        const double path = BestMicroseconds([&] { Filter(p.service, message); });
        host.quiet = false;
        host.chainAction = nullptr;
        std::printf("Utf8Only\t%s\t%zu\t%.1f\t%.1f\t1.00\n", p.kind, size, utf8, size / utf8 * 1e6 / 1048576.0);
        std::printf("%s\t%s\t%zu\t%.1f\t%.1f\t%.2f\n", p.name, p.kind, size, path,
                    size / path * 1e6 / 1048576.0, path / utf8);
        std::fflush(stdout);
      }
    }
    host.UnloadPlugin();
  }
  return failed ? 1 : 0;
}
