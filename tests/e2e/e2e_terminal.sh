#!/usr/bin/env bash
# The real program in a terminal, as a user starts it over ssh or in a CI job:
# every terminal mode with DISPLAY and WAYLAND_DISPLAY unset, with a DISPLAY
# naming no server and with a WAYLAND_DISPLAY naming none. The same answers
# everywhere, never an abort; a window that cannot open ends with one Korean
# line and status 1; nothing of the toolkit reaches the terminal. Then the
# spellings of the options, and (when Xvfb is there) a real window whose run
# prints nothing.
# Usage: e2e_terminal.sh PROGRAM OUTPUT_DIR
set -uo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$2
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
. "$(dirname "${BASH_SOURCE[0]}")/../support/on_exit.sh"
on_exit cleanup

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A display number with no server behind it.
stale=
for n in $(seq 150 250); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then stale=":$n"; break; fi
done

# run ENV_KIND ARGS...: the program's status, stdout and stderr in $rc, $so, $se.
run() {
  local kind=$1
  shift
  local envs=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR -u XDG_SESSION_TYPE
              HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share")
  case "$kind" in
    none) ;;
    stale) envs+=(DISPLAY="$stale") ;;
    wayland) envs+=(WAYLAND_DISPLAY=wayland-nothere XDG_SESSION_TYPE=wayland) ;;
  esac
  (cd "$work" && env "${envs[@]}" timeout 30 "$program" "$@" >"$work/so" 2>"$work/se")
  rc=$?
  so=$(cat "$work/so")
  se=$(cat "$work/se")
}

# expect WHAT RC STDOUT_PATTERN STDERR_PATTERN: the last run's status and
# output (grep -E patterns; "" means empty).
expect() {
  local what=$1 want_rc=$2 want_so=$3 want_se=$4
  [ "$rc" = "$want_rc" ] || fail "$what: status $rc, not $want_rc (stderr: $se)"
  if [ -z "$want_so" ]; then [ -z "$so" ] || fail "$what: stdout not empty: $so"
  else grep -Eq -- "$want_so" <<<"$so" || fail "$what: stdout lacks /$want_so/: $so"; fi
  if [ -z "$want_se" ]; then [ -z "$se" ] || fail "$what: stderr not empty: $se"
  else grep -Eq -- "$want_se" <<<"$se" || fail "$what: stderr lacks /$want_se/: $se"; fi
  # The program's own words only: no toolkit or library text.
  if grep -Eqi 'qt\.|QStandardPaths|XDG_RUNTIME_DIR|plugin|abort|error:|warning' <<<"$se"; then
    fail "$what: the toolkit speaks: $se"
  fi
}

dump=
for kind in none stale wayland; do
  run "$kind" --help
  expect "$kind --help" 0 '^사용법: korvalith ' ''
  grep -q -- '--render 파일' <<<"$so" || fail "$kind --help: the program's options are not listed"
  run "$kind" --version
  expect "$kind --version" 0 '^Korvalith [0-9]' ''
  run "$kind" --bogus
  expect "$kind --bogus" 2 '' '^korvalith: 알 수 없는 옵션입니다: --bogus$'
  run "$kind" --seed 5 --insert 30 --dump
  expect "$kind --dump" 0 '^\[' ''
  if [ -z "$dump" ]; then dump=$so; elif [ "$so" != "$dump" ]; then fail "$kind --dump: another tree"; fi
  for ext in png svg pdf; do
    rm -f "$work/tree.$ext"
    run "$kind" --seed 5 --insert 30 --render "tree.$ext"
    expect "$kind --render tree.$ext" 0 '' ''
    [ -s "$work/tree.$ext" ] || fail "$kind --render tree.$ext: no picture"
  done
  mkdir -p "$work/folder.png"
  run "$kind" --render folder.png
  expect "$kind --render folder.png" 2 '' '^korvalith: 그림 파일 "folder.png"에 쓸 수 없습니다. 파일이 아니라 폴더입니다\.$'
  # What needs a window: one Korean line, status 1.
  for args in "" "-p tree.kvl" "--seed 3 --insert 5" "-- --dump"; do
    # shellcheck disable=SC2086
    run "$kind" $args
    expect "$kind window ($args)" 1 '' '^korvalith: .*(화면|연결)'
    [ "$(wc -l <<<"$se")" = 1 ] || fail "$kind window ($args): not one line: $se"
  done
  run "$kind" -platform bogus
  expect "$kind -platform bogus" 1 '' '^korvalith: 화면 플랫폼 "bogus"을\(를\) 찾을 수 없습니다'
done
[ -n "$stale" ] || fail "no free display number for a stale DISPLAY"

