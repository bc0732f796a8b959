/*
 * Plays the messenger host for a plugin DLL inside a test process, answering from state in memory.
 * LoadPlugin loads the DLL and hands its Load the link table; the plain functions in that table
 * forward to the one Host object. A service call goes first to OwnService, which answers and logs
 * the host's own services, and then to the services that the plugin created. NotifyEvent carries
 * events the other way, into the plugin's hooks. The mutex is not recursive and Record takes it,
 * so log lines are written outside locked blocks, and plugin code and test callbacks run without
 * the lock too.
 */
#include "fake_host.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "messages.h"

namespace testhost {
namespace {

// Lower-case digits without a prefix; 24 bytes leave room for the 16 digits of a 64-bit value and
// the terminator.
std::string Hex(std::uintptr_t value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(value));
  return buf;
}

// The null contact appears in the log as "0", and the first contact added after Reset as "1000".
std::string ContactName(HANDLE contact) { return Hex(reinterpret_cast<std::uintptr_t>(contact)); }

// --- the plugin-link table ---------------------------------------------------------------
HANDLE LinkCreateHookableEvent(const char*) { return nullptr; }
int LinkDestroyHookableEvent(HANDLE) { return 0; }
// The plugin cannot raise events through the table: this does nothing, and events come from
// Host::NotifyEvent alone.
int LinkNotifyEventHooks(HANDLE, WPARAM, LPARAM) { return 0; }
HANDLE LinkHookEvent(const char* name, HostHook hook) { return Host::Get().HookEvent(name, hook); }
HANDLE LinkHookEventMessage(const char*, HWND, UINT) { return nullptr; }
int LinkUnhookEvent(HANDLE hook) { return Host::Get().UnhookEvent(hook); }
HANDLE LinkCreateServiceFunction(const char* name, HostService service) {
  return Host::Get().CreateServiceFunction(name, service);
}
// A transient service is kept, logged and destroyed exactly as an ordinary one.
HANDLE LinkCreateTransientServiceFunction(const char* name, HostService service) {
  return Host::Get().CreateServiceFunction(name, service);
}
int LinkDestroyServiceFunction(HANDLE service) { return Host::Get().DestroyServiceFunction(service); }
INT_PTR LinkCallService(const char* name, WPARAM wParam, LPARAM lParam) {
  return Host::Get().LinkCallService(name, wParam, lParam);
}
int LinkServiceExists(const char* name) { return Host::Get().LinkServiceExists(name); }
int LinkCallFunctionAsync(void(__stdcall*)(void*), void*) { return 0; }
int LinkSetHookDefaultForHookableEvent(HANDLE, HostHook) { return 0; }
HANDLE LinkCreateServiceFunctionParam(const char*, HostServiceParam, LPARAM) { return nullptr; }

// --- the memory-manager table ------------------------------------------------------------
void* MmMalloc(std::size_t n) { return std::malloc(n); }
void* MmRealloc(void* p, std::size_t n) { return std::realloc(p, n); }
void MmFree(void* p) { std::free(p); }
// The host's calloc takes a single byte count, hence one element of n bytes.
void* MmCalloc(std::size_t n) { return std::calloc(1, n); }
char* MmStrdup(const char* s) { return _strdup(s); }
wchar_t* MmWstrdup(const wchar_t* s) { return _wcsdup(s); }
// Returns the length that the whole text needs, which may be size or more when the text was cut;
// the buffer is terminated whenever size is nonzero.
int MmSnprintf(char* buffer, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}
int MmVsnprintf(char* buffer, std::size_t size, const char* format, va_list args) {
  return std::vsnprintf(buffer, size, format, args);
}

// Looks up an export and gives it its type. The step through void* keeps compilers from
// complaining about a cast between unrelated function types. A missing export comes out as a null
// pointer, which LoadPlugin tests for.
template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

// Copies a message's bytes with their terminators. With the Unicode-pair flag and without the
// UTF-8 flag, an ANSI text is followed directly by a UTF-16 text: for "ab" and its wide twin n
// starts at 3, steps over the units at 3 and 5, meets the zero unit at 7 and ends at 9. With the
// UTF-8 flag set the pair flag is ignored and only the first text is copied.
std::string LayoutBytes(const char* text, DWORD flags) {
  std::size_t n = std::strlen(text) + 1;
  if (!(flags & kFlagUtf8) && (flags & kFlagUnicodePair)) {
    for (;; n += 2) {
      char16_t unit;
      // The wide text can start at an odd offset, as at 3 after "ab", so each unit is copied out
      // instead of read through a char16_t pointer.
      std::memcpy(&unit, text + n, 2);
      if (unit == 0) break;
    }
    n += 2;
  }
  return std::string(text, n);
}

bool operator==(const Settings& a, const Settings& b) {
  return a.filterIn == b.filterIn && a.filterOut == b.filterOut && a.bbCodes == b.bbCodes && a.html == b.html &&
         a.applyTo == b.applyTo;
}

// The link table's functions receive no context pointer, so they find their host through this
// single object, created at first use.
Host& Host::Get() {
  static Host host;
  return host;
}

Host::Host() {
  link.CreateHookableEvent = LinkCreateHookableEvent;
  link.DestroyHookableEvent = LinkDestroyHookableEvent;
  link.NotifyEventHooks = LinkNotifyEventHooks;
  link.HookEvent = LinkHookEvent;
  link.HookEventMessage = LinkHookEventMessage;
  link.UnhookEvent = LinkUnhookEvent;
  link.CreateServiceFunction = LinkCreateServiceFunction;
  link.CreateTransientServiceFunction = LinkCreateTransientServiceFunction;
  link.DestroyServiceFunction = LinkDestroyServiceFunction;
  // The namespace is spelled out because Host has a member of the same name, which an unqualified
  // name in this constructor would find first.
  link.CallService = testhost::LinkCallService;
  link.ServiceExists = testhost::LinkServiceExists;
  // The synchronous call is the ordinary one: the service runs on the calling thread, with no
  // switch to a main thread.
  link.CallServiceSync = testhost::LinkCallService;
  link.CallFunctionAsync = LinkCallFunctionAsync;
  link.SetHookDefaultForHookableEvent = LinkSetHookDefaultForHookableEvent;
  link.CreateServiceFunctionParam = LinkCreateServiceFunctionParam;
  link.NotifyEventHooksDirect = LinkNotifyEventHooks;
}

// Puts the test-visible state back to its defaults while a loaded plugin stays loaded: its hooks
// and services are kept, and the handle counter runs on, so that handles it holds keep their
// meaning.
void Host::Reset() {
  {
    // This block ends before the hooks are pruned below, where the same mutex is taken again;
    // holding it throughout would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
    chainCalls_.clear();
    threadChains_.clear();
    contactAccounts_.clear();
  }
  contacts_.clear();
  // Starting above zero keeps every contact apart from the null contact, which stands for the
  // global settings and for the end of an enumeration.
  nextContact_ = 0x1000;
  settings_.clear();
  codePage = 1252;
  offerUpdateManager = false;
  offerMemoryManager = true;
  chainResult = 0x5A5A;
  chainAction = nullptr;
  quiet = false;
  optionsPages.clear();
  lastOptionsPage.reset();
  lastUpdate.reset();
  lastUpdateVersion.clear();
  registeredModules.clear();
  attached.clear();
  offerAccounts = true;
  unicodeHost = true;
  enumAccountsAction = nullptr;
  settingReadAction = nullptr;
  accounts_.clear();
  accountArray_.reset();
  handedOut_.clear();
  otherPlugins.clear();
  // The record sizes that the options-page service accepts; a test may replace the list to play a
  // host that knows fewer layouts.
  optionsPageSizes = {kOptionsPageSize, kOptionsPageSizeWithoutParam, ForWidth(60, 104), ForWidth(40, 72)};
  std::lock_guard<std::mutex> lock(mutex_);
  // Only hooks of the simulated other plugins go; erase returns the following iterator, so the
  // loop never advances from an erased entry.
  for (auto it = hooks_.begin(); it != hooks_.end();) it = it->second.other ? hooks_.erase(it) : std::next(it);
}

// Loads the DLL, resolves its five entry points, checks its info record and calls its Load. A bare
// file name is looked for beside the running executable, not along the system's search path; a
// name with a slash or backslash is used as given. Returns false at the first step that fails.
bool Host::LoadPlugin(const std::string& path) {
  std::string file = path.empty() ? "velsum.dll" : path;
  if (file.find_first_of("\\/") == std::string::npos) {
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string dir(self, n);
    // Cutting after the last separator keeps that separator, so the file name can be appended
    // directly.
    dir = dir.substr(0, dir.find_last_of("\\/") + 1);
    file = dir + file;
  }
  module_ = LoadLibraryA(file.c_str());
  if (!module_) return false;
  pluginInfo = Export<PLUGININFO* (*)(DWORD)>(module_, "MirandaPluginInfo");
  pluginInfoEx = Export<PLUGININFOEX* (*)(DWORD)>(module_, "MirandaPluginInfoEx");
  pluginInterfaces = Export<MUUID* (*)()>(module_, "MirandaPluginInterfaces");
  load_ = Export<int (*)(PLUGINLINK*)>(module_, "Load");
  unload_ = Export<int (*)()>(module_, "Unload");
  if (!pluginInfo || !pluginInfoEx || !pluginInterfaces || !load_ || !unload_) return false;
  // The information is asked for before Load, so this entry point has to work on a plugin that has
  // not been started. The size must match the extended record exactly.
  PLUGININFOEX* info = pluginInfoEx(0x00080000);
  if (!info || info->cbSize != kPluginInfoExSize) return false;
  // The plugin's hooks, services and contact attachments are made inside this call; a nonzero
  // result counts as a failed start.
  return load_(&link) == 0;
}

// Loads velsum among the simulated plugins in the order of their lower-case file names, then
// announces that module loading has ended. With "abc.dll" and "zeta.dll" the order is abc, velsum,
// zeta, so a test picks by file name whether a protocol registers before or after velsum's Load.
bool Host::StartUp(const std::string& path) {
  std::string velsumFile = path.empty() ? "velsum.dll" : path;
  velsumFile = velsumFile.substr(velsumFile.find_last_of("\\/") + 1);
  auto lower = [](std::string name) {
    // The cast matters: std::tolower is undefined for the negative values that a signed char gives
    // for bytes from 0x80 up.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  };
  // Each plugin by its file name: velsum's as nullptr.
  std::vector<std::pair<std::string, const OtherPlugin*>> order{{lower(velsumFile), nullptr}};
  for (const OtherPlugin& other : otherPlugins) order.emplace_back(lower(other.fileName), &other);
  // A stable sort leaves equal names in their listed order, with velsum first since it was entered
  // first.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, other] : order) {
    if (!other) {
      if (!LoadPlugin(path)) return false;
      continue;
    }
    if (other->load) other->load();
    if (other->modulesLoaded) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Shares the table with the plugin's hooks but fills the other callback instead of the
      // plugin one. That mark is how Reset and ShutDown find these hooks and how HookedEvents
      // leaves them out.
      hooks_[nextHandle_++] = Hook{kEvtModulesLoaded, nullptr, other->modulesLoaded};
    }
  }
  // Raised after the last plugin has loaded, so velsum's handler can enumerate accounts that were
  // registered after its own Load.
  NotifyEvent(kEvtModulesLoaded, 0, 0);
  return true;
}

