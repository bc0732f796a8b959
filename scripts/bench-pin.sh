# Sourced by the benchmark scripts: sets `pin`, the command prefix that runs a benchmark on the
# processors BENCH_CPUS names (default the last four), or nothing where taskset is missing.
# A few processors, not one: on a shared machine another process that lands on a lone pinned
# processor halves the benchmark's share of it, where among four the scheduler finds a free one.
n="$(nproc)"
cpus="${BENCH_CPUS:-$((n > 4 ? n - 4 : 0))-$((n - 1))}"
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$cpus")
