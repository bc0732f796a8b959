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

// The host's own protocols, by what reaches the protocol chain when one of their accounts
// receives a message. The name is the account's protocol name, compared exactly. A protocol not
// listed here, among them every third-party protocol plugin, may deliver HTML that nothing else
// removes, and is filtered.
struct KnownProtocol {
  const char* name;
  ProtocolDefault byDefault;
};
constexpr KnownProtocol kKnownProtocols[] = {
    // Plain text: removing "tags" from it destroys quoted "<nick>" lines, placeholders such as
    // "<file>", addresses in "<...>" and comparisons.
    {"IRC", ProtocolDefault::kPlainText},
    {"MSN", ProtocolDefault::kPlainText},
    {"GG", ProtocolDefault::kPlainText},
    // The message's plain body; an XHTML-IM body never reaches the chain.
    {"JABBER", ProtocolDefault::kPlainText},
    // The protocol removes its own codes and font tags before the chain and leaves a typed "<"
    // and ">" as they are: "plain <peanut>" is text.
    {"YAHOO", ProtocolDefault::kPlainText},
    // The raw HTML, which the protocol's own receive service, at the end of the chain, turns into
    // BBCodes or text and decodes itself: what velsum decoded is decoded again ("a &lt;b&gt; c"
    // would become "a [b] c[/b]"), and on send the protocol encodes the text itself.
    {"AIM", ProtocolDefault::kOwnHtml},
    // The protocol removes a message's HTML itself only when the message begins with "<html>";
    // other messages reach the chain as they came.
    {"ICQ", ProtocolDefault::kFiltered},
};

// FNV-1a: cheap on the short module names of real accounts, and well spread.
std::uint32_t Hash(const char* text) {
  std::uint32_t h = 2166136261u;
  for (; *text; ++text) h = (h ^ static_cast<unsigned char>(*text)) * 16777619u;
  return h;
}

// The choice of one account in memory. Once published in its bucket a node is never changed but
// for its flag, and never freed while filters may run; nodes are added at the head of a bucket
// (release), readers walk the bucket (acquire).
struct Choice {
  Choice* next;
  std::uint32_t hash;
  std::atomic<std::uint8_t> filtered;
  bool setAside;       // one of the places set aside for accounts met first by a filter
  const char* module;  // the node's own copy of the module name
};

// A choice read by loading or saving, with its module name of any length.
struct LoadedChoice : Choice {
  std::string name;
};

// The longest module name that a place set aside holds, with its terminator: as long as the
// host's setting names. A longer one is read at each of its messages instead.
constexpr std::size_t kFilterModuleNameSize = 256;

// A choice read by a filter for an account that memory did not hold: a protocol of the old kind
// that registered without an event after velsum read the host's list. One such protocol plugin
// gives one account, so the places set aside far exceed what a host loads; once they are all
// taken, a further such account is read at each of its messages instead.
struct FilterChoice : Choice {
  char name[kFilterModuleNameSize];
};
constexpr std::size_t kPlacesSetAside = 64;
FilterChoice g_setAside[kPlacesSetAside];
std::atomic<std::size_t> g_setAsideTaken{0};

constexpr std::size_t kBuckets = 64;
std::atomic<Choice*> g_buckets[kBuckets];

// Loading and saving take turns, each with its database call; filters never wait here. A spin
// lock on a flag, needing neither initialisation nor the toolchain's thread library: writers are
// rare and brief. The host's database services never call back into the choice of accounts.
std::atomic_flag g_writing = ATOMIC_FLAG_INIT;
void BeginWriting() {
  while (g_writing.test_and_set(std::memory_order_acquire)) Sleep(0);
}
void EndWriting() { g_writing.clear(std::memory_order_release); }

Choice* FindFrom(Choice* c, const char* module, std::uint32_t hash) {
  for (; c; c = c->next)
    if (c->hash == hash && std::strcmp(c->module, module) == 0) return c;
  return nullptr;
}

Choice* Find(const char* module, std::uint32_t hash) {
  return FindFrom(g_buckets[hash % kBuckets].load(std::memory_order_acquire), module, hash);
}

// Puts the node, complete with its flag, at the head of its bucket, unless a node of the same
// module is in the bucket by then: that one is returned instead and the node stays unpublished.
// Loading, saving and filters publish alike, so an account never gets two nodes.
Choice* Publish(Choice* fresh) {
  std::atomic<Choice*>& bucket = g_buckets[fresh->hash % kBuckets];
  Choice* head = bucket.load(std::memory_order_acquire);
  for (;;) {
    if (Choice* there = FindFrom(head, fresh->module, fresh->hash)) return there;
    fresh->next = head;
    if (bucket.compare_exchange_weak(head, fresh, std::memory_order_release, std::memory_order_acquire)) return fresh;
  }
}