// The plugin is unloaded first, while the accounts still exist, so its Unload sees the host as it
// was at work. Rebuilding from the emptied list then overwrites the old records before releasing
// them.
void Host::ShutDown() {
  if (Loaded()) UnloadPlugin();
  accounts_.clear();
  RebuildAccounts();
  handedOut_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = hooks_.begin(); it != hooks_.end();) it = it->second.other ? hooks_.erase(it) : std::next(it);
}

// Returns the result of the plugin's Unload, or -1 when there is none to call. The pointers are
// cleared after FreeLibrary, so a second call yields -1 instead of jumping into unmapped code.
int Host::UnloadPlugin() {
  int result = unload_ ? unload_() : -1;
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  load_ = nullptr;
  unload_ = nullptr;
  return result;
}

// Must be called without the mutex held. In quiet mode it returns before locking, so threads that
// send many messages do not queue up here.
void Host::Record(std::string entry) {
  if (quiet) return;
  std::lock_guard<std::mutex> lock(mutex_);
  log_.push_back(std::move(entry));
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<std::string> Host::Log() {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::vector<ChainCall> Host::ChainCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return chainCalls_;
}

// Chain calls made by the calling thread since the last Reset. Quiet mode does not stop this count
// and ClearLog does not clear it, so a thread can find its own calls while others are running.
int Host::ChainCallsOnThisThread() {
  Host& host = Get();
  std::lock_guard<std::mutex> lock(host.mutex_);
  auto it = host.threadChains_.find(GetCurrentThreadId());
  return it == host.threadChains_.end() ? 0 : it->second.calls;
}

ChainCall Host::LastChainCallOnThisThread() {
  Host& host = Get();
  std::lock_guard<std::mutex> lock(host.mutex_);
  auto it = host.threadChains_.find(GetCurrentThreadId());
  return it == host.threadChains_.end() ? ChainCall{} : it->second.last;
}

void Host::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
  chainCalls_.clear();
}

