#!/usr/bin/env bash
# Sets up, builds velsum.dll and passes one message through it in the host of our own.
#   scripts/run.sh [--arch 32|64] [velsum-run options] TEXT    (no TEXT: a sample incoming message)
# --arch 32 (the default) uses the DLL for the 32-bit host (preset `windows`) under 32-bit Wine,
# --arch 64 the one for the 64-bit host (preset `windows64`) under 64-bit Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
width=32
if [ "${1:-}" = "--arch" ]; then width="${2:?--arch needs 32 or 64}"; shift 2; fi
case "$width" in
  32) preset=windows ;;
  64) preset=windows64 ;;
  *) echo "run: the width is 32 or 64, not '$width'" >&2; exit 2 ;;
esac
"$root/scripts/setup.sh"
cd "$root"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)" --target velsum velsum-run >/dev/null
source "$root/scripts/wine-env.sh" "$width"
if [ $# -eq 0 ]; then set -- '<b>Hi</b> &amp; bye<br>'; fi
exec wine "$root/build/$preset/bin/velsum-run.exe" "$@"
