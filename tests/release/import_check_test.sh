#!/usr/bin/env bash
# Shows that scripts/check-dll.sh rejects what would not load on the oldest Windows of a width, and
# a console image: builds small DLLs that export the plugin's five entry points and import one
# function each, in each of the ways a DLL can import it, for the GUI subsystem or the console
# one, and checks the verdict and the message of each.
#   tests/release/import_check_test.sh 32|64 C-COMPILER DLLTOOL
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
width="$1" cc="$2" dlltool="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/fixture.c" <<'EOF'
__declspec(dllimport) void IMPORTED(void);
__declspec(dllexport) void* MirandaPluginInfo(unsigned long v) { (void)v; IMPORTED(); return 0; }
__declspec(dllexport) void* MirandaPluginInfoEx(unsigned long v) { (void)v; return 0; }
__declspec(dllexport) void* MirandaPluginInterfaces(void) { return 0; }
__declspec(dllexport) int Load(void* link) { (void)link; return 0; }
__declspec(dllexport) int Unload(void) { return 0; }
EOF

# name | DLL | the import's line in the import library's definition | how: import or delay |
# the image's subsystem, windows or console | the message that check-dll must give, or "" when
# the DLL passes.
cases=(
  "xp-function|KERNEL32.dll|GetTickCount|import|windows|"
  "vista-function|KERNEL32.dll|GetTickCount64|import|windows|imports GetTickCount64 from KERNEL32.dll, which Windows XP"
  "vista-function-delay-loaded|KERNEL32.dll|GetTickCount64|delay|windows|delay-loads GetTickCount64 from KERNEL32.dll, which Windows XP"
  "xp-function-delay-loaded|KERNEL32.dll|GetTickCount|delay|windows|"
  "comctl32-ordinal|comctl32.dll|IMPORTED @17 NONAME|import|windows|"
  "comctl32-unknown-ordinal|comctl32.dll|IMPORTED @999 NONAME|import|windows|imports ordinal 999 from comctl32.dll, which Windows XP"
  "kernel32-ordinal|KERNEL32.dll|IMPORTED @1 NONAME|import|windows|imports ordinal 1 from KERNEL32.dll, whose ordinals are not fixed"
  "dll-not-listed|ws2_32.dll|IMPORTED @115 NONAME|import|windows|imports ws2_32.dll, which is not a system DLL of Windows XP"
  "dll-not-listed-delay-loaded|shlwapi.dll|PathFileExistsA|delay|windows|delay-loads shlwapi.dll, which is not a system DLL of Windows XP"
  "console-image|KERNEL32.dll|GetTickCount|import|console|the subsystem is 'Windows CUI', not 'Windows GUI'"
)

failures=0
for line in "${cases[@]}"; do
  IFS='|' read -r name dll import how subsystem expected <<<"$line"
  dir="$work/$name"
  mkdir "$dir"
  printf 'LIBRARY %s\nEXPORTS\n%s\n' "$dll" "$import" >"$dir/imports.def"
  function="${import%% *}"
  if [ "$how" = delay ]; then
    "$dlltool" -d "$dir/imports.def" -y "$dir/libimports.a"
    libraries=("$dir/libimports.a" -ldelayimp)
  else
    "$dlltool" -d "$dir/imports.def" -l "$dir/libimports.a"
    libraries=("$dir/libimports.a")
  fi
  "$cc" -O2 -shared -static -Wl,--subsystem,"$subsystem" -DIMPORTED="$function" -o "$dir/velsum.dll" \
    "$work/fixture.c" "${libraries[@]}"
  status=0
  output="$("$root/scripts/check-dll.sh" --arch "$width" "$dir/velsum.dll" 2>&1)" || status=$?
  if [ -z "$expected" ]; then
    [ "$status" -eq 0 ] && continue
    echo "FAIL $name: check-dll rejected it:"
  elif [ "$status" -eq 1 ] && grep -qF "$expected" <<<"$output"; then
    continue
  else
    echo "FAIL $name: expected exit 1 and '$expected', got exit $status:"
  fi
  sed 's/^/    /' <<<"$output"
  failures=$((failures + 1))
done
[ "$failures" -eq 0 ] || exit 1
echo "import check: every case got its verdict"
