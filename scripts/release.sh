#!/usr/bin/env bash
# Builds velsum.dll twice from scratch in two different folders, checks that both builds are
# byte-identical, and packs dist/velsum-<version>.zip: the DLL, the README's user guide as
# README.txt, the translation template and the licence. The version is the one the platform's
# version API reads from the DLL's version resource. Prints the archive's SHA-256.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"

for side in a b; do
  dir="$root/build/release-$side"
  rm -rf "$dir"
  cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target velsum velsum-version >/dev/null
done
if ! cmp -s build/release-a/bin/velsum.dll build/release-b/bin/velsum.dll; then
  echo "release: two clean builds gave different DLLs" >&2
  exit 1
fi

source "$root/scripts/wine-env.sh"
version="$(wine build/release-a/bin/velsum-version.exe | tr -d '\r')"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "release: no version ($version)" >&2; exit 1; }

stage="$root/build/release-stage"
rm -rf "$stage"
mkdir -p "$stage" "$root/dist"
cp build/release-a/bin/velsum.dll "$stage/velsum.dll"
cp translation/langpack_velsum.txt "$stage/langpack_velsum.txt"
cp LICENSE "$stage/LICENSE.txt"
# The user guide: the README's part between its two markers, without its picture, with Windows
# line ends.
sed -n '/^<!-- user guide -->$/,/^<!-- end of user guide -->$/p' README.md | sed '1d;$d' | grep -v '^!\[' |
  sed 's/$/\r/' > "$stage/README.txt"
[ -s "$stage/README.txt" ] || { echo "release: the README has no user guide" >&2; exit 1; }

archive="$root/dist/velsum-$version.zip"
python3 - "$stage" "$archive" <<'PY'
import os, sys, zipfile
stage, archive = sys.argv[1], sys.argv[2]
# Fixed names, order, times and permissions: the same files give the same archive.
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for name in sorted(os.listdir(stage)):
        info = zipfile.ZipInfo("velsum/" + name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        info.create_system = 0
        with open(os.path.join(stage, name), "rb") as f:
            z.writestr(info, f.read(), compresslevel=9)
PY
echo "$archive"
sha256sum "$archive" | cut -d' ' -f1
