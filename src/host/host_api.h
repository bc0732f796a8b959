// The host's binary interface as velsum uses it: the plugin-link table, the records that cross
// the plugin boundary, and the names of the services and events. Declared here from the host's
// documented layouts, one declaration for the 32-bit and the 64-bit host: every record has the
// platform's natural alignment, so pointer-sized fields (pointers, handles, WPARAM, LPARAM,
// INT_PTR, size_t) are 4 or 8 bytes and the records grow with them. The sizes and offsets of both
// widths are checked below, so that a change of compiler or packing cannot move them silently.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The number for the width being built: the size that a 32-bit or a 64-bit host expects.
constexpr int ForWidth(int bytes32, int bytes64) { return sizeof(void*) == 8 ? bytes64 : bytes32; }

extern "C" {

typedef INT_PTR (*HostService)(WPARAM, LPARAM);
typedef INT_PTR (*HostServiceParam)(WPARAM, LPARAM, LPARAM);
typedef INT_PTR (*HostHook)(WPARAM, LPARAM);

// The host's table of core functions, handed to Load. Newer hosts append further entries; the
// plugin uses only HookEvent, UnhookEvent, CreateServiceFunction, DestroyServiceFunction,
// CallService and ServiceExists. Every pointer is cdecl.
struct PLUGINLINK {
  HANDLE (*CreateHookableEvent)(const char* name);
  int (*DestroyHookableEvent)(HANDLE event);
  int (*NotifyEventHooks)(HANDLE event, WPARAM wParam, LPARAM lParam);
  HANDLE (*HookEvent)(const char* name, HostHook hook);
  HANDLE (*HookEventMessage)(const char* name, HWND window, UINT message);
  int (*UnhookEvent)(HANDLE hook);
  HANDLE (*CreateServiceFunction)(const char* name, HostService service);
  HANDLE (*CreateTransientServiceFunction)(const char* name, HostService service);
  int (*DestroyServiceFunction)(HANDLE service);
  INT_PTR (*CallService)(const char* name, WPARAM wParam, LPARAM lParam);
  int (*ServiceExists)(const char* name);
  INT_PTR (*CallServiceSync)(const char* name, WPARAM wParam, LPARAM lParam);
  int (*CallFunctionAsync)(void(__stdcall* function)(void*), void* argument);
  int (*SetHookDefaultForHookableEvent)(HANDLE event, HostHook hook);
  HANDLE (*CreateServiceFunctionParam)(const char* name, HostServiceParam service, LPARAM param);
  int (*NotifyEventHooksDirect)(HANDLE event, WPARAM wParam, LPARAM lParam);
};

struct MUUID {
  std::uint32_t a;
  std::uint16_t b;
  std::uint16_t c;
  std::uint8_t d[8];
};

// Plugin-info record: 56 bytes (88 in 64 bits), or 40 (72) when a legacy host reads it without the
// UUID.
struct PLUGININFOEX {
  int cbSize;
  const char* shortName;
  DWORD version;
  const char* description;
  const char* author;
  const char* authorEmail;
  const char* copyright;
  const char* homepage;
  BYTE flags;
  int replacesDefaultModule;
  MUUID uuid;
};
typedef PLUGININFOEX PLUGININFO;  // the legacy record is the same record, read up to the UUID
constexpr int kPluginInfoLegacySize = ForWidth(40, 72);
constexpr int kPluginInfoExSize = ForWidth(56, 88);

// The host's memory-manager table; the plugin uses only mir_snprintf.
struct MemoryManager {
  std::size_t cbSize;
  void* (*malloc)(std::size_t);
  void* (*realloc)(void*, std::size_t);
  void (*free)(void*);
  void* (*calloc)(std::size_t);
  char* (*strdup)(const char*);
  wchar_t* (*wstrdup)(const wchar_t*);
  int (*mir_snprintf)(char*, std::size_t, const char*, ...);
  int (*mir_sntprintf)(void*, std::size_t, const void*, ...);
  int (*mir_vsnprintf)(char*, std::size_t, const char*, va_list);
  int (*mir_vsntprintf)(void*, std::size_t, const void*, va_list);
  wchar_t* (*mir_a2u_cp)(const char*, int);
  wchar_t* (*mir_a2u)(const char*);
  char* (*mir_u2a_cp)(const wchar_t*, int);
  char* (*mir_u2a)(const wchar_t*);
};
constexpr std::size_t kMemoryManagerSize = ForWidth(60, 120);

// The record that travels down the protocol chain with each message.
struct ChainRecord {
  HANDLE contact;
  const char* hostService;  // the host's own; never read or written by the plugin
  WPARAM wParam;               // send side: the message's flags word
  LPARAM lParam;               // receive side: RecvEvent*; send side: the message text
};

// The host's record of one incoming message.
struct RecvEvent {
  DWORD flags;
  DWORD timestamp;  // the host's own; never read or written by the plugin
  char* text;
  LPARAM lParam;
};

// Flags that select the text layout of a message: UTF-8 first, then a Unicode pair (an ANSI text,
// its NUL, and the same message in UTF-16, unaligned), otherwise plain ANSI.
constexpr DWORD kFlagUnicodePair = 2;
constexpr DWORD kFlagUtf8 = 8;

// Database value types.
constexpr BYTE kValueByte = 1;
constexpr BYTE kValueWord = 2;
constexpr BYTE kValueDword = 4;

// A database value: its type, then the value itself. "The value's first byte" is byteValue.
struct DbValue {
  BYTE type;
  union {
    BYTE byteValue;
    WORD wordValue;
    DWORD dwordValue;
    struct {
      char* textValue;
      WORD textLength;
    };
  };
};

struct SettingRequest {
  const char* module;
  const char* setting;
  DbValue* value;
};

struct SettingWrite {
  const char* module;
  const char* setting;
  DbValue value;
};

// Descriptor of a protocol-chain module. The host knows it as a 12-byte record (24 in 64 bits,
// where the size field is 8 bytes); newer hosts define longer ones, so the size is written as the
// number, never as a sizeof.
struct ModuleDescriptor {
  INT_PTR cbSize;
  const char* name;
  int type;
};
constexpr int kProtocolDescriptorSize = ForWidth(12, 24);
constexpr int kProtoTypeFilter = 3000;

// A page of the host's Options dialog. Pages with the same group and title are shown as tabs of
// one page, each under its tab name, provided every one of them has a tab name; the host
// translates the tab names itself.
struct OptionsPage {
  int cbSize;
  int position;
  const char* title;
  DLGPROC dialogProc;
  const char* dialogTemplate;
  HINSTANCE instance;
  HICON icon;
  const char* group;
  int groupPosition;
  HICON groupIcon;
  DWORD flags;
  // The host's further fields, left zero by the plugin, apart from the tab name.
  int reservedInts[2];
  const void* reservedPointer;
  int reservedCount;
  const char* tab;  // ANSI, or UTF-16 with kOptionsPageUnicode
  LPARAM reservedParam;
};
// The whole record, as Miranda IM 0.8 and later define it; the record without its last field, as
// hosts since 0.6 define it (a host knows only the sizes of its own and earlier records, and
// refuses a page of any other).
constexpr int kOptionsPageSize = ForWidth(68, 120);
constexpr int kOptionsPageSizeWithoutParam = ForWidth(64, 112);
constexpr DWORD kOptionsPageFlags = 4;
// With this flag, the title, the group and the tab name are all UTF-16 texts; without it all
// three are ANSI.
constexpr DWORD kOptionsPageUnicode = 8;

// Request to translate a dialog's texts through the language pack.
struct TranslateDialogRequest {
  int cbSize;
  DWORD flags;
  HWND dialog;
  const int* ignoredControls;
};
constexpr int kTranslateDialogSize = ForWidth(16, 24);

// Registration record of an update-manager plugin: 13 fields, each int field padded to the next
// pointer in 64 bits.
struct UpdateRecord {
  int cbSize;
  const char* componentName;
  const char* versionUrl;
  const BYTE* versionPrefix;
  int versionPrefixLength;
  const char* updateUrl;
  const char* betaVersionUrl;
  const BYTE* betaVersionPrefix;
  int betaVersionPrefixLength;
  const char* betaUpdateUrl;
  const BYTE* versionText;
  int versionTextLength;
  const char* changelogUrl;
};
constexpr int kUpdateRecordSize = ForWidth(52, 104);

// One account of the host, as "Proto/EnumAccounts" lists it and "Proto/AccListChanged" hands it
// over. The host owns the record and may reallocate it whenever accounts change: it is read
// during the call that hands it over and never kept.
struct ProtoAccount {
  int cbSize;
  char* szModuleName;  // the account's unique module name, also its database module
  int type;
  // The display name: UTF-16 in a Unicode host, ANSI in an ANSI host (the host's version text
  // tells which).
  const void* tszAccountName;
  char* szProtoName;  // the protocol, such as "ICQ" or "JABBER"
  int bIsEnabled;
  int bIsVisible;
  int iOrder;      // the user's order of the accounts
  int bOldProto;   // 1 for a protocol of the old kind that registered itself as a module
  void* ppro;
  void* reservedPointer;  // the host's own
  int reservedInt;        // the host's own
  int bDynDisabled;
};
constexpr int kProtoAccountSize = ForWidth(52, 80);

// "Proto/AccListChanged"'s wParam: what happened to the account that lParam points at.
constexpr WPARAM kAccountAdded = 1;
constexpr WPARAM kAccountChanged = 2;  // renamed, among others
constexpr WPARAM kAccountRemoved = 3;
constexpr WPARAM kAccountUpgraded = 4;
constexpr WPARAM kAccountEnabledOrDisabled = 5;

}  // extern "C"

