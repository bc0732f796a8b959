#!/usr/bin/env bash
# Proves that every conversion runs in linear time on every benchmark input, hostile ones
# included, without trusting a clock: it counts the instructions of one conversion call under
# callgrind at two sizes, n and 16n, and fails when the count grows by more than 20 times
# (linear gives about 16, quadratic about 256).
#
#   scripts/growth-check.sh            writes build/bench/growth.tsv, exits 1 on any failure
#
# Environment: GROWTH_N (default 65536 bytes), GROWTH_LIMIT (default 20), GROWTH_JOBS (default
# the number of processors).
#
# Both sizes are large enough that the C library copies them the same way: below some kilobytes
# glibc's memcpy moves 32 bytes an instruction, above it uses "rep movsb", which callgrind counts
# once per byte, so a pair that straddles that switch shows growth that the code does not have.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"

n="${GROWTH_N:-65536}"
big=$((16 * n))
limit="${GROWTH_LIMIT:-20}"
jobs="${GROWTH_JOBS:-$(nproc)}"

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$jobs" --target velsum_growth_driver >/dev/null
driver="$root/build/bench/bench/velsum_growth_driver"

inputs="$root/build/bench/growth-inputs"
python3 "$root/bench/gen_inputs.py" "$inputs" "$n" "$big"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One job per conversion, input and size; each leaves its instruction count in a file.
count_one() {  # conversion kind size
  local out="$work/$1.$2.$3"
  valgrind --tool=callgrind --callgrind-out-file="$out.cg" --toggle-collect=RunConversionOnce \
    "$driver" "$1" "$inputs/$2-$3.txt" >/dev/null 2>"$out.log" || { echo "FAILED" >"$out"; return 0; }
  awk '/^summary:/ { print $2 }' "$out.cg" >"$out"
}
export -f count_one
export work driver inputs

conversions=(RemoveHtml EncodeHtml HtmlToBBCodes BBCodesToHtml)
kinds=($(awk '{ print $1 }' "$inputs/kinds.txt"))
for c in "${conversions[@]}"; do
  for k in "${kinds[@]}"; do
    printf '%s %s %s\n' "$c" "$k" "$n" "$c" "$k" "$big"
  done
done | xargs -P "$jobs" -n 3 bash -c 'count_one "$@"' _

table="$root/build/bench/growth.tsv"
printf 'conversion\tinput\tinstructions_n\tinstructions_16n\tratio\n' >"$table"
fail=0
for c in "${conversions[@]}"; do
  for k in "${kinds[@]}"; do
    a="$(cat "$work/$c.$k.$n")"
    b="$(cat "$work/$c.$k.$big")"
    if ! [[ "$a" =~ ^[0-9]+$ && "$b" =~ ^[0-9]+$ ]] || [ "$a" -eq 0 ]; then
      echo "growth-check: $c on $k: no instruction count (see callgrind's log)" >&2
      cat "$work/$c.$k.$n.log" "$work/$c.$k.$big.log" >&2 || true
      fail=1
      continue
    fi
    ratio="$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b / a }')"
    printf '%s\t%s\t%s\t%s\t%s\n' "$c" "$k" "$a" "$b" "$ratio" >>"$table"
    if awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r > l) }'; then
      echo "growth-check: FAIL $c on $k: $a instructions at $n bytes, $b at $big bytes (x$ratio > x$limit)" >&2
      fail=1
    fi
  done
done
max="$(awk -F'\t' 'NR > 1 && $5 > m { m = $5; w = $1 " on " $2 } END { print m " (" w ")" }' "$table")"
echo "growth-check: $(($(wc -l <"$table") - 1)) conversion/input pairs, sizes $n and $big bytes; largest growth x$max; limit x$limit"
exit "$fail"
