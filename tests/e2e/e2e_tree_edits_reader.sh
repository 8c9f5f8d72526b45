#!/usr/bin/env bash
# The view's context menu, a find and a deletion's steps read over AT-SPI: the real program on a
# private X server with its own D-Bus session and accessibility bus
# (e2e_tree_edits_reader.py).
# Usage: e2e_tree_edits_reader.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# A window manager gives the focus back to the main window when a dialog closes.
. "$here/desktop.sh"

export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home XDG_DATA_HOME=$home/.local/share
dbus-run-session -- bash -c '
  set -euo pipefail
  program=$1; here=$2
  # --seed 1 starts the tree with the key 383.
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" --seed 1 --keys 10,20,30,40 &
  app=$!
  trap "kill $app 2>/dev/null || true" EXIT
  . "$here/xvfb.sh"
  window=$(wait_for_window "제목 없음 - Korvalith") || { echo "the window did not appear"; exit 1; }
  xdotool_sync windowactivate --sync "$window"
  sleep 1
  /usr/bin/python3 "$here/e2e_tree_edits_reader.py" "$window" 383
' bash "$program" "$here"
