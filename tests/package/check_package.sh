#!/usr/bin/env bash
# Checks the Debian package as a user gets it: lintian (pedantic) reports no
# error or warning, the package unpacks (dpkg -x) into a temporary root where
# its program prints its version and renders the same pictures as the program
# it was built from
# (an SVG by the command itself, without Qt), its
# manual pages read without a warning and name every option of --help, and its
# desktop entry and AppStream data validate; its window program links no
# Qt printing library and prints through Qt's print dialog from the
# package's printing module (under Xvfb, when there is one). Prints one line
# per check and a last line "N passed, N failed".
# Usage: check_package.sh PACKAGE.deb REFERENCE_PROGRAM
set -uo pipefail
deb=$1
reference=$2

work=$(mktemp -d)
. "$(dirname "${BASH_SOURCE[0]}")/../support/on_exit.sh"
on_exit 'rm -rf "$work"'
mkdir -p "$work/run" "$work/home"
chmod 700 "$work/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
# No printer of the machine's: the print dialog offers the PDF file whatever
# queues the machine has (a CUPS server setting that reaches no server). And
# fontconfig's caches of its own (fonts_conf.sh).
export CUPS_SERVER=$work/no-printing-system/cups.sock
unset PRINTER LPDEST
FONTCONFIG_FILE=$("$(dirname "${BASH_SOURCE[0]}")/../support/fonts_conf.sh" "$work/fonts")
export FONTCONFIG_FILE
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

# lintian, pedantic: errors and warnings fail; the other remarks are shown.
lintian_clean() {
  lintian --info --pedantic --fail-on error,warning "$deb" >"$work/lintian" 2>&1
  local status=$?
  grep -v 'running with root privileges' "$work/lintian" || true
  [ "$status" -eq 0 ] && ! grep -qE '^[EW]:' "$work/lintian"
}
check "lintian --pedantic reports no error or warning" lintian_clean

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

# Qt's printing library comes with the printing module, beside the window
# program, which exports one function of its own.
printer_module_ok() {
  local window=$root/usr/lib/korvalith/korvalith-window module=$root/usr/lib/korvalith/libkorvalith_printer.so
  [ -f "$module" ] || { echo "missing: /usr/lib/korvalith/libkorvalith_printer.so"; return 1; }
  if readelf -d "$window" | grep -E 'NEEDED.*libQt6PrintSupport'; then
    echo "the window program links Qt's printing library"
    return 1
  fi
  readelf -d "$module" | grep -qE 'NEEDED.*libQt6PrintSupport' || { echo "the module does not link Qt's printing library"; return 1; }
  # Its own exports (Qt's inline functions it uses aside): the entry alone.
  local own
  own=$(nm -D --defined-only "$module" | awk '$2 == "T" { print $3 }')
  [ "$own" = korvalith_printer_module ] || { echo "the module exports: $own"; return 1; }
}
check "the printing module is beside the window program, which links no Qt printing library" printer_module_ok

# The packaged window prints to a PDF file as a person does (Ctrl+P, Enter in
# Qt's print dialog), with the printing module the package installed.
print_dialog_ok() {
  local d=$work/print
  mkdir -p "$d"
  : > "$d/tree.kvl"
  # shellcheck source=../e2e/xvfb.sh
  source "$(dirname "${BASH_SOURCE[0]}")/../e2e/xvfb.sh"
  start_xvfb || return 1
  local status=0 w pid
  QT_QPA_PLATFORM=xcb LD_DEBUG=files "$program" --seed 5 --insert 40 "$d/tree.kvl" 2>"$d/loaded" &
  pid=$!
  if w=$(wait_for_window "tree.kvl - Korvalith"); then
    xdotool_sync windowfocus --sync "$w" 2>/dev/null || true
    xdotool key ctrl+p
    if wait_for_window "인쇄" >/dev/null; then
      xdotool key Return
      for _ in $(seq 100); do [ -s "$d/tree.pdf" ] && break; sleep 0.1; done
    else
      echo "Ctrl+P showed no print dialog"
      status=1
    fi
  else
    echo "no window"
    status=1
  fi
  kill -TERM "$pid" 2>/dev/null
  timeout 20 tail --pid="$pid" -f /dev/null || kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  [ "$status" -eq 0 ] || return 1
  pdfinfo "$d/tree.pdf" | grep -E '^Pages:' || { echo "no PDF printed"; return 1; }
  grep -qF "file=$root/usr/lib/korvalith/libkorvalith_printer.so " "$d/loaded" ||
    { echo "the package's printing module was not loaded:"; grep -F korvalith_printer "$d/loaded"; return 1; }
  grep -q 'file=.*libQt6PrintSupport' "$d/loaded" || { echo "Qt's printing library was not loaded"; return 1; }
}
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v pdfinfo >/dev/null; then
  check "the packaged window prints a PDF file through Qt's print dialog, from the package's module" print_dialog_ok
fi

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

# Installing or removing the package runs nothing of its own, and it holds
# no font: fontconfig's package would then run fc-cache as root (its trigger
# on the font folders), and a maintainer script could.
installs_quietly() {
  local control fonts
  control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
  [ "$control" = "control md5sums " ] || { echo "control files: $control"; return 1; }
  fonts=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -E '/fonts/' || true)
  [ -z "$fonts" ] || { echo "in a font folder: $fonts"; return 1; }
}
check "the package has no maintainer scripts and no fonts: installing it runs no fc-cache" installs_quietly

depends_ok() {
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for pkg in fonts-nanum qt6-translations-l10n qt6-wayland libqt6printsupport6 libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    [[ ", $depends," == *", $pkg"[\ ,]* ]] || { echo "not a dependency: $pkg"; return 1; }
  done
}
check "dependencies: shared libraries from the binaries and the module, fonts, Qt's translations and Wayland plugin" depends_ok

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

# -register from the installed layout: the entry starts the command in the
# PATH's folder by its plain path (the window program finds it at
# ../../bin from its own folder), and is listed where the package's is.
register_ok() {
  local data=$work/register entry
  XDG_DATA_HOME=$data "$program" -register || return 1
  entry=$data/applications/korvalith.desktop
  cat "$entry"
  grep -qxF "Exec=\"$(realpath "$program")\" %f" "$entry" || { echo "not Exec=\"$(realpath "$program")\" %f"; return 1; }
  grep -qxF "$(grep '^Categories=' "$root/usr/share/applications/korvalith.desktop")" "$entry" ||
    { echo "not the package's categories"; return 1; }
  quiet desktop-file-validate "$entry"
}
check "-register writes an entry that starts the installed command and is listed as the package's" register_ok
check "appstreamcli validate --no-net passes" \
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.korvalith.Korvalith.metainfo.xml"

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
