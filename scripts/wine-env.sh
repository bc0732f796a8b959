# Sourced by the scripts: a Wine prefix of the project's own for one width, quiet and without the
# installers of Mono and Gecko, and a wineserver that stays a minute after the last program, so
# that each start is quick.
#   source scripts/wine-env.sh [32|64]     32 (the default): build/wineprefix, WINEARCH=win32
#                                          64: build/wineprefix64, WINEARCH=win64
# The test presets `windows` and `windows64` name the same prefixes. `wine` runs the programs of
# both widths: in a 64-bit prefix it hands a 64-bit program to Wine's 64-bit loader itself.
# Sourced without a width, it sees the calling script's own arguments, so anything but 64 means 32.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${1:-}" = 64 ]; then
  export WINEPREFIX="$root/build/wineprefix64" WINEARCH=win64
else
  export WINEPREFIX="$root/build/wineprefix" WINEARCH=win32
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$WINEPREFIX")"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
fi
wineserver -p60 >/dev/null 2>&1 || true
# Start Wine's own background processes now, detached from this script's output: started by a
# test instead, they would inherit its output pipe and keep ctest waiting for its end.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
