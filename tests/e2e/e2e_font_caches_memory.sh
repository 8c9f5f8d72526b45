#!/usr/bin/env bash
# Short of memory, the program writes no font cache. Fontconfig that can
# read neither a folder's cache (it cannot map it) nor most of its fonts
# would write a cache listing almost none into the first cache folder it may
# write to, where every later program reads it: as root, the system's. The
# program runs against a private copy of the caches, the first cache folder
# of its configuration, under address-space limits from the least it draws
# a picture within upwards, in the terminal (SVG) and in the window program
# (PNG): the copy stays as it was, byte for byte, with nothing added, and
# lists as many fonts as before.
# Usage: e2e_font_caches_memory.sh PROGRAM
set -euo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
command -v fc-list >/dev/null || { echo "skipped: fc-list is not installed"; exit 77; }

work=$(mktemp -d)
. "$(dirname "${BASH_SOURCE[0]}")/../support/on_exit.sh"
on_exit 'rm -rf "$work"'
export HOME=$work/home XDG_CACHE_HOME=$work/home/.cache QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
FONTCONFIG_FILE=$("$(dirname "$0")/../support/fonts_conf.sh" "$work/fonts")
export FONTCONFIG_FILE
cache=$work/fonts/cache
# The system's caches, copied, and whatever of them is stale made anew in
# the copy by fontconfig itself, with all the memory it wants.
cp -p /var/cache/fontconfig/*.cache-* "$cache/" 2>/dev/null || true
fc-list >/dev/null
fonts=$(fc-list | wc -l)
[ "$fonts" -gt 0 ] || { echo "skipped: no fonts"; exit 77; }
state() { (cd "$cache" && find . -type f | sort | xargs -r md5sum); }
before=$(state)
touch "$work/marker"
sleep 0.01

draws_within() { # limit (KiB), picture
  (ulimit -v "$1"; cd "$work" && timeout 20 "$program" --insert 3 --render "$work/$2" >/dev/null 2>&1)
}
# The least limit the picture is drawn within, to 250 KiB.
least() {
  local lo=2000 hi=400000 mid
  draws_within "$hi" "$1" || return 1
  while [ $((hi - lo)) -gt 250 ]; do
    mid=$(((lo + hi) / 2))
    if draws_within "$mid" "$1"; then hi=$mid; else lo=$mid; fi
  done
  echo "$hi"
}
runs=0
for picture in tree.svg tree.png; do
  if ! least=$(least "$picture"); then
    echo "the program does not start within an address-space limit here (a sanitizer build)"
    exit 77
  fi
  for v in $(seq $((least - 3000)) 1000 $((least + 30000))); do
    draws_within "$v" "$picture" || true
    runs=$((runs + 1))
  done
  echo "$picture: drawn within $least KiB; $runs runs so far"
done

failures=0
if [ "$(state)" = "$before" ]; then echo "ok: the private caches are as they were"
else
  echo "FAIL: the program wrote font caches:"
  diff <(echo "$before") <(state) || true
  failures=$((failures + 1))
fi
now=$(fc-list | wc -l)
if [ "$now" -eq "$fonts" ]; then echo "ok: $now fonts listed, as before"
else echo "FAIL: $now fonts listed, $fonts before"; failures=$((failures + 1)); fi
system=$(find /var/cache/fontconfig -maxdepth 1 -newer "$work/marker" 2>/dev/null | wc -l)
if [ "$system" -eq 0 ]; then echo "ok: nothing in /var/cache/fontconfig was written"
else echo "FAIL: written in /var/cache/fontconfig:"; find /var/cache/fontconfig -maxdepth 1 -newer "$work/marker"; failures=$((failures + 1)); fi
[ "$failures" -eq 0 ]