// Services the plugin calls.
constexpr const char kSvcGetCodePage[] = "LangPack/GetCodePage";
constexpr const char kSvcTranslateDialog[] = "LangPack/TranslateDialog";
constexpr const char kSvcGetMemoryManager[] = "Miranda/System/GetMMI";
constexpr const char kSvcGetSetting[] = "DB/Contact/GetSetting";
constexpr const char kSvcWriteSetting[] = "DB/Contact/WriteSetting";
constexpr const char kSvcFindFirstContact[] = "DB/Contact/FindFirst";
constexpr const char kSvcFindNextContact[] = "DB/Contact/FindNext";
constexpr const char kSvcRegisterModule[] = "Proto/RegisterModule";
constexpr const char kSvcAddToContact[] = "Proto/AddToContact";
constexpr const char kSvcRemoveFromContact[] = "Proto/RemoveFromContact";
constexpr const char kSvcChainRecv[] = "Proto/ChainRecv";
constexpr const char kSvcChainSend[] = "Proto/ChainSend";
// wParam: the context handed to "Opt/Initialise"; lParam: OptionsPage*. Returns 0 when the page
// is added, nonzero when the host refuses the record (a size it does not know).
constexpr const char kSvcAddOptionsPage[] = "Opt/AddPage";
constexpr const char kSvcUpdateRegister[] = "Update/Register";
// wParam: int* that receives the count; lParam: ProtoAccount*** that receives the host's own
// array, sorted by module name. Missing in hosts before 0.8.
constexpr const char kSvcEnumAccounts[] = "Proto/EnumAccounts";
// wParam: contact. Returns the contact's account module name (the host's, not to be freed), also
// for a disabled account; NULL for no account and for module names of 32 characters or more.
constexpr const char kSvcGetContactBaseAccount[] = "Proto/GetContactBaseAccount";
// wParam: buffer size in bytes; lParam: char buffer. Unicode hosts write a text containing
// "Unicode", such as "0.9.47.0 Unicode" or "0.9.47.0 x64 Unicode".
constexpr const char kSvcGetVersionText[] = "Miranda/System/GetVersionText";

