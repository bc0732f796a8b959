#!/usr/bin/env bash
# Builds velsum.dll for the 32-bit and for the 64-bit host, each twice from scratch in two
# different folders, checks that both builds of each are byte-identical and what the host expects
# (scripts/check-dll.sh), and packs dist/velsum-<version>.zip:
#   velsum/x86/velsum.dll   for the 32-bit Miranda IM
#   velsum/x64/velsum.dll   for the 64-bit Miranda IM
#   velsum/README.txt       the README's user guide
#   velsum/langpack_velsum.txt, velsum/LICENSE.txt
# The version is the one the platform's version API reads from each DLL's version resource (both
# must agree). The archive has fixed times, owners, modes and order; prints its SHA-256.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"

# The host builds and their toolchains: folder in the archive, toolchain file, width.
builds=("x86 mingw-i686 32" "x64 mingw-x86_64 64")

# The four clean builds at once, each with a share of the processors.
jobs=$(( ($(nproc) + 3) / 4 ))
pids=()
for build in "${builds[@]}"; do
  read -r folder toolchain width <<<"$build"
  for side in a b; do
    dir="$root/build/release-$folder-$side"
    rm -rf "$dir"
    ( cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" -DCMAKE_BUILD_TYPE=Release &&
      cmake --build "$dir" -j"$jobs" --target velsum velsum-version ) >"$dir.log" 2>&1 &
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do
  wait "$pid" || { echo "release: a build failed; see build/release-*.log" >&2; exit 1; }
done

version=""
for build in "${builds[@]}"; do
  read -r folder toolchain width <<<"$build"
  if ! cmp -s "build/release-$folder-a/bin/velsum.dll" "build/release-$folder-b/bin/velsum.dll"; then
    echo "release: two clean builds gave different $folder DLLs" >&2
    exit 1
  fi
  "$root/scripts/check-dll.sh" --arch "$width" "build/release-$folder-a/bin/velsum.dll" >/dev/null
  # Each width's version reader, in that width's Wine prefix.
  v="$(source "$root/scripts/wine-env.sh" "$width" && wine "build/release-$folder-a/bin/velsum-version.exe" | tr -d '\r')"
  [[ "$v" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "release: no version in the $folder DLL ($v)" >&2; exit 1; }
  [ -z "$version" ] || [ "$v" = "$version" ] || { echo "release: the DLLs say $version and $v" >&2; exit 1; }
  version="$v"
done

stage="$root/build/release-stage"
rm -rf "$stage"
mkdir -p "$stage/velsum/x86" "$stage/velsum/x64" "$root/dist"
for build in "${builds[@]}"; do
  read -r folder toolchain width <<<"$build"
  cp "build/release-$folder-a/bin/velsum.dll" "$stage/velsum/$folder/velsum.dll"
done
cp translation/langpack_velsum.txt "$stage/velsum/langpack_velsum.txt"
cp LICENSE "$stage/velsum/LICENSE.txt"
# The user guide: the README's part between its two markers, without its picture, with Windows
# line ends.
sed -n '/^<!-- user guide -->$/,/^<!-- end of user guide -->$/p' README.md | sed '1d;$d' | grep -v '^!\[' |
  sed 's/$/\r/' > "$stage/velsum/README.txt"
[ -s "$stage/velsum/README.txt" ] || { echo "release: the README has no user guide" >&2; exit 1; }

# The files in a fixed order, each with mode 0644 whatever the umask; strip-nondeterminism then
# sets every time and owner in the archive to fixed values, so the same files give the same
# archive in any folder, for any user.
chmod 0644 $(find "$stage/velsum" -type f)
archive="$root/dist/velsum-$version.zip"
rm -f "$archive"
(cd "$stage" && find velsum -type f | LC_ALL=C sort >"$stage/files" &&
  cmake -E tar cf "$archive" --format=zip --mtime="2026-01-01 00:00:00 UTC" --files-from="$stage/files")
strip-nondeterminism --type zip --timestamp 1767225600 "$archive" >/dev/null
echo "$archive"
sha256sum "$archive" | cut -d' ' -f1
