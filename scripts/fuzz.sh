#!/usr/bin/env bash
# Fuzzes each target of the fuzz build (scripts/build.sh fuzz) for a bounded
# time and prints how many inputs it ran. New inputs go to a work folder in the
# build tree, never into the committed corpus; a crash leaves its input in
# build/fuzz/artifacts/ and fails the run.
# Usage: scripts/fuzz.sh [seconds for the tree] (the others get a third of it)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/fuzz"
tree_seconds=${1:-60}
other_seconds=$(( tree_seconds / 3 > 0 ? tree_seconds / 3 : 1 ))

mkdir -p "$build/artifacts"
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  seconds=$other_seconds
  [ "$name" = bptree ] && seconds=$tree_seconds
  work="$build/corpus/$name"
  mkdir -p "$work"
  log="$build/fuzz_$name.log"
  echo "== fuzz: $name for $seconds s"
  ASAN_OPTIONS="detect_leaks=1" \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  "$target" "$work" "$root/tests/fuzz/corpus/$name" \
    -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$name-" >"$log" 2>&1 || {
      tail -n 60 "$log" >&2
      echo "fuzz target $name failed; its input is in $build/artifacts/" >&2
      exit 1
    }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  corpus=$(sed -n 's/^#[0-9]*.*DONE *cov: \([0-9]*\).*corp: \([0-9]*\).*/\1 edges, corpus \2/p' "$log" | tail -n 1)
  echo "   $name: $runs inputs in $seconds s ($corpus)"
done
