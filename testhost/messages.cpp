/*
 * Builds message texts in the three layouts, takes them apart again, and sends one through a
 * filter service to see what it left behind. Decode and Encode do the code-page work; the helpers
 * built on them turn a failed conversion into an empty text. Deliver puts the text and its record
 * into memory of its own, calls the service through the one Host, and then compares pointers,
 * bytes and flags with what it passed in. It takes the chain's part from the host's per-thread
 * counter, read before and after the call on the same thread.
 */
#include "messages.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace testhost {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units on Windows");

std::optional<std::u16string> Decode(unsigned codePage, const char* text) {
  const int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::u16string wide(static_cast<std::size_t>(n), u'\0');
  if (MultiByteToWideChar(codePage, 0, text, -1, reinterpret_cast<wchar_t*>(&wide[0]), n) != n) return std::nullopt;
  // n counts the terminator: "ab" gives 3 units and keeps 2. An empty text gives 1 and ends as an
  // empty string, which callers can tell from the nullopt of a failure.
  wide.pop_back();
  return wide;
}

std::optional<std::string> Encode(unsigned codePage, const std::u16string& wide) {
  // With length -1 the conversion stops at the first NUL unit, so anything after an embedded one
  // is lost.
  const wchar_t* units = reinterpret_cast<const wchar_t*>(wide.c_str());
  const int n = WideCharToMultiByte(codePage, 0, units, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(n), '\0');
  if (WideCharToMultiByte(codePage, 0, units, -1, &bytes[0], n, nullptr, nullptr) != n) return std::nullopt;
  bytes.pop_back();
  return bytes;
}

// The copy supplies the terminator that Decode needs and a string_view may lack.
std::u16string Wide(std::string_view utf8) { return Decode(CP_UTF8, std::string(utf8).c_str()).value_or(u""); }

std::string Utf8(std::u16string_view wide) { return Encode(CP_UTF8, std::u16string(wide)).value_or(""); }

std::string Utf8Message(std::u16string_view wide) { return Utf8(wide) + '\0'; }

std::string AnsiMessage(std::u16string_view wide, unsigned codePage) {
  return Encode(codePage, std::u16string(wide)).value_or("") + '\0';
}

std::string PairMessage(std::string_view ansi, std::u16string_view wide) {
  std::string out(ansi);
  out.push_back('\0');
  std::size_t at = out.size();
  // For "ab" in both parts, the UTF-16 begins at offset 3 and the whole takes 3 + 4 + 2 = 9 bytes.
  // That offset can be odd, so units are copied with memcpy here and in PairWidePart, not through
  // a char16_t pointer.
  out.resize(at + 2 * wide.size() + 2, '\0');
  std::memcpy(&out[at], wide.data(), 2 * wide.size());
  return out;
}

std::string PairMessage(std::u16string_view wide, unsigned codePage) {
  return PairMessage(Encode(codePage, std::u16string(wide)).value_or(""), wide);
}

std::string PairAnsiPart(const std::string& bytes) { return std::string(bytes.c_str()); }

std::u16string PairWidePart(const std::string& bytes) {
  std::size_t at = std::strlen(bytes.c_str()) + 1;
  std::u16string out;
  // Reads whole units only, and ends at the zero unit or at the end of the bytes, so a pair cut
  // short yields what it holds.
  for (; at + 1 < bytes.size(); at += 2) {
    char16_t unit;
    std::memcpy(&unit, &bytes[at], 2);
    if (unit == 0) break;
    out.push_back(unit);
  }
  return out;
}

std::u16string DecodeLayout(const std::string& bytes, DWORD flags, unsigned ansiCodePage) {
  // The UTF-8 flag is tested first and wins when both flags are set, as in ReferenceFilter.
  if (flags & kFlagUtf8) return Wide(bytes.c_str());
  if (flags & kFlagUnicodePair) return PairWidePart(bytes);
  return Decode(ansiCodePage, bytes.c_str()).value_or(u"");
}

std::string Hex(const std::string& bytes, std::size_t from, std::size_t count) {
  std::string out;
  char buf[4];
  // Written as a difference because from + count would wrap around when count is npos.
  for (std::size_t i = from; i < bytes.size() && i - from < count; ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(bytes[i]));
    out += buf;
  }
  return out;
}

const char* ServiceName(Service service) {
  switch (service) {
    case Service::Recv: return "velsumFilter/RecvMessage";
    case Service::Send: return "velsumFilter/SendMsg";
    case Service::SendW: return "velsumFilter/SendMsgW";
  }
  return "";
}

DWORD EffectiveFlags(Service service, DWORD flags) {
  return service == Service::SendW && !(flags & kFlagUtf8) ? flags | kFlagUnicodePair : flags;
}

