#!/usr/bin/env bash
# The window's keys, its print preview and its floating toolbar on a private
# X server with a window manager (openbox), driven with xdotool as a user
# drives them:
#   - Ctrl+End and Ctrl+Home scroll the grown tree to its end and back,
#     Down by a text line of the drawing and Page Down by the window;
#   - F10 then V opens the print preview from the File menu, Page Down turns
#     its page, End goes to the last page and Home to the first;
#   - the toolbar dragged out by its gripper floats with its caption, the
#     main window stays the active one, a double click on the caption docks
#     it again, and the caption's close button hides it;
#   - closing the window while the preview is open ends the program cleanly.
# Screenshots go to OUTPUT_DIR.
# Usage: e2e_keys.sh PROGRAM OUTPUT_DIR
set -euo pipefail
program=$1
out=$2
mkdir -p "$out"
desktop_tools=xwininfo
. "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
start_program --seed 1

active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }
active || fail "the main window is not the active one at the start"
# A window's place on the screen (X, Y, WIDTH, HEIGHT), without the frame the window manager adds.
geometry() {
  local info
  info=$(xwininfo -id "$1")
  X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/.*Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/.*Height: *//p' <<<"$info")
}
# The count of pixels of one colour in a screenshot.
count() { convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format "%[fx:round(w*h*mean)]" info:; }

# A tree of some hundred keys: several screens and printed pages.
xdotool key --delay 2 --repeat 400 ctrl+i
sleep 1

# Ctrl+End shows the end of the tree, Ctrl+Home its start again.
xdotool key ctrl+Home
sleep 0.3
shot e2e_keys_home.png
xdotool key ctrl+End
sleep 0.3
shot e2e_keys_end.png
xdotool key ctrl+Home
sleep 0.3
shot e2e_keys_home_again.png
cmp -s <(convert "$out/e2e_keys_home.png" rgb:-) <(convert "$out/e2e_keys_end.png" rgb:-) &&
  fail "Ctrl+End did not scroll"
cmp -s <(convert "$out/e2e_keys_home.png" rgb:-) <(convert "$out/e2e_keys_home_again.png" rgb:-) ||
  fail "Ctrl+Home did not come back to the start"
echo "Ctrl+End and Ctrl+Home scroll to the ends"

