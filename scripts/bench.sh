#!/usr/bin/env bash
# Runs the benchmarks and regenerates docs/performance.md: the four conversions and the receive
# and send paths natively (the `bench` preset, -O2), beside the conversions of an earlier commit
# (built from git into the same binary: bench/CMakeLists.txt) and libpurple's HTML stripping as a
# peer, the instruction-count growth check, and the real filter path through velsum.dll under Wine.
#
#   scripts/bench.sh [benchmark flags]       e.g. --benchmark_filter=RemoveHtml
#
# Environment: BENCH_MIN_TIME (seconds per repetition, default 0.1), BENCH_REPETITIONS (default 5;
# the report uses the medians; the repetitions of all benchmarks are interleaved in random order,
# so that a burst of load elsewhere on the machine spreads over many rows instead of halving a
# few), BENCH_WINDOWS=0 to leave out the Wine measurement. Raw results stay in build/bench (results.json, growth.tsv, windows.tsv).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"
jobs="$(nproc)"

# libpurple (Pidgin's library) is the timing peer of RemoveHtml; only the benchmark uses it, so
# it is installed here and not by setup.sh. The benchmark builds without it when this fails.
if ! pkg-config --exists purple 2>/dev/null; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  echo "== installing libpurple-dev for the benchmark" >&2
  $sudo apt-get install -y libpurple-dev >/dev/null 2>&1 ||
    { $sudo apt-get update >/dev/null 2>&1 && $sudo apt-get install -y libpurple-dev >/dev/null 2>&1; } ||
    echo "bench.sh: libpurple-dev could not be installed; timing without the peer" >&2
fi
out="$root/build/bench"

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$jobs" >/dev/null
python3 bench/gen_inputs.py "$out/inputs"

echo "== native benchmark" >&2
"$out/bench/velsum_bench" --inputs="$out/inputs" --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" \
  --benchmark_repetitions="${BENCH_REPETITIONS:-5}" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/results.json" --benchmark_out_format=json "$@"

echo "== growth check" >&2
growth_rc=0
"$root/scripts/growth-check.sh" || growth_rc=$?

windows="-"
if [ "${BENCH_WINDOWS:-1}" != 0 ]; then
  echo "== velsum.dll under Wine" >&2
  # The windows preset's build without the tests (and without GoogleTest), in a folder of its own.
  win="$root/build/bench-win"
  cmake --preset windows -B "$win" -DVELSUM_TESTS=OFF >/dev/null
  cmake --build "$win" -j"$jobs" --target filter_bench >/dev/null
  source "$root/scripts/wine-env.sh" 32
  wine "$win/bin/filter_bench.exe" "$(winepath -w "$out/inputs")" </dev/null | tee "$out/windows.tsv"
  windows="$out/windows.tsv"
fi

python3 bench/report.py "$out/results.json" "$out/growth.tsv" "$windows" docs/performance.md
echo "== wrote docs/performance.md" >&2
exit "$growth_rc"
