// The plugin's frame: the exported entry points, start-up and shut-down, the attachment of the
// filter module to every contact, the reading of the accounts' choices, and the registration
// with an update manager.
#include "plugin.h"

#include <cstdio>
#include <cstring>

#include "accounts.h"
#include "filters.h"
#include "host_link.h"
#include "settings.h"
#include "version.h"

HINSTANCE g_instance;

namespace {

MemoryManager g_memoryManager;

HANDLE g_hookOptions;
HANDLE g_hookModulesLoaded;
HANDLE g_hookContactAdded;
HANDLE g_services[3];  // SendMsg, SendMsgW, RecvMessage, in creation order

PLUGININFOEX g_pluginInfo = {
    kPluginInfoExSize,
    kModuleName,
    VELSUM_VERSION_DWORD,
    VELSUM_DESCRIPTION,
    VELSUM_AUTHOR,
    VELSUM_AUTHOR_EMAIL,
    VELSUM_COPYRIGHT,
    VELSUM_HOMEPAGE,
    0,
    0,
    // {1a1be815-4b0f-4d20-936b-a9e2c5b70730}: how the host tells velsum from every other plugin,
    // random (version 4); it never changes once released.
    {0x1a1be815, 0x4b0f, 0x4d20, {0x93, 0x6b, 0xa9, 0xe2, 0xc5, 0xb7, 0x07, 0x30}},
};

// The plugin's own interface, then the all-zero UUID that ends the list.
MUUID g_interfaces[] = {
    // {4200f0fa-e972-460b-baa6-15e703cd7329}, random (version 4)
    {0x4200f0fa, 0xe972, 0x460b, {0xba, 0xa6, 0x15, 0xe7, 0x03, 0xcd, 0x73, 0x29}},
    {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
};

// Calls the service with each contact of the database and the filter module's name.
void ForEachContact(const char* service) {
  for (INT_PTR contact = CallService(kSvcFindFirstContact, 0, 0); contact != 0;
       contact = CallService(kSvcFindNextContact, static_cast<WPARAM>(contact), 0))
    CallService(service, static_cast<WPARAM>(contact), reinterpret_cast<LPARAM>(kFilterName));
}

INT_PTR OnContactAdded(WPARAM wParam, LPARAM) {
  CallService(kSvcAddToContact, wParam, reinterpret_cast<LPARAM>(kFilterName));
  return 0;
}

// Detaches the filter from every contact once (so that it is re-attached at its proper place in
// each contact's chain), then attaches it to every contact and to each new one.
void AttachFilterToContacts() {
  if (!ReadFilterOrderFix()) {
    ForEachContact(kSvcRemoveFromContact);
    WriteFilterOrderFix();
  }
  ForEachContact(kSvcAddToContact);
  g_hookContactAdded = g_pluginLink->HookEvent(kEvtContactAdded, OnContactAdded);
}

// Registers with an update manager, when one is there, the addresses on the build's update
// host. A build without an update host has nothing to offer it: it calls nothing, and none of
// the registration's texts are compiled into it.
INT_PTR OnModulesLoaded(WPARAM, LPARAM) {
  // The protocols of the old kind that registered after Load; those that register later still,
  // in handlers that run after this one, are read at their first message.
  LoadChoicesOfListedAccounts();
  if constexpr (sizeof VELSUM_UPDATE_HOST > 1) {
    if (!g_pluginLink->ServiceExists(kSvcUpdateRegister)) return 0;

    static const char kPrefix[] = "Velsum version ";
    // The update manager may keep the record's pointers, so the texts live as long as the plugin.
    // The host's formatter writes the version when the host handed one over; without it the text
    // is the same one, made when the plugin was built.
    static char version[16] = VELSUM_VERSION_TEXT;
    if (g_memoryManager.mir_snprintf) {
      const DWORD v = g_pluginInfo.version;
      g_memoryManager.mir_snprintf(version, sizeof version, "%d.%d.%d.%d", static_cast<int>((v >> 24) & 0xFF),
                                   static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                                   static_cast<int>(v & 0xFF));
      version[sizeof version - 1] = '\0';
    }

    static UpdateRecord update;
    update = UpdateRecord{};
    update.cbSize = kUpdateRecordSize;
    update.componentName = kModuleName;
    update.updateUrl = "UpdaterAUTOREGISTER";
    update.betaVersionUrl = "https://" VELSUM_UPDATE_HOST "/miranda_plugins/ver_velsum.html";
    update.betaVersionPrefix = reinterpret_cast<const BYTE*>(kPrefix);
    update.betaVersionPrefixLength = static_cast<int>(sizeof kPrefix - 1);
    update.betaUpdateUrl = "https://" VELSUM_UPDATE_HOST "/miranda_plugins/velsum.zip";
    update.versionText = reinterpret_cast<const BYTE*>(version);
    update.versionTextLength = static_cast<int>(std::strlen(version));
    update.changelogUrl = "https://" VELSUM_UPDATE_HOST "/wsvn/mim_plugs/velsum/?op=log&rev=0&sc=0&isdir=1";
    CallService(kSvcUpdateRegister, 0, reinterpret_cast<LPARAM>(&update));
  }
  return 0;
}

void CreateFilterService(int index, const char* suffix, HostService service) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%s", kFilterName, suffix);
  name[sizeof name - 1] = '\0';
  g_services[index] = g_pluginLink->CreateServiceFunction(name, service);
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
  g_instance = instance;
  return TRUE;
}

__declspec(dllexport) PLUGININFO* MirandaPluginInfo(DWORD) {
  g_pluginInfo.cbSize = kPluginInfoLegacySize;
  return &g_pluginInfo;
}

__declspec(dllexport) PLUGININFOEX* MirandaPluginInfoEx(DWORD) {
  g_pluginInfo.cbSize = kPluginInfoExSize;
  return &g_pluginInfo;
}

__declspec(dllexport) MUUID* MirandaPluginInterfaces(void) { return g_interfaces; }

__declspec(dllexport) int Load(PLUGINLINK* link) {
  g_pluginLink = link;
  g_langCodePage = static_cast<unsigned>(CallService(kSvcGetCodePage, 0, 0));
  g_memoryManager.cbSize = kMemoryManagerSize;
  CallService(kSvcGetMemoryManager, 0, reinterpret_cast<LPARAM>(&g_memoryManager));
  g_hookOptions = g_pluginLink->HookEvent(kEvtOptionsInitialise, OnOptionsInitialise);
  LoadSettings();
  StartAccounts();

  ModuleDescriptor descriptor{kProtocolDescriptorSize, kFilterName, kProtoTypeFilter};
  CallService(kSvcRegisterModule, 0, reinterpret_cast<LPARAM>(&descriptor));
  CreateFilterService(0, kSuffixSendMsg, FilterSendMsg);
  CreateFilterService(1, kSuffixSendMsgW, FilterSendMsgW);
  CreateFilterService(2, kSuffixRecvMessage, FilterRecvMessage);

  AttachFilterToContacts();
  g_hookModulesLoaded = g_pluginLink->HookEvent(kEvtModulesLoaded, OnModulesLoaded);
  return 0;
}

__declspec(dllexport) int Unload(void) {
  g_pluginLink->UnhookEvent(g_hookModulesLoaded);
  g_pluginLink->UnhookEvent(g_hookContactAdded);
  for (HANDLE service : g_services) g_pluginLink->DestroyServiceFunction(service);
  StopAccounts();
  g_pluginLink->UnhookEvent(g_hookOptions);
  return 0;
}

}  // extern "C"