# Down moves the drawing up by one text line (12 pixels), Page Down by the
# window: after it, one Up brings back the last line the window showed
# before, now at its top.
xdotool key Down
sleep 0.3
shot e2e_keys_down.png
xdotool key ctrl+Home Next
sleep 0.3
shot e2e_keys_page_down.png
xdotool key Up
sleep 0.3
shot e2e_keys_page_down_up.png
xdotool key ctrl+Home
sleep 0.3
geometry "$window"
python3 - "$out" "$X" "$Y" "$WIDTH" "$HEIGHT" <<'PY' || fail "the arrows and Page Down did not move by a line and by the window"
import subprocess, sys
out, x0, y0, width, height = sys.argv[1], *map(int, sys.argv[2:])
def rows(name):
    """The screenshot's rows across the main window, less its right 30 pixels (the scroll bar)."""
    data = subprocess.run(["convert", "%s/%s" % (out, name), "-crop", "%dx%d+%d+%d" % (width - 30, height, x0, y0),
                           "+repage", "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    n = (width - 30) * 3
    return [data[i * n:(i + 1) * n] for i in range(height)]
home, down, page, page_up = (rows(n) for n in ("e2e_keys_home.png", "e2e_keys_down.png", "e2e_keys_page_down.png",
                                                "e2e_keys_page_down_up.png"))
# The view's rows: the longest run that is white at x = 5, left of every box.
runs, start = [], None
for y in range(height + 1):
    white = y < height and home[y][15:18] == b"\xff\xff\xff"
    if white and start is None:
        start = y
    if not white and start is not None:
        runs.append((y - start, start, y))
        start = None
_, top, bottom = max(runs)
print("the view's rows on the screen: %d to %d" % (y0 + top, y0 + bottom - 1))
line = 12
ok = bottom - top > 100 and down[top:bottom - line] == home[top + line:bottom]
print("Down moved the drawing up by one line:", ok)
ok_page = page[top:bottom] != home[top:bottom] and page_up[top:top + line] == home[bottom - line:bottom]
print("Page Down moved it by the window:", ok_page)
sys.exit(0 if ok and ok_page else 1)
PY
echo "Down moves the drawing by a line, Page Down by the window"

# F10 opens the File menu; V is its print preview.
grey_before=$(count "$out/e2e_keys_home.png" "rgb(128,128,128)")
xdotool key F10
sleep 0.3
xdotool key v
sleep 1
shot e2e_preview_before_page_down.png
grey_page1=$(count "$out/e2e_preview_before_page_down.png" "rgb(128,128,128)")
echo "preview grey: $grey_before before, $grey_page1 with the preview"
[ "$grey_page1" -gt $((grey_before + 50000)) ] || fail "F10 V did not open the print preview"
xdotool key Next
sleep 0.5
shot e2e_preview_after_page_down.png
cmp -s <(convert "$out/e2e_preview_before_page_down.png" rgb:-) <(convert "$out/e2e_preview_after_page_down.png" rgb:-) &&
  fail "Page Down did not turn the preview's page"
echo "the preview opened with F10 V and Page Down turned its page"
# End shows the last page, Home the first again.
xdotool key End
sleep 0.5
shot e2e_preview_end.png
cmp -s <(convert "$out/e2e_preview_after_page_down.png" rgb:-) <(convert "$out/e2e_preview_end.png" rgb:-) &&
  fail "End did not go to the last page"
xdotool key Home
sleep 0.5
shot e2e_preview_home.png
cmp -s <(convert "$out/e2e_preview_before_page_down.png" rgb:-) <(convert "$out/e2e_preview_home.png" rgb:-) ||
  fail "Home did not come back to the first page"
echo "End goes to the preview's last page, Home to its first"
xdotool key Escape
sleep 0.5

# Drags the toolbar by its gripper, at the left end of the bar under the
# menu bar, out of the window; $bar is then the floating bar's window.
float_toolbar() {
  geometry "$window"
  echo "main window client area at $X,$Y"
  xdotool mousemove --sync $((X + 5)) $((Y + 34))
  xdotool mousedown 1
  for step in $(seq 1 10); do
    xdotool mousemove --sync $((X + 5 + step * 30)) $((Y + 34 + step * 40))
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 1
  bar=$(xdotool search --onlyvisible --name "^도구 모음$" 2>/dev/null | head -n1 || true)
  [ -n "$bar" ] || fail "the toolbar did not float"
}

# A double click on the floating bar's caption docks it again at the top.
float_toolbar
geometry "$bar"
xdotool mousemove --sync $((X + 30)) $((Y + 8)) click --repeat 2 --delay 80 1
sleep 1
[ -z "$(xdotool search --onlyvisible --name "^도구 모음$" 2>/dev/null || true)" ] ||
  fail "a double click on the caption did not dock the bar"
shot e2e_toolbar_docked_again.png
cmp -s <(convert "$out/e2e_keys_home.png" -crop 1024x88+0+0 rgb:-) \
       <(convert "$out/e2e_toolbar_docked_again.png" -crop 1024x88+0+0 rgb:-) ||
  fail "the bar docked somewhere else than at the top"
active || fail "docking the bar again left the main window inactive"
echo "a double click on the floating bar's caption docks it at the top again"

float_toolbar
shot e2e_toolbar_floating.png
active || fail "floating the toolbar took the active title from the main window"
echo "the toolbar floats in a window of its own; the main window stays active"
geometry "$bar"
convert "$out/e2e_toolbar_floating.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/e2e_toolbar_floating_bar.png"
# A click on a button of the floating bar leaves the main window active too (New).
xdotool mousemove --sync $((X + 30)) $((Y + HEIGHT - 14)) click 1
sleep 0.5
active || fail "a click on the floating toolbar took the active title"
# Its close button, at the right end of its caption.
xdotool mousemove --sync $((X + WIDTH - 9)) $((Y + 8)) click 1
sleep 0.5
[ -z "$(xdotool search --onlyvisible --name "^도구 모음$" 2>/dev/null || true)" ] || fail "the caption's close button did not hide the bar"
active || fail "closing the floating toolbar left the main window inactive"
echo "the caption's close button hides the bar"

# The preview open again, the window closed: the program ends by itself.
kill -0 "$app" 2>/dev/null || fail "the program is gone"
xdotool key F10
sleep 0.3
xdotool key v
sleep 0.5
xdotool key alt+F4
status=
for _ in $(seq 50); do
  if ! kill -0 "$app" 2>/dev/null; then
    wait "$app" && status=0 || status=$?
    break
  fi
  sleep 0.1
done
[ -n "$status" ] || fail "closing the window with the preview open did not end the program"
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "closing the window with the preview open ends the program (status 0)"
