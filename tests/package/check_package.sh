#!/usr/bin/env bash
# Checks the Debian package as a user gets it: lintian reports no error, the
# package unpacks (dpkg -x) into a temporary root where its program prints its
# version and renders the same pictures as the program it was built from
# (an SVG by the command itself, without Qt), its
# manual pages read without a warning and name every option of --help, and its
# desktop entry and AppStream data validate. Prints one line per check and a
# last line "N passed, N failed".
# Usage: check_package.sh PACKAGE.deb REFERENCE_PROGRAM
set -uo pipefail
deb=$1
reference=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/home"
chmod 700 "$work/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
# The terminal modes are checked without a display.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen

passed=0
failed=0
check() { # name, command...
  local name=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    passed=$((passed + 1))
    echo "ok   $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name"
    sed 's/^/     /' "$work/out"
  fi
}

# lintian: errors fail; the warnings and other remarks are shown.
lintian_clean() {
  lintian --info "$deb" >"$work/lintian" 2>&1
  local status=$?
  grep -v 'running with root privileges' "$work/lintian" || true
  [ "$status" -eq 0 ] && ! grep -q '^E:' "$work/lintian"
}
check "lintian reports no error" lintian_clean

root=$work/root
check "dpkg -x unpacks the package" dpkg -x "$deb" "$root"
program=$root/usr/bin/korvalith

contains() { # file, text
  grep -qF -- "$2" "$1" || { echo "\"$2\" is not in $1:"; cat "$1"; return 1; }
}
version_ok() {
  "$program" --version >"$work/version" || return 1
  contains "$work/version" "Korvalith 1.0.0.1"
}
check "the packaged program prints its version" version_ok

# The packaged program draws the same PNG as the program of the build.
render_ok() {
  "$program" --seed 42 --insert 200 --render "$work/packaged.png" || return 1
  "$reference" --seed 42 --insert 200 --render "$work/reference.png" || return 1
  file "$work/packaged.png" | grep -q 'PNG image data' || { file "$work/packaged.png"; return 1; }
  cmp "$work/packaged.png" "$work/reference.png"
}
check "the packaged program renders a PNG, the same as the build's" render_ok

# The command draws an SVG picture by itself, without loading Qt, the same
# as the build's; everything else it hands to the window program, which is
# installed outside the PATH.
svg_ok() {
  "$program" --seed 42 --insert 200 --render "$work/packaged.svg" || return 1
  "$reference" --seed 42 --insert 200 --render "$work/reference.svg" || return 1
  cmp "$work/packaged.svg" "$work/reference.svg" || return 1
  if readelf -d "$program" | grep -E 'NEEDED.*libQt6'; then
    echo "the command links Qt"
    return 1
  fi
  [ -x "$root/usr/lib/korvalith/korvalith-window" ] || { echo "missing: /usr/lib/korvalith/korvalith-window"; return 1; }
  [ ! -e "$root/usr/bin/korvalith-window" ] || { echo "the window program is in the PATH"; return 1; }
}
check "the packaged command draws an SVG without Qt, the same as the build's" svg_ok

files_present() {
  local missing=0
  for f in usr/share/man/man1/korvalith.1.gz usr/share/man/ko/man1/korvalith.1.gz \
           usr/share/applications/korvalith.desktop usr/share/metainfo/org.korvalith.Korvalith.metainfo.xml \
           usr/share/doc/korvalith/copyright usr/share/doc/korvalith/changelog.gz \
           usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/korvalith.png; do
    [ -f "$root/$f" ] || { echo "missing: /$f"; missing=1; }
  done
  return $missing
}
check "the package holds its manual pages, desktop entry, icons, AppStream data and copyright" files_present

depends_ok() {
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for pkg in fonts-nanum qt6-translations-l10n qt6-wayland libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    [[ ", $depends," == *", $pkg"[\ ,]* ]] || { echo "not a dependency: $pkg"; return 1; }
  done
}
check "dependencies: shared libraries from the binary, fonts, Qt's translations and Wayland plugin" depends_ok

# man -l with every warning, in English and in Korean; groff's own check too.
man_clean() { # page
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" >"$work/page.txt" 2>"$work/man.err" || { cat "$work/man.err"; return 1; }
  [ ! -s "$work/man.err" ] || { cat "$work/man.err"; return 1; }
  zcat "$1" | groff -ww -z -man -Kutf8 -Tutf8 2>&1 | tee "$work/groff.err"
  [ ! -s "$work/groff.err" ] || return 1
  # Every option that --help lists is in the page.
  "$program" --help >"$work/help" || return 1
  local option missing=0
  for option in $(grep -oE '^ +-{1,2}[a-z]+' "$work/help"); do
    grep -qE -- "(^|[^a-z-])$option([^a-z]|$)" "$work/page.txt" || { echo "not in the page: $option"; missing=1; }
  done
  # And what --help does not list: --name=value, the end of the options,
  # registering with the desktop.
  for option in --insert=30 -register -unregister; do
    grep -qF -- "$option" "$work/page.txt" || { echo "not in the page: $option"; missing=1; }
  done
  grep -qE -- '^ +--( |$)' "$work/page.txt" || { echo "not in the page: --"; missing=1; }
  return $missing
}
check "man -l: the English page reads without a warning and names every option" \
  man_clean "$root/usr/share/man/man1/korvalith.1.gz"
check "man -l: the Korean page reads without a warning and names every option" \
  man_clean "$root/usr/share/man/ko/man1/korvalith.1.gz"

sections_ok() { # page, section...
  local page=$1
  shift
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" >"$work/sections.txt" 2>/dev/null
  for section in "$@"; do
    grep -qx -- "$section" "$work/sections.txt" || { echo "no section $section"; return 1; }
  done
}
check "the English page has its exit statuses and files" \
  sections_ok "$root/usr/share/man/man1/korvalith.1.gz" "EXIT STATUS" "FILES" "OPTIONS" "ENVIRONMENT"
check "the Korean page has its exit statuses and files" \
  sections_ok "$root/usr/share/man/ko/man1/korvalith.1.gz" "종료 상태" "파일" "옵션" "환경 변수"

quiet() { # command... : succeeds and prints nothing
  "$@" >"$work/quiet" 2>&1
  local status=$?
  cat "$work/quiet"
  [ "$status" -eq 0 ] && [ ! -s "$work/quiet" ]
}
check "desktop-file-validate reports nothing" quiet desktop-file-validate "$root/usr/share/applications/korvalith.desktop"
check "appstreamcli validate --no-net passes" \
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.korvalith.Korvalith.metainfo.xml"

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
