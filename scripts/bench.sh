#!/usr/bin/env bash
# Builds the release configuration, runs every benchmark and prints one table:
# figure, value, budget, and whether the budget holds. Each program's full
# output goes to build/release/bench-logs/. Exits 1 when a budget does not hold.
# Usage: scripts/bench.sh [start-up runs (default 21)]
# The drawing options' budgets are ratios to the program of before, run by
# turns: it is built once, from the commit of the day those budgets were set,
# into build/before-<commit>/ (this needs the project's history; without it
# the benchmark falls back to that program's fixed times and says so).
# KORVALITH_BEFORE=<program> names another program of before instead.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-21}
"$root/scripts/deps.sh"
"$root/scripts/build.sh" release >/dev/null
bin="$root/build/release/bench"
logs="$root/build/release/bench-logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen
# Fontconfig's caches as the tests have them (tests/support/fonts_conf.sh):
# a cache found stale is written in the build, never, as root, into the
# system's; the benchmarks and the program of before start the toolkit
# and fontconfig themselves.
FONTCONFIG_FILE=$("$root/tests/support/fonts_conf.sh" "$root/build/release/bench-fonts")
export FONTCONFIG_FILE

before_commit=0adc9bbfabd241733bcae11cf8713d94feedd80f
before_dir="$root/build/before-${before_commit:0:12}"
if [[ -z ${KORVALITH_BEFORE:-} ]] && git -C "$root" cat-file -e "$before_commit^{commit}" 2>/dev/null; then
  if [[ ! -x $before_dir/build/src/app/korvalith ]]; then
    echo "building the program of before (${before_commit:0:12}) ..." >&2
    rm -rf "$before_dir"
    mkdir -p "$before_dir/src"
    git -C "$root" archive "$before_commit" | tar -x -C "$before_dir/src"
    { cmake -S "$before_dir/src" -B "$before_dir/build" -DCMAKE_BUILD_TYPE=Release \
        -DKORVALITH_BUILD_TESTS=OFF -DKORVALITH_BUILD_BENCH=OFF &&
      cmake --build "$before_dir/build" --target korvalith -j"$(nproc)"; } >"$logs/before-build.txt" 2>&1 ||
      { echo "the program of before did not build (see $logs/before-build.txt)" >&2; exit 1; }
  fi
  KORVALITH_BEFORE=$before_dir/build/src/app/korvalith
fi

run() { # name, command...
  local name=$1
  shift
  echo "running $name ..." >&2
  "$@" >"$logs/$name.txt" 2>"$logs/$name.err" || { echo "$name failed (see $logs/$name.err)" >&2; exit 1; }
}

# Repetitions of the repaints and their baselines interleaved in random order,
# so that a change of the machine's load falls on all of them alike.
run draw "$bin/app/bench_draw" --benchmark_enable_random_interleaving=true
run insert "$bin/app/bench_insert"
run zoom "$bin/app/bench_zoom"
run startup "$bin/app/bench_startup" "$runs"
run cli "$bin/app/bench_cli" "$runs" "$root/build/release/src/app/korvalith" ${KORVALITH_BEFORE:+"$KORVALITH_BEFORE"}
run export "$bin/app/bench_export"
run scale "$bin/app/bench_scale"
run edit_scale "$bin/app/bench_edit_scale"
run tree "$bin/app/bench_tree"
run shape "$bin/app/bench_shape"
run treeedit "$bin/app/bench_treeedit"
# Reading every node over the accessibility bus, from another process, in the
# real program on a private X server and D-Bus session; built only with sd-bus.
if [[ -x "$bin/app/bench_atspi" ]]; then
  run atspi "$root/bench/app/bench_atspi.sh" "$bin/app/bench_atspi" "$root/build/release/src/app/korvalith" \
    "$bin/app/atspi_baseline"
else
  echo "FIGURE|reading every node over AT-SPI: bench_atspi was not built (sd-bus, libsystemd-dev)|did not run|-|NO" \
    >"$logs/atspi.txt"
fi
# The work itself, counted by callgrind (only inside the named function of a
# program's --work mode), which repeats from run to run where times on a
# shared machine do not: instructions per insert while one tree of N random
# keys is built (at 10^3, 10^5 and 10^6 keys: they must grow as the levels an
# insert descends, logarithmically), and instructions of one full drawing (at
# 10, 100 and 1000 keys: they must grow as its boxes and texts, linearly).
work_rows() { # program, function, what, per (n or 1), unit, keys...
  local program=$1 function=$2 what=$3 per=$4 unit=$5
  shift 5
  local prev_n="" prev_value="" prev_units=""
  for n in "$@"; do
    local err="$logs/work-$function-$n.err" out="$logs/work-$function-$n.txt"
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="*$function*" \
      "$program" --work "$n" >"$out" 2>"$err" || { echo "work $function $n failed (see $err)" >&2; exit 1; }
    local collected units value
    collected=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$err" | tail -1)
    units=$(awk '/^work /{print $4}' "$out")
    value=$(awk -v c="$collected" -v n="$n" -v per="$per" 'BEGIN{ if (per == "n") printf "%.1f", c / n; else printf "%d", c }')
    echo "FIGURE|$what, $n keys ($units $unit)|$value|report|-"
    if [[ -n $prev_n ]]; then
      awk -v a="$prev_value" -v b="$value" -v ua="$prev_units" -v ub="$units" -v na="$prev_n" -v nb="$n" \
          -v what="$what" -v unit="$unit" 'BEGIN{
        r = b / a; w = ub / ua;
        printf "FIGURE|growth, %s %d -> %d keys (%s %.2fx)|%.2fx|<= %s x1.25|%s\n", what, na, nb, unit, w, r,
               unit, (r <= 1.25 * w ? "yes" : "NO") }'
    fi
    prev_n=$n prev_value=$value prev_units=$units
  done
}
if command -v valgrind >/dev/null; then
  echo "running work (callgrind) ..." >&2
  {
    work_rows "$bin/app/bench_draw" FullDrawingWork "instructions of a full drawing" 1 "boxes and texts" 10 100 1000
    work_rows "$bin/app/bench_tree" InsertWork "instructions per insert" n levels 1000 100000 1000000
  } >"$logs/work.txt"
else
  echo "FIGURE|growth of the work (valgrind is not installed)|-|counted by callgrind|NO" >"$logs/work.txt"
fi
if [[ -x "$bin/bptree/bptree_bench" ]]; then
  run bptree "$bin/bptree/bptree_bench"
fi

# A program that printed no figure at all failed to measure: its row says so.
for name in draw insert zoom startup cli export scale edit_scale tree shape treeedit atspi work; do
  grep -q '^FIGURE|' "$logs/$name.txt" || echo "FIGURE|$name: no figure was measured (see $logs/$name.err)|did not run|-|NO" >>"$logs/$name.txt"
done
table=$(cat "$logs"/{draw,insert,zoom,startup,cli,export,scale,edit_scale,tree,shape,treeedit,atspi,work}.txt | grep '^FIGURE|' | cut -d'|' -f2-)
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