// The contact enters the list before the event is raised, so a handler that enumerates contacts
// finds it. Without notify the plugin hears nothing of it.
HANDLE Host::AddContact(bool notify) {
  HANDLE contact = reinterpret_cast<HANDLE>(nextContact_);
  nextContact_ += 0x10;
  contacts_.push_back(contact);
  if (notify) NotifyEvent(kEvtContactAdded, reinterpret_cast<WPARAM>(contact), 0);
  return contact;
}

// Builds a complete new set of account records, spoils the previous set and then replaces it.
// Every change of an account comes through here, so a record pointer is good only until the next
// change.
void Host::RebuildAccounts() {
  auto fresh = std::make_unique<AccountArray>();
  fresh->unicode = unicodeHost;
  fresh->codePage = codePage;
  const std::size_t n = accounts_.size();
  // All vectors get their final size before any address is taken; growing one later would move its
  // elements and break the pointers stored in the records.
  fresh->records.resize(n);
  fresh->moduleNames.resize(n);
  fresh->protocolNames.resize(n);
  fresh->wideNames.resize(n);
  fresh->ansiNames.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const AccountEntry& entry = accounts_[i];
    // Every text in fresh storage of its own, so that a pointer kept from an old record sees the
    // old one's garbage.
    fresh->moduleNames[i] = entry.module;
    fresh->protocolNames[i] = entry.protocol.value_or(std::string());
    fresh->wideNames[i] = entry.displayName;
    // A display name that cannot be expressed in the code page becomes an empty ANSI name.
    fresh->ansiNames[i] = Encode(codePage, entry.displayName).value_or(std::string());
    ProtoAccount& record = fresh->records[i];
    std::memset(&record, 0, sizeof record);
    record.cbSize = sizeof(ProtoAccount);
    record.szModuleName = &fresh->moduleNames[i][0];
    record.type = 1;
    // The same field points to UTF-16 or to ANSI text depending on the kind of host, so the plugin
    // must know the kind before reading it.
    record.tszAccountName = unicodeHost ? static_cast<const void*>(fresh->wideNames[i].c_str())
                                        : static_cast<const void*>(fresh->ansiNames[i].c_str());
    // An account without a protocol name gets a null pointer, which is distinct from an empty
    // name.
    record.szProtoName = entry.protocol ? &fresh->protocolNames[i][0] : nullptr;
    record.bIsEnabled = entry.enabled;
    record.bIsVisible = 1;
    record.iOrder = entry.order;
    record.bOldProto = entry.oldKind;
    fresh->pointers.push_back(&record);
  }
  if (accountArray_) {
    for (ProtoAccount& old : accountArray_->records) std::memset(&old, 0xCC, sizeof old);
    // The fill covers the characters but not the terminator: "ICQ" becomes "###", still a proper
    // string but no longer a matching name.
    for (std::string& name : accountArray_->moduleNames) std::fill(name.begin(), name.end(), '#');
    for (std::string& name : accountArray_->protocolNames) std::fill(name.begin(), name.end(), '#');
    for (std::u16string& name : accountArray_->wideNames) std::fill(name.begin(), name.end(), u'#');
    for (std::string& name : accountArray_->ansiNames) std::fill(name.begin(), name.end(), '#');
  }
  accountArray_ = std::move(fresh);
}

