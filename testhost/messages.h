// Messages as the host hands them to the filter services: the platform's code-page conversions
// as the tests use them, texts in the three layouts, and one delivery through a filter service
// with a record of what the filter left behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fake_host.h"

namespace testhost {

// The platform's converters as the filters call them: on a whole NUL-terminated text, its
// terminator included (length -1), with no flags and no default character, asking for the
// length first. Nothing when the platform reports a length of zero, as for a code page it does
// not know, even for an empty text; malformed input is replaced as the platform replaces it.
std::optional<std::u16string> Decode(unsigned codePage, const char* text);
std::optional<std::string> Encode(unsigned codePage, const std::u16string& wide);

// UTF-8 literal of a test source to UTF-16, and back.
std::u16string Wide(std::string_view utf8);
std::string Utf8(std::u16string_view wide);

// A text in a layout, terminators included.
std::string Utf8Message(std::u16string_view wide);                             // bytes, NUL
std::string AnsiMessage(std::u16string_view wide, unsigned codePage);          // bytes, NUL
std::string PairMessage(std::string_view ansi, std::u16string_view wide);      // ANSI, NUL, UTF-16, NUL unit
std::string PairMessage(std::u16string_view wide, unsigned codePage);          // ANSI part made from wide

// The parts of a Unicode pair's bytes (as recorded by the chain).
std::string PairAnsiPart(const std::string& bytes);
std::u16string PairWidePart(const std::string& bytes);

// Decodes the chain's bytes to UTF-16 according to the layout: UTF-8, the UTF-16 part of a pair,
// or ANSI in the given code page; empty when the platform cannot decode them.
std::u16string DecodeLayout(const std::string& bytes, DWORD flags, unsigned ansiCodePage);

// Bytes in hex, "3C 62 3E ", from `from` on, at most count of them.
std::string Hex(const std::string& bytes, std::size_t from = 0, std::size_t count = std::string::npos);

// The plugin's three filter services.
enum class Service { Recv, Send, SendW };
const char* ServiceName(Service service);  // "velsumFilter/RecvMessage" and so on

// The flags the chain sees: SendMsgW marks every message without flag 8 as a Unicode pair.
DWORD EffectiveFlags(Service service, DWORD flags);

// Where a delivery puts the message's text and (on receive) the event record.
enum class Placement {
  // On the heap; a filter that writes into the text shows up as entryUnchanged false.
  Heap,
  // Flush against an inaccessible page: the text's last byte is the last readable one and its
  // pages are read-only, and the event record is accessible only up to its text pointer, so any
  // read past the end of either and any write into the text faults at once.
  Guarded,
};

// What one message through a filter service left behind. The chain's calls are counted on the
// delivering thread only, so that several threads can deliver at once.
struct Delivery {
  INT_PTR result = 0;
  int chainCalls = 0;
  ChainCall call;              // what the chain received (valid when chainCalls == 1)
  bool chainSawEntry = false;  // the chain was handed the entry text itself, not a new one
  bool pointerRestored = false;
  bool entryUnchanged = false;
  DWORD flagsAfter = 0;        // receive: the event's flags; send: the record's wParam
};

// One message (bytes: its text in its layout, terminators included) through the service, in a
// copy of its own, with the chain record's contact and flags (the event's on receive, the
// record's wParam on send) and the service's wParam.
Delivery Deliver(Service service, HANDLE contact, DWORD flags, const std::string& bytes,
                 Placement placement = Placement::Heap, WPARAM wParam = 0x77);

}  // namespace testhost
