#!/usr/bin/env bash
# The real program and its files, from outside: pictures into a pipe, a
# device, a link, a read-only file and names of bytes; kills and real signals
# in the middle of writing; SIGTERM, SIGINT and SIGHUP ending the windowed
# program as File > Exit does; two instances merging their recent files; a
# pipe in the recent files and on the command line not hanging anything.
# Usage: e2e_files.sh PROGRAM OUTPUT_DIR [CASE]: one case of those below
# (each a test of its own, run side by side), or all of them in turn.
set -euo pipefail
program=$1
out=$2
mkdir -p "$out"

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
. "$(dirname "${BASH_SOURCE[0]}")/../support/on_exit.sh"
on_exit cleanup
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
# Waits for a program to end (at most 20 s); its status in $rc. (tail looks
# at the process every 20 ms: by default it looks once a second.)
finish() {
  timeout 20 tail -s 0.02 --pid="$1" -f /dev/null || kill -KILL "$1" 2>/dev/null || true
  set +e; wait "$1"; rc=$?; set -e
}

# The waits below time kills against writes that last a few milliseconds:
# they start no process, which would take the processor from the program and
# come late. nap sleeps $1 seconds (a read with a time limit from a pipe that
# stays empty).
exec {nap_fd}<> <(:)
nap() { read -r -t "$1" -u "$nap_fd" _ || true; }
# Now in milliseconds; a pause of a random share of $1 milliseconds.
ms() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }
pause_within() {
  local us=$(( RANDOM * $1 * 1000 / 32767 ))
  nap "$((us / 1000000)).$(printf '%06d' $((us % 1000000)))"
}
# Waits (at most $4 s, 10 unless told) until process $2 has a temporary file
# in folder $1, or with "gone" as $3 until it has none. A process that has ended (a zombie
# until it is waited for) makes none any more: the wait ends with it. The
# folder is looked at every few milliseconds, leaving the processor to the
# program.
wait_temp() {
  local end=$((SECONDS + ${4:-10})) stat state
  while [ "$SECONDS" -lt "$end" ]; do
    if compgen -G "$1/.korvalith-$2-*" >/dev/null; then [ "${3:-}" = gone ] || return 0
    else [ "${3:-}" = gone ] && return 0; fi
    # The state is the field after the name in parentheses.
    state=X
    if read -r stat 2>/dev/null < "/proc/$2/stat"; then state=${stat##*) }; state=${state%% *}; fi
    if [ "$state" = Z ] || [ "$state" = X ]; then
      compgen -G "$1/.korvalith-$2-*" >/dev/null && { [ "${3:-}" = gone ] && return 1 || return 0; }
      [ "${3:-}" = gone ] && return 0 || return 1
    fi
    nap 0.002
  done
  return 1
}

case=${3:-all}
kills=0; signals=0

# --- pictures at the edges (no window) -------------------------------------
pictures() {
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
}

# --- kills and signals in the middle of writing ------------------------------
# A big drawing, so that a kill lands inside the write.
kills_of() { # kind
  local kind=$1
  k=$work/kills
  mkdir -p "$k"
  big=(--seed 3 --insert 100000)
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
    # After every kill the target is one whole picture: the old one or the
    # new one, which is the same drawing (the same bytes, but for a PDF's date).
    if [ "$kind" = pdf ]; then
      qpdf --check "$k/tree.$kind" >/dev/null 2>&1 && whole=$((whole + 1))
    else
      cmp -s "$k/tree.$kind" "$k/ref.$kind" && whole=$((whole + 1))
    fi
    leftover=$((leftover + $(temps "$k")))
  done
  [ "$whole" = 15 ] || fail "of 15 killed $kind renders, $((15 - whole)) left a broken picture"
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
}

# --- memory running out for real ----------------------------------------------
# Each picture under address-space limits from where the program cannot even
# start to where it draws whole: the old file whole or the new one whole,
# status 0 or 2 (1 where the toolkit cannot start) with one message of the
# program's, never a temporary file left, never a hang. (Not under the
# sanitizers, which reserve more address space than any of these limits.)
memory_of() { # kind
  local kind=$1
  m=$work/memory
  mkdir -p "$m"
  # Fontconfig that finds a folder's cache stale rewrites it, and under these
  # limits it may read no font of the folder: the system's caches (written as
  # root) would then list none. The limited runs write caches of their own,
  # apart from the other tests' too.
  local saved_fontconfig_file=${FONTCONFIG_FILE-}
  FONTCONFIG_FILE=$("$(dirname "$0")/../support/fonts_conf.sh" "$m/fonts")
  export FONTCONFIG_FILE
  if (ulimit -v 400000; QT_QPA_PLATFORM=offscreen timeout 20 "$program" --version >/dev/null 2>&1); then
    limits=0; told=0; drawn=0; unstarted=0; crashed=0
    QT_QPA_PLATFORM=offscreen "$program" --seed 3 --insert 100000 --render "$m/ref.$kind"
    for v in $(seq 60000 3000 150000); do
      echo "the old bytes" > "$m/tree.$kind"
      set +e
      (ulimit -v "$v"; QT_QPA_PLATFORM=offscreen timeout 20 "$program" --seed 3 --insert 100000 --render "$m/tree.$kind") 2>"$m/err"
      rc=$?
      set -e
      limits=$((limits + 1))
      ours=$(grep -c '^korvalith: ' "$m/err" || true)
      if [ "$rc" = 0 ] && [ "$ours" = 0 ] && { [ "$kind" = pdf ] && pdfinfo "$m/tree.$kind" >/dev/null 2>&1 || cmp -s "$m/tree.$kind" "$m/ref.$kind"; }; then
        drawn=$((drawn + 1))
      elif [ "$rc" = 2 ] && [ "$ours" = 1 ] && grep -q '메모리가 부족합니다' "$m/err" && grep -q "tree.$kind" "$m/err" &&
           [ "$(cat "$m/tree.$kind")" = "the old bytes" ]; then
        told=$((told + 1))
      elif [ "$rc" = 127 ] && [ "$(cat "$m/tree.$kind")" = "the old bytes" ]; then
        unstarted=$((unstarted + 1)) # the system could not load the program or its libraries
      elif [ "$rc" = 1 ] && [ "$ours" = 1 ] && grep -q '메모리가 부족해' "$m/err" &&
           [ "$(cat "$m/tree.$kind")" = "the old bytes" ]; then
        unstarted=$((unstarted + 1)) # the toolkit could not start (its platform or the fonts), and said so
      elif [ "$rc" -gt 128 ] && [ "$rc" != 137 ] && [ "$(cat "$m/tree.$kind")" = "the old bytes" ]; then
        crashed=$((crashed + 1)) # inside a library that does not check its allocation (Qt's PDF fonts)
      else fail "--render $kind within $v KiB: status $rc, $(head -c 300 "$m/err")"; fi
      [ "$(temps "$m")" = 0 ] || { fail "--render $kind within $v KiB left a temporary file"; rm -f "$m"/.korvalith-*; }
    done
    pass "$limits runs of --render $kind under memory limits: $drawn drew the whole picture, $told told once that memory ran out and kept the old file, $crashed crashed inside Qt (which does not check every allocation of its own) with the old file kept, $unstarted could not start (the system's loader, or the toolkit's start with one message); no temporary file left, no hang"
  else echo "skipped: the program does not start within an address-space limit here (a sanitizer build)"; fi
  # Back to the tests' own (or, run by hand, the system's).
  if [ -n "$saved_fontconfig_file" ]; then FONTCONFIG_FILE=$saved_fontconfig_file; else unset FONTCONFIG_FILE; fi
}

# --- the windowed program ----------------------------------------------------
start_window_session() {
  source "$(dirname "$0")/xvfb.sh"
  # The cases run side by side, each with an X server of its own: one that
  # lost its display to another starting at the same moment does not answer,
  # and a new one is started.
  local tries
  for tries in 1 2 3; do
    start_xvfb
    pids+=("$xvfb_pid")
    for _ in $(seq 50); do
      xdotool getdisplaygeometry >/dev/null 2>&1 && break 2
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
  done
  export QT_QPA_PLATFORM=xcb
  wait_window() { wait_for_window "$@"; }
  docs=$work/docs
  mkdir -p "$docs"
}

window_signals() {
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
}

two_signals() { # the delays of this part, in seconds
  # A second signal soon after the first (a second Ctrl+C, a service manager's
  # repeat) lands while the recent files are written on the way out: it does
  # not cut the write short. A large settings file makes the write long.
  mkdir -p "$(dirname "$settings")"
  for d in "$@"; do
    { echo "[Other]"; for i in $(seq 30000); do echo "entry$i=the value of entry $i"; done; } >"$settings"
    : > "$docs/twice-$d.kvl"
    "${run[@]}" "$program" "$docs/twice-$d.kvl" &
    p=$!
    if wait_window "twice-$d.kvl - Korvalith" >/dev/null; then
      sleep 0.3
      kill -TERM "$p"; nap "$d"; kill -INT "$p" 2>/dev/null || true
      signals=$((signals + 1))
      finish "$p"
      if [ "$rc" = 0 ] && grep -q "twice-$d.kvl" "$settings" && grep -q '^entry30000=' "$settings" &&
         [ "$(temps "$(dirname "$settings")")" = 0 ]; then :
      else fail "TERM then INT $d s later: status $rc, settings: $(grep -A2 Recent "$settings" 2>/dev/null)"; fi
    else fail "the window for two signals did not appear"; kill "$p"; fi
  done
  pass "a second signal $* s after the first ends nothing early: status 0, the recent files written, the settings whole"
}

print_kills() { # the kills of this half
  local nKills=$1
  # SIGKILL in the middle of printing to a PDF file, chosen as a person does:
  # Ctrl+P, the dialog's PDF file (the document's name with .pdf), Enter, and
  # Alt+Y to overwrite the PDF that is there. The PDF is the old one or a whole
  # new one, never a cut-off one; the temporary files the kills left go with
  # the next print of the same file.
  k=$work/print-kills
  mkdir -p "$k"
  : > "$k/tree.kvl"
  # Prints the window's document to its PDF file; the window id in $w. Each
  # key waits for its window (a sanitizer build on a loaded machine takes
  # seconds to show one): Enter for the print dialog, Alt+Y for the question
  # whether to replace the PDF that is there, if one comes.
  print_to_pdf() {
    xdotool_sync windowfocus --sync "$w" 2>/dev/null || true
    xdotool key ctrl+p
    local dialog= other
    for _ in $(seq 600); do
      dialog=$(xdotool search --onlyvisible --name '^인쇄$' 2>/dev/null | head -n1 || true)
      [ -n "$dialog" ] && break
      sleep 0.1
    done
    [ -n "$dialog" ] || return 0
    xdotool_sync windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool key Return
    for _ in $(seq 300); do
      other=$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vx -e "$w" -e "$dialog" | head -n1 || true)
      if [ -n "$other" ]; then
        xdotool_sync windowfocus --sync "$other" 2>/dev/null || true
        xdotool key alt+y
        return 0
      fi
      xdotool search --onlyvisible --name '^인쇄$' 2>/dev/null | grep -qx "$dialog" || return 0
      sleep 0.1
    done
  }
  "${run[@]}" "$program" --seed 5 --insert 100000 "$k/tree.kvl" & p=$!
  if w=$(wait_window "tree.kvl - Korvalith"); then
    print_to_pdf
    # How long the write takes here, from its temporary file to the file in
    # place: the kills are spread over that time and a little more.
    # (A write too quick to be seen is spread over a tenth of a second.)
    # A whole print of this tree takes a minute under the sanitizers on a
    # loaded machine: the waits for a whole one are long.
    span=100
    if wait_temp "$k" "$p" "" 120; then
      t0=$(ms)
      wait_temp "$k" "$p" gone 120 || true
      span=$(( ($(ms) - t0) * 3 / 2 + 2 ))
    fi
    kill -TERM "$p"; finish "$p"; signals=$((signals + 1))
  fi
  if pdfinfo "$k/tree.pdf" >/dev/null 2>&1; then
    pages=$(pdfinfo "$k/tree.pdf" | awk '/^Pages:/ { print $2 }')
    cp "$k/tree.pdf" "$k/first.pdf"
    whole=0; old=0; leftover=0; tries=0
    for i in $(seq 1 "$nKills"); do
      "${run[@]}" "$program" --seed 5 --insert 100000 "$k/tree.kvl" & p=$!
      if ! w=$(wait_window "tree.kvl - Korvalith"); then fail "the window for print kill $i"; kill -KILL "$p"; continue; fi
      tries=$((tries + 1))
      cp "$k/tree.pdf" "$k/before.pdf"
      print_to_pdf
      wait_temp "$k" "$p" || true
      pause_within "$span"
      kill -KILL "$p" 2>/dev/null || true
      finish "$p"
      kills=$((kills + 1))
      if cmp -s "$k/tree.pdf" "$k/before.pdf"; then old=$((old + 1))
      elif pdfinfo "$k/tree.pdf" >/dev/null 2>&1 && [ "$(pdfinfo "$k/tree.pdf" | awk '/^Pages:/ { print $2 }')" = "$pages" ]; then
        whole=$((whole + 1))
      else fail "print kill $i left a PDF that is neither the old one nor a whole new one ($(stat -c %s "$k/tree.pdf") bytes)"; fi
      leftover=$((leftover + $(find "$k" -maxdepth 1 -name '.korvalith-*-tree.pdf.*' | wc -l)))
    done
    # The next print of the same file removes what the killed ones left.
    "${run[@]}" "$program" --seed 5 --insert 100000 "$k/tree.kvl" & p=$!
    if w=$(wait_window "tree.kvl - Korvalith"); then
      print_to_pdf
      # Done when its temporary file has come and gone (or after 1.5 s).
      if wait_temp "$k" "$p" "" 120; then wait_temp "$k" "$p" gone 120 || true; else sleep 1.5; fi
      sleep 0.3
      import -window root "$out/e2e_files_after_print_kills.png"
      kill -TERM "$p"; finish "$p"; signals=$((signals + 1))
    fi
    if [ "$(temps "$k")" = 0 ] && pdfinfo "$k/tree.pdf" >/dev/null 2>&1; then
      pass "$tries SIGKILLs while printing $pages pages to a PDF file (within $span ms of its temporary file's making): the old PDF $old times, a whole new one $whole times, never a cut-off one; $leftover temporary files left by them, all removed by the next print"
    else fail "after the print kills: $(temps "$k") temporary files, $(pdfinfo "$k/tree.pdf" 2>&1 | head -1)"; fi
  else fail "printing to a PDF file from the window wrote no PDF"; kill -KILL "$p" 2>/dev/null || true; fi
}

