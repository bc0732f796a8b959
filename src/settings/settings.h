// The five settings: the process-wide record that the filters read on every message and the
// options page writes on Apply, their table, and their load from and save to the host's database
// (module "velsum", null contact).
//
// The filters read each field at most once per message without a lock. Each field is one byte or
// one 32-bit word and is written in one store, so a reader sees either the old or the new value
// of a field; relaxed atomics are exactly such plain loads and stores.
#pragma once

#include <atomic>
#include <cstdint>

#include "host_api.h"

constexpr char kModuleName[] = "velsum";  // database module and the plugin's short name

// ApplyTo's bits.
constexpr std::uint32_t kApplyToAllContacts = 1;
constexpr std::uint32_t kApplyToOtrSessions = 2;

struct SettingsRecord {
  std::atomic<std::uint8_t> FilterIn;
  std::atomic<std::uint8_t> FilterOut;
  std::atomic<std::uint8_t> BBCodes;
  std::atomic<std::uint8_t> HTML;
  std::atomic<std::uint32_t> ApplyTo;
};
extern SettingsRecord g_settings;

inline std::uint8_t Read(const std::atomic<std::uint8_t>& flag) { return flag.load(std::memory_order_relaxed); }
inline std::uint32_t Read(const std::atomic<std::uint32_t>& word) { return word.load(std::memory_order_relaxed); }

// A check box of the options page that shows some bits of a setting: checked when any of them
// is set, and adding them to the setting on Apply when checked.
struct SettingBox {
  int control;  // 0: no further box
  std::uint32_t bits;
};

// One setting: its database name and value type, its default, its field of the record (a flag,
// always 0 or 1, or a whole word) and the boxes that show it.
struct Setting {
  const char* name;
  BYTE type;  // kValueByte for a flag, kValueDword for a word
  std::uint32_t defaultValue;
  std::atomic<std::uint8_t>* flag;  // exactly one of flag and word
  std::atomic<std::uint32_t>* word;
  SettingBox boxes[2];

  std::uint32_t Get() const;
  // One store; a flag keeps only whether value is nonzero.
  void Set(std::uint32_t value) const;
};

// The settings in their load and save order: FilterIn, FilterOut, BBCodes, HTML, ApplyTo.
extern const Setting kSettings[5];

// Reads every setting; an absent one takes its default.
void LoadSettings();
// Writes every setting: the flags as bytes of 0 or 1, ApplyTo as a 32-bit word.
void SaveSettings();

// FilterOrderFix: 2 once the one-time re-attachment of the filter to every contact has run.
bool ReadFilterOrderFix();
void WriteFilterOrderFix();
