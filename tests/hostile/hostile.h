// What the hostile-input tests share: texts placed flush against an inaccessible page, a delivery
// through a filter service that builds its records in guarded memory and captures what the chain
// saw (per thread, so that several threads can deliver at once), and a reference of the whole
// filter built from the platform's converters and the literal models of the conversions.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fake_host.h"
#include "messages.h"

namespace hostile {

// The plugin's settings record as the tests set it.
struct Settings {
  bool filterIn = true;
  bool filterOut = false;
  bool bbCodes = false;
  bool html = false;
  DWORD applyTo = 1;
};

enum class Service { Recv, Send, SendW };
const char* ServiceName(Service service);

// A copy of bytes in pages of its own: the last byte is the last readable one before a
// PAGE_NOACCESS page, so any read past the end faults, and the text's pages are read-only, so
// any write into it faults too.
class GuardedBytes {
 public:
  explicit GuardedBytes(const std::string& bytes);
  ~GuardedBytes();
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  char* data() const { return data_; }

 private:
  void* base_ = nullptr;
  char* data_ = nullptr;
};

// What one message through a filter service left behind.
struct Outcome {
  INT_PTR result = 0;
  int chainCalls = 0;        // counted on this thread
  std::string bytes;         // what the chain saw, in its layout, terminators included
  DWORD chainFlags = 0;      // the flags word the chain saw
  bool chainSawEntry = false;
  bool pointerRestored = false;
  bool entryUnchanged = false;
  DWORD flagsAfter = 0;      // receive: the event's flags; send: the record's wParam
};

// Installs the chain's per-thread capture in the test host; call after Host::Reset().
void InstallChainCapture();

// A fresh host with the chain's capture for every test, and the plugin unloaded afterwards.
class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testhost::Host::Get().Reset();
    InstallChainCapture();
  }
  void TearDown() override {
    if (testhost::Host::Get().Loaded()) testhost::Host::Get().UnloadPlugin();
    testhost::Host::Get().chainAction = nullptr;
  }
};

// One message through the service, its text and (on receive) its event record in guarded memory.
// The event record is placed so that only its fields up to the text pointer are accessible.
Outcome Deliver(Service service, HANDLE contact, DWORD flags, const std::string& bytes, WPARAM wParam = 0x77);

// Everything that must hold for every message: the chain was called once and its result
// returned, the record holds the entry text again and the entry text is unchanged. expected is
// what the chain must have seen; nullopt means the message goes on unfiltered.
void ExpectDelivered(const Outcome& outcome, const std::string& input, const std::optional<std::string>& expected);

// What the chain must receive: the layout bytes of the new text, or nullopt when the message
// goes on as it came (out of scope, or a code page cannot convert it). encrypted is the
// contact's "OTR" "Encrypted" state.
std::optional<std::string> Expected(Service service, DWORD flags, const std::string& bytes, const Settings& settings,
                                    unsigned langCodePage, bool encrypted = false);

// The flags the chain sees: SendMsgW marks every message without flag 8 as a Unicode pair.
DWORD EffectiveFlags(Service service, DWORD flags);

// Platform conversions of a whole NUL-terminated text; nullopt when the platform reports zero.
std::optional<std::u16string> Decode(unsigned codePage, const char* text);
std::optional<std::string> Encode(unsigned codePage, const std::u16string& text);

// Byte strings compared, with the first difference shown in hex on failure.
::testing::AssertionResult SameBytes(const char* actualExpr, const char* expectedExpr, const std::string& actual,
                                     const std::string& expected);
std::string Hex(const std::string& bytes, std::size_t from = 0, std::size_t count = 64);

// The plugin's stored settings, as the fixture's Start() takes them.
void StoreSettings(const Settings& settings);

// The directory of the running test program, with its trailing separator.
std::string ProgramDir();

}  // namespace hostile