// Events the plugin hooks.
constexpr const char kEvtOptionsInitialise[] = "Opt/Initialise";
constexpr const char kEvtModulesLoaded[] = "Miranda/System/ModulesLoaded";
constexpr const char kEvtContactAdded[] = "DB/Contact/Added";
constexpr const char kEvtAccListChanged[] = "Proto/AccListChanged";  // wParam kAccountAdded..., lParam ProtoAccount*

// Suffixes of the filter services under the filter module's name.
constexpr const char kSuffixSendMsg[] = "/SendMsg";
constexpr const char kSuffixSendMsgW[] = "/SendMsgW";
constexpr const char kSuffixRecvMessage[] = "/RecvMessage";

// Every size and offset, for the width being built. offsetof on these standard-layout records is
// what the host reads.
static_assert(sizeof(PLUGINLINK) == ForWidth(64, 128), "plugin-link table: 16 pointer-sized slots");
static_assert(offsetof(PLUGINLINK, HookEvent) == ForWidth(12, 24) &&
                  offsetof(PLUGINLINK, UnhookEvent) == ForWidth(20, 40) &&
                  offsetof(PLUGINLINK, CreateServiceFunction) == ForWidth(24, 48) &&
                  offsetof(PLUGINLINK, DestroyServiceFunction) == ForWidth(32, 64) &&
                  offsetof(PLUGINLINK, CallService) == ForWidth(36, 72) &&
                  offsetof(PLUGINLINK, ServiceExists) == ForWidth(40, 80),
              "plugin-link table: the slots the plugin calls");