# The spellings of the options: the same meaning either way, the offending
# argument named, --help and --version over anything else on the line.
run none --seed=5 --insert=30 --dump
expect "--x=v" 0 '^\[' ''
[ "$so" = "$dump" ] || fail "--seed=5 --insert=30 --dump differs from --seed 5 --insert 30 --dump"
run none --insert 30 --dump --seed=5
[ "$so" = "$dump" ] || fail "options in another order give another tree"
while IFS='|' read -r args want_rc want_so want_se; do
  [ -n "$args" ] || continue
  # shellcheck disable=SC2086
  run none $args
  expect "$args" "$want_rc" "$want_so" "$want_se"
done <<'EOF'
--seed 1 --seed 2 --dump|2||^korvalith: --seed: 두 번 이상 주어졌습니다\.$
--seed=1 --seed=1 --dump|2||--seed: 두 번 이상
--seed=abc --dump|2||--seed: "abc"은\(는\) 0부터 4294967295까지의 숫자가 아닙니다
--seed -5 --dump|2||--seed: "-5"은\(는\)
--insert=1e9 --dump|2||--insert: "1e9"은\(는\)
--seed|2||^korvalith: --seed 옵션에 값이 필요합니다\.$
--seed -- 5 --dump|2||--seed 옵션에 값이 필요합니다
--dump=yes|2||^korvalith: --dump 옵션의 값이 올바르지 않습니다: yes$
--render x.bmp|2||--render: "x.bmp"은\(는\) 그림 파일의 확장자
--render=x.bmp|2||--render: "x.bmp"은\(는\)
--dump -- --dump|2||"--dump"은\(는\) --render나 --dump와 함께 쓸 수 없습니다
--dump tree.kvl|2||"tree.kvl"은\(는\) --render나 --dump와 함께
--Seed=5|2||알 수 없는 옵션입니다: --Seed=5
--bogus --help|0|^사용법: |
--seed=abc --help --dump|0|^사용법: |
--dump --help|0|^사용법: |
--render x.bmp --version|0|^Korvalith |
-- --help|1||^korvalith: 
EOF
rm -f "$work/both.png"
run none --render=both.png --seed=5 --insert=30 --dump
expect "--render=FILE with --dump" 0 '^\[' ''
[ "$so" = "$dump" ] || fail "--render=FILE --dump: another tree"
[ -s "$work/both.png" ] || fail "--render=both.png: no picture"

# -register and -unregister: the user's desktop entry and icons.
data="$work/home/.local/share"
run none -register
expect "-register" 0 '' ''
grep -q '^Exec=".*korvalith" %f$' "$data/applications/korvalith.desktop" 2>/dev/null || fail "-register: no desktop entry"
grep -q '^Icon=korvalith$' "$data/applications/korvalith.desktop" 2>/dev/null || fail "-register: the entry names no icon"
# Listed where the package's entry is, and valid as desktop entries go.
categories=$(grep '^Categories=' "$(dirname "$0")/../../src/app/res/korvalith.desktop")
grep -qx -- "$categories" "$data/applications/korvalith.desktop" || fail "-register: no \"$categories\" line"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$data/applications/korvalith.desktop" >"$work/validate" 2>&1 && [ ! -s "$work/validate" ] ||
    fail "-register: desktop-file-validate: $(cat "$work/validate")"
