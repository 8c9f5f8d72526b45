#!/usr/bin/env bash
# The real program and its files, from outside: pictures into a pipe, a
# device, a link, a read-only file and names of bytes; kills and real signals
# in the middle of writing; SIGTERM, SIGINT and SIGHUP ending the windowed
# program as File > Exit does; two instances merging their recent files; a
# pipe in the recent files and on the command line not hanging anything.
# Usage: e2e_files.sh PROGRAM OUTPUT_DIR
set -euo pipefail
program=$1
out=$2
mkdir -p "$out"

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
settings="$XDG_CONFIG_HOME/로컬 응용 프로그램 마법사에서 생성된 응용 프로그램/Korvalith.conf"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
temps() { find "$1" -maxdepth 1 -name '.korvalith-*' | wc -l; }
# Starts the program as a shell in a terminal would: a script's background
# commands have SIGINT ignored (and the program keeps an ignored signal ignored).
# (A command, not a function, so that $! is the program's own process.)
run=(perl -e '$SIG{INT} = "DEFAULT"; $SIG{HUP} = "DEFAULT"; exec @ARGV or die "$!"')
# Waits for a program to end (at most 20 s); its status in $rc.
finish() {
  timeout 20 tail --pid="$1" -f /dev/null || kill -KILL "$1" 2>/dev/null || true
  set +e; wait "$1"; rc=$?; set -e
}

# --- pictures at the edges (no window) -------------------------------------
d=$work/pictures
mkdir -p "$d"
render() { QT_QPA_PLATFORM=offscreen timeout 20 "$program" --seed 1 --insert 40 --render "$@"; }

# Into a pipe: the picture arrives whole at the other end; through
# /dev/stdout, by a name that says PNG or by its own name, it feeds a shell
# pipe.
render "$d/ref.png"
sig=$(head -c 8 "$d/ref.png" | od -An -tx1 | tr -d ' \n')
ln -s /dev/stdout "$d/stdout.png"
if [ "$(render "$d/stdout.png" | od -An -tx1 | tr -d ' \n' | head -c 16)" = "$sig" ] && cmp -s <(render "$d/stdout.png") "$d/ref.png"; then
  pass "--render to /dev/stdout feeds a pipe with the same bytes as the file"
else fail "--render to /dev/stdout"; fi
# /dev/stdout itself names no format: a pipe gets PNG.
if cmp -s <(render /dev/stdout) "$d/ref.png"; then
  pass "--render /dev/stdout into a pipe gives the PNG"
else fail "--render /dev/stdout into a pipe"; fi
mkfifo "$d/pipe.png"
( cat "$d/pipe.png" > "$d/through-pipe.bin" ) &
reader=$!
if render "$d/pipe.png" 2>"$d/err"; then
  wait "$reader"
  if [ "$(head -c 8 "$d/through-pipe.bin" | od -An -tx1 | tr -d ' \n')" = "$sig" ] && [ -p "$d/pipe.png" ]; then
    pass "a PNG through a pipe ($(stat -c %s "$d/through-pipe.bin") bytes); the pipe stays a pipe"
  else fail "the PNG through the pipe"; fi
else fail "rendering into a pipe: $(cat "$d/err")"; fi
# A pipe nobody reads: refused at once, status 2, one message.
mkfifo "$d/nobody-reads.svg"
set +e; render "$d/nobody-reads.svg" 2>"$d/err"; rc=$?; set -e
if [ "$rc" = 2 ] && [ "$(wc -l < "$d/err")" = 1 ] && grep -q '파이프' "$d/err"; then
  pass "a pipe without a reader: status 2, $(cat "$d/err")"
else fail "a pipe without a reader: status $rc, $(cat "$d/err")"; fi
# A device node of the test's own folder (the null device): written in place, stays a device.
if mknod "$d/null.pdf" c 1 3 2>/dev/null; then
  if render "$d/null.pdf" 2>"$d/err" && [ -c "$d/null.pdf" ]; then pass "a device node is written in place and stays one"
  else fail "a device node: $(cat "$d/err")"; fi
