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
//
// Then the cost of the scope per message, on the first size's message of each direction, through
// a contact of the host's account "ICQ" while the account "IRC" is unchecked or not: today's
// rule in scope (no account unchecked, so the contact's account is not asked for), a contact of
// a checked account while another is unchecked (one request for the contact's account), a contact
// of the unchecked account, and today's two kinds of out-of-scope message: the direction's flag
// off, and ApplyTo 2 with a contact whose conversation is not encrypted (one database read). One
// line each: Scope<case>, the input, its size, microseconds per call (the best of batches of
// calls), MiB/s, the ratio to the UTF-8 conversion alone.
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

// One UTF-8 message (without its terminator) of the contact through a filter service, as the
// host's chain hands it over.
void Filter(Service service, const std::string& message, HANDLE contact = nullptr) {
  ChainRecord chain{contact, nullptr, 0, 0};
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

// prepare, when given, runs on the fresh host before the plugin starts.
template <typename Prepare>
void LoadDll(const testhost::Settings& settings, Prepare prepare) {
  Host& host = Host::Get();
  host.Reset();
  host.StoreSettings(settings);
  prepare();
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

void LoadDll(const testhost::Settings& settings) {
  LoadDll(settings, [] {});
}

// The best time of one call, in microseconds, over batches of calls that together last about
// 0.3 s: for calls far shorter than the timer's resolution.
template <typename F>
double BestMicrosecondsInBatches(F f, int batch = 2000) {
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  double best = 1e300, total = 0;
  for (int rounds = 0; total < 0.3 || rounds < 5; ++rounds) {
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < batch; ++i) f();
    QueryPerformanceCounter(&t1);
    const double s = static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart);
    best = std::min(best, s / batch);
    total += s;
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

  // The scope per message.
  struct ScopeCase {
    const char* name;
    bool flagsOn;
    DWORD applyTo;
    bool ircUnchecked;
    const char* account;  // the contact's
    bool filtered;
  };
  const ScopeCase scopeCases[] = {
      {"InScope", true, 1, false, "ICQ", true},
      {"AccountIncluded", true, 1, true, "ICQ", true},
      {"AccountExcluded", true, 1, true, "IRC", false},
      {"OutOfScope", false, 1, true, "ICQ", false},
      {"OutOfScopeOtr", true, 2, true, "ICQ", false},
  };
  const Path directions[] = {{"Receive", "chat-html", false, Service::Recv}, {"Send", "chat-bbcode", false, Service::Send}};
  for (const Path& p : directions) {
    const std::size_t size = sizes.front();
    const std::string message = ReadFile(dir + "/" + p.kind + "-" + std::to_string(size) + ".txt");
    const double utf8 = BestMicrosecondsInBatches([&] { g_sink = Utf8RoundTrip(message); }, 50);
    for (const ScopeCase& c : scopeCases) {
      const testhost::Settings settings{c.flagsOn, c.flagsOn, false, false, c.applyTo};
      HANDLE contact = nullptr;
      LoadDll(settings, [&] {
        host.AddAccount("ICQ", u"ICQ", 0, true, false);
        host.AddAccount("IRC", u"IRC", 1, true, false);
        if (c.ircUnchecked) host.SetPluginSetting("Account/IRC", 0);
        contact = host.AddContact(false);
        host.SetContactAccount(contact, c.account);
      });
      const testhost::Delivery d = testhost::Deliver(p.service, contact, kFlagUtf8, message + '\0');
      const std::optional<std::string> expected =
          testhost::ReferenceFilter(p.service, kFlagUtf8, message + '\0', settings, host.codePage);
      const std::string wanted = c.filtered ? expected.value_or(std::string()) : message + '\0';
      if (d.chainCalls != 1 || d.chainSawEntry == c.filtered || d.call.bytes != wanted) {
        std::fprintf(stderr, "filter_bench: Scope%s %s is not what the reference and the choice give\n", c.name, p.name);
        failed = true;
      } else {
        host.quiet = true;
        host.chainAction = [service = p.service](ChainRecord* record) {
          g_chainByte = service == Service::Recv ? reinterpret_cast<RecvEvent*>(record->lParam)->text[0]
                                                 : reinterpret_cast<const char*>(record->lParam)[0];
        };
        const double path = BestMicrosecondsInBatches([&] { Filter(p.service, message, contact); }, c.filtered ? 50 : 2000);
        host.quiet = false;
        host.chainAction = nullptr;
        std::printf("Scope%s%s\t%s\t%zu\t%.3f\t%.1f\t%.3f\n", p.name, c.name, p.kind, size, path,
                    size / path * 1e6 / 1048576.0, path / utf8);
        std::fflush(stdout);
      }
      host.UnloadPlugin();
    }
  }
  return failed ? 1 : 0;
}
