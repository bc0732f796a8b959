// Messages as the host hands them to the filter services: texts in the three layouts, and one
// delivery through a filter service with a check of what the filter must leave behind.
#pragma once

#include <string>
#include <string_view>

#include "fake_host.h"

namespace testhost {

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
// or ANSI in the given code page.
std::u16string DecodeLayout(const std::string& bytes, DWORD flags, unsigned ansiCodePage);

// One message through a filter service. The text is copied into a buffer of its own, which the
// filter must not change; the record must hold the entry text again afterwards.
struct Delivery {
  INT_PTR result = 0;
  int chainCalls = 0;
  ChainCall call;              // what the chain received (valid when chainCalls == 1)
  bool chainSawEntry = false;  // the chain was handed the entry text itself, not a new one
  bool pointerRestored = false;
  bool entryUnchanged = false;
  DWORD flagsAfter = 0;        // receive: the event's flags; send: the record's wParam
};

Delivery Receive(HANDLE contact, DWORD flags, const std::string& bytes, WPARAM wParam = 0x77);
// service: the full name, "velsumFilter/SendMsg" or "velsumFilter/SendMsgW".
Delivery Send(const std::string& service, HANDLE contact, DWORD flags, const std::string& bytes,
              WPARAM wParam = 0x77);

}  // namespace testhost
