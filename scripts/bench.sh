#!/usr/bin/env bash
# Runs the benchmarks and regenerates docs/performance.md: the four conversions and the receive
# and send paths natively (the `bench` preset, optimised as the DLL is), beside the conversions of earlier commits
# (built from git into the same binary: bench/CMakeLists.txt) and libpurple's HTML stripping as a
# peer, the instruction-count growth check, and the real filter path through velsum.dll under Wine.
# The native benchmark runs twice: on glibc's warm heap (every size), and with every block above
# 512 KiB fresh from the system, as the host's heap on Windows gives them (the inputs of 1 MiB,
# where such blocks occur and the targets are set).
#
#   scripts/bench.sh [benchmark flags]       e.g. --benchmark_filter=RemoveHtml
#
# Environment: BENCH_MIN_TIME (seconds per repetition, default 0.1), BENCH_REPETITIONS (default 5;
# the report uses the best repetition, as other load on the machine only adds time; the repetitions of all benchmarks are interleaved in random order,
# so that a burst of load elsewhere on the machine spreads over many rows instead of halving a
# few), BENCH_BEFORE (the earlier commits to time, a ";"-separated list, default
# "8806ebc;b60166e"), BENCH_CPUS (the processors the native benchmark is pinned to, a taskset
# list, default the last four), BENCH_JOBS (parallel build and growth-check jobs, default 4), BENCH_WINDOWS=0 to leave
# out the Wine measurement. Raw results stay in build/bench (results.json, results-fresh.json,
# growth.tsv, windows.tsv, times.tsv).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"
jobs="${BENCH_JOBS:-4}"
before="${BENCH_BEFORE-8806ebc;b60166e}"
source "$root/scripts/bench-pin.sh"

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
mkdir -p "$out"
times="$out/times.tsv"
printf 'step\tseconds\n' >"$times"
step_start=$SECONDS
step_done() { printf '%s\t%s\n' "$1" "$((SECONDS - step_start))" >>"$times"; step_start=$SECONDS; }

cmake --preset bench -DVELSUM_BENCH_BEFORE="$before" >/dev/null
cmake --build --preset bench -j"$jobs" >/dev/null
python3 bench/gen_inputs.py "$out/inputs"
step_done build

native() {  # heap-mode inputs results-file [benchmark flags]
  local heap="$1" inputs="$2" file="$3"
  shift 3
  "${pin[@]}" "$out/bench/velsum_bench" --inputs="$inputs" --heap="$heap" \
    --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" \
    --benchmark_repetitions="${BENCH_REPETITIONS:-5}" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$file" --benchmark_out_format=json "$@"
}
echo "== native benchmark, warm heap" >&2
native warm "$out/inputs" "$out/results.json" "$@"
step_done "native, warm heap"
echo "== native benchmark, fresh blocks above 512 KiB" >&2
# Only the 1 MiB inputs are timed; the 1 KiB ones come along because the benchmark compares the
# conversions with their models on the smallest input of each kind.
fresh_inputs="$out/inputs-fresh"
rm -rf "$fresh_inputs"
mkdir -p "$fresh_inputs"
ln -s "$out/inputs/kinds.txt" "$out/inputs/"*-1024.txt "$out/inputs/"*-1048576.txt "$fresh_inputs/"
native fresh "$fresh_inputs" "$out/results-fresh.json" '--benchmark_filter=/1048576$' "$@"
step_done "native, fresh blocks"

echo "== growth check" >&2
growth_rc=0
GROWTH_JOBS="$jobs" "$root/scripts/growth-check.sh" || growth_rc=$?
step_done "growth check"

windows="-"
if [ "${BENCH_WINDOWS:-1}" != 0 ]; then
  echo "== velsum.dll under Wine" >&2
  # The windows preset's build without the tests (and without GoogleTest), in a folder of its own.
  win="$root/build/bench-win"
  cmake --preset windows -B "$win" -DVELSUM_TESTS=OFF >/dev/null
  cmake --build "$win" -j"$jobs" --target filter_bench >/dev/null
  source "$root/scripts/wine-env.sh" 32
  "${pin[@]}" wine "$win/bin/filter_bench.exe" "$(winepath -w "$out/inputs")" </dev/null | tee "$out/windows.tsv"
  windows="$out/windows.tsv"
  step_done "velsum.dll under Wine"
fi

python3 bench/report.py --fresh="$out/results-fresh.json" --growth-rc="$growth_rc" \
  "$out/results.json" "$out/growth.tsv" "$windows" docs/performance.md
echo "== wrote docs/performance.md" >&2
awk -F'\t' 'NR > 1 { t += $2; printf "bench.sh: %-24s %4d s\n", $1, $2 } END { printf "bench.sh: %-24s %4d s\n", "all", t }' "$times" >&2
exit "$growth_rc"
