#!/usr/bin/env bash
# Builds the release configuration, runs every benchmark and prints one table:
# figure, value, budget, and whether the budget holds, under a head with the
# run's wall time and the machine's load at its start and end. Each program's
# full output goes to build/release/bench-logs/. Exits 1 when a budget does
# not hold or a figure did not run: a program that failed or printed nothing,
# a row that says it did not run, or an expected row missing (the list below).
# Usage: scripts/bench.sh [start-up runs (default 21)]
# The drawing options' budgets are ratios to the program of before, run by
# turns: it is built once, from the commit of the day those budgets were set,
# into build/before-<commit>/ (this needs the project's history; without it
# the benchmark falls back to that program's fixed times and says so).
# KORVALITH_BEFORE=<program> names another program of before instead.
set -euo pipefail
started=$(date +%s)
started_at=$(date '+%Y-%m-%d %H:%M %Z')
load_at_start=$(uptime)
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

# A program that fails keeps the rows it printed, and a row that says so
# fails the run; the programs after it still run.
run() { # name, command...
  local name=$1 status=0
  shift
  echo "running $name ..." >&2
  "$@" >"$logs/$name.txt" 2>"$logs/$name.err" || status=$?
  if ((status != 0)); then
    echo "$name failed with status $status (see $logs/$name.err)" >&2
    echo "FIGURE|$name: the program failed with status $status (see $logs/$name.err)|did not run|-|NO" >>"$logs/$name.txt"
  fi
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
    local collected="" units="" value
    if valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="*$function*" \
        "$program" --work "$n" >"$out" 2>"$err"; then
      collected=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$err" | tail -1)
      units=$(awk '/^work /{print $4}' "$out")
    fi
    if [[ -z $collected || -z $units ]]; then
      echo "work $function $n failed (see $err)" >&2
      echo "FIGURE|$what, $n keys: callgrind counted nothing (see $err)|did not run|report|NO"
      prev_n=""
      continue
    fi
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

programs=(draw insert zoom startup cli export scale edit_scale tree shape treeedit atspi work)
# The rows each program must print, by the start of their names (a name
# listed twice must come twice): one missing is a figure that did not run,
# and its row says so. The growth rows reach 10^6 keys.
steps=("1000 -> 10000 keys" "10000 -> 100000 keys" "100000 -> 1000000 keys")
expected_rows() {
  local what step
  for what in "repaint 800x600, top (1000 keys)" "repaint 800x600, middle (1000 keys)" \
      "repaint 800x600, end (1000 keys)"; do
    echo "draw|$what"
    echo "draw|  against hand-culled QPainter, kept layouts, culled text by text"
    echo "draw|  against the same with each distinct text painted once into an image and blitted"
  done
  printf 'draw|%s\n' "  scroll positions where the program and the cached-image baseline differ" \
    "  memory of the texts' images the program keeps" "full drawing, recording context (1000 keys)" \
    "full drawing, image" "growth, full drawing 10 -> 100 keys" "growth, full drawing time 100 -> 1000 keys" \
    "growth, walk alone 100 -> 1000 keys" "growth, viewport painting 10 -> 100 keys" \
    "growth, viewport painting 100 -> 1000 keys" "growth, viewport repaint with walk 100 -> 1000 keys"
  printf 'insert|%s\n' "insert to pixels, Ctrl+I that inserts, tree being built" \
    "insert to pixels, Ctrl+I to end of repaint, full tree, view at top" \
    "insert to pixels, Ctrl+I to end of repaint, full tree, view in middle"
  for what in top middle; do
    printf 'zoom|%s\n' "repaint at 25 % zoom, 10^6 keys, view at the $what" \
      "repaint at 100 %, 10^6 keys, view at the $what" "repaint at 25 % against 100 %, view at the $what"
  done
  printf 'startup|%s\n' "start-up to first paint" "peak memory at first paint" "  against the same window in English" \
    "  against the empty QMainWindow"
  printf 'cli|%s\n' "--dump, 1000 keys, whole process" "--render x.svg, 1000 keys, whole process"
  printf 'export|%s\n' "PNG export, 1000 keys" "PNG size, 1000 keys" "PNG export against Graphviz dot -Tpng" \
    "PNG size against optipng -o2" "PNG export time against optipng -o2's"
  for what in "full drawing, recording context" "SVG export" "PNG export" "PDF export" \
      "print of pages 2 and 3 to a PDF file" "print preview, the pages laid out" \
      "print preview, a page in the middle drawn" "repaint 800x600 at the end" \
      "names and descriptions of every accessible node"; do
    for step in "${steps[@]}"; do echo "scale|growth, $what $step"; done
  done
  echo "scale|memory at the peak of the PNG export"
  echo "scale|the last box at the end of a drawing taller than 2^24 units (10^6 keys)"
  for what in "find of a present key and the repaint it brings" \
      "insert dialog's list of 20 new keys and the repaint it brings"; do
    for step in "${steps[@]}"; do echo "edit_scale|growth, $what $step"; done
  done
  printf 'tree|%s\n' "tree bytes per entry, 1000 keys" "tree bytes per entry, 10^6 keys" \
    "insert, 10^6 random keys: order 4 against std::map" "insert, 10^6 random keys: order 64 against absl::btree_map" \
    "growth, insert time 100000 -> 1000000 keys" "delete, 10^6 random keys: order 64 against absl::btree_map" \
    "delete, 10^6 random keys: order 4 against std::map"
  printf 'shape|%s\n' "shape layout: repaint 800x600 amid the leaves, 10^5 keys" "growth, shape layout repaint"
  printf 'treeedit|%s\n' "batch insert of 10^6 keys" "find in a 10^6-key tree" "history records of 10^6 steps"
  for what in "the first reading of every node's name, description and child count over AT-SPI" \
      "a reading again of every node's name, description and child count over AT-SPI" \
      "the program's own time in the first reading" "the program's own time in a reading again"; do
    for step in "${steps[@]}"; do echo "atspi|growth, $what $step"; done
  done
  printf 'atspi|%s\n' "the program's own time in a reading again, 10000 keys, against the leanest Qt program" \
    "the program's own time in a reading again, 100000 keys, against the leanest Qt program"
  if command -v valgrind >/dev/null; then
    printf 'work|%s\n' "growth, instructions of a full drawing 10 -> 100 keys" \
      "growth, instructions of a full drawing 100 -> 1000 keys" "growth, instructions per insert 1000 -> 100000 keys" \
      "growth, instructions per insert 100000 -> 1000000 keys"
  fi
}
for name in "${programs[@]}"; do
  [[ -f $logs/$name.txt ]] || : >"$logs/$name.txt"
  # A program that printed no figure at all failed to measure: its row says so.
  err=$logs/$name.err
  [[ -f $err ]] || err=$logs
  grep -q '^FIGURE|' "$logs/$name.txt" || echo "FIGURE|$name: no figure was measured (see $err)|did not run|-|NO" >>"$logs/$name.txt"
  expected_rows | awk -F'|' -v name="$name" '$1 == name { print substr($0, length(name) + 2) }' >"$logs/$name.expected"
  awk -v name="$name" '
    NR == FNR { want[++n] = $0; next }
    /^FIGURE\|/ { row[++m] = substr($0, 8) }
    END {
      for (i = 1; i <= n; ++i) {
        found = 0
        for (j = 1; j <= m && !found; ++j)
          if (!used[j] && substr(row[j], 1, length(want[i])) == want[i]) { used[j] = 1; found = 1 }
        if (!found) printf "FIGURE|%s: a row missing, \"%s\"|did not run|-|NO\n", name, want[i]
      }
    }' "$logs/$name.expected" "$logs/$name.txt" >"$logs/$name.missing"
  cat "$logs/$name.missing" >>"$logs/$name.txt"
done
# The tree's own benchmarks print no row of the table but the one of their
# failure.
table=$(for name in "${programs[@]}" bptree; do [[ ! -f $logs/$name.txt ]] || cat "$logs/$name.txt"; done |
  grep '^FIGURE|' | cut -d'|' -f2-)
elapsed=$(($(date +%s) - started))
load_at_end=$(uptime)
{
  echo "scripts/bench.sh, started $started_at: $((elapsed / 60)) min $((elapsed % 60)) s wall time, the build included"
  echo
  echo "- \`uptime\` at the start: $(sed 's/^ *//' <<<"$load_at_start")"
  echo "- \`uptime\` at the end: $(sed 's/^ *//' <<<"$load_at_end")"
  echo
  echo "| figure | value | budget | holds |"
  echo "|---|---|---|---|"
  # A figure that did not run fails, whether its budget is one or a report.
  while IFS='|' read -r name value budget holds; do
    [[ $value == *"did not run"* || $value == "not run"* ]] && holds=NO
    echo "| $name | $value | $budget | $holds |"
  done <<<"$table"
} | tee "$logs/table.md"
if grep -q '| NO |$' "$logs/table.md"; then
  echo "some budgets do not hold, or figures did not run" >&2
  exit 1
fi
echo "every budget holds" >&2
