// filter_bench: times the real receive and send paths of velsum.dll under Windows (Wine), from a
// UTF-8 message through the platform's code-page conversion, the conversions and back, beside
// the UTF-8 conversion alone (MultiByteToWideChar and WideCharToMultiByte, each asked for the
// length first, as the filters call them).
//
//   filter_bench INPUTDIR [SIZE...]     (default sizes 1 KiB, 64 KiB, 1 MiB)
//
// The DLL beside the program is loaded with a minimal host of its own: the filter services are
// called directly and the chain's next module only notes the text it was lent. It is loaded
// twice, once with FilterIn and FilterOut on (the plain paths) and once with BBCodes and HTML on
// as well. Before timing, the text that the chain receives for each small input is compared
// with the literal models of the conversions. Prints one tab-separated line per measurement:
// path, input, size, microseconds per call, MiB/s, ratio to the UTF-8 conversion alone.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bbcodes_to_html_model.h"
#include "encode_html_model.h"
#include "host_api.h"
#include "html_to_bbcodes_model.h"
#include "remove_html_model.h"

namespace {

std::map<std::string, HostService> g_services;
std::map<std::string, DWORD> g_settings;  // the "velsum" module's settings
bool g_keepChainText = false;             // whether the chain's next module copies what it was lent
std::string g_chainText;                  // that copy
volatile char g_chainByte;                // otherwise it reads the first byte

void Lent(const char* text) {
  if (g_keepChainText) g_chainText = text;
  else g_chainByte = text[0];
}

HANDLE HookEvent(const char*, HostHook) { return reinterpret_cast<HANDLE>(1); }
int Zero(HANDLE) { return 0; }
HANDLE CreateService(const char* name, HostService service) {
  g_services[name] = service;
  return reinterpret_cast<HANDLE>(g_services.size());
}
int ServiceExists(const char*) { return 0; }

INT_PTR CallService(const char* name, WPARAM, LPARAM lParam) {
  const std::string n = name;
  if (n == kSvcGetCodePage) return 1252;
  if (n == kSvcGetSetting) {
    auto* request = reinterpret_cast<SettingRequest*>(lParam);
    auto it = g_settings.find(request->setting);
    if (std::strcmp(request->module, "velsum") != 0 || it == g_settings.end()) return 1;
    request->value->type = std::string(request->setting) == "ApplyTo" ? kValueDword : kValueByte;
    if (request->value->type == kValueDword) request->value->dwordValue = it->second;
    else request->value->byteValue = static_cast<BYTE>(it->second);
    return 0;
  }
  if (n == kSvcChainRecv) {
    Lent(reinterpret_cast<RecvEvent*>(reinterpret_cast<ChainRecord*>(lParam)->lParam)->text);
    return 0;
  }
  if (n == kSvcChainSend) {
    Lent(reinterpret_cast<const char*>(reinterpret_cast<ChainRecord*>(lParam)->lParam));
    return 0;
  }
  return 0;  // everything else: no contacts, nothing to report
}

PLUGINLINK g_link{};
HMODULE g_dll = nullptr;
HostService g_recv = nullptr;
HostService g_send = nullptr;

template <typename F>
F Export(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(g_dll, name)));
}

void LoadDll(bool formatting) {
  g_settings = {{"FilterIn", 1}, {"FilterOut", 1}, {"BBCodes", formatting}, {"HTML", formatting},
                {"ApplyTo", 1}, {"FilterOrderFix", 2}};
  g_services.clear();
  char self[MAX_PATH];
  std::string dir(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
  dir = dir.substr(0, dir.find_last_of("\\/") + 1);
  g_dll = LoadLibraryA((dir + "velsum.dll").c_str());
  auto load = Export<int (*)(PLUGINLINK*)>("Load");
  if (!g_dll || !load || load(&g_link) != 0 || !g_services.count("velsumFilter/RecvMessage")) {
    std::fprintf(stderr, "filter_bench: cannot load velsum.dll beside the program\n");
    std::exit(2);
  }
  g_recv = g_services["velsumFilter/RecvMessage"];
  g_send = g_services["velsumFilter/SendMsg"];
}

void UnloadDll() {
  Export<int (*)()>("Unload")();
  FreeLibrary(g_dll);
}

std::u16string Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::u16string w(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, reinterpret_cast<wchar_t*>(&w[0]), n);
  w.pop_back();
  return w;
}

std::string Utf8(const std::u16string& wide) {
  const wchar_t* s = reinterpret_cast<const wchar_t*>(wide.c_str());
  int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string b(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, -1, &b[0], n, nullptr, nullptr);
  b.pop_back();
  return b;
}

// One UTF-8 message through a filter service, as the host's chain hands it over.
void Receive(const std::string& message) {
  RecvEvent event{kFlagUtf8, 0, const_cast<char*>(message.c_str()), 0};
  ChainRecord chain{nullptr, nullptr, 0, reinterpret_cast<LPARAM>(&event)};
  g_recv(0, reinterpret_cast<LPARAM>(&chain));
}

void Send(const std::string& message) {
  ChainRecord chain{nullptr, nullptr, kFlagUtf8, reinterpret_cast<LPARAM>(message.c_str())};
  g_send(0, reinterpret_cast<LPARAM>(&chain));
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

  g_link.HookEvent = HookEvent;
  g_link.UnhookEvent = Zero;
  g_link.CreateServiceFunction = CreateService;
  g_link.DestroyServiceFunction = Zero;
  g_link.CallService = CallService;
  g_link.CallServiceSync = CallService;
  g_link.ServiceExists = ServiceExists;

  struct Path {
    const char* name;
    const char* kind;
    bool formatting;
    bool receive;
  };
  const Path paths[] = {{"Receive", "chat-html", false, true},
                        {"Send", "chat-bbcode", false, false},
                        {"ReceiveBBCodes", "chat-html", true, true},
                        {"SendHtml", "chat-bbcode", true, false}};
  bool failed = false;
  for (bool formatting : {false, true}) {
    LoadDll(formatting);
    for (const Path& p : paths) {
      if (p.formatting != formatting) continue;
      for (std::size_t size : sizes) {
        const std::string message = ReadFile(dir + "/" + p.kind + "-" + std::to_string(size) + ".txt");
        if (size == sizes.front()) {
          const std::u16string w = Wide(message);
          std::u16string expected;
          if (p.receive) expected = RemoveHtmlModel(formatting ? HtmlToBBCodesModel(w) : w);
          else expected = formatting ? BBCodesToHtmlModel(EncodeHtmlModel(w)) : EncodeHtmlModel(w);
          g_keepChainText = true;
          g_chainText.clear();
          p.receive ? Receive(message) : Send(message);
          g_keepChainText = false;
          if (g_chainText != Utf8(expected)) {
            std::fprintf(stderr, "filter_bench: %s differs from the models on %s-%zu\n", p.name, p.kind, size);
            failed = true;
            continue;
          }
        }
        const double utf8 = BestMicroseconds([&] { g_sink = Utf8(Wide(message)).size(); });
        const double path = BestMicroseconds([&] { p.receive ? Receive(message) : Send(message); });
        std::printf("Utf8Only\t%s\t%zu\t%.1f\t%.1f\t1.00\n", p.kind, size, utf8, size / utf8 * 1e6 / 1048576.0);
        std::printf("%s\t%s\t%zu\t%.1f\t%.1f\t%.2f\n", p.name, p.kind, size, path,
                    size / path * 1e6 / 1048576.0, path / utf8);
        std::fflush(stdout);
      }
    }
    UnloadDll();
  }
  return failed ? 1 : 0;
}
