#!/usr/bin/env bash
# Builds the release configuration, runs every benchmark and prints one table:
# figure, value, budget, and whether the budget holds. Each program's full
# output goes to build/release/bench-logs/. Exits 1 when a budget does not hold.
# Usage: scripts/bench.sh [start-up runs (default 21)]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-21}
"$root/scripts/build.sh" release >/dev/null
bin="$root/build/release/bench"
logs="$root/build/release/bench-logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen

run() { # name, command...
  local name=$1
  shift
  echo "running $name ..." >&2
  "$@" >"$logs/$name.txt" 2>"$logs/$name.err" || { echo "$name failed (see $logs/$name.err)" >&2; exit 1; }
}

run draw "$bin/app/bench_draw"
run insert "$bin/app/bench_insert"
run startup "$bin/app/bench_startup" "$runs"
run tree "$bin/app/bench_tree"
if [[ -x "$bin/bptree/bptree_bench" ]]; then
  run bptree "$bin/bptree/bptree_bench"
fi

table=$(cat "$logs"/{draw,insert,startup,tree}.txt | grep '^FIGURE|' | cut -d'|' -f2-)
{
  echo "| figure | value | budget | holds |"
  echo "|---|---|---|---|"
  while IFS='|' read -r name value budget holds; do
    echo "| $name | $value | $budget | $holds |"
  done <<<"$table"
} | tee "$logs/table.md"
if grep -q '| NO |$' "$logs/table.md"; then
  echo "some budgets do not hold" >&2
  exit 1
fi
echo "every budget holds" >&2
