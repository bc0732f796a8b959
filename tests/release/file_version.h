// Reads a file's version resource through the platform's own version API.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// Loads a file's whole version resource into memory and splits its fixed numbers into four parts
// each. ReadFileVersion fills the numbers and keeps the block, which String searches later without
// opening the file again. Failures come back as an empty optional. PluginBesideMe supplies the
// path when the caller has none.
struct FileVersion {
  WORD major = 0, minor = 0, release = 0, build = 0;     // the fixed file version
  WORD productMajor = 0, productMinor = 0, productRelease = 0, productBuild = 0;
  std::vector<char> block;                                // the whole resource, for string queries

  // A value of the first string table named in the translation list, e.g. "InternalName".
  std::optional<std::string> String(const char* name) const {
    struct Translation {
      WORD language, codePage;
    }* translations = nullptr;
    UINT size = 0;
    void* data = const_cast<char*>(block.data());
    // The result points into block, and size must cover at least one language and code page pair
    // before the first is read.
    if (!VerQueryValueA(data, "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &size) ||
        size < sizeof(Translation))
      return std::nullopt;
    char path[128];
    // Both numbers are written as four hexadecimal digits: language 0x0409 with code page 1252
    // gives 040904e4.
    wsprintfA(path, "\\StringFileInfo\\%04x%04x\\%s", translations[0].language, translations[0].codePage, name);
    char* value = nullptr;
    if (!VerQueryValueA(data, path, reinterpret_cast<void**>(&value), &size) || !value) return std::nullopt;
    return std::string(value);
  }
};

inline std::optional<FileVersion> ReadFileVersion(const std::string& file) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  FileVersion version;
  version.block.resize(size);
  if (!GetFileVersionInfoA(file.c_str(), 0, size, version.block.data())) return std::nullopt;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  if (!VerQueryValueA(version.block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed)
    return std::nullopt;
  // Each DWORD holds two parts, the higher one first: an LS value of 0x00030000 gives release 3,
  // build 0.
  version.major = HIWORD(fixed->dwFileVersionMS);
  version.minor = LOWORD(fixed->dwFileVersionMS);
  version.release = HIWORD(fixed->dwFileVersionLS);
  version.build = LOWORD(fixed->dwFileVersionLS);
  version.productMajor = HIWORD(fixed->dwProductVersionMS);
  version.productMinor = LOWORD(fixed->dwProductVersionMS);
  version.productRelease = HIWORD(fixed->dwProductVersionLS);
  version.productBuild = LOWORD(fixed->dwProductVersionLS);
  return version;
}

// velsum.dll beside the running program.
inline std::string PluginBesideMe() {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string dir(self, n);
  // Without a separator, npos + 1 wraps to 0 and the bare file name is left.
  return dir.substr(0, dir.find_last_of("\\/") + 1) + "velsum.dll";
}