ProtoAccount* Host::AccountRecord(const std::string& module) {
  if (!accountArray_) return nullptr;
  for (ProtoAccount* record : accountArray_->pointers)
    if (module == record->szModuleName) return record;
  return nullptr;
}

// Keeps the list sorted by module name, so accounts are enumerated in that order and not by their
// order field: "ICQ" lands between "AIM" and "MSN". Duplicates are not rejected.
void Host::InsertAccount(AccountEntry entry) {
  auto at = std::lower_bound(accounts_.begin(), accounts_.end(), entry.module,
                             [](const AccountEntry& e, const std::string& m) { return e.module < m; });
  accounts_.insert(at, std::move(entry));
  RebuildAccounts();
}

void Host::AddAccount(const std::string& module, const std::u16string& displayName, int order, bool enabled,
                      bool notify, const std::optional<std::string>& protocol) {
  InsertAccount(AccountEntry{module, displayName, order, enabled, protocol, false});
  // The record is looked up after the rebuild, so the event carries a pointer into the current
  // array.
  if (notify) NotifyEvent(kEvtAccListChanged, kAccountAdded, reinterpret_cast<LPARAM>(AccountRecord(module)));
}

// Adds an enabled account whose protocol name is its module name and raises no event. The plugin
// learns of it from its next enumeration or from a message.
void Host::RegisterOldKindProtocol(const std::string& module, int order) {
  std::u16string name;
  // Going through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (char c : module) name += static_cast<char16_t>(static_cast<unsigned char>(c));
  InsertAccount(AccountEntry{module, name, order, true, module, true});
}

