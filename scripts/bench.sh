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
# The tree's work: instructions per insert (callgrind counts only InsertWork,
# the building of one tree of N random keys), at 10^3, 10^5 and 10^6 keys.
# They must grow as the levels an insert descends do (logarithmically).
work_rows() {
  local prev_n="" prev_ipi="" prev_levels=""
  for n in 1000 100000 1000000; do
    local err="$logs/work-$n.err" out="$logs/work-$n.txt"
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='*InsertWork*' \
      "$bin/app/bench_tree" --work "$n" >"$out" 2>"$err" || { echo "work $n failed (see $err)" >&2; exit 1; }
    local collected levels ipi
    collected=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$err" | tail -1)
    levels=$(awk '/^work /{print $4}' "$out")
    ipi=$(awk -v c="$collected" -v n="$n" 'BEGIN{printf "%.1f", c / n}')
    echo "FIGURE|work, instructions per insert, $n keys ($levels levels)|$ipi|report|-"
    if [[ -n $prev_n ]]; then
      awk -v a="$prev_ipi" -v b="$ipi" -v la="$prev_levels" -v lb="$levels" -v na="$prev_n" -v nb="$n" 'BEGIN{
        r = b / a; w = lb / la;
        printf "FIGURE|growth, insert work %d -> %d keys (levels %.2fx)|%.2fx|<= levels x1.25|%s\n", na, nb, w, r, (r <= 1.25 * w ? "yes" : "NO") }'
    fi
    prev_n=$n prev_ipi=$ipi prev_levels=$levels
  done
}
if command -v valgrind >/dev/null; then
  echo "running work (callgrind) ..." >&2
  work_rows >"$logs/work.txt"
else
  echo "FIGURE|growth, insert work (valgrind not installed)|-|<= levels x1.25|NO" >"$logs/work.txt"
fi
if [[ -x "$bin/bptree/bptree_bench" ]]; then
  run bptree "$bin/bptree/bptree_bench"
fi

table=$(cat "$logs"/{draw,insert,startup,tree,work}.txt | grep '^FIGURE|' | cut -d'|' -f2-)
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
