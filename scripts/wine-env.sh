# Sourced by the scripts: a Wine prefix of the project's own for one width, quiet and without the
# installers of Mono and Gecko, and a wineserver that stays a minute after the last program, so
# that each start is quick.
#   source scripts/wine-env.sh [32|64]            32 (the default): the prefix of test preset `windows`
#                                                 64: the prefix of test preset `windows64`
#   source scripts/wine-env.sh 32|64 --no-start   only sets WINEPREFIX and WINEARCH
# The prefixes are written once, in CMakePresets.json, whose test presets must name them (a
# preset's environment cannot come from a script): WINEPREFIX and WINEARCH are read from there,
# so `ctest --preset windows` after this script runs in the same prefix. `wine` runs the programs
# of both widths: in a 64-bit prefix it hands a 64-bit program to Wine's 64-bit loader itself.
# Sourced without a width, it sees the calling script's own arguments, so anything but 64 means 32.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
wine_preset=windows
[ "${1:-}" = 64 ] && wine_preset=windows64
eval "$(python3 - "$root/CMakePresets.json" "$wine_preset" "$root" <<'PY'
import json, shlex, sys
presets, name, root = sys.argv[1:]
tests = {p["name"]: p for p in json.load(open(presets))["testPresets"]}
env = {}
def collect(preset):  # what a preset inherits first, its own environment last
    bases = preset.get("inherits", [])
    for base in [bases] if isinstance(bases, str) else bases:
        collect(tests[base])
    env.update(preset.get("environment", {}))
collect(tests[name])
for key in ("WINEPREFIX", "WINEARCH"):
    print(f"export {key}={shlex.quote(env[key].replace('${sourceDir}', root))}")
PY
)"
unset wine_preset
[ "${2:-}" = --no-start ] && return 0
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
