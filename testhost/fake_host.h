// A host of our own for velsum.dll: it loads the DLL with LoadLibrary and GetProcAddress as the
// messenger does, hands it a plugin-link table, and provides by name the services and events the
// plugin uses, an in-memory database of contacts and settings, the language-pack code page, the
// memory-manager table and a protocol chain that records exactly what it was handed.
//
// There is one host per process (the plugin-link table holds plain function pointers). It is safe
// to call the plugin's services from several threads at once; configure it from one thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "host_api.h"

namespace testhost {

// What the chain received in one call: the record's flags, the bytes of the text in its layout
// (terminators included; for a Unicode pair both parts), and where the text pointer pointed.
struct ChainCall {
  std::string service;  // "Proto/ChainRecv" or "Proto/ChainSend"
  WPARAM wParam = 0;
  LPARAM record = 0;
  HANDLE contact = nullptr;
  DWORD flags = 0;
  const char* text = nullptr;
  std::string bytes;
};

struct StoredValue {
  BYTE type = 0;
  DWORD number = 0;
};

// The bytes of a NUL-terminated text in the layout that flags name, terminators included.
std::string LayoutBytes(const char* text, DWORD flags);

// The plugin's five settings as a test stores them, sets them on the options page or expects
// them to act; the defaults are the plugin's.
struct Settings {
  bool filterIn = true;
  bool filterOut = false;
  bool bbCodes = false;
  bool html = false;
  DWORD applyTo = 1;
};
bool operator==(const Settings& a, const Settings& b);

class Host {
 public:
  static Host& Get();

  // Forgets everything but a loaded plugin: database, log, chain calls and configuration.
  void Reset();

  // Loads the DLL (a file name alone: beside the running program; empty: velsum.dll there), asks
  // for its info record and calls Load. False when the DLL or one of its exports is missing.
  bool LoadPlugin(const std::string& path = "velsum.dll");
  int UnloadPlugin();
  bool Loaded() const { return module_ != nullptr; }

  // Other plugins of the host, which StartUp loads with velsum in the order of their file names,
  // as the host loads the files of its Plugins folder: each one's load runs in its turn, and its
  // handler of "Miranda/System/ModulesLoaded", when it has one, is hooked then, so that the
  // handlers run in that order too.
  struct OtherPlugin {
    std::string fileName;
    std::function<void()> load;
    std::function<void()> modulesLoaded;
  };
  std::vector<OtherPlugin> otherPlugins;
  // Start-up as the host runs it: the load of every plugin, velsum's (the DLL at `path`, by its
  // file name) among the others, in the order of the file names without regard to case, then
  // "Miranda/System/ModulesLoaded". False when velsum does not load.
  bool StartUp(const std::string& path = "velsum.dll");
  // Shut-down: velsum unloaded, and what lives only while the host runs forgotten: the accounts
  // (their plugins register them again at the next start) and the other plugins' hooks. The
  // database, its contacts and their accounts stay.
  void ShutDown();

  // The plugin's exports, as found by GetProcAddress.
  PLUGININFO* (*pluginInfo)(DWORD) = nullptr;
  PLUGININFOEX* (*pluginInfoEx)(DWORD) = nullptr;
  MUUID* (*pluginInterfaces)() = nullptr;

  // Configuration.
  unsigned codePage = 1252;           // the result of "LangPack/GetCodePage"
  bool offerUpdateManager = false;    // whether "Update/Register" exists
  bool offerMemoryManager = true;     // whether "Miranda/System/GetMMI" exists
  INT_PTR chainResult = 0x5A5A;       // what the chain returns to the filter
  std::function<void(ChainRecord*)> chainAction;  // runs inside the chain call, after recording
  // Keeps no log and no list of chain calls, and copies no chain text (for timing): the chain
  // then notes only the calls on the calling thread, without their bytes.
  bool quiet = false;

