#!/usr/bin/env bash
# Starts korvalith on a private X server, presses Ctrl+I a few times and
# checks on screenshots that the tree grew: more of the window is drawn
# (non-white pixels in the view) after the keys than before. Then starts it
# once more to see that a start on X11 loads no image-format plugin.
# Usage: e2e_ctrl_i.sh PROGRAM OUTPUT_DIR
set -euo pipefail
program=$1
out=$2
mkdir -p "$out"

. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

home=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$home"; }
. "$(dirname "${BASH_SOURCE[0]}")/../support/on_exit.sh"
on_exit cleanup

start_xvfb 1024x768x24
pids+=("$xvfb_pid")

# The program's own settings stay in a folder of this run.
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home QT_QPA_PLATFORM=xcb \
  "$program" --seed 1 &
pids+=($!)

window=$(wait_for_window "제목 없음 - Korvalith") || { echo "the window did not appear"; exit 1; }
title=$(xdotool getwindowname "$window")
echo "window: $title"
[ "$title" = "제목 없음 - Korvalith" ] || { echo "unexpected title"; exit 1; }
sleep 1

# Ink in the window: the count of pixels that are not white.
ink() { convert "$1" -fill black +opaque white -format "%[fx:round(w*h*(1-mean))]" info:; }

xdotool_sync windowactivate --sync "$window" 2>/dev/null || xdotool_sync windowfocus --sync "$window"
import -window root "$out/e2e_before.png"
for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do
  xdotool_sync windowfocus --sync "$window" key ctrl+i
  sleep 0.1
done
sleep 1
import -window root "$out/e2e_after.png"

before=$(ink "$out/e2e_before.png")
after=$(ink "$out/e2e_after.png")
echo "ink before: $before, after: $after"
[ "$after" -gt "$before" ] || { echo "the tree did not grow on screen"; exit 1; }
echo "the tree grew"

# As the window shows, X11 asks for its icon: the start still loads no
# image-format plugin of Qt's (the program decodes its bitmaps and icons
# itself; Qt's readers load every plugin installed before they read).
plugins=$(HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home QT_QPA_PLATFORM=xcb \
  KORVALITH_FIRST_PAINT_EXIT=1 LD_DEBUG=files "$program" 2>&1 >/dev/null | grep -c "/imageformats/" || true)
echo "image-format plugins loaded by a start: $plugins"
[ "$plugins" -eq 0 ] || { echo "the start loaded image-format plugins"; exit 1; }
