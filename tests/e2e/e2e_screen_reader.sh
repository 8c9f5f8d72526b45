#!/usr/bin/env bash
# Reads korvalith as a screen reader does: the real program on a private X
# server with its own D-Bus session and accessibility bus, walked from the
# desktop over AT-SPI (e2e_screen_reader.py). Screenshots go to OUTPUT_DIR.
# Usage: e2e_screen_reader.sh PROGRAM OUTPUT_DIR
set -euo pipefail
program=$1
out=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$out"

. "$here/xvfb.sh"
. "$here/../support/tree_colours.sh"
# What the reader looks for on the screen: the leaves' outline.
export KORVALITH_TEST_LEAF_RGB
KORVALITH_TEST_LEAF_RGB=$(tree_rgb kTreeLeafColour)

home=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$home"; }
. "$(dirname "${BASH_SOURCE[0]}")/../support/on_exit.sh"
on_exit cleanup

start_xvfb 1024x768x24
pids+=("$xvfb_pid")
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Everything of the run, the buses included, stays in a folder of its own.
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home XDG_DATA_HOME=$home/.local/share
dbus-run-session -- bash -c '
  set -euo pipefail
  program=$1; out=$2; here=$3
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" --seed 1 &
  app=$!
  trap "kill $app 2>/dev/null || true" EXIT
  . "$here/xvfb.sh"
  window=$(wait_for_window "제목 없음 - Korvalith") || { echo "the window did not appear"; exit 1; }
  xdotool_sync windowfocus --sync "$window"
  sleep 1
  # The system interpreter, the one with the pyatspi package.
  /usr/bin/python3 "$here/e2e_screen_reader.py" "$window" "$out"
' bash "$program" "$out" "$here"