  // Accounts. The host keeps its own array of account records, reallocated (the old records
  // overwritten, then freed) on every change, and "Proto/EnumAccounts" hands it over sorted by
  // module name, as the real host does; the user's order is each record's iOrder.
  bool offerAccounts = true;   // false: "Proto/EnumAccounts" and "Proto/GetContactBaseAccount" do not exist (a host before 0.8)
  // "Miranda/System/GetVersionText" gives "0.9.47.0 Unicode" ("0.9.47.0 x64 Unicode" at 64 bits),
  // or "0.9.47.0" when false; display names are kept as UTF-16 or as ANSI in codePage accordingly.
  bool unicodeHost = true;
  // The protocol name of the accounts that a test gives none: one that velsum does not know, so
  // that their messages are filtered until they are unchecked.
  static constexpr char kUnknownProtocol[] = "PROTO";
  // An account of the new kind (the record's protocol name is `protocol`, null when absent);
  // notify fires "Proto/AccListChanged" with kAccountAdded and the new record.
  void AddAccount(const std::string& module, const std::u16string& displayName, int order, bool enabled = true,
                  bool notify = true, const std::optional<std::string>& protocol = std::string(kUnknownProtocol));
  // What "Proto/RegisterModule" does for a protocol of the old kind: it becomes an account on the
  // spot, with bOldProto 1 and its module name as display name and protocol name, and no event
  // tells anyone.
  void RegisterOldKindProtocol(const std::string& module, int order);
  void RenameAccount(const std::string& module, const std::u16string& displayName);  // fires kAccountChanged
  void RemoveAccount(const std::string& module);  // fires kAccountRemoved with the record, then drops it
  // What "Proto/GetContactBaseAccount" returns for the contact: the module name, or NULL for a
  // contact without one and for module names of 32 characters or more, as the real host.
  void SetContactAccount(HANDLE contact, const std::string& module);
  // Runs inside "Proto/EnumAccounts" on the array of record pointers about to be handed over, so
  // that a test can hand over records of its own (a null module name, a null display name) or
  // null pointers. The array handed over is this vector's, until the next call.
  std::function<void(std::vector<ProtoAccount*>&)> enumAccountsAction;

  // Database.
  // Runs inside "DB/Contact/GetSetting" once the value has been read and before it is handed
  // over, on the reading thread: a test can change the database or act on another thread while
  // a reading is under way.
  std::function<void(HANDLE contact, const std::string& module, const std::string& setting)> settingReadAction;
  HANDLE AddContact(bool notify = true);  // notify: fire "DB/Contact/Added" as the host does
  const std::vector<HANDLE>& Contacts() const { return contacts_; }
  void SetSetting(HANDLE contact, const std::string& module, const std::string& setting, BYTE type, DWORD number);
  void EraseSetting(HANDLE contact, const std::string& module, const std::string& setting);
  std::optional<StoredValue> Setting(HANDLE contact, const std::string& module, const std::string& setting);
  // Where every setting of the database is: contact, module, setting name.
  std::vector<std::tuple<HANDLE, std::string, std::string>> SettingNames();
  // A global setting of module "velsum", stored with the type the plugin writes it: ApplyTo as a
  // 32-bit word, the others as bytes.
  void SetPluginSetting(const std::string& name, DWORD value);
  // All five, and FilterOrderFix 2 (the state after the first start).
  void StoreSettings(const Settings& settings);

  // What happened.
  std::vector<std::string> Log();          // every call the plugin made, in order
  std::vector<ChainCall> ChainCalls();
  // The chain calls made so far on the calling thread, and the last of them: what one thread's
  // message did while other threads deliver theirs.
  static int ChainCallsOnThisThread();
  static ChainCall LastChainCallOnThisThread();
  void ClearLog();
  bool ServiceExists(const std::string& name);
  INT_PTR CallService(const std::string& name, WPARAM wParam, LPARAM lParam);  // as the plugin would
  void NotifyEvent(const std::string& name, WPARAM wParam, LPARAM lParam);
  std::vector<std::string> HookedEvents();  // names of the events with live hooks, one entry a hook