static_assert(sizeof(MUUID) == 16, "UUID");
static_assert(offsetof(PLUGININFOEX, flags) == ForWidth(32, 64) &&
                  offsetof(PLUGININFOEX, replacesDefaultModule) == ForWidth(36, 68) &&
                  offsetof(PLUGININFOEX, uuid) == ForWidth(40, 72) && sizeof(PLUGININFOEX) == kPluginInfoExSize &&
                  sizeof(PLUGININFOEX) == ForWidth(56, 88),
              "plugin-info record");
static_assert(offsetof(PLUGININFOEX, uuid) == kPluginInfoLegacySize, "legacy plugin-info record: up to the UUID");
static_assert(sizeof(MemoryManager::cbSize) == sizeof(void*) && offsetof(MemoryManager, mir_snprintf) == ForWidth(28, 56) &&
                  sizeof(MemoryManager) == kMemoryManagerSize && sizeof(MemoryManager) == ForWidth(60, 120),
              "memory-manager table");
static_assert(sizeof(ChainRecord) == ForWidth(16, 32) && offsetof(ChainRecord, wParam) == ForWidth(8, 16) &&
                  offsetof(ChainRecord, lParam) == ForWidth(12, 24),
              "chain record");
static_assert(offsetof(RecvEvent, flags) == 0 && offsetof(RecvEvent, text) == 8 &&
                  offsetof(RecvEvent, lParam) == ForWidth(12, 16) && sizeof(RecvEvent) == ForWidth(16, 24),
              "receive-event record");
static_assert(offsetof(DbValue, byteValue) == ForWidth(4, 8) && offsetof(DbValue, dwordValue) == ForWidth(4, 8) &&
                  offsetof(DbValue, textValue) == ForWidth(4, 8) && offsetof(DbValue, textLength) == ForWidth(8, 16) &&
                  sizeof(DbValue) == ForWidth(12, 24),
              "value record");
static_assert(sizeof(SettingRequest) == ForWidth(12, 24), "setting request");
static_assert(offsetof(SettingWrite, value) == ForWidth(8, 16) && sizeof(SettingWrite) == ForWidth(20, 40),
              "setting write");
