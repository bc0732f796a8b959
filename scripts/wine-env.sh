# Sourced by the scripts: a Wine prefix of the project's own, quiet and without the installers
# of Mono and Gecko, and a wineserver that stays a minute after the last program, so that each start is quick.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32
mkdir -p "$(dirname "$WINEPREFIX")"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
fi
wineserver -p60 >/dev/null 2>&1 || true
# Start Wine's own background processes now, detached from this script's output: started by a
# test instead, they would inherit its output pipe and keep ctest waiting for its end.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
