#include "hostile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "bbcodes_to_html_model.h"
#include "encode_html_model.h"
#include "html_to_bbcodes_model.h"
#include "remove_html_model.h"

namespace hostile {
namespace {

using testhost::Host;

std::size_t PageSize() {
  static const std::size_t size = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwPageSize);
  }();
  return size;
}

// What the chain saw on this thread.
struct Capture {
  bool receive = false;
  int calls = 0;
  const char* text = nullptr;
  DWORD flags = 0;
  std::string bytes;
};
thread_local Capture t_capture;

// An access violation in a guard page is a read past the end of a text or record: say so before
// the process dies, so that the failure names its cause.
LONG CALLBACK ReportAccessViolation(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION &&
      info->ExceptionRecord->NumberParameters >= 2) {
    const ULONG_PTR kind = info->ExceptionRecord->ExceptionInformation[0];
    std::fprintf(stderr, "access violation: %s at %p (instruction at %p); a guarded text or record was %s\n",
                 kind == 1 ? "write" : "read", reinterpret_cast<void*>(info->ExceptionRecord->ExceptionInformation[1]),
                 info->ExceptionRecord->ExceptionAddress, kind == 1 ? "written" : "read past its end");
    std::fflush(stderr);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// A crash must end the test program with a message, at once: Wine would otherwise start its
// debugger and wait.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* info) {
  std::fprintf(stderr, "unhandled exception 0x%08lx at %p: the test program ends here\n",
               static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode), info->ExceptionRecord->ExceptionAddress);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

const bool kCrashHandlers = [] {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  AddVectoredExceptionHandler(1, ReportAccessViolation);
  SetUnhandledExceptionFilter(EndOnCrash);
  return true;
}();

// Pages for n bytes and one inaccessible page after them; returns where the n bytes begin.
char* ReservePages(std::size_t n, void** base) {
  const std::size_t page = PageSize();
  const std::size_t pages = (n + page - 1) / page + 1;
  *base = VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!*base) return nullptr;
  DWORD old;
  VirtualProtect(static_cast<char*>(*base) + (pages - 1) * page, page, PAGE_NOACCESS, &old);
  return static_cast<char*>(*base) + (pages - 1) * page - n;
}

// The receive-event record, accessible only up to and including its text pointer.
class GuardedEvent {
 public:
  GuardedEvent() { event_ = reinterpret_cast<RecvEvent*>(ReservePages(offsetof(RecvEvent, text) + sizeof(char*), &base_)); }
  ~GuardedEvent() { VirtualFree(base_, 0, MEM_RELEASE); }
  RecvEvent* get() const { return event_; }

 private:
  void* base_ = nullptr;
  RecvEvent* event_ = nullptr;
};

std::u16string IncomingModel(const std::u16string& wide, const Settings& s) {
  return RemoveHtmlModel(s.bbCodes ? HtmlToBBCodesModel(wide) : wide);
}

std::u16string OutgoingModel(const std::u16string& wide, const Settings& s) {
  const std::u16string encoded = EncodeHtmlModel(wide);
  return s.html ? BBCodesToHtmlModel(encoded) : encoded;
}

}  // namespace

std::string Hex(const std::string& bytes, std::size_t from, std::size_t count) {
  std::string out;
  char buf[4];
  for (std::size_t i = from; i < bytes.size() && i < from + count; ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(bytes[i]));
    out += buf;
  }
  return out;
}

::testing::AssertionResult SameBytes(const char* actualExpr, const char* expectedExpr, const std::string& actual,
                                     const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t from = at < 16 ? 0 : at - 16;
  return ::testing::AssertionFailure() << actualExpr << " differs from " << expectedExpr << " at byte " << at
                                       << " (sizes " << actual.size() << " and " << expected.size() << ")\n  actual   from "
                                       << from << ": " << Hex(actual, from, 48) << "\n  expected from " << from << ": "
                                       << Hex(expected, from, 48);
}

const char* ServiceName(Service service) {
  switch (service) {
    case Service::Recv: return "velsumFilter/RecvMessage";
    case Service::Send: return "velsumFilter/SendMsg";
    case Service::SendW: return "velsumFilter/SendMsgW";
  }
  return "";
}

GuardedBytes::GuardedBytes(const std::string& bytes) {
  data_ = ReservePages(bytes.size(), &base_);
  if (!data_) throw std::bad_alloc();
  std::memcpy(data_, bytes.data(), bytes.size());
  const std::size_t page = PageSize();
  char* firstPage = data_ - (reinterpret_cast<std::uintptr_t>(data_) % page);
  DWORD old;
  VirtualProtect(firstPage, static_cast<std::size_t>(data_ + bytes.size() - firstPage), PAGE_READONLY, &old);
}

GuardedBytes::~GuardedBytes() { VirtualFree(base_, 0, MEM_RELEASE); }

void InstallChainCapture() {
  (void)kCrashHandlers;
  Host::Get().chainAction = [](ChainRecord* record) {
    Capture& c = t_capture;
    ++c.calls;
    if (c.receive) {
      const RecvEvent* event = reinterpret_cast<const RecvEvent*>(record->lParam);
      c.flags = event->flags;
      c.text = event->text;
    } else {
      c.flags = static_cast<DWORD>(record->wParam);
      c.text = reinterpret_cast<const char*>(record->lParam);
    }
    c.bytes = c.text ? testhost::LayoutBytes(c.text, c.flags) : std::string();
  };
}