namespace {

std::size_t PageSize() {
  static const std::size_t size = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwPageSize);
  }();
  return size;
}

// Pages for n bytes and one inaccessible page after them, released on destruction; at() is
// where the n bytes begin, so that the last of them is the last readable byte.
class GuardedPages {
 public:
  explicit GuardedPages(std::size_t n) {
    const std::size_t page = PageSize();
    // With pages of 4096, n = 5000 needs 2 pages plus the inaccessible one; at_ is then base_ +
    // 8192 - 5000 = base_ + 3192.
    const std::size_t pages = (n + page - 1) / page + 1;
    base_ = static_cast<char*>(VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!base_) throw std::bad_alloc();
    DWORD old;
    VirtualProtect(base_ + (pages - 1) * page, page, PAGE_NOACCESS, &old);
    at_ = base_ + (pages - 1) * page - n;
  }
  // MEM_RELEASE takes size 0 and the address VirtualAlloc returned, hence base_ and not at_.
  ~GuardedPages() { VirtualFree(base_, 0, MEM_RELEASE); }
  GuardedPages(const GuardedPages&) = delete;
  GuardedPages& operator=(const GuardedPages&) = delete;
  char* at() const { return at_; }

  // Makes the n bytes (and whatever shares their first page) read-only.
  void ReadOnly(std::size_t n) {
    const std::size_t page = PageSize();
    // Protection applies to whole pages, so the range starts at the page that holds at_.
    char* firstPage = at_ - (reinterpret_cast<std::uintptr_t>(at_) % page);
    DWORD old;
    VirtualProtect(firstPage, static_cast<std::size_t>(at_ + n - firstPage), PAGE_READONLY, &old);
  }

 private:
  char* base_ = nullptr;
  char* at_ = nullptr;
};

}  // namespace

Delivery Deliver(Service service, HANDLE contact, DWORD flags, const std::string& bytes, Placement placement,
                 WPARAM wParam) {
  const bool receive = service == Service::Recv;
  const bool guarded = placement == Placement::Guarded;
  // The text: guarded, exactly its bytes; on the heap, with one more terminator for safety.
  std::unique_ptr<GuardedPages> guardedText, guardedEvent;
  std::unique_ptr<char[]> heapText;
  char* text;
  if (guarded) {
    guardedText.reset(new GuardedPages(bytes.size()));
    text = guardedText->at();
    std::memcpy(text, bytes.data(), bytes.size());
    // Must follow the memcpy, since from here on a write to the text faults.
    guardedText->ReadOnly(bytes.size());
  } else {
    heapText.reset(new char[bytes.size() + 1]);
    text = heapText.get();
    std::memcpy(text, bytes.data(), bytes.size());
    text[bytes.size()] = '\0';
  }
  RecvEvent heapEvent{};
  RecvEvent* event = &heapEvent;
  if (guarded) {
    // Ends right after the text pointer and stays writable, so a filter can swap that pointer. Its
    // fields are set one by one below, because assigning a whole RecvEvent could run into the
    // inaccessible page.
    guardedEvent.reset(new GuardedPages(offsetof(RecvEvent, text) + sizeof(char*)));
    event = reinterpret_cast<RecvEvent*>(guardedEvent->at());
  }
  ChainRecord record{};
  record.contact = contact;
  if (receive) {
    event->flags = flags;
    event->timestamp = 12345;
    event->text = text;
    record.lParam = reinterpret_cast<LPARAM>(event);
  } else {
    record.wParam = flags;
    record.lParam = reinterpret_cast<LPARAM>(text);
  }
  const int before = Host::ChainCallsOnThisThread();
  Delivery d;
  d.result = Host::Get().CallService(ServiceName(service), wParam, reinterpret_cast<LPARAM>(&record));
  d.chainCalls = Host::ChainCallsOnThisThread() - before;
  // With no call or several, d.call stays empty and chainSawEntry comes out false.
  if (d.chainCalls == 1) d.call = Host::LastChainCallOnThisThread();
  // Compares addresses only. When they match, d.call.text dangles once Deliver returns and its
  // buffer is freed.
  d.chainSawEntry = d.call.text == text;
  d.pointerRestored = receive ? event->text == text && record.lParam == reinterpret_cast<LPARAM>(event)
                              : record.lParam == reinterpret_cast<LPARAM>(text);
  d.entryUnchanged = std::memcmp(text, bytes.data(), bytes.size()) == 0;
  d.flagsAfter = receive ? event->flags : static_cast<DWORD>(record.wParam);
  return d;
}

}  // namespace testhost
