#!/usr/bin/env bash
# Orca, the desktop's screen reader, reading the real program: both on a
# private X server with their own D-Bus session and accessibility bus. What
# Orca speaks is read from its debug log ("SPEECH OUTPUT: '...'" lines, the
# same whether a speech server runs or not), so no sound and no speech
# server are needed. Ctrl+I inserts a key, and Orca speaks the node that
# took it, by the keys it now holds; Page Down takes the reader to a node the
# window shows, and Orca speaks that one.
# Usage: e2e_orca.sh PROGRAM OUTPUT_DIR
set -euo pipefail
program=$1
out=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$out"
command -v orca >/dev/null || { echo "orca is missing (scripts/deps.sh test installs it)"; exit 1; }

. "$here/xvfb.sh"

home=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$home"; }
. "$(dirname "${BASH_SOURCE[0]}")/../support/on_exit.sh"
on_exit cleanup

# The keys each Ctrl+I adds, in order: the command draws the same keys
# from the same seed (one line of the dump a level, the leaves last).
seed=1
keys_after() { "$program" --seed $seed --insert "$1" --dump | tail -n1 | tr -d '[]' | tr ' ' '\n' | sort -n; }
new_keys=
for n in 1 2 3 4 5; do
  new_keys+="$(comm -13 <(keys_after $((n - 1))) <(keys_after $n)) "
done
echo "the keys Ctrl+I adds: $new_keys"

start_xvfb 1024x768x24
pids+=("$xvfb_pid")
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Everything of the run, the buses and Orca's settings included, stays in a folder of its own.
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home XDG_DATA_HOME=$home/.local/share \
  XDG_CACHE_HOME=$home/.cache GSETTINGS_BACKEND=memory
log=$out/e2e_orca_debug.log
rm -f "$log"
dbus-run-session -- bash -c '
  set -euo pipefail
  program=$1; out=$2; here=$3; log=$4; seed=$5; new_keys=$6
  . "$here/xvfb.sh"
  fail() { echo "FAIL: $*"; exit 1; }
  # What Orca has said so far, one utterance a line.
  spoken() { tr -d "\r" <"$log" 2>/dev/null | sed -n "s/.*SPEECH OUTPUT: '\''\([^'\'']*\)'\''.*/\1/p" || true; }
  # Waits up to 10 s for Orca to say something matching the pattern after line $1 of what it said.
  wait_spoken() {
    local after=$1 pattern=$2
    for _ in $(seq 100); do
      spoken | tail -n +$((after + 1)) | grep -q -- "$pattern" && return 0
      sleep 0.1
    done
    return 1
  }

  # Orca writes its debug lines through a buffer that a file fills only in
  # blocks of 8 KiB; on a terminal they go out line by line. So it writes
  # them on the terminal that script(1) gives it, and script copies them
  # into the log as they come.
  # Orca starts only where no other Orca of the same user runs: runs of
  # this test in other build trees take turns, and the one before is gone.
  exec 9>/tmp/korvalith-e2e-orca.lock
  flock -w 25 9 || fail "another run of this test kept Orca for 25 s"
  for _ in $(seq 50); do pgrep -u "$(id -u)" -x orca >/dev/null || break; sleep 0.1; done
  pgrep -u "$(id -u)" -x orca >/dev/null && fail "another Orca of this user is running (Orca allows one)"
  script -q -f -c "orca --debug-file=/dev/tty --user-prefs=$HOME/orca" "$log" </dev/null >/dev/null &
  orca=$!
  # Ends Orca (the child of script) and waits for it to be gone.
  stop_orca() {
    local pid
    pid=$(pgrep -P "$orca" -x orca || true)
    kill "$orca" $pid 2>/dev/null || true
    for _ in $(seq 50); do [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  }
  trap stop_orca EXIT
  wait_spoken 0 "Screen reader on" || fail "Orca did not start"

  QT_QPA_PLATFORM=xcb "$program" --seed "$seed" &
  app=$!
  trap "kill $app 2>/dev/null || true; stop_orca" EXIT
  window=$(wait_for_window "제목 없음 - Korvalith") || fail "the window did not appear"
  xdotool_sync windowfocus --sync "$window"
  # The window comes with the drawing, and the reader on its one node.
  wait_spoken 0 "리프 노드: " || fail "Orca did not read the node the reader is on"
  echo "Orca read the window:"
  spoken | sed "s/^/  /"

  # Each insert: Orca speaks the leaf that took the key, by its keys and
  # values. The first ones go into the leaf the reader is on, the fifth
  # splits it and goes into a new one.
  for key in $new_keys; do
    before=$(spoken | wc -l)
    xdotool key ctrl+i
    wait_spoken "$before" "^리프 노드: \(.*, \)\?$key [^,]*\(, .*\)\?\.\?$" ||
      { spoken | tail -n +$((before + 1)); fail "Orca did not speak the leaf with the new key $key after Ctrl+I"; }
    echo "after Ctrl+I (key $key), Orca said:"
    spoken | tail -n +$((before + 1)) | sed "s/^/  /"
  done
  import -window root "$out/e2e_orca_inserts.png"
  kill $app
  wait $app 2>/dev/null || true

  # A tree of many windows: Page Down takes the reader along to a node that
  # the window shows, and Orca speaks it.
  QT_QPA_PLATFORM=xcb "$program" --seed "$seed" --insert 300 &
  app=$!
  trap "kill $app 2>/dev/null || true; stop_orca" EXIT
  window=$(wait_for_window "제목 없음 - Korvalith") || fail "the second window did not appear"
  xdotool_sync windowfocus --sync "$window"
  wait_spoken "$(spoken | wc -l)" "노드: " || true
  sleep 0.5
  before=$(spoken | wc -l)
  xdotool key Next
  wait_spoken "$before" "^리프 노드: \|^인덱스 노드: " || { spoken | tail -n +$((before + 1)); fail "Orca said no node after Page Down"; }
  echo "after Page Down, Orca said:"
  spoken | tail -n +$((before + 1)) | sed "s/^/  /"
  import -window root "$out/e2e_orca_window.png"
' bash "$program" "$out" "$here" "$log" "$seed" "$new_keys"
echo "Orca speaks the node an insert changed, and the node Page Down brings into sight"