// The stored choice of the account, or the default of its protocol when none is stored. One
// database call; allocates nothing.
bool ReadChoice(const char* module, const char* protocol) {
  char key[kMaxSettingName + 1];
  AccountChoiceKey(module, key);
  DbValue value{};
  SettingRequest request{kModuleName, key, &value};
  if (CallService(kSvcGetSetting, 0, reinterpret_cast<LPARAM>(&request)) == 0) return value.byteValue != 0;
  return DefaultOfProtocol(protocol) == ProtocolDefault::kFiltered;
}

// The choice in memory, between BeginWriting and EndWriting. Allocation failure keeps nothing:
// the account is then read by the filter that meets its next message.
void Keep(const char* module, bool filtered) noexcept {
  const std::uint32_t hash = Hash(module);
  Choice* choice = Find(module, hash);
  if (!choice) {
    LoadedChoice* fresh = nullptr;
    try {
      fresh = new LoadedChoice;
      fresh->name = module;
    } catch (...) {
      delete fresh;
      return;
    }
    fresh->hash = hash;
    fresh->filtered.store(filtered ? 1 : 0, std::memory_order_relaxed);
    fresh->setAside = false;
    fresh->module = fresh->name.c_str();
    choice = Publish(fresh);
    if (choice != fresh) delete fresh;
  }
  choice->filtered.store(filtered ? 1 : 0, std::memory_order_relaxed);
}

// A place set aside, or nullptr when all are taken.
FilterChoice* TakePlace() {
  std::size_t taken = g_setAsideTaken.load(std::memory_order_relaxed);
  while (taken < kPlacesSetAside)
    if (g_setAsideTaken.compare_exchange_weak(taken, taken + 1, std::memory_order_relaxed)) return &g_setAside[taken];
  return nullptr;
}

// Gives an unpublished place back when it is the last one taken; otherwise it stays unused.
void GiveBack(FilterChoice* place) {
  std::size_t after = static_cast<std::size_t>(place - g_setAside) + 1;
  g_setAsideTaken.compare_exchange_strong(after, after - 1, std::memory_order_relaxed);
}

// An account that a filter meets before velsum has read it: its choice is read now and kept in a
// place set aside, unless loading, saving or another filter has put the account into memory
// meanwhile, whose choice then counts.
bool MeetInMessage(const char* module, std::uint32_t hash) {
  // Such an account is a protocol of the old kind, whose protocol name is its module name. (Any
  // other account is in memory from its load or its event; one that its load failed to keep gets
  // the default of a protocol named as its module, filtered unless that name is a known one.)
  const bool filtered = ReadChoice(module, module);
  std::size_t length = 0;
  while (length < kFilterModuleNameSize && module[length]) ++length;
  if (length == kFilterModuleNameSize) return filtered;
  FilterChoice* place = TakePlace();
  if (!place) return filtered;
  std::memcpy(place->name, module, length + 1);
  place->hash = hash;
  place->filtered.store(filtered ? 1 : 0, std::memory_order_relaxed);
  place->setAside = true;
  place->module = place->name;
  const Choice* kept = Publish(place);
  if (kept == place) return filtered;
  GiveBack(place);
  return kept->filtered.load(std::memory_order_relaxed) != 0;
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

ProtocolDefault DefaultOfProtocol(const char* protocol) {
  if (protocol == nullptr) return ProtocolDefault::kFiltered;
  for (const KnownProtocol& known : kKnownProtocols)
    if (std::strcmp(known.name, protocol) == 0) return known.byDefault;
  return ProtocolDefault::kFiltered;
}

bool IsAccountFiltered(const char* module) {
  if (module == nullptr) return true;
  const std::uint32_t hash = Hash(module);
  if (const Choice* choice = Find(module, hash)) return choice->filtered.load(std::memory_order_relaxed) != 0;
  return MeetInMessage(module, hash);
}

void LoadAccountChoice(const char* module, const char* protocol) {
  if (module == nullptr) return;
  // The database is read in the same turn as memory is written: read before the turn, an older
  // value could be kept after a newer one that another thread read or saved meanwhile.
  BeginWriting();
  Keep(module, ReadChoice(module, protocol));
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
  for (std::atomic<Choice*>& bucket : g_buckets) {
    Choice* c = bucket.exchange(nullptr, std::memory_order_acq_rel);
    while (c) {
      Choice* next = c->next;
      if (!c->setAside) delete static_cast<LoadedChoice*>(c);
      c = next;
    }
  }
  g_setAsideTaken.store(0, std::memory_order_relaxed);
  EndWriting();
}