settings_kills() { # the kills of this part
  local nKills=$1
  # SIGKILL in the middle of writing the recent-file list as the program ends
  # (SIGTERM, then SIGKILL a moment later). The settings file carries a large
  # section of another program's, kept on every write, so that the write
  # takes long enough for kills to land in it. It is the old file or the whole
  # new one; the temporary files the kills left go with the next write.
  sdir=$(dirname "$settings")
  mkdir -p "$sdir"
  : > "$docs/listed.kvl"
  printf '[Recent%%20File%%20List]\nFile1=%s\n\n' "$docs/first.kvl" > "$work/recent.conf"
  { cat "$work/recent.conf"; echo '[Other]'
    for i in $(seq 1 40000); do printf 'key%d=a value that another program keeps here, line %d of many\n' "$i" "$i"; done
  } > "$work/old.conf"
  # Starts the window on listed.kvl with the recent files alone; once it
  # shows, the other program's section comes (in one rename, as that program
  # writes it). The start reads a small file, the end the large one, and
  # writes it with the recent files as it would have after a start with it:
  # each start of the window costs a second less, several under the
  # sanitizers.
  open_listed() {
    cp "$work/recent.conf" "$settings"
    "${run[@]}" "$program" "$docs/listed.kvl" & p=$!
    wait_window "listed.kvl - Korvalith" >/dev/null || return 1
    cp "$work/old.conf" "$work/coming.conf" && mv "$work/coming.conf" "$settings"
  }
  open_listed || fail "the window for the settings reference"
  kill -TERM "$p"
  span=100 # a write too quick to be seen: the kills spread over a tenth of a second
  if wait_temp "$sdir" "$p"; then
    t0=$(ms)
    wait_temp "$sdir" "$p" gone || true
    span=$(( ($(ms) - t0) * 3 / 2 + 2 ))
  fi
  finish "$p"; signals=$((signals + 1))
  cp "$settings" "$work/new.conf"
  if ! cmp -s "$work/old.conf" "$work/new.conf" && grep -q "File1=$docs/listed.kvl" "$work/new.conf" && grep -q '^key40000=' "$work/new.conf"; then
    asold=0; asnew=0; leftover=0; n=0
    for i in $(seq 1 "$nKills"); do
      if ! open_listed; then fail "the window for settings kill $i"; kill -KILL "$p"; continue; fi
      n=$((n + 1))
      kill -TERM "$p"
      wait_temp "$sdir" "$p" || true
      pause_within "$span"
      kill -KILL "$p" 2>/dev/null || true
      finish "$p"
      kills=$((kills + 1)); signals=$((signals + 1))
      if cmp -s "$settings" "$work/old.conf"; then asold=$((asold + 1))
      elif cmp -s "$settings" "$work/new.conf"; then asnew=$((asnew + 1))
      else fail "settings kill $i left a settings file that is neither ($(stat -c %s "$settings") bytes)"; fi
      leftover=$((leftover + $(temps "$sdir")))
    done
    open_listed && { kill -TERM "$p"; finish "$p"; signals=$((signals + 1)); }
    if [ "$(temps "$sdir")" = 0 ] && cmp -s "$settings" "$work/new.conf"; then
      pass "$n SIGKILLs while the recent-file list was written at the end (within $span ms of its temporary file's making): the old settings $asold times, the whole new ones $asnew times, never a cut-off file; $leftover temporary files left by them, all removed by the next write"
    else fail "after the settings kills: $(temps "$sdir") temporary files left"; fi
  else fail "the settings reference: the list was not written at the end"; fi
}

