/*
 * Moves the settings between the process-wide record and the host's database by walking one table,
 * so that a setting's name, type, default and field stand in a single row. Setting::Get and
 * Setting::Set hide whether a row points to a flag or to a word. The record gets its defaults
 * during static initialisation; LoadSettings then overwrites them and SaveSettings writes the
 * current values out.
 */
#include "settings.h"

#include <cstring>

#include "host_link.h"
#include "resource.h"

SettingsRecord g_settings;

const Setting kSettings[5] = {
    {"FilterIn", kValueByte, 1, &g_settings.FilterIn, nullptr, {{IDC_REMOVEHTML, 1}, {0, 0}}},
    {"FilterOut", kValueByte, 0, &g_settings.FilterOut, nullptr, {{IDC_ENCODE, 1}, {0, 0}}},
    {"BBCodes", kValueByte, 0, &g_settings.BBCodes, nullptr, {{IDC_BBCODES, 1}, {0, 0}}},
    {"HTML", kValueByte, 0, &g_settings.HTML, nullptr, {{IDC_HTML, 1}, {0, 0}}},
    {"ApplyTo", kValueDword, kApplyToAllContacts, nullptr, &g_settings.ApplyTo,
     {{IDC_ALLCONTACTS, kApplyToAllContacts}, {IDC_OTRSESSIONS, kApplyToOtrSessions}}},
};

std::uint32_t Setting::Get() const { return flag ? Read(*flag) : Read(*word); }

void Setting::Set(std::uint32_t value) const {
  if (flag) flag->store(value != 0 ? 1 : 0, std::memory_order_relaxed);
  else word->store(value, std::memory_order_relaxed);
}

namespace {

// The record holds the defaults until the settings are loaded.
const bool kDefaultsSet = [] {
  // This runs after the table's definition above in the same file, so the pointers in its rows are
  // already set.
  for (const Setting& setting : kSettings) setting.Set(setting.defaultValue);
  return true;
}();

// Reads a setting of the null contact; false when the host reports it absent (nonzero result).
bool ReadSetting(const char* setting, DbValue& value) {
  std::memset(&value, 0, sizeof value);
  SettingRequest request{kModuleName, setting, &value};
  return CallService(kSvcGetSetting, 0, reinterpret_cast<LPARAM>(&request)) == 0;
}

void WriteSetting(const char* setting, BYTE type, std::uint32_t number) {
  SettingWrite write;
  std::memset(&write, 0, sizeof write);
  write.module = kModuleName;
  write.setting = setting;
  write.value.type = type;
  if (type == kValueByte) write.value.byteValue = static_cast<BYTE>(number);
  else write.value.dwordValue = number;
  CallService(kSvcWriteSetting, 0, reinterpret_cast<LPARAM>(&write));
}

}  // namespace

void LoadSettings() {
  (void)kDefaultsSet;
  for (const Setting& setting : kSettings) {
    DbValue value;
    // The byte rows point to flags, so a stored 5 ends up as 1 in Setting::Set.
    if (!ReadSetting(setting.name, value)) setting.Set(setting.defaultValue);
    else setting.Set(setting.type == kValueByte ? value.byteValue : value.dwordValue);
  }
}

void SaveSettings() {
  for (const Setting& setting : kSettings) WriteSetting(setting.name, setting.type, setting.Get());
}

bool ReadFilterOrderFix() {
  DbValue value;
  // Only exactly 2 counts as done: an absent setting or a stored 1 gives false.
  return ReadSetting("FilterOrderFix", value) && value.byteValue == 2;
}

void WriteFilterOrderFix() { WriteSetting("FilterOrderFix", kValueByte, 2); }
