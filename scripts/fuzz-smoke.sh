#!/usr/bin/env bash
# Builds the libFuzzer harnesses of the four conversions (address and undefined-behaviour
# sanitizers on) and gives each a short, bounded run from its seed corpus: a fixed seed, a few
# seconds, texts up to a few thousand bytes. Any crash, sanitizer report, timeout or broken
# property (a harness aborts when its result differs from the literal model or breaks an
# invariant) fails the script. The seed corpus in the repository is only read; what a run finds
# goes to a temporary folder.
#
# Longer runs: FUZZ_SECONDS=600 scripts/fuzz-smoke.sh, or run one harness by hand with jobs of its own,
# e.g. build/fuzz/fuzz/fuzz_remove_html -max_len=4096 -jobs=8 -workers=8 NEW_DIR fuzz/corpus/remove_html
# FUZZ_LONG=1 turns on the harnesses' long-text mode (VELSUM_FUZZ_LONG=1, see fuzz/fuzz_text.h):
# each input goes after a lead and 4 to 16 Ki units of filler or of its own copies, and is compared
# with the model whatever its length. For long runs only: without FUZZ_LONG=1 the mode is off,
# whatever the environment holds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"

seconds="${FUZZ_SECONDS:-10}"
max_len="${FUZZ_MAX_LEN:-2048}"
seed="${FUZZ_SEED:-20240601}"
if [ "${FUZZ_LONG:-0}" = 1 ]; then
  export VELSUM_FUZZ_LONG=1
  long=", long texts"
else
  unset VELSUM_FUZZ_LONG
  long=""
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
for harness in remove_html html_to_bbcodes bbcodes_to_html encode_html; do
  mkdir -p "$work/$harness" "$work/artifacts-$harness"
  printf 'fuzz %s: %ss, seed %s, max_len %s%s\n' "$harness" "$seconds" "$seed" "$max_len" "$long"
  if ! "build/fuzz/fuzz/fuzz_$harness" -seed="$seed" -max_total_time="$seconds" -max_len="$max_len" \
       -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts-$harness/" \
       "$work/$harness" "fuzz/corpus/$harness" >"$work/$harness.log" 2>&1; then
    failed=1
    echo "fuzz $harness FAILED; the end of its log:"
    tail -n 40 "$work/$harness.log"
    for artifact in "$work/artifacts-$harness"/*; do
      [ -e "$artifact" ] || continue
      echo "input that failed ($(basename "$artifact")), as hex:"
      od -An -tx1 "$artifact" | head -n 20
    done
  else
    grep -E '^stat::number_of_executed_units|^Done' "$work/$harness.log" | tr '\n' ' '
    echo
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "fuzz smoke: FAILED"
  exit 1
fi
echo "fuzz smoke: all harnesses passed"
