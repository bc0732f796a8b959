// The version resource of the built velsum.dll, read through the platform's version API, holds
// the project's version; the plugin's UUIDs are the released ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "file_version.h"
#include "host_api.h"
#include "velsum_version.h"

namespace {

// Compares the version resource of the built DLL with two other sources: the version macros
// compiled into this test, and the record that the loaded DLL returns from its exported function.
// The list keeps the order major, minor, release, build, which the comparisons below rely on.
const std::vector<int> kProjectVersion = {VELSUM_VERSION_MAJOR, VELSUM_VERSION_MINOR, VELSUM_VERSION_RELEASE,
                                          VELSUM_VERSION_BUILD};

TEST(VersionResource, NamesTheReleaseAndTheFile) {
  std::optional<FileVersion> v = ReadFileVersion(PluginBesideMe());
  ASSERT_TRUE(v) << "no version resource";
  // The numeric file version, the numeric product version and the version strings are separate
  // entries in the resource, so each is compared.
  EXPECT_EQ((std::vector<int>{v->major, v->minor, v->release, v->build}), kProjectVersion);
  EXPECT_EQ((std::vector<int>{v->productMajor, v->productMinor, v->productRelease, v->productBuild}),
            kProjectVersion);
  EXPECT_EQ(v->String("FileDescription"), "Removes HTML tags from messages, optionally replacing them with bbcodes");
  EXPECT_EQ(v->String("InternalName"), "velsum");
  EXPECT_EQ(v->String("OriginalFilename"), "velsum.dll");
  EXPECT_EQ(v->String("FileVersion"), VELSUM_VERSION_TEXT);
  EXPECT_EQ(v->String("ProductVersion"), VELSUM_VERSION_TEXT);
  for (const char* maker : {"CompanyName", "LegalCopyright"}) {
    std::optional<std::string> text = v->String(maker);
    ASSERT_TRUE(text) << maker;
    EXPECT_FALSE(text->empty()) << maker;
  }
}

TEST(VersionResource, AgreesWithThePluginInfoRecord) {
  HMODULE dll = LoadLibraryA(PluginBesideMe().c_str());
  ASSERT_NE(dll, nullptr);
  // Fields are read by offset, so their order and types must match the DLL's record; cbSize is
  // unread but holds its place.
  struct Info {
    int cbSize;
    const char* shortName;
    DWORD version;
    const char* description;
  };
  auto infoEx = reinterpret_cast<Info* (*)(DWORD)>(reinterpret_cast<void*>(GetProcAddress(dll, "MirandaPluginInfoEx")));
  ASSERT_NE(infoEx, nullptr);
  Info* info = infoEx(0);
  std::optional<FileVersion> v = ReadFileVersion(PluginBesideMe());
  ASSERT_TRUE(v);
  EXPECT_EQ(info->version, static_cast<DWORD>((v->major << 24) | (v->minor << 16) | (v->release << 8) | v->build));
  EXPECT_EQ(v->String("FileDescription"), std::string(info->description));
  // Unloading comes last, since the record's pointers may lead into the DLL's memory.
  FreeLibrary(dll);
}

// A UUID as it is written: "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", in lower case.
std::string UuidText(const MUUID& id) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", static_cast<unsigned>(id.a),
                id.b, id.c, id.d[0], id.d[1], id.d[2], id.d[3], id.d[4], id.d[5], id.d[6], id.d[7]);
  return text;
}

// The host tells plugins apart by the plugin-info record's UUID, and the interface list says what
// velsum is; neither may change once released, so both are pinned here. Both are random UUIDs:
// version 4 (the top four bits of the third group) and the standard variant (the top two bits of
// the fourth group are 10).
TEST(PluginIdentity, UuidsAreTheReleasedRandomOnes) {
  HMODULE dll = LoadLibraryA(PluginBesideMe().c_str());
  ASSERT_NE(dll, nullptr);
  auto infoEx = reinterpret_cast<PLUGININFOEX* (*)(DWORD)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "MirandaPluginInfoEx")));
  auto interfaces =
      reinterpret_cast<MUUID* (*)()>(reinterpret_cast<void*>(GetProcAddress(dll, "MirandaPluginInterfaces")));
  ASSERT_NE(infoEx, nullptr);
  ASSERT_NE(interfaces, nullptr);
  const MUUID plugin = infoEx(0x00080000)->uuid;
  const MUUID* list = interfaces();
  ASSERT_NE(list, nullptr);
  const MUUID own = list[0];

  EXPECT_EQ(UuidText(plugin), "{1a1be815-4b0f-4d20-936b-a9e2c5b70730}");
  EXPECT_EQ(UuidText(own), "{4200f0fa-e972-460b-baa6-15e703cd7329}");
  for (const MUUID& id : {plugin, own}) {
    SCOPED_TRACE(UuidText(id));
    EXPECT_EQ(id.c >> 12, 4) << "version";
    EXPECT_EQ(id.d[0] >> 6, 2) << "variant";
  }
  EXPECT_EQ(UuidText(list[1]), "{00000000-0000-0000-0000-000000000000}") << "the end of the list";
  FreeLibrary(dll);
}

}  // namespace
