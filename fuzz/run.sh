#!/usr/bin/env bash
# Runs every fuzz target for a bounded time and fails on any finding:
#   fuzz/run.sh [SECONDS_PER_TARGET]   (default 60)
# Builds the targets (fuzz/build.sh), makes the seed corpora with the
# project's own tools (fuzz/make_corpus.py), then runs the targets side by
# side, as many at once as there are cores. Each target grows its corpus in
# BUILD/corpus/<target>; a crash, leak, time-out or memory blow-up is written
# to BUILD/artifacts/<target>/ and fails the run (the previous run's findings
# move to BUILD/artifacts.previous). Environment: FUZZ_BUILD
# (folder, default build-fuzz in the repo), FUZZ_JOBS (targets at once).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${FUZZ_BUILD:-$root/build-fuzz}"
jobs="${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}"

bash "$root/fuzz/build.sh" "$build" || exit 1
python3 "$root/fuzz/make_corpus.py" "$build/corpus" --orvane "$build/orvane20" || exit 1

# Longest input per target: enough for the seeds and their growth, small
# enough to keep each run fast.
max_len() {
  case "$1" in
    fuzz_cli_options) echo 1024 ;;
    fuzz_pcm_analysis) echo 8192 ;;
    fuzz_roundtrip) echo 4096 ;;
    fuzz_capi_decode) echo 8192 ;;
    *) echo 16384 ;;
  esac
}

targets=()
for t in "$build"/fuzz_*; do
  [ -x "$t" ] && [ -f "$t" ] && targets+=("$(basename "$t")")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets built" >&2; exit 1; }

# Findings of an earlier run are kept one run longer, apart from this one's.
if [ -d "$build/artifacts" ]; then
  rm -rf "$build/artifacts.previous"
  mv "$build/artifacts" "$build/artifacts.previous"
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}:allocator_may_return_null=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}:halt_on_error=1"
running=0
for t in "${targets[@]}"; do
  mkdir -p "$build/artifacts/$t" "$build/corpus/$t"
  echo "fuzz: $t for ${seconds}s"
  "$build/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len="$(max_len "$t")" \
    -artifact_prefix="$build/artifacts/$t/" -print_final_stats=1 "$build/corpus/$t" \
    >"$build/$t.log" 2>&1 &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
for t in "${targets[@]}"; do
  # Slow units are reported but not failures; time-outs (-timeout) are.
  slow=$(find "$build/artifacts/$t" -type f -name 'slow-unit-*' | wc -l)
  findings=$(find "$build/artifacts/$t" -type f ! -name 'slow-unit-*' | wc -l)
  [ "$slow" -gt 0 ] && echo "fuzz: $t: $slow slow input(s) kept in $build/artifacts/$t"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$')
  if [ "$findings" -gt 0 ] || ! grep -q '^Done [0-9]* runs' "$build/$t.log"; then
    echo "fuzz: $t FAILED ($findings finding(s) in $build/artifacts/$t)"
    grep -E 'ERROR|SUMMARY|runtime error|==[0-9]+==' "$build/$t.log" | head -20
    tail -n 40 "$build/$t.log"
    failed=$((failed + 1))
  else
    echo "fuzz: $t passed (${runs:-?} inputs)"
  fi
done
passed=$(( ${#targets[@]} - failed ))
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
