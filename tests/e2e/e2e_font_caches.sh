#!/usr/bin/env bash
# The tests' fontconfig writes its caches in the build, never in the system's
# folder: a font folder that no cache knows yet (as every folder is once its
# fonts change) is scanned and its cache written, beside the tests' other
# caches; /var/cache/fontconfig is left as it was, as root too. The program
# itself, drawing under the same configuration, writes none there either
# (it writes no cache at all: e2e_font_caches_memory.sh).
# Usage: e2e_font_caches.sh PROGRAM
set -euo pipefail
program=$1
command -v fc-list >/dev/null || { echo "skipped: fc-list is not installed"; exit 77; }
[ -n "${FONTCONFIG_FILE-}" ] || { echo "FAIL: the tests run with the system's fontconfig"; exit 1; }
own=$(sed -n 's|^ *<cachedir>\(.*\)</cachedir>.*|\1|p' "$FONTCONFIG_FILE" | head -n1)
[ -n "$own" ] && [ "${own#/var/cache}" = "$own" ] || { echo "FAIL: the first cache folder is $own"; exit 1; }

work=$(mktemp -d)
. "$(dirname "${BASH_SOURCE[0]}")/../support/on_exit.sh"
on_exit 'rm -rf "$work"'
export HOME=$work/home XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME" "$work/fonts"
font=$(fc-list --format '%{file}\n' | grep -E '\.(ttf|otf)$' | head -n1)
[ -n "$font" ] || { echo "skipped: no font file"; exit 77; }
cp "$font" "$work/fonts/"
cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="no">$FONTCONFIG_FILE</include>
  <dir>$work/fonts</dir>
</fontconfig>
CONF
touch "$work/marker"
sleep 0.01
FONTCONFIG_FILE=$work/fonts.conf fc-list >/dev/null
QT_QPA_PLATFORM=offscreen "$program" --seed 1 --insert 20 --render "$work/tree.png"
QT_QPA_PLATFORM=offscreen "$program" --seed 1 --insert 20 --render "$work/tree.svg"
failures=0
written=$(find "$own" -maxdepth 1 -name '*.cache-*' -newer "$work/marker" | wc -l)
if [ "$written" -ge 1 ]; then echo "ok: the new folder's cache went into the tests' own folder ($own)"
else echo "FAIL: no cache was written in $own"; failures=$((failures + 1)); fi
system=$(find /var/cache/fontconfig -maxdepth 1 -newer "$work/marker" 2>/dev/null | wc -l)
if [ "$system" -eq 0 ]; then echo "ok: nothing in /var/cache/fontconfig was written"
else echo "FAIL: written in /var/cache/fontconfig:"; find /var/cache/fontconfig -maxdepth 1 -newer "$work/marker"; failures=$((failures + 1)); fi
# The caches of the folder that is gone with this run.
find "$own" -maxdepth 1 -name '*.cache-*' -newer "$work/marker" -delete
[ "$failures" -eq 0 ]
