/*
 * Loads the plugin's settings from the host's database into the shared atomic record and writes
 * them back, with one service call per setting. Each call passes the address of a small request
 * structure in lParam, and a read that fails leaves the caller to supply the default. Loads and
 * stores are relaxed, so a thread reading during a load can see some fields new and others old.
 */
#include <cstring>

#include "plugin.h"

SettingsRecord g_settings;

namespace {

// Reads a setting of the null contact; false when the host reports it absent (nonzero result).
bool ReadSetting(const char* setting, DbValue& value) {
  std::memset(&value, 0, sizeof value);
  SettingRequest request{kModuleName, setting, &value};
  return CallService(kSvcGetSetting, 0, reinterpret_cast<LPARAM>(&request)) == 0;
}

void LoadFlag(std::atomic<std::uint8_t>& field, const char* setting, std::uint8_t fallback) {
  DbValue value;
  // Any nonzero byte becomes 1, so a stored 2 loads as 1; the fallback counts only when the read
  // fails.
  field.store(ReadSetting(setting, value) ? (value.byteValue != 0) : fallback, std::memory_order_relaxed);
}

void WriteSetting(const char* setting, BYTE type, DWORD number) {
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
  LoadFlag(g_settings.FilterIn, "FilterIn", 1);
  LoadFlag(g_settings.FilterOut, "FilterOut", 0);
  LoadFlag(g_settings.BBCodes, "BBCodes", 0);
  LoadFlag(g_settings.HTML, "HTML", 0);
  DbValue value;
  g_settings.ApplyTo.store(ReadSetting("ApplyTo", value) ? value.dwordValue : 1, std::memory_order_relaxed);
}

void SaveSettings() {
  WriteSetting("FilterIn", kValueByte, Read(g_settings.FilterIn) != 0);
  WriteSetting("FilterOut", kValueByte, Read(g_settings.FilterOut) != 0);
  WriteSetting("BBCodes", kValueByte, Read(g_settings.BBCodes) != 0);
  WriteSetting("HTML", kValueByte, Read(g_settings.HTML) != 0);
  WriteSetting("ApplyTo", kValueDword, Read(g_settings.ApplyTo));
}

bool ReadFilterOrderFix() {
  DbValue value;
  return ReadSetting("FilterOrderFix", value) && value.byteValue == 2;
}

void WriteFilterOrderFix() { WriteSetting("FilterOrderFix", kValueByte, 2); }
