#!/usr/bin/env bash
# The program as a native Wayland client (Qt's wayland platform plugin, no X
# display) under the weston compositor, photographed through the compositor's
# screenshooter. Passes when the window shows exactly the drawing that the
# program renders into a PNG for the same tree:
#  1. weston's headless backend: the program starts with --seed 1 --insert 12
#     and paints that tree.
#  2. Ctrl+I: the headless backend has no seat (no keyboard at all), and weston
#     offers no virtual-keyboard protocol for a tool such as wtype. So the keys
#     go through weston's X11 backend instead, nested in a private Xvfb: the X
#     keyboard is weston's seat, xdotool types into weston's X window, and
#     weston hands the keys to the program as Wayland key events. The program
#     starts with --seed 1 --insert 4 and twelve presses of Ctrl+I must give
#     the tree of --insert 16.
#  3. With BARS_TEST_PROGRAM (the platform's test program): its Wayland cases
#     of the bars, which are disabled in the ordinary runs, on the headless
#     compositor.
# Screenshots are left in OUTPUT_DIR.
# Usage: wayland_ctrl_i.sh PROGRAM OUTPUT_DIR [BARS_TEST_PROGRAM]
set -euo pipefail
program=$1
out=$2
bars_tests=${3:-}
mkdir -p "$out"
. "$(dirname "${BASH_SOURCE[0]}")/../support/tree_colours.sh"
index_outline=$(tree_colour kTreeIndexColour)

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
. "$(dirname "${BASH_SOURCE[0]}")/../support/on_exit.sh"
# xdotool_sync (the X server beside weston is this script's own)
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/xvfb.sh"
on_exit cleanup
mkdir -p "$work/run" "$work/shots" "$work/home"
chmod 700 "$work/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

fail() { echo "FAIL: $*"; for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }; done; exit 1; }

for n in 4 12 16; do
  QT_QPA_PLATFORM=offscreen "$program" --seed 1 --insert $n --render "$out/wayland_expected_$n.png"
done

# Starts weston on a socket in this run's runtime folder and waits for it.
start_weston() { # socket, backend options...
  local socket=$1
  shift
  weston --socket="$socket" --idle-time=0 --no-config --debug --log="$work/$socket.log" "$@" \
    >"$work/$socket.out.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 300); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && WAYLAND_DISPLAY=$socket weston-info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "weston did not start ($*)"
}

# The whole output of the compositor, as weston-screenshooter takes it.
screenshot() { # socket, file
  rm -f "$work/shots"/*.png
  (cd "$work/shots" && WAYLAND_DISPLAY=$1 weston-screenshooter) >/dev/null 2>&1 || return 1
  local shot
  shot=$(ls "$work/shots"/*.png 2>/dev/null | head -n1)
  [ -n "$shot" ] && mv "$shot" "$2"
}

# The top-left corner of the first index box: the bounding box of the
# pixels of the index boxes' outline colour, as X Y.
index_corner() { convert "$1" -alpha off -fill black +opaque "$index_outline" -fill white -opaque "$index_outline" -format '%@\n' info: 2>/dev/null |
  sed -n 's/^[0-9]*x[0-9]*+\([0-9]*\)+\([0-9]*\)$/\1 \2/p'; }

# Whether the screenshot shows the expected drawing pixel for pixel, placed
# where its first index box is.
shows_drawing() { # screenshot, expected
  local sx sy ex ey size
  read -r sx sy < <(index_corner "$1") || return 1
  read -r ex ey < <(index_corner "$2") || return 1
  size=$(convert "$2" -format '%wx%h' info:)
  convert "$1" -alpha off -crop "$size+$((sx - ex))+$((sy - ey))" +repage "$work/crop.png" || return 1
  convert "$2" -alpha off "$work/expected.png" || return 1
  local differing
  differing=$(compare -metric AE "$work/crop.png" "$work/expected.png" null: 2>&1 || true)
  [ "$differing" = 0 ]
}

# Takes screenshots until the drawing shows (at most 60 s: a sanitizer build
# on a loaded machine starts slowly); the last one is kept.
wait_for_drawing() { # socket, expected, kept screenshot, program's pid
  for _ in $(seq 300); do
    kill -0 "$4" 2>/dev/null || fail "the program ended (see $work)"
    if screenshot "$1" "$3" && shows_drawing "$3" "$2"; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}

start_program() { # socket, arguments...
  local socket=$1
  shift
  env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$program" "$@" >"$work/program-$socket.log" 2>&1 &
  pids+=($!)
  program_pid=$!
}

# 1. The headless backend: starts and paints.
start_weston headless --backend=headless-backend.so --use-pixman --width=1024 --height=768
start_program headless --seed 1 --insert 12
wait_for_drawing headless "$out/wayland_expected_12.png" "$out/wayland_headless.png" "$program_pid" ||
  fail "the headless compositor never showed the drawing of --seed 1 --insert 12 (see $out/wayland_headless.png)"
echo "headless weston: the window shows the drawing of --seed 1 --insert 12, pixel for pixel"

if [ -n "$bars_tests" ]; then
  # The test program gives itself a runtime folder of its own: the socket by its
  # path. In a sanitizer build, no leak check at the exit of this run: the
  # Wayland client library and the graphics driver's EGL set-up keep memory
  # until then, some of it in a library already unloaded, which no
  # suppression can name. The bars' own leaks are checked in the offscreen
  # runs of the same test program.
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/headless QT_QPA_PLATFORM=wayland "$bars_tests" --gtest_also_run_disabled_tests \
    '--gtest_filter=WaylandBarsTest.DISABLED_UnderWayland*' >"$work/bars.log" 2>&1 ||
    { cat "$work/bars.log"; fail "the bars' Wayland cases"; }
  grep -q '^\[  PASSED  \] 2 tests' "$work/bars.log" || { cat "$work/bars.log"; fail "the bars' Wayland cases did not all run"; }
  echo "headless weston: the bars' Wayland cases passed (a toolbar that does not float, no lock indicators)"
fi

# 2. Keys through weston's X11 backend in a private X server.
exec 3>"$work/display"
# -noreset: a client connecting while the server resets after its last
# client left would be dropped.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
start_weston nested --backend=x11-backend.so --use-pixman --width=1000 --height=740
weston_window=$(xwininfo -root -tree | awk '/"Weston Compositor/ { print $1; exit }')
[ -n "$weston_window" ] || fail "weston's X window was not found"

start_program nested --seed 1 --insert 4
wait_for_drawing nested "$out/wayland_expected_4.png" "$out/wayland_keys_before.png" "$program_pid" ||
  fail "the nested compositor never showed the drawing of --seed 1 --insert 4"
xdotool_sync windowfocus --sync "$weston_window" || fail "weston's X window never took the keyboard focus"
for _ in $(seq 12); do
  xdotool key ctrl+i
  sleep 0.1
done
wait_for_drawing nested "$out/wayland_expected_16.png" "$out/wayland_keys_after.png" "$program_pid" ||
  fail "twelve presses of Ctrl+I did not give the drawing of --insert 16 (see $out/wayland_keys_after.png)"
echo "weston with a keyboard: twelve presses of Ctrl+I grew the tree to the drawing of --insert 16, pixel for pixel"
