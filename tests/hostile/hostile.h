// What the hostile-input tests share: the fixture of every test of the loaded plugin, the checks
// that every delivered message must pass, and (in hostile.cpp, for the whole program) crash
// handlers that end the program at once with a message that names an access violation in a guard
// page. The messages go through testhost::Deliver with their text and event record in guarded
// memory and are compared with the reference filter chain (testhost/reference.h).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fake_host.h"
#include "messages.h"
#include "plugin_fixture.h"
#include "reference.h"

namespace hostile {

using testhost::Deliver;
using testhost::Delivery;
using testhost::EffectiveFlags;
using testhost::Hex;
using testhost::Placement;
using testhost::ReferenceFilter;
using testhost::Service;
using testhost::ServiceName;
using testhost::Settings;

// A fresh host for every test, and the plugin unloaded afterwards.
using HostileTest = testhost::PluginTest;

// Everything that must hold for every message (ExpectSoundDelivery: the chain was called once and
// its result returned, the record holds the entry text again and the entry text is unchanged),
// and the text the chain saw: expected, or the message as it came when expected is nullopt (it
// goes on unfiltered).
void ExpectDelivered(const Delivery& delivery, const std::string& input, const std::optional<std::string>& expected);

// Byte strings compared, with the first difference shown in hex on failure.
::testing::AssertionResult SameBytes(const char* actualExpr, const char* expectedExpr, const std::string& actual,
                                     const std::string& expected);

// The directory of the running test program, with its trailing separator.
std::string ProgramDir();

// The allocation counts of velsum_faults.dll since it was last armed, and what is still live.
struct FaultCounts {
  long calls = 0, failed = 0, live = 0;
};

// The controls of a loaded velsum_faults.dll: arm the n-th allocation from now to fail (and, when
// sticky, every later one), and read the counts.
class FaultsDll {
 public:
  // Finds the controls of the loaded velsum_faults.dll and disarms it; false when it is not
  // loaded or does not export them.
  bool Open();
  // failAt 0 never fails. Resets the call and failure counts.
  void Arm(long failAt, bool sticky);
  void Disarm() { Arm(0, false); }
  FaultCounts Counts() const;

 private:
  void (*arm_)(long, int) = nullptr;
  void (*stats_)(long*, long*, long*) = nullptr;
};

}  // namespace hostile