static_assert(sizeof(ModuleDescriptor::cbSize) == sizeof(void*) && offsetof(ModuleDescriptor, name) == ForWidth(4, 8) &&
                  offsetof(ModuleDescriptor, type) == ForWidth(8, 16) &&
                  sizeof(ModuleDescriptor) == kProtocolDescriptorSize && sizeof(ModuleDescriptor) == ForWidth(12, 24),
              "module descriptor");
static_assert(sizeof(OptionsPage) == kOptionsPageSize && sizeof(OptionsPage) == ForWidth(68, 120) &&
                  offsetof(OptionsPage, reservedParam) == kOptionsPageSizeWithoutParam &&
                  offsetof(OptionsPage, flags) == ForWidth(40, 72) && offsetof(OptionsPage, reservedInts) == ForWidth(44, 76) &&
                  offsetof(OptionsPage, reservedInts[1]) == ForWidth(48, 80) &&
                  offsetof(OptionsPage, reservedPointer) == ForWidth(52, 88) &&
                  offsetof(OptionsPage, reservedCount) == ForWidth(56, 96) &&
                  offsetof(OptionsPage, tab) == ForWidth(60, 104) &&
                  offsetof(OptionsPage, reservedParam) == ForWidth(64, 112),
              "options page record");
static_assert(sizeof(TranslateDialogRequest) == kTranslateDialogSize && sizeof(TranslateDialogRequest) == ForWidth(16, 24) &&
                  offsetof(TranslateDialogRequest, flags) == 4 && offsetof(TranslateDialogRequest, dialog) == 8 &&
                  offsetof(TranslateDialogRequest, ignoredControls) == ForWidth(12, 16),
              "translate request");
static_assert(offsetof(UpdateRecord, componentName) == ForWidth(4, 8) && offsetof(UpdateRecord, versionUrl) == ForWidth(8, 16) &&
                  offsetof(UpdateRecord, versionPrefix) == ForWidth(12, 24) &&
                  offsetof(UpdateRecord, versionPrefixLength) == ForWidth(16, 32) &&
                  offsetof(UpdateRecord, updateUrl) == ForWidth(20, 40) &&
                  offsetof(UpdateRecord, betaVersionUrl) == ForWidth(24, 48) &&
                  offsetof(UpdateRecord, betaVersionPrefix) == ForWidth(28, 56) &&
                  offsetof(UpdateRecord, betaVersionPrefixLength) == ForWidth(32, 64) &&
                  offsetof(UpdateRecord, betaUpdateUrl) == ForWidth(36, 72) &&
                  offsetof(UpdateRecord, versionText) == ForWidth(40, 80) &&
                  offsetof(UpdateRecord, versionTextLength) == ForWidth(44, 88) &&
                  offsetof(UpdateRecord, changelogUrl) == ForWidth(48, 96) &&
                  sizeof(UpdateRecord) == kUpdateRecordSize && sizeof(UpdateRecord) == ForWidth(52, 104),
              "update record");
static_assert(offsetof(ProtoAccount, cbSize) == 0 && offsetof(ProtoAccount, szModuleName) == ForWidth(4, 8) &&
                  offsetof(ProtoAccount, type) == ForWidth(8, 16) &&
                  offsetof(ProtoAccount, tszAccountName) == ForWidth(12, 24) &&
                  offsetof(ProtoAccount, szProtoName) == ForWidth(16, 32) &&
                  offsetof(ProtoAccount, bIsEnabled) == ForWidth(20, 40) &&
                  offsetof(ProtoAccount, bIsVisible) == ForWidth(24, 44) &&
                  offsetof(ProtoAccount, iOrder) == ForWidth(28, 48) &&
                  offsetof(ProtoAccount, bOldProto) == ForWidth(32, 52) &&
                  offsetof(ProtoAccount, ppro) == ForWidth(36, 56) &&
                  offsetof(ProtoAccount, bDynDisabled) == ForWidth(48, 76) &&
                  sizeof(ProtoAccount) == kProtoAccountSize && sizeof(ProtoAccount) == ForWidth(52, 80),
              "account record");
