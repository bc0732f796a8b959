// The version resource of the built velsum.dll, read through the platform's version API, holds
// the project's version.
#include <gtest/gtest.h>

#include "file_version.h"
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

}  // namespace