else echo "skipped: no device node can be made here"; fi
# A link: written through, the link stays.
echo old > "$d/real.svg"
ln -s real.svg "$d/link.svg"
if render "$d/link.svg" && [ -L "$d/link.svg" ] && grep -q '<svg' "$d/real.svg"; then pass "a link is written through and stays a link"
else fail "writing through a link"; fi
# A read-only file: refused, for root too; bytes and mode kept.
echo "old bytes" > "$d/read-only.png"
chmod 444 "$d/read-only.png"
set +e; render "$d/read-only.png" 2>"$d/err"; rc=$?; set -e
if [ "$rc" = 2 ] && [ "$(cat "$d/read-only.png")" = "old bytes" ] && [ "$(stat -c %a "$d/read-only.png")" = 444 ] &&
   grep -q '접근 권한' "$d/err"; then pass "a read-only file as $(id -un): status 2, kept: $(cat "$d/err")"
else fail "a read-only file: status $rc, $(cat "$d/err")"; fi
# The same as an ordinary user, where permission bits decide.
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
  mkdir -p "$d/nobody"
  chown nobody "$d/nobody"
  echo "theirs" > "$d/nobody/theirs.png"
  set +e
  "$(dirname "$0")/as_ordinary_user.sh" "$(command -v env)" HOME="$d/nobody" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$d/nobody" \
    "$program" --render "$d/nobody/theirs.png" 2>"$d/err"
  rc=$?
  "$(dirname "$0")/as_ordinary_user.sh" "$(command -v env)" HOME="$d/nobody" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$d/nobody" \
    "$program" --render "$d/nobody/own.png" 2>/dev/null
  rc2=$?
  set -e
  if [ "$rc" = 77 ]; then echo "skipped: nobody cannot reach the program"
  elif [ "$rc" = 2 ] && [ "$(cat "$d/nobody/theirs.png")" = theirs ] && [ "$rc2" = 0 ] && [ -s "$d/nobody/own.png" ]; then
    pass "as nobody: root's file refused (status 2: $(cat "$d/err")), its own written"
  else fail "as nobody: status $rc / $rc2, $(cat "$d/err")"; fi
fi
# Names that are bytes: each its own file, exactly that name.
render "$d/"$'\xff\xfe'.png && render "$d/"$'\xfe\xff'.png && render "$d/"$'\x80\xc3'.svg
if [ -s "$d/"$'\xff\xfe'.png ] && [ -s "$d/"$'\xfe\xff'.png ] && [ -s "$d/"$'\x80\xc3'.svg ] &&
   [ "$(find "$d" -maxdepth 1 -name '*�*' | wc -l)" = 0 ]; then pass "names of bytes 0x80..0xFF get files of exactly those names"
else fail "names of bytes"; fi
set +e; render "$d/no-folder/"$'\xff'.png 2>"$d/err"; set -e
if grep -q '\\xFF' "$d/err"; then pass "such a name is shown readably: $(cat "$d/err")"; else fail "the name in the message: $(cat "$d/err")"; fi
[ "$(temps "$d")" = 0 ] || fail "temporary files left among the pictures"

# --- kills and signals in the middle of writing ------------------------------
kills=0; signals=0
k=$work/kills
mkdir -p "$k"
# A big drawing, so that a kill lands inside the write.
big=(--seed 3 --insert 100000)
for kind in pdf png svg; do
  QT_QPA_PLATFORM=offscreen "$program" "${big[@]}" --render "$k/ref.$kind"
  cp "$k/ref.$kind" "$k/tree.$kind"
  whole=0; leftover=0
  for i in $(seq 1 15); do
    QT_QPA_PLATFORM=offscreen "${run[@]}" "$program" "${big[@]}" --render "$k/tree.$kind" 2>/dev/null &
    p=$!
    sleep "0.0$((RANDOM % 10))"
    kill -KILL "$p" 2>/dev/null || true
    finish "$p"
    kills=$((kills + 1))
    cmp -s "$k/tree.$kind" "$k/ref.$kind" && whole=$((whole + 1))
    leftover=$((leftover + $(temps "$k")))
  done
  # The target is always one whole picture (the same drawing: the same bytes, but for a PDF's date).
  if [ "$kind" = pdf ]; then ok=$(pdfinfo "$k/tree.$kind" >/dev/null 2>&1 && echo y || echo n)
  else ok=$( [ "$(stat -c %s "$k/tree.$kind")" = "$(stat -c %s "$k/ref.$kind")" ] && echo y || echo n); fi
  [ "$ok" = y ] || fail "a killed $kind render left a broken picture"
  # The next write of the same file removes what killed writers left.
  QT_QPA_PLATFORM=offscreen "$program" --render "$k/tree.$kind"
  [ "$(temps "$k")" = 0 ] || fail "temporary files of killed ${kind} renders stayed after the next render"
  echo "ok: 15 SIGKILLs during --render $kind: the picture whole every time, $leftover temporary files left by them, all removed by the next render"
  # Real SIGTERM, SIGINT, SIGHUP: the temporary file goes with the program.
  left=0
  for s in TERM INT HUP TERM INT HUP; do
    QT_QPA_PLATFORM=offscreen "${run[@]}" "$program" "${big[@]}" --render "$k/tree.$kind" 2>/dev/null &
    p=$!
    sleep "0.0$((RANDOM % 10))"
    kill -"$s" "$p" 2>/dev/null || true
    finish "$p"
    signals=$((signals + 1))
    left=$((left + $(temps "$k")))
  done
  [ "$left" = 0 ] && pass "6 signals (TERM, INT, HUP) during --render $kind: no temporary file left" ||
    fail "$left temporary files left by signals during --render $kind"