  // The record sizes that "Opt/AddPage" accepts: by default the 0.9.47 host's, the whole record,
  // without its last field, without its last two, and up to its flags. It refuses any other
  // with a nonzero result and adds nothing.
  std::vector<int> optionsPageSizes;
  // The options page records the plugin added (in order; the strings they point to are the
  // plugin's), the last of them, and the updater record it registered.
  std::vector<OptionsPage> optionsPages;
  std::optional<OptionsPage> lastOptionsPage;
  std::optional<UpdateRecord> lastUpdate;
  std::string lastUpdateVersion;
  std::vector<std::pair<std::string, int>> registeredModules;  // name, type
  std::vector<std::pair<HANDLE, std::string>> attached;     // AddToContact minus RemoveFromContact, in order

  PLUGINLINK link{};
  MemoryManager* memoryManagerAsked = nullptr;

  // Used by the plugin-link table's functions.
  HANDLE HookEvent(const char* name, HostHook hook);
  int UnhookEvent(HANDLE hook);
  HANDLE CreateServiceFunction(const char* name, HostService service);
  int DestroyServiceFunction(HANDLE service);
  INT_PTR LinkCallService(const char* name, WPARAM wParam, LPARAM lParam);
  int LinkServiceExists(const char* name);

 private:
  Host();
  void Record(std::string entry);
  INT_PTR OwnService(std::string_view name, WPARAM wParam, LPARAM lParam, bool* handled);

  HMODULE module_ = nullptr;
  int (*load_)(PLUGINLINK*) = nullptr;
  int (*unload_)() = nullptr;

  std::mutex mutex_;
  std::vector<std::string> log_;
  std::vector<ChainCall> chainCalls_;
  // What the chain was handed on each thread, by thread id. Kept here rather than in a
  // thread_local: mingw-w64 runs the destructors of thread_local objects after it has freed
  // their emulated storage, so a thread_local with a destructor corrupts the heap at thread exit.
  struct ThreadChain {
    int calls = 0;
    ChainCall last;
  };
  std::map<DWORD, ThreadChain> threadChains_;
  std::map<std::string, std::pair<int, HostService>> services_;  // name -> handle id, function
  // A hook of the plugin, or of one of the other plugins.
  struct Hook {
    std::string event;
    HostHook plugin;
    std::function<void()> other;
  };
  std::map<int, Hook> hooks_;  // by handle id, in the order of hooking
  int nextHandle_ = 1;
  std::vector<HANDLE> contacts_;
  std::uintptr_t nextContact_ = 0x1000;
  std::map<std::tuple<HANDLE, std::string, std::string>, StoredValue> settings_;

  struct AccountEntry {
    std::string module;
    std::u16string displayName;
    int order;
    bool enabled;
    std::optional<std::string> protocol;
    bool oldKind;
  };
  // The host's array as it stands: the records, their pointers, and the display names they
  // point at.
  struct AccountArray {
    std::vector<ProtoAccount> records;
    std::vector<ProtoAccount*> pointers;
    std::vector<std::string> moduleNames;
    std::vector<std::string> protocolNames;
    std::vector<std::u16string> wideNames;
    std::vector<std::string> ansiNames;
    bool unicode;       // the display names are the wide ones
    unsigned codePage;  // of the ANSI ones
  };
  void RebuildAccounts();  // a new array for accounts_, the old one overwritten and freed
  ProtoAccount* AccountRecord(const std::string& module);
  void InsertAccount(AccountEntry entry);
  std::vector<AccountEntry> accounts_;  // sorted by module name
  std::unique_ptr<AccountArray> accountArray_;
  std::vector<ProtoAccount*> handedOut_;
  std::map<HANDLE, std::string> contactAccounts_;
};

}  // namespace testhost
