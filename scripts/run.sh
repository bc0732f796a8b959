#!/usr/bin/env bash
# Sets up, builds velsum.dll and passes one message through it in the host of our own.
#   scripts/run.sh [velsum-run options] TEXT      (no arguments: a sample incoming message)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$(nproc)" --target velsum velsum-run >/dev/null
source "$root/scripts/wine-env.sh"
if [ $# -eq 0 ]; then set -- '<b>Hi</b> &amp; bye<br>'; fi
exec wine "$root/build/windows/bin/velsum-run.exe" "$@"
