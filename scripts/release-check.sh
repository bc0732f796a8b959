#!/usr/bin/env bash
# The release is reproducible and holds what a user needs: the release command (which itself
# compares two clean builds of each DLL) gives the same two archives, byte for byte, twice in a
# row; both are named after the project's version and pass scripts/check-release.py (the file
# list, Windows line ends and the encoding of every text, a readme without Markdown marks, the
# project's version in the readme and as the changelog's newest entry).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
version="$(sed -n 's/^project(velsum VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "release-check: no project version in CMakeLists.txt" >&2; exit 1; }

first="$("$root/scripts/release.sh" | tail -n 4)"
second="$("$root/scripts/release.sh" | tail -n 4)"
if [ "$first" != "$second" ]; then
  printf 'release-check: the archives changed between two releases:\n%s\nthen\n%s\n' "$first" "$second" >&2
  exit 1
fi
archives=("$root/dist/velsum-$version-x86.zip" "$root/dist/velsum-$version-x64.zip")
for archive in "${archives[@]}"; do
  grep -qxF "$archive" <<<"$second" || {
    echo "release-check: the release made no $archive" >&2
    exit 1
  }
done
python3 "$root/scripts/check-release.py" --version "$version" "${archives[@]}"
echo "release-check: two releases, the same archives:"
echo "$second"