// The rebuild precedes the event, so the handler reads the new name. For an unknown module the
// event is still raised, with a null record.
void Host::RenameAccount(const std::string& module, const std::u16string& displayName) {
  for (AccountEntry& entry : accounts_)
    if (entry.module == module) entry.displayName = displayName;
  RebuildAccounts();
  NotifyEvent(kEvtAccListChanged, kAccountChanged, reinterpret_cast<LPARAM>(AccountRecord(module)));
}

void Host::RemoveAccount(const std::string& module) {
  // The event has to come before the removal, because its parameter is the record of the account
  // that is about to go.
  NotifyEvent(kEvtAccListChanged, kAccountRemoved, reinterpret_cast<LPARAM>(AccountRecord(module)));
  accounts_.erase(std::remove_if(accounts_.begin(), accounts_.end(),
                                 [&](const AccountEntry& e) { return e.module == module; }),
                  accounts_.end());
  RebuildAccounts();
}

void Host::SetContactAccount(HANDLE contact, const std::string& module) {
  std::lock_guard<std::mutex> lock(mutex_);
  contactAccounts_[contact] = module;
}

// Stores or replaces a value without a log line; the type is kept because the reading service
// fills the value field that matches it.
void Host::SetSetting(HANDLE contact, const std::string& module, const std::string& setting, BYTE type, DWORD number) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_[{contact, module, setting}] = StoredValue{type, number};
}

void Host::EraseSetting(HANDLE contact, const std::string& module, const std::string& setting) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.erase({contact, module, setting});
}

void Host::SetPluginSetting(const std::string& name, DWORD value) {
  SetSetting(nullptr, "velsum", name, name == "ApplyTo" ? kValueDword : kValueByte, value);
}

void Host::StoreSettings(const Settings& s) {
  SetPluginSetting("FilterIn", s.filterIn);
  SetPluginSetting("FilterOut", s.filterOut);
  SetPluginSetting("BBCodes", s.bbCodes);
  SetPluginSetting("HTML", s.html);
  SetPluginSetting("ApplyTo", s.applyTo);
  // With this mark stored, a plugin started afterwards skips its one-time detachment from every
  // contact and goes straight to attaching.
  SetPluginSetting("FilterOrderFix", 2);
}

std::optional<StoredValue> Host::Setting(HANDLE contact, const std::string& module, const std::string& setting) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = settings_.find({contact, module, setting});
  if (it == settings_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::tuple<HANDLE, std::string, std::string>> Host::SettingNames() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::tuple<HANDLE, std::string, std::string>> names;
  for (const auto& setting : settings_) names.push_back(setting.first);
  return names;
}

// Hooks and services draw their numbers from one counter, so a hook's handle never equals a
// service's.
HANDLE Host::HookEvent(const char* name, HostHook hook) {
  Record(std::string("HookEvent ") + name);
  std::lock_guard<std::mutex> lock(mutex_);
  int id = nextHandle_++;
  hooks_[id] = Hook{name, hook, nullptr};
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(id));
}

// An unknown handle is logged as "?" and gives 1. The name is taken out under the lock and logged
// after it is released.
int Host::UnhookEvent(HANDLE hook) {
  int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(hook));
  std::string name;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = hooks_.find(id);
    if (it == hooks_.end()) {
      name = "?";
    } else {
      name = it->second.event;
      hooks_.erase(it);
    }
  }
  Record("UnhookEvent " + name);
  return name == "?" ? 1 : 0;
}

std::vector<std::string> Host::HookedEvents() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (auto& hook : hooks_)
    if (!hook.second.other) names.push_back(hook.second.event);
  return names;
}

