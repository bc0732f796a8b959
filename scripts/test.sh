#!/usr/bin/env bash
# Sets up and runs every test: the conversions natively (plain and under the address and
# undefined-behaviour sanitizers), then both Windows builds, each under Wine of its width: the
# conversions and the code-page layer, velsum.dll loaded by the host of our own, and the options
# page in a real window on a virtual X display; 32 bits first (preset `windows`), then 64 bits
# (preset `windows64`), from the same test sources. Sets up every package first, those that
# running needs and those that the tests add (scripts/setup.sh).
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

# The Windows builds: the test preset, the Wine width and the Wine prefix of each (the one that
# the test preset names, as scripts/wine-env.sh reads it).
windows=()
for build in "windows 32" "windows64 64"; do
  read -r preset width <<<"$build"
  windows+=("$preset $width $(source "$root/scripts/wine-env.sh" "$width" --no-start && echo "$WINEPREFIX")")
done

# Both Windows builds at once, each with half of the processors.
step "build: windows, windows64"
half=$(( (jobs + 1) / 2 ))
pids=()
for build in "${windows[@]}"; do
  read -r preset width prefix <<<"$build"
  ( cmake --preset "$preset" && cmake --build --preset "$preset" -j"$half" ) >"build/$preset.log" 2>&1 &
  pids+=($!)
done
for i in "${!windows[@]}"; do
  read -r preset width prefix <<<"${windows[$i]}"
  wait "${pids[$i]}" || { echo "build of $preset failed:" >&2; tail -n 40 "build/$preset.log" >&2; exit 1; }
done
for build in "${windows[@]}"; do
  read -r preset width prefix <<<"$build"
  "$root/scripts/check-dll.sh" --arch "$width"
done

# A virtual display for the tests that open windows; stopped when this script ends, with the Wine
# servers.
source "$root/scripts/xvfb.sh"
cleanup() {
  for build in "${windows[@]}"; do
    read -r preset width prefix <<<"$build"
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
  stop_xvfb
}
trap cleanup EXIT
start_xvfb || { echo "test: no virtual display" >&2; exit 1; }

# Wine after the display: its background processes, started now, must know the display too, or
# no program of this run could open a window. A wineserver of an earlier run without a display
# is stopped first.
for build in "${windows[@]}"; do
  read -r preset width prefix <<<"$build"
  step "test: $preset (under $width-bit Wine)"
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  (source "$root/scripts/wine-env.sh" "$width" && ctest --preset "$preset" -j"$jobs")
done

# scripts/run.sh as a user calls it, on the two builds above: its usage, its errors, a message
# from a file and from standard input, 16 MiB included, for both widths.
step "run.sh"
"$root/tests/run/run_test.sh"

# Further checks, each a script of its own: the DLL's sources without a warning from clang at
# both widths, the instruction-count growth check of the conversions, the short fuzzing runs, the
# reproducible release.
for check in check-warnings growth-check fuzz-smoke release-check; do
  step "$check"
  "$root/scripts/$check.sh"
done