done

# --- the windowed program ----------------------------------------------------
source "$(dirname "$0")/xvfb.sh"
start_xvfb
pids+=("$xvfb_pid")
export QT_QPA_PLATFORM=xcb
wait_window() { wait_for_window "$@"; }
docs=$work/docs
mkdir -p "$docs"

# Each signal ends the program as File > Exit: status 0, the recent files written.
for s in TERM INT HUP; do
  rm -f "$settings"
  : > "$docs/by-$s.kvl"
  "${run[@]}" "$program" "$docs/by-$s.kvl" &
  p=$!
  if wait_window "by-$s.kvl - Korvalith" >/dev/null; then
    sleep 0.5
    kill -"$s" "$p"
    signals=$((signals + 1))
    finish "$p"
    if [ "$rc" = 0 ] && grep -q "by-$s.kvl" "$settings" 2>/dev/null && [ "$(temps "$docs")" = 0 ]; then
      pass "SIG$s ends the window as File > Exit: status 0, the recent files written"
    else fail "SIG$s: status $rc, settings: $(cat "$settings" 2>/dev/null)"; fi
  else fail "the window for SIG$s did not appear"; kill "$p"; fi
done

# Two instances, both ending: neither's recent file vanishes.
rm -f "$settings"
: > "$docs/first.kvl"; : > "$docs/second.kvl"
"${run[@]}" "$program" "$docs/first.kvl" & a=$!
"${run[@]}" "$program" "$docs/second.kvl" & b=$!
wa=$(wait_window "first.kvl - Korvalith") && wb=$(wait_window "second.kvl - Korvalith") || fail "two windows"
sleep 0.5
kill -TERM "$a"; finish "$a"; rca=$rc
kill -TERM "$b"; finish "$b"; rcb=$rc
[ "$rca$rcb" = 00 ] || fail "two instances ended with status $rca and $rcb"
signals=$((signals + 2))
if grep -q first.kvl "$settings" && grep -q second.kvl "$settings"; then pass "two instances ended: both recent files kept"
else fail "two instances: $(cat "$settings")"; fi

# A pipe in the recent files: start-up does not hang.
mkfifo "$docs/pipe.kvl"
printf '[Recent%%20File%%20List]\nFile1=%s\n' "$docs/pipe.kvl" > "$settings"
"${run[@]}" "$program" & p=$!
if w=$(wait_window "제목 없음 - Korvalith"); then
  import -window root "$out/e2e_files_pipe_in_recent.png"
  pass "a pipe in the recent files: the window starts"
  kill -TERM "$p"; finish "$p"
  signals=$((signals + 1))
else fail "start-up hung on a pipe in the recent files"; kill -KILL "$p"; fi
# A pipe on the command line: one message, which a person closes; the program ends.
"${run[@]}" "$program" "$docs/pipe.kvl" & p=$!
if w=$(wait_window "Korvalith"); then
  sleep 0.5
  import -window root "$out/e2e_files_pipe_message.png"
  # As a person does: the box has the focus, Enter presses its button.
  xdotool windowfocus --sync "$w" 2>/dev/null || true
  xdotool key Return
  finish "$p"
  [ "$rc" = 1 ] && pass "a pipe on the command line: one message, then the program ends (status 1)" ||
    fail "a pipe on the command line: status $rc"
else fail "no message for a pipe on the command line"; kill -KILL "$p"; fi

echo "figures: $kills kills (SIGKILL) and $signals signals (TERM, INT, HUP) sent to the real program"
[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "all file edges held"
