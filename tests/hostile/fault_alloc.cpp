// Linked only into velsum_faults.dll, the test build of the plugin: the same sources as
// velsum.dll with the global allocation functions replaced by counting ones that can be told to
// fail. A test arms the N-th allocation from now to throw std::bad_alloc (and, if it asks, every
// one after it too, as when memory has truly run out) and reads how many allocations were made
// and how many are still live, so that it can fail each allocation of a message in turn and see
// that nothing leaks. The shipped velsum.dll does not contain this file.
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_calls{0};     // allocations asked for since the last arm
std::atomic<long> g_live{0};      // allocations not yet released
std::atomic<long> g_failed{0};    // allocations refused since the last arm
std::atomic<long> g_failAt{0};    // 0: never fail; n: fail the n-th allocation after the arm
std::atomic<bool> g_sticky{false};  // and every allocation after it

void* Allocate(std::size_t size) {
  const long call = ++g_calls;
  const long failAt = g_failAt.load();
  if (failAt != 0 && (call == failAt || (g_sticky.load() && call > failAt))) {
    ++g_failed;
    return nullptr;
  }
  void* p = std::malloc(size ? size : 1);
  if (p) ++g_live;
  return p;
}

void Release(void* p) {
  if (!p) return;
  --g_live;
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

extern "C" {

// Arms the failure: failAt 0 never fails; n fails the n-th allocation from now, and with sticky
// nonzero every later one as well. Resets the call and failure counts.
__declspec(dllexport) void VelsumFaultsArm(long failAt, int sticky) {
  g_calls = 0;
  g_failed = 0;
  g_sticky = sticky != 0;
  g_failAt = failAt;
}

// Allocations asked for and refused since the last arm, and allocations live now.
__declspec(dllexport) void VelsumFaultsStats(long* calls, long* failed, long* live) {
  if (calls) *calls = g_calls.load();
  if (failed) *failed = g_failed.load();
  if (live) *live = g_live.load();
}

}  // extern "C"
