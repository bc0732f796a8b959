#include "account_choice.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <windows.h>

#include "host_link.h"
#include "settings.h"

namespace {

constexpr char kKeyPrefix[] = "Account/";
constexpr std::size_t kPrefixLength = sizeof kKeyPrefix - 1;
constexpr std::size_t kHashSuffixLength = 9;  // "#" and eight hexadecimal digits

// FNV-1a: cheap on the short module names of real accounts, and well spread.
std::uint32_t Hash(const char* text) {
  std::uint32_t h = 2166136261u;
  for (; *text; ++text) h = (h ^ static_cast<unsigned char>(*text)) * 16777619u;
  return h;
}

// An account that was unchecked at some point. Once published in its bucket a node is never
// changed but for its flag and never freed while filters may run; writers add nodes at the head
// of a bucket (release), readers walk the bucket (acquire).
struct Choice {
  Choice* next;
  std::uint32_t hash;
  std::atomic<std::uint8_t> filtered;
  std::string module;
};

constexpr std::size_t kBuckets = 64;
std::atomic<Choice*> g_buckets[kBuckets];
std::atomic<int> g_excluded{0};  // nodes whose flag is 0

// Loading and saving take turns, each with its database call; filters never wait here. A spin
// lock on a flag, needing neither initialisation nor the toolchain's thread library: writers are
// rare and brief. The host's database services never call back into the choice of accounts.
std::atomic_flag g_writing = ATOMIC_FLAG_INIT;
void BeginWriting() {
  while (g_writing.test_and_set(std::memory_order_acquire)) Sleep(0);
}
void EndWriting() { g_writing.clear(std::memory_order_release); }

Choice* Find(const char* module, std::uint32_t hash) {
  for (Choice* c = g_buckets[hash % kBuckets].load(std::memory_order_acquire); c; c = c->next)
    if (c->hash == hash && std::strcmp(c->module.c_str(), module) == 0) return c;
  return nullptr;
}

// The choice in memory, between BeginWriting and EndWriting. A checked account without a node
// needs none. Allocation failure leaves the account checked in memory (what the database holds
// counts at the next start).
void Keep(const char* module, bool filtered) noexcept {
  const std::uint32_t hash = Hash(module);
  Choice* choice = Find(module, hash);
  if (!choice) {
    if (filtered) return;
    try {
      choice = new Choice{nullptr, hash, {1}, module};
    } catch (...) {
      return;
    }
    std::atomic<Choice*>& bucket = g_buckets[hash % kBuckets];
    choice->next = bucket.load(std::memory_order_relaxed);
    bucket.store(choice, std::memory_order_release);
  }
  const std::uint8_t before = choice->filtered.exchange(filtered ? 1 : 0, std::memory_order_relaxed);
  if (before && !filtered) g_excluded.fetch_add(1, std::memory_order_relaxed);
  if (!before && filtered) g_excluded.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace

std::size_t AccountChoiceKey(const char* module, char (&key)[kMaxSettingName + 1]) {
  const std::size_t length = std::strlen(module);
  std::memcpy(key, kKeyPrefix, kPrefixLength);
  if (kPrefixLength + length <= kMaxSettingName) {
    std::memcpy(key + kPrefixLength, module, length + 1);
    return kPrefixLength + length;
  }
  const std::size_t kept = kMaxSettingName - kPrefixLength - kHashSuffixLength;
  std::memcpy(key + kPrefixLength, module, kept);
  std::snprintf(key + kPrefixLength + kept, kHashSuffixLength + 1, "#%08lx",
                static_cast<unsigned long>(Hash(module)));
  return kMaxSettingName;
}

bool IsAccountFiltered(const char* module) {
  if (module == nullptr || g_excluded.load(std::memory_order_relaxed) == 0) return true;
  const Choice* choice = Find(module, Hash(module));
  return choice == nullptr || choice->filtered.load(std::memory_order_relaxed) != 0;
}

bool AnyAccountExcluded() { return g_excluded.load(std::memory_order_relaxed) != 0; }

void LoadAccountChoice(const char* module) {
  if (module == nullptr) return;
  char key[kMaxSettingName + 1];
  AccountChoiceKey(module, key);
  DbValue value{};
  SettingRequest request{kModuleName, key, &value};
  // The database is read in the same turn as memory is written: read before the turn, an older
  // value could be kept after a newer one that another thread read or saved meanwhile.
  BeginWriting();
  const bool stored = CallService(kSvcGetSetting, 0, reinterpret_cast<LPARAM>(&request)) == 0;
  Keep(module, !stored || value.byteValue != 0);
  EndWriting();
}

void SaveAccountChoice(const char* module, bool filtered) {
  if (module == nullptr) return;
  char key[kMaxSettingName + 1];
  AccountChoiceKey(module, key);
  SettingWrite write;
  std::memset(&write, 0, sizeof write);
  write.module = kModuleName;
  write.setting = key;
  write.value.type = kValueByte;
  write.value.byteValue = filtered ? 1 : 0;
  // Stored and kept in one turn, so that memory and the database take the choices in one order.
  BeginWriting();
  CallService(kSvcWriteSetting, 0, reinterpret_cast<LPARAM>(&write));
  Keep(module, filtered);
  EndWriting();
}

void ForgetAccountChoices() {
  BeginWriting();
  g_excluded.store(0, std::memory_order_relaxed);
  for (std::atomic<Choice*>& bucket : g_buckets) {
    Choice* c = bucket.exchange(nullptr, std::memory_order_acq_rel);
    while (c) {
      Choice* next = c->next;
      delete c;
      c = next;
    }
  }
  EndWriting();
}
