#!/usr/bin/env bash
# Sets up and runs every test: the conversions natively (plain and under the address and
# undefined-behaviour sanitizers), then the Windows build under Wine: the conversions and the
# code-page layer in 32 bits, velsum.dll loaded by the host of our own, and the options page in
# a real window on a virtual X display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"
jobs="$(nproc)"

step() { printf '\n== %s\n' "$*"; }

for preset in native native-asan; do
  step "build and test: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" >/dev/null
  ctest --preset "$preset" -j"$jobs"
done

step "build and test: windows (under Wine)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs" >/dev/null
"$root/scripts/check-dll.sh"

# A virtual display for the tests that open windows; stopped when this script ends.
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
# Wine after the display: its background processes, started now, must know the display too, or
# no program of this run could open a window. A wineserver of an earlier run without a display
# is stopped first.
WINEPREFIX="$root/build/wineprefix" wineserver -k 2>/dev/null || true
source "$root/scripts/wine-env.sh"

ctest --preset windows -j"$jobs"

# Further checks, each a script of its own: the instruction-count growth check of the
# conversions, the short fuzzing runs, the reproducible release.
for check in growth-check fuzz-smoke release-check; do
  if [ -x "$root/scripts/$check.sh" ]; then
    step "$check"
    "$root/scripts/$check.sh"
  fi
done