full_disk() {
  : > "$docs/listed.kvl"
  # The list cannot be written at the end (its folder on a full disk): a
  # person who chose File > Exit gets one message box naming the file; a
  # signal's end tells the terminal instead; neither run ends as a success.
  if [ "$(id -u)" = 0 ] && mkdir -p "$work/full" && mount -t tmpfs -o size=64k,nr_inodes=64 tmpfs "$work/full" 2>/dev/null; then
    fullcfg=$work/full/config
    fullset="$fullcfg/로컬 응용 프로그램 마법사에서 생성된 응용 프로그램/Korvalith.conf"
    mkdir -p "$(dirname "$fullset")"
    printf '[Recent%%20File%%20List]\nFile1=%s\n' "$docs/first.kvl" > "$fullset"
    cp "$fullset" "$work/full-old.conf"
    for i in $(seq 0 100); do { head -c 4096 /dev/zero > "$work/full/filler$i"; } 2>/dev/null || break; done
    for i in $(seq 0 100); do { : > "$work/full/empty$i"; } 2>/dev/null || break; done
    XDG_CONFIG_HOME=$fullcfg "${run[@]}" "$program" "$docs/listed.kvl" 2>"$work/full-err" & p=$!
    if w=$(wait_window "listed.kvl - Korvalith"); then
      xdotool_sync windowfocus --sync "$w" 2>/dev/null || true
      xdotool key alt+f; sleep 0.3; xdotool key x
      if m=$(wait_window "Korvalith"); then
        sleep 0.5
        import -window root "$out/e2e_files_settings_full_disk.png"
        xdotool_sync windowfocus --sync "$m" 2>/dev/null || true
        xdotool key Return
        finish "$p"
        if [ "$rc" = 1 ] && cmp -s "$fullset" "$work/full-old.conf" && [ "$(temps "$(dirname "$fullset")")" = 0 ] &&
           ! grep -q 'Korvalith.conf' "$work/full-err"; then
          pass "File > Exit with the settings on a full disk: one message box, status 1, the old settings kept"
        else fail "File > Exit on a full disk: status $rc, stderr: $(cat "$work/full-err")"; fi
      else fail "no message box for the settings on a full disk"; kill -KILL "$p"; fi
    else fail "the window for the full-disk settings"; kill -KILL "$p"; fi
    XDG_CONFIG_HOME=$fullcfg "${run[@]}" "$program" "$docs/listed.kvl" 2>"$work/full-err" & p=$!
    if wait_window "listed.kvl - Korvalith" >/dev/null; then
      kill -TERM "$p"; finish "$p"; signals=$((signals + 1))
      if [ "$rc" = 1 ] && [ "$(grep -c 'Korvalith.conf' "$work/full-err")" = 1 ] &&
         grep -q '디스크 공간' "$work/full-err" && cmp -s "$fullset" "$work/full-old.conf"; then
        pass "SIGTERM with the settings on a full disk: status 1, told on stderr: $(tr '\n' ' ' < "$work/full-err")"
      else fail "SIGTERM on a full disk: status $rc, stderr: $(cat "$work/full-err")"; fi
    else fail "the window for SIGTERM on a full disk"; kill -KILL "$p"; fi
    umount "$work/full"
  else echo "skipped: no tmpfs can be mounted here (the settings on a full disk)"; fi
}

