#!/usr/bin/env bash
# Checks a built velsum.dll as the host will see it: for the 32-bit host a PE32 i386 DLL, for
# the 64-bit host a PE32+ x86-64 DLL; either a GUI image (subsystem "Windows GUI", as a plugin of
# a GUI program is, not "Windows CUI", a console program's), exports exactly the five entry
# points, by their undecorated names, and imports only functions that the oldest Windows of its
# width exports (scripts/check-imports.py with the lists in tests/release/winapi-nt5/): Windows
# XP (NT 5.1) for the 32-bit DLL, Windows XP x64 and Server 2003 x64 (NT 5.2) for the 64-bit one.
#   scripts/check-dll.sh [--arch 32|64] [DLL]      (default: 32, the DLL of that width's build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arch=32
if [ "${1:-}" = "--arch" ]; then arch="${2:?--arch needs 32 or 64}"; shift 2; fi
case "$arch" in
  32) objdump=i686-w64-mingw32-objdump format=pei-i386 magic=010b kind="PE32 i386" build=windows system=nt51-i386 ;;
  64) objdump=x86_64-w64-mingw32-objdump format=pei-x86-64 magic=020b kind="PE32+ x86-64" build=windows64 system=nt52-x86_64 ;;
  *) echo "check-dll: the width is 32 or 64, not '$arch'" >&2; exit 2 ;;
esac
dll="${1:-$root/build/$build/bin/velsum.dll}"
fail() { echo "check-dll: $dll: $*" >&2; exit 1; }
[ -f "$dll" ] || fail "no such file"

# The headers and the import and export tables only (-x would list every relocation as well).
dump="$("$objdump" -p "$dll" 2>&1)" || fail "not a $kind image: $dump"
grep -q "file format $format\$" <<<"$dump" || fail "not a $kind image"
grep -q "^Magic[[:space:]]*$magic" <<<"$dump" || fail "not a $kind image (optional header magic)"
sed -n '/^Characteristics/,/^$/p' <<<"$dump" | grep -qx $'\tDLL' || fail "not a DLL"
subsystem="$(sed -n 's/^Subsystem[[:space:]]*[0-9a-fA-F]*[[:space:]]*(\(.*\))$/\1/p' <<<"$dump")"
[ "$subsystem" = "Windows GUI" ] || fail "the subsystem is '${subsystem:-unknown}', not 'Windows GUI'"

exports="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^\s*\[\s*[0-9]*\] \([A-Za-z_@0-9]*\)$/\1/p' | sort | tr '\n' ' ')"
[ "$exports" = "Load MirandaPluginInfo MirandaPluginInfoEx MirandaPluginInterfaces Unload " ] ||
  fail "exports are '$exports'"
# Every imported function, by name, by ordinal or delay-loaded, of a system DLL of that Windows;
# check-imports names each one that is missing.
python3 "$root/scripts/check-imports.py" "$root/tests/release/winapi-nt5/$system" "$dll" >/dev/null ||
  fail "imports what the Windows of tests/release/winapi-nt5/$system lacks (listed above)"

imports="$(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr '[:upper:]' '[:lower:]' | sort -u)"
echo "check-dll: $dll: $kind GUI image, imports from $(echo $imports) (all in $system), exports: $exports"