// A second service of the same name replaces the first, whose handle then matches nothing when it
// is destroyed.
HANDLE Host::CreateServiceFunction(const char* name, HostService service) {
  Record(std::string("CreateService ") + name);
  std::lock_guard<std::mutex> lock(mutex_);
  int id = nextHandle_++;
  services_[name] = {id, service};
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(id));
}

int Host::DestroyServiceFunction(HANDLE service) {
  int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(service));
  std::string name = "?";
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Services are keyed by name but destroyed by handle, hence the search through all of them.
    for (auto it = services_.begin(); it != services_.end(); ++it) {
      if (it->second.first == id) {
        name = it->first;
        services_.erase(it);
        break;
      }
    }
  }
  Record("DestroyService " + name);
  return name == "?" ? 1 : 0;
}

// The plugin's question leaves a log line; ServiceExists, which tests can call directly, leaves
// none.
int Host::LinkServiceExists(const char* name) {
  Record(std::string("ServiceExists ") + name);
  return ServiceExists(name) ? 1 : 0;
}

bool Host::ServiceExists(const std::string& name) {
  static const char* const own[] = {kSvcGetCodePage, kSvcTranslateDialog, kSvcGetMemoryManager, kSvcGetSetting,
                                    kSvcWriteSetting, kSvcFindFirstContact, kSvcFindNextContact,
                                    kSvcRegisterModule, kSvcAddToContact, kSvcRemoveFromContact, kSvcChainRecv,
                                    kSvcChainSend, kSvcAddOptionsPage};
  for (const char* s : own)
    if (name == s) return true;
  // The optional services follow their switches, so a test can play a host with no update manager
  // or one that predates accounts.
  if (name == kSvcUpdateRegister) return offerUpdateManager;
  if (name == kSvcEnumAccounts || name == kSvcGetContactBaseAccount) return offerAccounts;
  if (name == kSvcGetVersionText) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  return services_.count(name) != 0;
}

INT_PTR Host::LinkCallService(const char* name, WPARAM wParam, LPARAM lParam) {
  // A separate flag is needed because any number may be a genuine result. A service that is
  // switched off stays unhandled and ends in CallService with the answer for a missing service.
  bool handled = false;
  INT_PTR result = OwnService(std::string_view(name), wParam, lParam, &handled);
  if (handled) return result;
  Record(std::string("CallService ") + name);
  return CallService(name, wParam, lParam);
}

// The function pointer is copied under the lock and called after its release, since a service
// usually calls back into the host.
INT_PTR Host::CallService(const std::string& name, WPARAM wParam, LPARAM lParam) {
  HostService service = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = services_.find(name);
    if (it != services_.end()) service = it->second.second;
  }
  if (!service) return static_cast<INT_PTR>(0x80000000);  // the host's "no such service"
  return service(wParam, lParam);
}

// The targets are copied first, so handlers may hook and unhook freely: a hook added by a handler
// waits for the next event, and one removed meanwhile is still called in this one. Results of
// handlers are ignored.
void Host::NotifyEvent(const std::string& name, WPARAM wParam, LPARAM lParam) {
  std::vector<Hook> targets;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& hook : hooks_)
      if (hook.second.event == name) targets.push_back(hook.second);
  }
  for (const Hook& hook : targets) {
    if (hook.plugin) hook.plugin(wParam, lParam);
    else hook.other();
  }
}