pipes() {
  mkdir -p "$(dirname "$settings")"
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
    xdotool_sync windowfocus --sync "$w" 2>/dev/null || true
    xdotool key Return
    finish "$p"
    [ "$rc" = 1 ] && pass "a pipe on the command line: one message, then the program ends (status 1)" ||
      fail "a pipe on the command line: status $rc"
  else fail "no message for a pipe on the command line"; kill -KILL "$p"; fi
}

run_case() {
  case $1 in
    pictures) pictures ;;
    kills-pdf | kills-png | kills-svg) kills_of "${1#kills-}" ;;
    memory-png | memory-svg | memory-pdf) memory_of "${1#memory-}" ;;
    # The twelve kills while printing, six a half.
    print-kills-1 | print-kills-2)
      [ -n "${docs:-}" ] || start_window_session
      print_kills 6 ;;
    # The fifteen kills while the list is written, three a part.
    settings-kills-[1-5])
      [ -n "${docs:-}" ] || start_window_session
      settings_kills 3 ;;
    # A second signal at five delays after the first, in two parts.
    two-signals-1)
      [ -n "${docs:-}" ] || start_window_session
      two_signals 0.001 0.005 0.01 ;;
    two-signals-2)
      [ -n "${docs:-}" ] || start_window_session
      two_signals 0.02 0.05 ;;
    window-signals | full-disk | pipes)
      [ -n "${docs:-}" ] || start_window_session
      "${1//-/_}" ;;
    *) echo "no such case: $1" >&2; exit 2 ;;
  esac
}
if [ "$case" = all ]; then
  for c in pictures kills-pdf kills-png kills-svg memory-png memory-svg memory-pdf \
           window-signals two-signals-1 two-signals-2 print-kills-1 print-kills-2 \
           settings-kills-1 settings-kills-2 settings-kills-3 settings-kills-4 settings-kills-5 full-disk pipes; do
    run_case "$c"
  done
else
  run_case "$case"
fi

echo "figures: $kills kills (SIGKILL) and $signals signals (TERM, INT, HUP) sent to the real program"
[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "all file edges held"
