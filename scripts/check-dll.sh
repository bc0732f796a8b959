#!/usr/bin/env bash
# Checks the built velsum.dll as the host will see it: a PE32 i386 DLL that imports only system
# DLLs and exports exactly the five entry points, by their undecorated names.
set -euo pipefail
dll="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/windows/bin/velsum.dll}"
dump="$(i686-w64-mingw32-objdump -p "$dll")"
fail() { echo "check-dll: $*" >&2; exit 1; }

grep -q "file format pei-i386" <<<"$dump" || fail "not a PE32 i386 image"
grep -q "Magic.*010b" <<<"$dump" || fail "not PE32"

imports="$(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr '[:upper:]' '[:lower:]' | sort -u)"
for name in $imports; do
  case "$name" in
    kernel32.dll|user32.dll|msvcrt.dll|advapi32.dll|gdi32.dll|comctl32.dll) ;;
    *) fail "imports $name, which is not a system DLL" ;;
  esac
done

exports="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^\s*\[\s*[0-9]*\] \([A-Za-z_@0-9]*\)$/\1/p' | sort | tr '\n' ' ')"
[ "$exports" = "Load MirandaPluginInfo MirandaPluginInfoEx MirandaPluginInterfaces Unload " ] ||
  fail "exports are '$exports'"
echo "check-dll: $(basename "$dll"): PE32 i386, imports: $(echo $imports), exports: $exports"
