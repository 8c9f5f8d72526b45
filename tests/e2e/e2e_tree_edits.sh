#!/usr/bin/env bash
# The view's context menu on a private X server with a window manager
# (openbox), driven with xdotool as a user drives it:
#   - the Menu key and Shift+F10 open it;
#   - "키 삽입" with a bad token tells one message and inserts nothing, then
#     "5, 15, 25, 35, 45" goes in and its last entry shows highlighted;
#   - "키 찾기" highlights the path to 25;
#   - "삽입·삭제 단계" opens the step window, Left and Home move it, Escape closes it;
#   - "키 삭제" refuses a bad token, deletes a list, and the steps show the
#     borrow, the merge and the root that shrank, marked;
#   - Ctrl+Plus, Ctrl+Minus and Ctrl+0 zoom, and at 100 % with nothing
#     highlighted the window is pixel for pixel what it was.
# Screenshots go to OUTPUT_DIR.
# Usage: e2e_tree_edits.sh PROGRAM OUTPUT_DIR
set -euo pipefail
program=$1
out=$2
mkdir -p "$out"
. "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
start_program --seed 1

# The view's menu, opened with Shift+F10, and an item chosen by its mnemonic.
choose() {
  xdotool key shift+F10
  sleep 0.5
  xdotool key "$1"
  sleep 0.3
}

# The step window, opened with the menu (its window id in $steps).
open_steps() {
  choose s
  steps=""
  for _ in $(seq 50); do
    steps=$(xdotool search --onlyvisible --name "^단계 " 2>/dev/null | head -n1 || true)
    [ -n "$steps" ] && break
    sleep 0.1
  done
  [ -n "$steps" ] || fail "the step window did not open"
  xdotool_sync windowactivate --sync "$steps" 2>/dev/null || true
}
step_shows() { # presses $1 in the step window and waits for the caption $2
  xdotool key "$1"
  for _ in $(seq 30); do
    [ "$(xdotool getwindowname "$steps")" = "$2" ] && return 0
    sleep 0.1
  done
  fail "$1 shows '$(xdotool getwindowname "$steps")', not '$2'"
}

window_shot e2e_edits_start.png

# The Menu key and Shift+F10 each open the menu; Escape closes it.
for key in Menu shift+F10; do
  xdotool key "$key"
  sleep 0.5
  shot "e2e_edits_menu_$key.png"
  xdotool key Escape
  sleep 0.3
  shot e2e_edits_menu_closed.png
  same "e2e_edits_menu_$key.png" e2e_edits_menu_closed.png && fail "$key showed no menu"
done
echo "the Menu key and Shift+F10 open the view's menu"

# A bad token: one message, nothing inserted.
choose k
dialog=$(wait_for_window "키 삽입") || fail "the insert dialog did not open"
xdotool type --delay 20 "5 x 7"
xdotool key Return
box=$(wait_for_window "Korvalith") || fail "no message for the bad token"
sleep 0.3
shot e2e_edits_insert_error.png
xdotool key Return
gone "Korvalith" || fail "the message did not close"
# The dialog is still there, its field's text chosen: typing replaces it.
xdotool search --onlyvisible --name "^키 삽입\$" >/dev/null || fail "the dialog closed on a bad token"
xdotool type --delay 20 "5, 15, 25, 35, 45"
xdotool key Return
gone "키 삽입" || fail "the insert dialog did not close"
sleep 0.5
window_shot e2e_edits_inserted.png
[ "$(count e2e_edits_inserted.png "$(tree_colour kTreeEntryFill)")" -gt 100 ] || fail "the last new key's entry is not highlighted"
echo "a bad token is refused with one message; the keys went in and the last entry is highlighted"

# Find 25: the path is highlighted.
choose f
wait_for_window "키 찾기" >/dev/null || fail "the find dialog did not open"
xdotool type --delay 20 "25"
xdotool key Return
gone "키 찾기" || fail "the find dialog did not close"
sleep 0.5
window_shot e2e_edits_find.png
[ "$(count e2e_edits_find.png "$(tree_colour kTreePathFill)")" -gt 100 ] || fail "the path of the find is not highlighted"
echo "find highlights the path"