fi
ls "$data"/icons/hicolor/*/apps/korvalith.png >/dev/null 2>&1 || fail "-register: no icons"
# An entry kept elsewhere and linked in is written through (the link stays);
# a read-only one is refused with its name and the reason, and keeps its bytes.
entry="$data/applications/korvalith.desktop"
mv "$entry" "$work/kept.desktop" && ln -s "$work/kept.desktop" "$entry"
printf 'old\n' >"$work/kept.desktop"
run none -register
expect "-register through a link" 0 '' ''
[ -L "$entry" ] || fail "-register replaced the linked entry by a file"
grep -q '^Icon=korvalith$' "$work/kept.desktop" || fail "-register did not write through the link"
rm "$entry" && printf 'old\n' >"$entry" && chmod 444 "$entry"
run none -register
expect "-register onto a read-only entry" 1 '' '^korvalith: 데스크톱 등록 파일 .*korvalith\.desktop.*쓸 수 없습니다'
[ "$(cat "$entry")" = old ] || fail "-register changed a read-only entry"
[ -z "$(find "$data" -name '.*korvalith*')" ] || fail "-register left: $(find "$data" -name '.*korvalith*')"
chmod 644 "$entry"
run none -unregister
expect "-unregister" 0 '' ''
[ -z "$(find "$data" -type f)" ] || fail "-unregister left: $(find "$data" -type f)"
rm -f "$work/kept.desktop"
touch "$work/notafolder"
(cd "$work" && env -u DISPLAY XDG_DATA_HOME="$work/notafolder" timeout 30 "$program" -register >"$work/so" 2>"$work/se")
rc=$?; so=$(cat "$work/so"); se=$(cat "$work/se")
expect "-register under a file" 1 '' '^korvalith: 데스크톱 등록 파일 .*notafolder.*폴더'
# Without a home folder of its own (HOME unset, or the root) and no
# XDG_DATA_HOME there is no place for the entry: refused, and nothing is
# written (not under /.local/share).
root_before=$(ls -d /.local /.local/share/applications /.local/share/icons 2>/dev/null)
for home in unset /; do
  if [ "$home" = unset ]; then home_env=(-u HOME); else home_env=(HOME=/); fi
  for verb in -register -unregister; do
    (cd "$work" && env -u DISPLAY -u XDG_DATA_HOME "${home_env[@]}" timeout 30 "$program" "$verb" >"$work/so" 2>"$work/se")
    rc=$?; so=$(cat "$work/so"); se=$(cat "$work/se")
    expect "$verb with HOME $home" 1 '' '^korvalith: 데스크톱 등록 파일을 둘 폴더가 없습니다'
  done
done
[ "$(ls -d /.local /.local/share/applications /.local/share/icons 2>/dev/null)" = "$root_before" ] ||
  fail "-register without a home folder wrote under /"

# Memory too short for the toolkit: said as such, not as a platform missing.
# The limits around the least one that still draws a small picture, where the
# toolkit's platform is the next thing that cannot be mapped. Fontconfig
# keeps its caches in a folder of this run's (fonts_conf.sh): short of memory
# it reads no font, and would write caches with none in them where the other
# tests (or, as root, every program) read them.
limited_fonts=$("$(dirname "$0")/../support/fonts_conf.sh" "$work/limited-fonts")
draws_within() {
  (ulimit -v "$1"; cd "$work" && env QT_QPA_PLATFORM=offscreen HOME="$work/home" FONTCONFIG_FILE="$limited_fonts" \
     timeout 20 "$program" --insert 3 --render "$work/limit.png" >"$work/so" 2>"$work/se")
}
if draws_within 400000; then
  lo=20000 hi=400000
  while [ $((hi - lo)) -gt 100 ]; do
    mid=$(((lo + hi) / 2))
    if draws_within "$mid"; then hi=$mid; else lo=$mid; fi
  done
  for v in $(seq "$hi" -100 $((hi - 4000))); do
    draws_within "$v"
    rc=$?
    se=$(cat "$work/se")
    case "$rc" in
      0 | 127) ;; # drawn, or the system could not even load the program
      # Ours says that memory ran out; a library that gives up before main
      # (libgomp: "Out of memory allocating ...") says it in its own words.
      1) if grep -q '^korvalith: ' <<<"$se"; then
           grep -qx 'korvalith: 메모리가 부족해 화면 플랫폼 "offscreen"을(를) 불러올 수 없습니다\.' <<<"$se" ||
             fail "the toolkit within $v KiB: $se"
         fi ;;
      2) grep -q '메모리가 부족합니다' <<<"$se" || fail "the picture within $v KiB: $se" ;;
      *) [ "$rc" -gt 128 ] || fail "within $v KiB: status $rc: $se" ;; # inside a library before main or in fontconfig
    esac
  done
else
  echo "the program does not start within an address-space limit here (a sanitizer build)"
fi

# A real window (Xvfb) with XDG_RUNTIME_DIR unset: the run prints nothing.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null; then
  # shellcheck source=tests/e2e/xvfb.sh
  . "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
  saved_display=${DISPLAY-}
  start_xvfb || fail "Xvfb did not start"
  pids+=("$xvfb_pid")
  display=$DISPLAY
  if [ -n "$saved_display" ]; then export DISPLAY=$saved_display; else unset DISPLAY; fi
  (cd "$work" && env -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" HOME="$work/home" \
     XDG_CONFIG_HOME="$work/home/.config" "$program" --seed=3 --insert=40 >"$work/so" 2>"$work/se") &
  window_pid=$!
  pids+=("$window_pid")
  window=
  for _ in $(seq 100); do
    window=$(DISPLAY=$display xdotool search --onlyvisible --name "Korvalith$" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    fail "the window did not appear: $(cat "$work/se")"
  else
    sleep 1
    DISPLAY=$display import -window root "$out/e2e_terminal_window.png"
    [ -z "$(cat "$work/so" "$work/se")" ] || fail "a window run printed: $(cat "$work/so" "$work/se")"
    # The X server goes away under the window (a logout, a dropped ssh -X):
    # the program ends with status 1 and one line saying so, no crash.
    kill -KILL "$xvfb_pid"
    for _ in $(seq 100); do kill -0 "$window_pid" 2>/dev/null || break; sleep 0.1; done
    wait "$window_pid"
    rc=$?
    so=$(cat "$work/so")
    se=$(cat "$work/se")
    expect "the X server gone under the window" 1 '' "^korvalith: 화면 \"$display\"과\(와\)의 연결이 끊어져 프로그램을 끝냅니다\.\$"
    [ "$(wc -l <"$work/se")" = 1 ] || fail "the X server gone: more than one line: $se"
  fi
else
  echo "no Xvfb: the window run is left out"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all terminal runs as expected"
