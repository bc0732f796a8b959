// velsum-version: prints the file version of velsum.dll (or of the file given) as the platform's
// version API reads it from the version resource, e.g. "0.0.3.0". The release names its archive
// after it.
#include <cstdio>

#include "file_version.h"

int main(int argc, char** argv) {
  const std::string file = argc > 1 ? argv[1] : PluginBesideMe();
  std::optional<FileVersion> version = ReadFileVersion(file);
  if (!version) {
    std::fprintf(stderr, "velsum-version: no version resource in %s\n", file.c_str());
    return 1;
  }
  std::printf("%u.%u.%u.%u\n", version->major, version->minor, version->release, version->build);
  return 0;
}
