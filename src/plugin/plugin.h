// Process-wide state of the plugin, set by DllMain and Load and kept until the DLL is unloaded,
// and the settings record that the filters and the options page share.
#pragma once

#include <atomic>
#include <cstdint>

#include "host_api.h"

constexpr char kModuleName[] = "velsum";        // database module and short name
constexpr char kFilterName[] = "velsumFilter";  // the protocol-chain filter module

extern HINSTANCE g_instance;
extern PLUGINLINK* g_pluginLink;
extern unsigned g_langCodePage;  // asked for once in Load, read by the filters afterwards
extern MemoryManager g_memoryManager;

// The five settings. The filters read each field at most once per message without a lock; each
// field is one byte or one 32-bit word and is written in one store, so a reader sees either the
// old or the new value of a field. Relaxed atomics are exactly such plain loads and stores.
struct SettingsRecord {
  std::atomic<std::uint8_t> FilterIn{1};
  std::atomic<std::uint8_t> FilterOut{0};
  std::atomic<std::uint8_t> BBCodes{0};
  std::atomic<std::uint8_t> HTML{0};
  std::atomic<std::uint32_t> ApplyTo{1};
};
extern SettingsRecord g_settings;

inline std::uint8_t Read(const std::atomic<std::uint8_t>& flag) { return flag.load(std::memory_order_relaxed); }
inline std::uint32_t Read(const std::atomic<std::uint32_t>& word) { return word.load(std::memory_order_relaxed); }

inline INT_PTR CallService(const char* name, WPARAM wParam, LPARAM lParam) {
  return g_pluginLink->CallService(name, wParam, lParam);
}

void LoadSettings();
void SaveSettings();

// FilterOrderFix: 2 once the one-time re-attachment of the filter to every contact has run.
bool ReadFilterOrderFix();
void WriteFilterOrderFix();

// The options page's "Opt/Initialise" handler.
INT_PTR OnOptionsInitialise(WPARAM wParam, LPARAM lParam);
