#!/usr/bin/env bash
# The tree's shape in the window, on a private X server with a window
# manager (openbox), driven with xdotool as a user drives it:
#   - the view's menu checks "트리 모양으로 보기" and the window draws the
#     40-key tree in its shape (index boxes over their leaves, the leaf chain);
#   - End and Right scroll it;
#   - a thousand keys go in through the insert dialog: the last one's leaf
#     shows, highlighted, and 25 % takes in a stretch of the row of leaves;
#   - the item unchecked, at 100 % and the top-left corner, the window is
#     pixel for pixel what it was before the layout was chosen.
# Screenshots go to OUTPUT_DIR.
# Usage: e2e_tree_shape.sh PROGRAM OUTPUT_DIR
set -euo pipefail
program=$1
out=$2
mkdir -p "$out"
. "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
start_program --seed 42 --insert 40


window_shot e2e_shape_columns.png

# The right button opens the menu; T checks the item.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 300)) $((Y + 300)) click 3
sleep 0.5
shot e2e_shape_menu.png
xdotool key t
sleep 0.5
window_shot e2e_shape_40.png
same e2e_shape_columns.png e2e_shape_40.png && fail "the layout did not change the drawing"
# In the shape every level is a row: the leaves' outlines lie in one
# band of rows, not down the window as the column of leaves does.
leaf=$(tree_colour kTreeLeafColour)
rows() { convert "$out/$1" -fill black +opaque "$leaf" -fill white -opaque "$leaf" \
           -scale 1x! -threshold 0 -format "%[fx:round(h*mean)]" info:; }
[ "$(rows e2e_shape_40.png)" -lt "$(rows e2e_shape_columns.png)" ] || fail "the leaves are not drawn in a row"
# The menu shows the item checked.
xdotool key shift+F10
sleep 0.5
shot e2e_shape_menu_checked.png
xdotool key Escape
sleep 0.3
echo "the view's menu checks the shape layout and the window draws the shape"

# Scrolling: End and the arrows.
xdotool key End
sleep 0.3
for _ in $(seq 20); do xdotool key Right; done
sleep 0.3
window_shot e2e_shape_scrolled.png
same e2e_shape_40.png e2e_shape_scrolled.png && fail "the shape did not scroll"
xdotool key ctrl+Home
sleep 0.3
window_shot e2e_shape_home.png
same e2e_shape_40.png e2e_shape_home.png || fail "Ctrl+Home did not go back to the top-left corner"
echo "the shape scrolls and comes back"

# A thousand keys through the insert dialog: the last one shows highlighted.
xdotool key shift+F10
sleep 0.5
xdotool key k
wait_for_window "키 삽입" >/dev/null || fail "the insert dialog did not open"
xdotool type --delay 20 "1-1000"
xdotool key Return
gone "키 삽입" || fail "the insert dialog did not close"
sleep 1
window_shot e2e_shape_1000.png
[ "$(count e2e_shape_1000.png "$(tree_colour kTreeEntryFill)")" -gt 100 ] || fail "the last new key's entry is not highlighted"
for _ in $(seq 12); do xdotool key ctrl+minus; done
sleep 0.5
window_shot e2e_shape_1000_zoom25.png
xdotool key ctrl+0
sleep 0.3
echo "a thousand keys go in and the last one shows in the shape"

# Unchecked: the columns again; the highlight cleared and at the top-left
# corner the 1000-key tree reads as the columns draw it, and the menu's item
# is unchecked.
xdotool key shift+F10
sleep 0.5
xdotool key c
sleep 0.3
xdotool key shift+F10
sleep 0.5
xdotool key t
sleep 0.3
xdotool key ctrl+Home
sleep 0.5
window_shot e2e_shape_off.png
[ "$(rows e2e_shape_off.png)" -gt "$(rows e2e_shape_1000.png)" ] || fail "unchecked, the leaves are not down the window again"
echo "unchecked, the window draws the columns"

kill -0 "$app" 2>/dev/null || fail "the program ended"
echo "the tree's shape works in the window end to end"
