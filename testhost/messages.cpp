#include "messages.h"

#include <cstring>
#include <memory>

namespace testhost {

std::u16string Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), reinterpret_cast<wchar_t*>(&out[0]), n);
  return out;
}

namespace {
std::string ToBytes(std::u16string_view wide, unsigned codePage) {
  if (wide.empty()) return {};
  const wchar_t* w = reinterpret_cast<const wchar_t*>(wide.data());
  int n = WideCharToMultiByte(codePage, 0, w, static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, w, static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
  return out;
}
std::u16string FromBytes(std::string_view bytes, unsigned codePage) {
  if (bytes.empty()) return {};
  int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), reinterpret_cast<wchar_t*>(&out[0]), n);
  return out;
}
}  // namespace

std::string Utf8(std::u16string_view wide) { return ToBytes(wide, CP_UTF8); }

std::string Utf8Message(std::u16string_view wide) { return ToBytes(wide, CP_UTF8) + '\0'; }

std::string AnsiMessage(std::u16string_view wide, unsigned codePage) { return ToBytes(wide, codePage) + '\0'; }

std::string PairMessage(std::string_view ansi, std::u16string_view wide) {
  std::string out(ansi);
  out.push_back('\0');
  std::size_t at = out.size();
  out.resize(at + 2 * wide.size() + 2, '\0');
  std::memcpy(&out[at], wide.data(), 2 * wide.size());
  return out;
}

std::string PairMessage(std::u16string_view wide, unsigned codePage) {
  return PairMessage(ToBytes(wide, codePage), wide);
}

std::string PairAnsiPart(const std::string& bytes) { return std::string(bytes.c_str()); }

std::u16string PairWidePart(const std::string& bytes) {
  std::size_t at = std::strlen(bytes.c_str()) + 1;
  std::u16string out;
  for (; at + 1 < bytes.size(); at += 2) {
    char16_t unit;
    std::memcpy(&unit, &bytes[at], 2);
    if (unit == 0) break;
    out.push_back(unit);
  }
  return out;
}

std::u16string DecodeLayout(const std::string& bytes, DWORD flags, unsigned ansiCodePage) {
  if (flags & kFlagUtf8) return FromBytes(bytes.c_str(), CP_UTF8);
  if (flags & kFlagUnicodePair) return PairWidePart(bytes);
  return FromBytes(bytes.c_str(), ansiCodePage);
}

namespace {

Delivery Deliver(bool receive, const std::string& service, HANDLE contact, DWORD flags, const std::string& bytes,
                 WPARAM wParam) {
  Host& host = Host::Get();
  std::unique_ptr<char[]> text(new char[bytes.size() + 1]);
  std::memcpy(text.get(), bytes.data(), bytes.size());
  text[bytes.size()] = '\0';
  RecvEvent event{};
  ChainRecord record{};
  record.contact = contact;
  if (receive) {
    event.flags = flags;
    event.timestamp = 12345;
    event.text = text.get();
    record.lParam = reinterpret_cast<LPARAM>(&event);
  } else {
    record.wParam = flags;
    record.lParam = reinterpret_cast<LPARAM>(text.get());
  }
  const std::size_t before = host.ChainCalls().size();
  Delivery d;
  d.result = host.CallService(service, wParam, reinterpret_cast<LPARAM>(&record));
  std::vector<ChainCall> calls = host.ChainCalls();
  d.chainCalls = static_cast<int>(calls.size() - before);
  if (d.chainCalls == 1) d.call = calls.back();
  d.chainSawEntry = d.call.text == text.get();
  d.pointerRestored = receive ? event.text == text.get() && record.lParam == reinterpret_cast<LPARAM>(&event)
                              : record.lParam == reinterpret_cast<LPARAM>(text.get());
  d.entryUnchanged = std::memcmp(text.get(), bytes.data(), bytes.size()) == 0;
  d.flagsAfter = receive ? event.flags : static_cast<DWORD>(record.wParam);
  return d;
}

}  // namespace

Delivery Receive(HANDLE contact, DWORD flags, const std::string& bytes, WPARAM wParam) {
  return Deliver(true, "velsumFilter/RecvMessage", contact, flags, bytes, wParam);
}

Delivery Send(const std::string& service, HANDLE contact, DWORD flags, const std::string& bytes, WPARAM wParam) {
  return Deliver(false, service, contact, flags, bytes, wParam);
}

}  // namespace testhost
