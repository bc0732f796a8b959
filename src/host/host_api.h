// The host's binary interface as velsum uses it: the plugin-link table, the records that cross
// the plugin boundary, and the names of the services and events. Declared here from the host's
// documented layouts for 32-bit Windows; every field is 4 bytes unless noted, and the sizes and
// offsets are checked below so that a change of compiler or packing cannot move them silently.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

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

// Plugin-info record: 56 bytes, or 40 when a legacy host reads it without the UUID.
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
constexpr int kPluginInfoLegacySize = 40;
constexpr int kPluginInfoExSize = 56;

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
constexpr std::size_t kMemoryManagerSize = 60;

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

// A database value: its type, then the value itself. "The value's first byte" is byteValueue.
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

// Descriptor of a protocol-chain module. The host knows it as a 12-byte record; newer hosts
// define longer ones, so the size is written as the number, never as a sizeof.
struct ModuleDescriptor {
  int cbSize;
  const char* name;
  int type;
};
constexpr int kProtocolDescriptorSize = 12;
constexpr int kProtoTypeFilter = 3000;

// A page of the host's Options dialog.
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
  int reserved[6];
};
constexpr int kOptionsPageSize = 68;
constexpr DWORD kOptionsPageFlags = 4;

// Request to translate a dialog's texts through the language pack.
struct TranslateDialogRequest {
  int cbSize;
  DWORD flags;
  HWND dialog;
  const int* ignoredControls;
};
constexpr int kTranslateDialogSize = 16;

// Registration record of an update-manager plugin.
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
constexpr int kUpdateRecordSize = 52;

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
constexpr const char kSvcAddOptionsPage[] = "Opt/AddPage";
constexpr const char kSvcUpdateRegister[] = "Update/Register";

// Events the plugin hooks.
constexpr const char kEvtOptionsInitialise[] = "Opt/Initialise";
constexpr const char kEvtModulesLoaded[] = "Miranda/System/ModulesLoaded";
constexpr const char kEvtContactAdded[] = "DB/Contact/Added";

// Suffixes of the filter services under the filter module's name.
constexpr const char kSuffixSendMsg[] = "/SendMsg";
constexpr const char kSuffixSendMsgW[] = "/SendMsgW";
constexpr const char kSuffixRecvMessage[] = "/RecvMessage";

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(PLUGINLINK) == 64, "plugin-link table: 16 pointers");
static_assert(sizeof(MUUID) == 16, "UUID");
static_assert(offsetof(PLUGININFOEX, flags) == 32 && offsetof(PLUGININFOEX, replacesDefaultModule) == 36 &&
              offsetof(PLUGININFOEX, uuid) == 40 && sizeof(PLUGININFOEX) == kPluginInfoExSize,
              "plugin-info record");
static_assert(offsetof(MemoryManager, mir_snprintf) == 28 && sizeof(MemoryManager) == kMemoryManagerSize,
              "memory-manager table");
static_assert(sizeof(ChainRecord) == 16 && offsetof(ChainRecord, wParam) == 8 && offsetof(ChainRecord, lParam) == 12,
              "chain record");
static_assert(offsetof(RecvEvent, text) == 8 && sizeof(RecvEvent) == 16, "receive-event record");
static_assert(offsetof(DbValue, byteValue) == 4 && offsetof(DbValue, textLength) == 8 && sizeof(DbValue) == 12,
              "value record");
static_assert(sizeof(SettingRequest) == 12, "setting request");
static_assert(offsetof(SettingWrite, value) == 8 && sizeof(SettingWrite) == 20, "setting write");
static_assert(sizeof(ModuleDescriptor) == kProtocolDescriptorSize, "module descriptor");
static_assert(sizeof(OptionsPage) == kOptionsPageSize && offsetof(OptionsPage, flags) == 40,
              "options page record");
static_assert(sizeof(TranslateDialogRequest) == kTranslateDialogSize, "translate request");
static_assert(sizeof(UpdateRecord) == kUpdateRecordSize, "update record");
#endif