# The step window: its caption follows Left and Home; Escape closes it.
open_steps
title=$(xdotool getwindowname "$steps")
[ "$title" = "단계 6 / 6: 키 45 삽입" ] || [[ "$title" == "단계 6 / 6: 키 45 삽입,"* ]] || fail "the last step reads '$title'"
xdotool key Left
sleep 0.3
title=$(xdotool getwindowname "$steps")
[[ "$title" == "단계 5 / 6: 키 35 삽입"* ]] || fail "Left shows '$title'"
xdotool key Home
sleep 0.3
title=$(xdotool getwindowname "$steps")
[[ "$title" == "단계 1 / 6: "* ]] || fail "Home shows '$title'"
shot e2e_edits_steps.png
xdotool key Escape
gone "$title" || fail "Escape did not close the step window"
echo "the step window goes through the steps and closes with Escape"

# Delete: a bad token is refused as the insert dialog refuses it; then the
# tree [35] over [5 15 25] [35 45 383] loses 383, 45 (its leaf borrows 25
# from the left one) and 25 (the leaves merge and the root shrinks to the
# merged leaf), and 99 is not there.
xdotool_sync windowactivate --sync "$window"
sleep 0.3
choose d
wait_for_window "키 삭제" >/dev/null || fail "the delete dialog did not open"
shot e2e_edits_delete_dialog.png
xdotool type --delay 20 "3-1"
xdotool key Return
wait_for_window "Korvalith" >/dev/null || fail "no message for the bad token"
sleep 0.3
shot e2e_edits_delete_error.png
xdotool key Return
gone "Korvalith" || fail "the message did not close"
xdotool search --onlyvisible --name "^키 삭제\$" >/dev/null || fail "the delete dialog closed on a bad token"
xdotool type --delay 20 "383 45 25 99"
xdotool key Return
gone "키 삭제" || fail "the delete dialog did not close"
sleep 0.5
window_shot e2e_edits_deleted.png
[ "$(count e2e_edits_deleted.png "$(tree_colour kTreeEntryFill)")" -gt 100 ] || fail "the last deleted key's place is not highlighted"
open_steps
[ "$(xdotool getwindowname "$steps")" = "단계 10 / 10: 키 99 삭제, 없는 키" ] ||
  fail "the last step reads '$(xdotool getwindowname "$steps")'"
step_shows Left "단계 9 / 10: 키 25 삭제, 합치기, 루트 줄어듦"
sleep 0.3
shot e2e_edits_steps_merge.png
[ "$(count e2e_edits_steps_merge.png "$(tree_colour kTreeNewRootFill)")" -gt 1000 ] || fail "the merged root is not marked"
step_shows Left "단계 8 / 10: 키 45 삭제, 빌림"
sleep 0.3
shot e2e_edits_steps_borrow.png
[ "$(count e2e_edits_steps_borrow.png "$(tree_colour kTreeSplitFill)")" -gt 2000 ] || fail "the leaves of the borrow are not marked"
[ "$(count e2e_edits_steps_borrow.png "$(tree_colour kTreeNewRootFill)")" -eq 0 ] || fail "the borrow marks a merge"
xdotool key Escape
gone "단계 8 / 10: 키 45 삭제, 빌림" || fail "Escape did not close the step window"
echo "delete refuses a bad token, deletes a list, and its steps show the borrow, the merge and the root that shrank"

# Zoom, and back to 100 %: closing the step window left nothing
# highlighted, and the window is what it was.
xdotool_sync windowactivate --sync "$window"
sleep 0.3
xdotool key ctrl+Home
sleep 0.3
window_shot e2e_edits_plain.png
xdotool key ctrl+plus ctrl+plus ctrl+plus ctrl+plus ctrl+plus ctrl+plus ctrl+plus ctrl+plus
sleep 0.5
window_shot e2e_edits_zoom_in.png
xdotool key ctrl+0
for _ in $(seq 12); do xdotool key ctrl+minus; done
sleep 0.5
window_shot e2e_edits_zoom_25.png
same e2e_edits_plain.png e2e_edits_zoom_in.png && fail "Ctrl+Plus did not zoom"
same e2e_edits_plain.png e2e_edits_zoom_25.png && fail "Ctrl+Minus did not zoom"
xdotool key ctrl+0 ctrl+Home
sleep 0.5
window_shot e2e_edits_back.png
same e2e_edits_plain.png e2e_edits_back.png || fail "at 100 % the window is not what it was"
echo "Ctrl+Plus, Ctrl+Minus and Ctrl+0 zoom; back at 100 % the pixels are the same"

kill -0 "$app" 2>/dev/null || fail "the program ended"
echo "the view's menu works end to end"
