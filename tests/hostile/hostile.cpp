/*
 * Gives the hostile-input tests their crash reporting, their check of a delivered message and
 * their access to the fault-injection DLL. The crash handlers are installed during static
 * initialization: the vectored one reports an access violation and passes it on, and the
 * unhandled-exception filter ends the process. ExpectDelivered first applies the checks common to
 * all messages, then compares the text the chain saw through SameBytes. A FaultsDll must be opened
 * successfully before its other methods are called, because they call through pointers that Open
 * fills in.
 */
#include "hostile.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace hostile {
namespace {

using testhost::Host;

// An access violation in a guard page is a read past the end of a text or record: say so before
// the process dies, so that the failure names its cause.
LONG CALLBACK ReportAccessViolation(EXCEPTION_POINTERS* info) {
  // The two ExceptionInformation elements read below exist only if NumberParameters is at least 2.
  if (info->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION &&
      info->ExceptionRecord->NumberParameters >= 2) {
    const ULONG_PTR kind = info->ExceptionRecord->ExceptionInformation[0];
    std::fprintf(stderr, "access violation: %s at %p (instruction at %p); a guarded text or record was %s\n",
                 kind == 1 ? "write" : "read", reinterpret_cast<void*>(info->ExceptionRecord->ExceptionInformation[1]),
                 info->ExceptionRecord->ExceptionAddress, kind == 1 ? "written" : "read past its end");
    std::fflush(stderr);
  }
  // Only reports: the search goes on, so a handler further down can still deal with the exception.
  return EXCEPTION_CONTINUE_SEARCH;
}

// A crash must end the test program with a message, at once: Wine would otherwise start its
// debugger and wait.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* info) {
  std::fprintf(stderr, "unhandled exception 0x%08lx at %p: the test program ends here\n",
               static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode), info->ExceptionRecord->ExceptionAddress);
  std::fflush(stderr);
  // Ends the process without running static destructors, which could hang or fault again after a
  // crash.
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

// Installed before any test runs, so that every crash of this program names its cause.
[[maybe_unused]] const bool kCrashHandlers = [] {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  // The 1 puts this handler first in the vectored list, ahead of any frame-based handler.
  AddVectoredExceptionHandler(1, ReportAccessViolation);
  SetUnhandledExceptionFilter(EndOnCrash);
  return true;
}();

}  // namespace

::testing::AssertionResult SameBytes(const char* actualExpr, const char* expectedExpr, const std::string& actual,
                                     const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // Starts up to 16 bytes before the difference: at 100 gives from 84, at 10 gives 0, as the
  // unsigned subtraction would otherwise wrap.
  const std::size_t from = at < 16 ? 0 : at - 16;
  return ::testing::AssertionFailure() << actualExpr << " differs from " << expectedExpr << " at byte " << at
                                       << " (sizes " << actual.size() << " and " << expected.size() << ")\n  actual   from "
                                       << from << ": " << Hex(actual, from, 48) << "\n  expected from " << from << ": "
                                       << Hex(expected, from, 48);
}

void ExpectDelivered(const Delivery& delivery, const std::string& input, const std::optional<std::string>& expected) {
  testhost::ExpectSoundDelivery(delivery);
  // Presence decides, not content: an expected text equal to the input must still arrive in a new
  // text.
  if (expected) {
    EXPECT_FALSE(delivery.chainSawEntry) << "a message in scope travels in a new text";
    EXPECT_PRED_FORMAT2(SameBytes, delivery.call.bytes, *expected);
  } else {
    EXPECT_TRUE(delivery.chainSawEntry) << "the message goes on as it came";
    EXPECT_PRED_FORMAT2(SameBytes, delivery.call.bytes, input);
  }
}

std::string ProgramDir() {
  char self[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string dir(self, n);
  // Without a separator, npos + 1 wraps to 0 and the result is empty.
  return dir.substr(0, dir.find_last_of("\\/") + 1);
}

bool FaultsDll::Open() {
  // Takes no reference on the DLL, so the pointers found below hold only while it stays loaded.
  HMODULE dll = GetModuleHandleA("velsum_faults.dll");
  if (dll == nullptr) return false;
  arm_ = reinterpret_cast<void (*)(long, int)>(reinterpret_cast<void*>(GetProcAddress(dll, "VelsumFaultsArm")));
  stats_ = reinterpret_cast<void (*)(long*, long*, long*)>(reinterpret_cast<void*>(GetProcAddress(dll, "VelsumFaultsStats")));
  if (arm_ == nullptr || stats_ == nullptr) return false;
  // Must follow the null check, since it calls through arm_.
  Disarm();
  return true;
}

void FaultsDll::Arm(long failAt, bool sticky) { arm_(failAt, sticky ? 1 : 0); }

FaultCounts FaultsDll::Counts() const {
  FaultCounts c;
  stats_(&c.calls, &c.failed, &c.live);
  return c;
}

}  // namespace hostile
