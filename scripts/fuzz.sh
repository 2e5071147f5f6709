#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one.
#
#   scripts/fuzz.sh [SECONDS]   fuzz every target for SECONDS (default 60), new inputs kept in
#                               fuzz/findings/<target>/, crashes as fuzz/findings/<target>/crash-*
#   scripts/fuzz.sh --replay    only run each target once over its committed corpus (for CI)
#
# Environment: QUARNEL_FUZZ_BUILD (default build-fuzz), QUARNEL_FUZZ_TARGETS (space-separated subset).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${QUARNEL_FUZZ_BUILD:-build-fuzz}"
replay=0
seconds=60
case "${1:-}" in
  --replay) replay=1 ;;
  "") ;;
  *[!0-9]*) echo "usage: $0 [SECONDS | --replay]" >&2; exit 2 ;;
  *) seconds=$1 ;;
esac

QUARNEL_WITH_FUZZ=1 "$root/scripts/install-deps.sh"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DQUARNEL_BUILD_FUZZ=ON \
  -DQUARNEL_BUILD_GUI=OFF -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_BUILD_BENCH=OFF >/dev/null
nice -n 15 cmake --build "$build" -j2 --target quarnel_fuzz

targets=(${QUARNEL_FUZZ_TARGETS:-fuzz_picture fuzz_jpeg_stream fuzz_key_file fuzz_container})
max_len() {
  case "$1" in
    fuzz_picture) echo 65536 ;;
    fuzz_jpeg_stream) echo 32768 ;;
    *) echo 4096 ;;
  esac
}

# Leaks are findings too; the limits turn runaway allocations and hangs into reports.
common=(-rss_limit_mb=2048 -timeout=10 -print_final_stats=1)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
for t in "${targets[@]}"; do
  corpus="$root/fuzz/corpus/$t"
  if [ "$replay" = 1 ]; then
    echo "== replay $t"
    log=$(mktemp)
    if "$build/fuzz/$t" "${common[@]}" -runs=0 "$corpus" >"$log" 2>&1; then
      grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
    else
      cat "$log" >&2
      echo "!! $t failed on its corpus" >&2
      status=1
    fi
    rm -f "$log"
    continue
  fi
  findings="$root/fuzz/findings/$t"
  mkdir -p "$findings"
  echo "== fuzz $t for ${seconds}s"
  # New interesting inputs go to findings/; the committed corpus is only read.
  nice -n 15 "$build/fuzz/$t" "${common[@]}" -max_len="$(max_len "$t")" -max_total_time="$seconds" \
    -artifact_prefix="$findings/" "$findings" "$corpus" 2>"$findings/log.txt" || status=1
  grep -E '^stat::|SUMMARY|ERROR' "$findings/log.txt" || true
  ls "$findings" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' || true
done
exit $status