Outcome Deliver(Service service, HANDLE contact, DWORD flags, const std::string& bytes, WPARAM wParam) {
  const bool receive = service == Service::Recv;
  GuardedBytes text(bytes);
  GuardedEvent event;
  ChainRecord record{};
  record.contact = contact;
  if (receive) {
    event.get()->flags = flags;
    event.get()->timestamp = 12345;
    event.get()->text = text.data();
    record.lParam = reinterpret_cast<LPARAM>(event.get());
  } else {
    record.wParam = flags;
    record.lParam = reinterpret_cast<LPARAM>(text.data());
  }
  t_capture = Capture{};
  t_capture.receive = receive;
  Outcome out;
  out.result = Host::Get().CallService(ServiceName(service), wParam, reinterpret_cast<LPARAM>(&record));
  out.chainCalls = t_capture.calls;
  out.bytes = std::move(t_capture.bytes);
  out.chainFlags = t_capture.flags;
  out.chainSawEntry = t_capture.text == text.data();
  out.pointerRestored = receive ? event.get()->text == text.data() && record.lParam == reinterpret_cast<LPARAM>(event.get())
                                : record.lParam == reinterpret_cast<LPARAM>(text.data());
  out.entryUnchanged = std::memcmp(text.data(), bytes.data(), bytes.size()) == 0;
  out.flagsAfter = receive ? event.get()->flags : static_cast<DWORD>(record.wParam);
  return out;
}

void ExpectDelivered(const Outcome& outcome, const std::string& input, const std::optional<std::string>& expected) {
  EXPECT_EQ(outcome.chainCalls, 1);
  EXPECT_EQ(outcome.result, Host::Get().chainResult);
  EXPECT_TRUE(outcome.pointerRestored);
  EXPECT_TRUE(outcome.entryUnchanged);
  if (expected) {
    EXPECT_FALSE(outcome.chainSawEntry) << "a message in scope travels in a new text";
    EXPECT_PRED_FORMAT2(SameBytes, outcome.bytes, *expected);
  } else {
    EXPECT_TRUE(outcome.chainSawEntry) << "the message goes on as it came";
    EXPECT_PRED_FORMAT2(SameBytes, outcome.bytes, input);
  }
}

std::optional<std::u16string> Decode(unsigned codePage, const char* text) {
  const int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::u16string wide(static_cast<std::size_t>(n), u'\0');
  if (MultiByteToWideChar(codePage, 0, text, -1, reinterpret_cast<wchar_t*>(&wide[0]), n) != n) return std::nullopt;
  wide.pop_back();
  return wide;
}

std::optional<std::string> Encode(unsigned codePage, const std::u16string& text) {
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.c_str());
  const int n = WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(n), '\0');
  if (WideCharToMultiByte(codePage, 0, wide, -1, &bytes[0], n, nullptr, nullptr) != n) return std::nullopt;
  bytes.pop_back();
  return bytes;
}

DWORD EffectiveFlags(Service service, DWORD flags) {
  return service == Service::SendW && !(flags & kFlagUtf8) ? flags | kFlagUnicodePair : flags;
}

std::optional<std::string> Expected(Service service, DWORD flags, const std::string& bytes, const Settings& s,
                                    unsigned langCodePage, bool encrypted) {
  const bool receive = service == Service::Recv;
  flags = EffectiveFlags(service, flags);
  if (!(receive ? s.filterIn : s.filterOut)) return std::nullopt;
  if (!(s.applyTo & 1) && !((s.applyTo & 2) && encrypted)) return std::nullopt;
  auto convert = [&](const std::u16string& wide) { return receive ? IncomingModel(wide, s) : OutgoingModel(wide, s); };

  if (flags & kFlagUtf8) {
    std::optional<std::u16string> wide = Decode(CP_UTF8, bytes.c_str());
    if (!wide) return std::nullopt;
    std::optional<std::string> out = Encode(CP_UTF8, convert(*wide));
    if (!out) return std::nullopt;
    return *out + '\0';
  }
  if (flags & kFlagUnicodePair) {
    const std::u16string result = convert(testhost::PairWidePart(bytes));
    std::optional<std::string> ansi = Encode(langCodePage, result);
    if (!ansi) return std::nullopt;
    return testhost::PairMessage(*ansi, result);
  }
  // Plain ANSI: decoded and encoded once, in the system code page on receive and in the language
  // pack's on send.
  const unsigned codePage = receive ? CP_ACP : langCodePage;
  std::optional<std::u16string> wide = Decode(codePage, bytes.c_str());
  if (!wide) return std::nullopt;
  std::optional<std::string> text = Encode(codePage, convert(*wide));
  if (!text) return std::nullopt;
  return *text + '\0';
}

void StoreSettings(const Settings& s) {
  Host& host = Host::Get();
  host.SetSetting(nullptr, "velsum", "FilterIn", kValueByte, s.filterIn);
  host.SetSetting(nullptr, "velsum", "FilterOut", kValueByte, s.filterOut);
  host.SetSetting(nullptr, "velsum", "BBCodes", kValueByte, s.bbCodes);
  host.SetSetting(nullptr, "velsum", "HTML", kValueByte, s.html);
  host.SetSetting(nullptr, "velsum", "ApplyTo", kValueDword, s.applyTo);
  host.SetSetting(nullptr, "velsum", "FilterOrderFix", kValueByte, 2);
}

std::string ProgramDir() {
  char self[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string dir(self, n);
  return dir.substr(0, dir.find_last_of("\\/") + 1);
}

}  // namespace hostile
