# Sourced by the scripts that look for the drawing's colours in a
# screenshot: each is read from the one place it is named,
# src/app/korvalithtree.h, so that a colour changed there is looked for
# here too.
#   tree_rgb NAME      "255,0,0"      (kTreeLeafColour, kTreeEntryFill, ...)
#   tree_colour NAME   "rgb(255,0,0)" as ImageMagick takes it
tree_colours_header="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/src/app/korvalithtree.h"
tree_rgb() {
  local rgb
  rgb=$(sed -n "s/^constexpr COLORREF $1 = RGB(\([0-9]*\), *\([0-9]*\), *\([0-9]*\));.*/\1,\2,\3/p" "$tree_colours_header")
  [ -n "$rgb" ] || { echo "no colour $1 in $tree_colours_header" >&2; return 1; }
  echo "$rgb"
}
tree_colour() {
  local rgb
  rgb=$(tree_rgb "$1") || return 1
  echo "rgb($rgb)"
}
