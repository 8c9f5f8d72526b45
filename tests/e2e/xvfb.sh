# Sourced by the end-to-end scripts: starts a private X server on a display
# number the server picks itself (-displayfd), so that runs side by side never
# share or race for a display, and exports DISPLAY. The caller kills
# $xvfb_pid when it is done (its EXIT trap). -noreset: by default the server
# resets when its last client leaves, and a client that connects during the
# reset is dropped before it is answered ("cannot connect to display"); the
# tests start and end many clients one after another.
# Usage: start_xvfb [WIDTHxHEIGHTxDEPTH]
start_xvfb() {
  local screen=${1:-1024x768x24} fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" &
  xvfb_pid=$!
  local number
  if ! read -r -t 10 number <"$fifo"; then
    rm -f "$fifo"
    echo "Xvfb did not start" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$number"
}

# Waits up to 10 s for a shown window whose title is exactly TITLE and
# prints its id; fails when none came.
# Usage: window=$(wait_for_window TITLE)
wait_for_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# xdotool with a command that waits for the server (--sync), given up after
# 10 s: `windowfocus --sync`, `windowactivate --sync` and `windowmove --sync`
# alone wait for ever when what they wait for never comes (a window manager
# that keeps the focus, a window gone).
# Usage: xdotool_sync COMMAND --sync ARGUMENTS... [more xdotool commands]
xdotool_sync() {
  timeout 10 xdotool "$@"
}