// The host's own services. Each records one log line that says what the plugin asked for.
INT_PTR Host::OwnService(std::string_view name, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  // Meaningful only for the services that take a contact; for others wParam is a buffer size or
  // the address of a count.
  HANDLE contact = reinterpret_cast<HANDLE>(wParam);
  if (name == kSvcGetCodePage) {
    Record(std::string(name));
    return static_cast<INT_PTR>(codePage);
  }
  // When the memory manager is not offered the call falls through as an unknown service, and the
  // plugin's table keeps its null pointers.
  if (name == kSvcGetMemoryManager && offerMemoryManager) {
    auto* mm = reinterpret_cast<MemoryManager*>(lParam);
    Record(std::string(name) + " size=" + std::to_string(mm->cbSize));
    memoryManagerAsked = mm;
    // A table of another size is refused before anything is written into it.
    if (mm->cbSize != kMemoryManagerSize) return 1;
    mm->malloc = MmMalloc;
    mm->realloc = MmRealloc;
    mm->free = MmFree;
    mm->calloc = MmCalloc;
    mm->strdup = MmStrdup;
    mm->wstrdup = MmWstrdup;
    mm->mir_snprintf = MmSnprintf;
    mm->mir_vsnprintf = MmVsnprintf;
    return 0;
  }
  if (name == kSvcGetSetting) {
    auto* request = reinterpret_cast<SettingRequest*>(lParam);
    if (!quiet) Record(std::string(name) + " " + ContactName(contact) + ":" + request->module + "/" + request->setting);
    std::optional<StoredValue> value = Setting(contact, request->module, request->setting);
    // Runs after the value was taken and with no lock held. A test can store a new value here, and
    // the caller still gets the old one, as if another thread had written in between.
    if (settingReadAction) settingReadAction(contact, request->module, request->setting);
    // 1 means that nothing is stored; the caller's value is left untouched and it falls back on
    // its default.
    if (!value) return 1;
    request->value->type = value->type;
    if (value->type == kValueByte) request->value->byteValue = static_cast<BYTE>(value->number);
    else if (value->type == kValueWord) request->value->wordValue = static_cast<WORD>(value->number);
    else request->value->dwordValue = value->number;
    return 0;
  }
  if (name == kSvcWriteSetting) {
    auto* write = reinterpret_cast<SettingWrite*>(lParam);
    // The type decides which field of the value holds the number; the log then shows it as type,
    // colon, number.
    DWORD number = write->value.type == kValueByte   ? write->value.byteValue
                   : write->value.type == kValueWord ? write->value.wordValue
                                                     : write->value.dwordValue;
    Record(std::string(name) + " " + ContactName(contact) + ":" + write->module + "/" + write->setting + "=" +
           std::to_string(write->value.type) + ":" + std::to_string(number));
    SetSetting(contact, write->module, write->setting, write->value.type, number);
    return 0;
  }
  if (name == kSvcFindFirstContact || name == kSvcFindNextContact) {
    Record(std::string(name) + " " + ContactName(contact));
    std::lock_guard<std::mutex> lock(mutex_);
    if (name == kSvcFindFirstContact) return contacts_.empty() ? 0 : reinterpret_cast<INT_PTR>(contacts_.front());
    // Writing i + 1 < size avoids size - 1, which would wrap round for an empty list. The last
    // contact and an unknown one both give 0, which ends the enumeration.
    for (std::size_t i = 0; i + 1 < contacts_.size(); ++i)
      if (contacts_[i] == contact) return reinterpret_cast<INT_PTR>(contacts_[i + 1]);
    return 0;
  }
  if (name == kSvcRegisterModule) {
    auto* descriptor = reinterpret_cast<ModuleDescriptor*>(lParam);
    Record(std::string(name) + " size=" + std::to_string(descriptor->cbSize) + " " + descriptor->name + " type=" +
           std::to_string(descriptor->type));
    registeredModules.emplace_back(descriptor->name, descriptor->type);
    return 0;
  }
  if (name == kSvcAddToContact || name == kSvcRemoveFromContact) {
    const char* module = reinterpret_cast<const char*>(lParam);
    Record(std::string(name) + " " + ContactName(contact) + ":" + module);
    std::lock_guard<std::mutex> lock(mutex_);
    if (name == kSvcAddToContact) {
      // Attachments are counted, not merged: adding twice makes two entries, and a removal takes
      // out one. Removing what is not attached still returns 0.
      attached.emplace_back(contact, module);
    } else {
      for (auto it = attached.begin(); it != attached.end(); ++it)
        if (it->first == contact && it->second == module) {
          attached.erase(it);
          break;
        }
    }
    return 0;
  }
  if (name == kSvcChainRecv || name == kSvcChainSend) {
    auto* record = reinterpret_cast<ChainRecord*>(lParam);
    ChainCall call;
    call.service = std::string(name);
    call.wParam = wParam;
    call.record = lParam;
    call.contact = record->contact;
    // The two directions carry the message differently: a received one sits in an event record
    // with its own flags, a sent one has its flags in wParam and its text in lParam.
    if (name == kSvcChainRecv) {
      auto* event = reinterpret_cast<RecvEvent*>(record->lParam);
      call.flags = event->flags;
      call.text = event->text;
    } else {
      call.flags = static_cast<DWORD>(record->wParam);
      call.text = reinterpret_cast<const char*>(record->lParam);
    }
    // The bytes are copied now, because the text may belong to a buffer that its owner frees once
    // the chain call returns.
    if (!quiet && call.text) call.bytes = LayoutBytes(call.text, call.flags);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!quiet) {
        log_.push_back(std::string(name));
        chainCalls_.push_back(call);
      }
      ThreadChain& mine = threadChains_[GetCurrentThreadId()];
      ++mine.calls;
      // The move must come after the copy into chainCalls_ above, since it empties the local
      // record.
      mine.last = std::move(call);
    }
    // The test's action receives the live record while its text still exists, and without the
    // lock, so it can call the host again.
    if (chainAction) chainAction(record);
    return chainResult;
  }
  if (name == kSvcAddOptionsPage) {
    auto* page = reinterpret_cast<OptionsPage*>(lParam);
    const bool accepted =
        std::find(optionsPageSizes.begin(), optionsPageSizes.end(), page->cbSize) != optionsPageSizes.end();
    Record(std::string(name) + " " + Hex(wParam) + (accepted ? "" : " refused size=" + std::to_string(page->cbSize)));
    if (!accepted) return 1;
    // Only the fields of the record's size are the plugin's; a host that knows a shorter record
    // reads nothing beyond it.
    OptionsPage copy{};
    // The smaller of the two sizes bounds the copy: a shorter record leaves zeros in the remaining
    // fields, and a longer one cannot overrun the copy.
    std::memcpy(&copy, page, std::min<std::size_t>(sizeof copy, static_cast<std::size_t>(page->cbSize)));
    optionsPages.push_back(copy);
    lastOptionsPage = copy;
    return 0;
  }
  if (name == kSvcTranslateDialog) {
    auto* request = reinterpret_cast<TranslateDialogRequest*>(lParam);
    Record(std::string(name) + " size=" + std::to_string(request->cbSize) + " flags=" + std::to_string(request->flags) +
           (request->ignoredControls ? " ignore" : " none"));
    return 0;
  }
  if (name == kSvcEnumAccounts && offerAccounts) {
    Record(std::string(name));
    // A test may have changed the kind of host or its code page since the last change.
    if (!accountArray_ || accountArray_->unicode != unicodeHost || accountArray_->codePage != codePage)
      RebuildAccounts();
    // The plugin gets a separate list of pointers, so the test's action can alter it without
    // disturbing the account array. The list lasts until the next enumeration, Reset or ShutDown.
    handedOut_ = accountArray_->pointers;
    if (enumAccountsAction) enumAccountsAction(handedOut_);
    *reinterpret_cast<int*>(wParam) = static_cast<int>(handedOut_.size());
    *reinterpret_cast<ProtoAccount***>(lParam) = handedOut_.empty() ? nullptr : handedOut_.data();
    return 0;
  }
  if (name == kSvcGetContactBaseAccount && offerAccounts) {
    if (!quiet) Record(std::string(name) + " " + ContactName(contact));
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = contactAccounts_.find(contact);
    // A contact without an account, or with a module name of 32 characters or more, gets 0; 31 is
    // the longest name returned.
    if (it == contactAccounts_.end() || it->second.size() >= 32) return 0;
    // The pointer leads into the stored string, so it holds only until that contact's account is
    // set again or Reset runs.
    return reinterpret_cast<INT_PTR>(it->second.c_str());
  }
  if (name == kSvcGetVersionText) {
    Record(std::string(name));
    const char* text = !unicodeHost ? "0.9.47.0" : sizeof(void*) == 8 ? "0.9.47.0 x64 Unicode" : "0.9.47.0 Unicode";
    const std::size_t size = static_cast<std::size_t>(wParam);
    if (size == 0 || lParam == 0) return 1;
    // Copies at most size - 1 characters and then terminates, as strncpy does not when it cuts: a
    // size of 5 yields "0.9.".
    std::strncpy(reinterpret_cast<char*>(lParam), text, size - 1);
    reinterpret_cast<char*>(lParam)[size - 1] = '\0';
    return 0;
  }
  if (name == kSvcUpdateRegister && offerUpdateManager) {
    auto* update = reinterpret_cast<UpdateRecord*>(lParam);
    Record(std::string(name));
    // Copies the record but not the texts it points to, which belong to the plugin and last only
    // while it is loaded. The version text is copied by its stated length, so it can still be read
    // after that.
    lastUpdate = *update;
    lastUpdateVersion.assign(reinterpret_cast<const char*>(update->versionText), update->versionTextLength);
    return 0;
  }
  *handled = false;
  return 0;
}

}  // namespace testhost
