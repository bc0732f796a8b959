#!/usr/bin/env bash
# Builds velsum.dll for the 32-bit and for the 64-bit host, each twice from scratch in two
# different folders, checks that both builds of each are byte-identical and what the host expects
# (scripts/check-dll.sh), and packs one archive for each host build, laid out as the Miranda IM
# folder that a user unpacks it into:
#   dist/velsum-<version>-x86.zip   for the 32-bit Miranda IM
#   dist/velsum-<version>-x64.zip   for the 64-bit Miranda IM
# each holding
#   Plugins/velsum.dll              the DLL of that width
#   Docs/velsum-readme.txt          the user guide (docs/user-guide.md) as plain text
#   Docs/velsum-changelog.txt       docs/changelog.md as plain text
#   Docs/velsum-translation.txt     the translation template from translation/
#   Docs/velsum-license.txt         the licence
# The texts have Windows line ends and are ASCII or UTF-8 with a byte-order mark; the archives
# pass scripts/check-release.py. The version is the one the platform's version API reads from each
# DLL's version resource (both must agree). The archives have fixed times, owners, modes and
# order; prints each archive's path and then its SHA-256, x86 first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"
# A fresh clone has no build folder yet; the build logs go there.
mkdir -p "$root/build" "$root/dist"

# The host builds and their toolchains: archive suffix, toolchain file, width.
builds=("x86 mingw-i686 32" "x64 mingw-x86_64 64")

# The four clean builds at once, each with a share of the processors.
jobs=$(( ($(nproc) + 3) / 4 ))
pids=()
for build in "${builds[@]}"; do
  read -r arch toolchain width <<<"$build"
  for side in a b; do
    dir="$root/build/release-$arch-$side"
    rm -rf "$dir"
    ( cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" -DCMAKE_BUILD_TYPE=Release &&
      cmake --build "$dir" -j"$jobs" --target velsum velsum-version ) >"$dir.log" 2>&1 &
    pids+=("$!")
  done
done
for pid in "${pids[@]}"; do
  wait "$pid" || { echo "release: a build failed; see build/release-*.log" >&2; exit 1; }
done

version=""
for build in "${builds[@]}"; do
  read -r arch toolchain width <<<"$build"
  dll="build/release-$arch-a/bin/velsum.dll"
  if ! cmp -s "$dll" "build/release-$arch-b/bin/velsum.dll"; then
    echo "release: two clean builds gave different $arch DLLs" >&2
    exit 1
  fi
  "$root/scripts/check-dll.sh" --arch "$width" "$dll" >/dev/null
  # Each width's version reader, in that width's Wine prefix (scripts/wine-env.sh is checked on
  # its own).
  # shellcheck disable=SC1091
  v="$(source "$root/scripts/wine-env.sh" "$width" && wine "build/release-$arch-a/bin/velsum-version.exe" | tr -d '\r')"
  [[ "$v" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "release: no version in the $arch DLL ($v)" >&2; exit 1; }
  [ -z "$version" ] || [ "$v" = "$version" ] || { echo "release: the DLLs say $version and $v" >&2; exit 1; }
  version="$v"
done

# The texts, the same in both archives.
docs="$root/build/release-docs"
rm -rf "$docs"
mkdir -p "$docs"
python3 scripts/md-to-text.py --first-line "velsum $version" docs/user-guide.md "$docs/velsum-readme.txt"
python3 scripts/md-to-text.py docs/changelog.md "$docs/velsum-changelog.txt"
# The template and the licence are plain text already; only their line ends change.
for text in "translation/langpack_velsum.txt velsum-translation.txt" "LICENSE velsum-license.txt"; do
  read -r source target <<<"$text"
  tr -d '\r' <"$source" | sed 's/$/\r/' >"$docs/$target"
done

for build in "${builds[@]}"; do
  read -r arch toolchain width <<<"$build"
  stage="$root/build/release-stage-$arch"
  rm -rf "$stage"
  mkdir -p "$stage/Plugins" "$stage/Docs"
  cp "build/release-$arch-a/bin/velsum.dll" "$stage/Plugins/velsum.dll"
  cp "$docs"/*.txt "$stage/Docs/"
  # The files in a fixed order, each with mode 0644 whatever the umask; strip-nondeterminism then
  # sets every time and owner in the archive to fixed values, so the same files give the same
  # archive in any folder, for any user.
  find "$stage" -type f -exec chmod 0644 {} +
  archive="$root/dist/velsum-$version-$arch.zip"
  rm -f "$archive"
  (cd "$stage" && find Plugins Docs -type f | LC_ALL=C sort >"$stage.files" &&
    cmake -E tar cf "$archive" --format=zip --mtime="2026-01-01 00:00:00 UTC" --files-from="$stage.files")
  strip-nondeterminism --type zip --timestamp 1767225600 "$archive" >/dev/null
done

archives=("$root/dist/velsum-$version-x86.zip" "$root/dist/velsum-$version-x64.zip")
python3 scripts/check-release.py --version "$version" "${archives[@]}"
for archive in "${archives[@]}"; do
  echo "$archive"
  sha256sum "$archive" | cut -d' ' -f1
done
