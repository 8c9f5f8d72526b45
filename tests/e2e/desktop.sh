# Sourced by the end-to-end scripts that drive the real window as a person
# does: a private X server (xvfb.sh) with a window manager (openbox), and a
# fresh home that the program's settings and runtime files go to. Defines
# $home, $pids (killed at exit, the home removed), fail and start_program,
# and the drawing's colours (tree_colour, ../support/tree_colours.sh).
# Usage: [desktop_tools="TOOL..."] . desktop.sh   (tools needed besides openbox and xprop)
for tool in openbox xprop ${desktop_tools:-}; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh installs it)"; exit 1; }
done

. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../support/tree_colours.sh"

home=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$home"; }
. "$(dirname "${BASH_SOURCE[0]}")/../support/on_exit.sh"
on_exit cleanup
fail() { echo "FAIL: $*"; exit 1; }

start_xvfb 1024x768x24
pids+=("$xvfb_pid")

HOME=$home XDG_CONFIG_HOME=$home/.config openbox --sm-disable &
pids+=($!)
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "the window manager did not start"

# Starts the program with ARGS in the fresh home (its process in $app) and
# waits for its untitled main window ($window), active and at 40,40.
start_program() {
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home QT_QPA_PLATFORM=xcb "$program" "$@" &
  app=$!
  pids+=($app)
  window=$(wait_for_window "제목 없음 - Korvalith") || fail "the window did not appear"
  xdotool_sync windowactivate --sync "$window"
  xdotool_sync windowmove --sync "$window" 40 40
  sleep 0.5
}

# Screenshots into $out: the whole screen, the main window.
shot() { import -window root "$out/$1"; }
window_shot() { import -window "$window" "$out/$1"; }
# Whether two screenshots of $out have the same pixels.
same() { cmp -s <(convert "$out/$1" rgb:-) <(convert "$out/$2" rgb:-); }
# The count of pixels of one colour in a screenshot.
count() { convert "$out/$1" -fill black +opaque "$2" -fill white -opaque "$2" -format "%[fx:round(w*h*mean)]" info:; }
gone() { # waits up to 5 s for no shown window titled $1
  for _ in $(seq 50); do
    [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)" ] && return 0
    sleep 0.1
  done
  return 1
}
