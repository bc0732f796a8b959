#!/usr/bin/env bash
# The release is reproducible: the release command (which itself compares two clean builds of the
# DLL) gives the same archive checksum twice in a row.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
first="$("$root/scripts/release.sh" | tail -n 1)"
second="$("$root/scripts/release.sh" | tail -n 1)"
if [ "$first" != "$second" ]; then
  echo "release-check: the archive changed between two releases ($first, then $second)" >&2
  exit 1
fi
echo "release-check: two releases, one archive: $first"
