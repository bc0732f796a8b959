#!/usr/bin/env bash
# Times one build of the conversions at several places in memory, to tell a change in the code
# from a change in where the linker put it. Where a function starts relative to the CPU's fetch
# blocks moves its time, so two builds of the same conversion can differ by more than a change
# to it: this script measures that spread on this machine.
#
# It builds the `bench` preset once, then links the benchmark again for each placement with a
# few bytes of padding code ahead of the earlier commits' conversions and between those and the
# current ones; nothing else differs between the programs. Each is timed at 1 MiB, pinned and
# interleaved as scripts/bench.sh times, and bench/placement.py prints, for each conversion and
# input, its time over each earlier commit's in every placement, the best of the repetitions.
#
# Usage: scripts/bench-placement.sh [benchmark flags]
#   e.g. BENCH_CONVERSIONS=RemoveHtml scripts/bench-placement.sh
#        scripts/bench-placement.sh --heap=fresh
# Environment: BENCH_CONVERSIONS, the conversions timed, as a regular expression (default all
# four); BENCH_SHIFTS, the placements as AHEAD:BETWEEN bytes (default "0:0 32:0 0:32 16:48");
# BENCH_MIN_TIME, BENCH_REPETITIONS, BENCH_CPUS and BENCH_BEFORE as for scripts/bench.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"
shifts="${BENCH_SHIFTS:-0:0 32:0 0:32 16:48}"
conversions="${BENCH_CONVERSIONS:-RemoveHtml|EncodeHtml|HtmlToBBCodes|BBCodesToHtml}"
before="${BENCH_BEFORE-8806ebc;b60166e}"
source "$root/scripts/bench-pin.sh"

out="$root/build/bench"
cmake --preset bench -DVELSUM_BENCH_BEFORE="$before" >/dev/null
cmake --build --preset bench -j"${BENCH_JOBS:-4}" --target velsum_bench >/dev/null
python3 bench/gen_inputs.py "$out/inputs"

# The benchmark's link, as CMake wrote it; the padding goes in front of two of its libraries.
dir="$out/bench"
link="$dir/CMakeFiles/velsum_bench.dir/link.txt"
command="$(cat "$link")"
for lib in libvelsum_before.a ../libvelsum_convert.a; do
  case " $command " in
    *" $lib "*) ;;
    *) echo "bench-placement.sh: $link does not link $lib; the link has changed" >&2; exit 1 ;;
  esac
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Only the 1 MiB inputs are timed; the benchmark also reads the smallest of each kind.
mkdir -p "$work/inputs"
ln -s "$out/inputs/kinds.txt" "$out/inputs/"*-1024.txt "$out/inputs/"*-1048576.txt "$work/inputs/"

pad() {  # name bytes -> an object of that many bytes of code, or nothing for 0
  local name="$1" bytes="$2"
  [ "$bytes" -gt 0 ] || return 0
  printf '\t.text\n\t.globl velsum_%s\nvelsum_%s:\n\t.skip %d, 0x90\n' "$name" "$name" "$bytes" \
    >"$work/$name.s"
  cc -c "$work/$name.s" -o "$work/$name.o"
  printf '%s' "$work/$name.o"
}

results=()
for shift in $shifts; do
  ahead="${shift%%:*}"
  between="${shift#*:}"
  case "$ahead:$between" in
    *[!0-9:]* | :* | *:) echo "bench-placement.sh: $shift is not AHEAD:BETWEEN bytes" >&2; exit 2 ;;
  esac
  tag="${ahead}_${between}"
  a="$(pad "ahead_$tag" "$ahead")"
  b="$(pad "between_$tag" "$between")"
  relinked="${command/ libvelsum_before.a / $a libvelsum_before.a }"
  relinked="${relinked/ ..\/libvelsum_convert.a/ $b ../libvelsum_convert.a}"
  relinked="${relinked/ -o velsum_bench / -o $work/velsum_bench_$tag }"
  (cd "$dir" && eval "$relinked")
  echo "== placement: $ahead bytes ahead of the earlier conversions, $between between them and the current ones" >&2
  "${pin[@]}" "$work/velsum_bench_$tag" --inputs="$work/inputs" \
    --benchmark_filter="^(${conversions})(@[0-9a-f]+)?/[^/]*/1048576\$" \
    --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" \
    --benchmark_repetitions="${BENCH_REPETITIONS:-5}" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/$tag.json" --benchmark_out_format=json "$@" >/dev/null
  results+=("$ahead:$between=$work/$tag.json")
done
python3 bench/placement.py "${results[@]}"
