#!/usr/bin/env bash
# The program against a real printing system: a CUPS server of the run's own
# (its own folder and socket, no network), with a queue that keeps what it is
# sent. A print from the command line reaches the named queue and the default
# one with the document's name as the job's name and as the PDF's title; and
# the tests that print to PDF files or read the printers pass the same when
# the machine has a default queue: they get no printer of the machine's.
# Skipped (77) where CUPS's server or tools are not installed.
# Usage: e2e_printing_system.sh PROGRAM OUTPUT_DIR [TEST_PROGRAM FILTER]...
set -euo pipefail
program=$1
out=$2
shift 2
mkdir -p "$out"
for tool in cupsd lpadmin lpstat pdfinfo python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

# A short path: the server's socket name must fit a socket address.
work=$(mktemp -d /tmp/korvalith-cups.XXXXXX)
chmod 755 "$work"
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
. "$(dirname "${BASH_SOURCE[0]}")/../support/on_exit.sh"
on_exit cleanup
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# --- the server ------------------------------------------------------------
c=$work/cups
mkdir -p "$c/etc/ppd" "$c/spool/tmp" "$c/cache" "$c/state" "$c/log"
# The server runs its jobs as user and group, and wants an administrators'
# group of another name.
if [ "$(id -u)" = 0 ]; then
  user=lp group=lp system_group=root
else
  user=$(id -un) group=$(id -gn)
  system_group=$(id -Gn | tr ' ' '\n' | grep -vx "$group" | head -n1 || true)
  [ -n "$system_group" ] || { echo "skipped: a CUPS server of a user's own needs a second group of the user's"; exit 77; }
fi
cat >"$c/etc/cupsd.conf" <<CONF
Listen $c/cups.sock
Browsing Off
WebInterface No
DefaultAuthType None
PreserveJobHistory Yes
PreserveJobFiles Yes
# Each job's control file written at once (its name is read from there).
DirtyCleanInterval 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$c/etc/cups-files.conf" <<CONF
ServerRoot $c/etc
RequestRoot $c/spool
CacheDir $c/cache
StateDir $c/state
TempDir $c/spool/tmp
ErrorLog $c/log/error_log
AccessLog $c/log/access_log
PageLog $c/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice Yes
User $user
Group $group
SystemGroup $system_group
CONF
chown -R "$user:$group" "$c/spool" "$c/cache" "$c/state" 2>/dev/null || true
cupsd -f -c "$c/etc/cupsd.conf" -s "$c/etc/cups-files.conf" >"$c/log/cupsd.out" 2>&1 &
server_pid=$!
export CUPS_SERVER=$c/cups.sock
for _ in $(seq 100); do lpstat -r 2>/dev/null | grep -q 'is running' && break; sleep 0.1; done
if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
  echo "FAIL: the CUPS server did not start"; cat "$c/log/cupsd.out" "$c/log/error_log" 2>/dev/null; exit 1
fi
# A queue that sends what it gets nowhere, and keeps it in the spool.
lpadmin -p KorvalithTest -E -v file:///dev/null -m raw 2>/dev/null
lpadmin -d KorvalithTest
[ "$(lpstat -d)" = "system default destination: KorvalithTest" ] || { echo "FAIL: no default queue"; lpstat -t; exit 1; }

# The name job n has in the queue, as the server keeps it in the job's
# control file (IPP attributes: a tag, the name's length and the name, then
# the value's length and the value).
job_name() { # n
  python3 - "$c/spool/c$(printf %05d "$1")" <<'PY'
import struct, sys
try:
    data = open(sys.argv[1], 'rb').read()
except OSError:
    sys.exit(1)
at = data.find(b'\x00\x08job-name')
if at < 0:
    sys.exit(1)
at += len(b'\x00\x08job-name')
(size,) = struct.unpack('>H', data[at:at + 2])
print(data[at + 2:at + 2 + size].decode('utf-8', 'replace'))
PY
}
# What job n sent: the PDF Qt made, kept in the spool.
job_file() { echo "$c/spool/d$(printf %05d "$1")-001"; }
# Waits up to 10 s for job n to be done.
wait_job_done() { # n
  for _ in $(seq 100); do
    [ -f "$(job_file "$1")" ] && [ -z "$(lpstat -o 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  return 1
}

# --- printing from the command line ------------------------------------------
d=$work/docs
mkdir -p "$d"
: >"$d/숲의 나무.kvl"
jobs=0
for how in "-pt KorvalithTest" "-p"; do
  # shellcheck disable=SC2086
  if QT_QPA_PLATFORM=offscreen timeout 30 "$program" $how "$d/숲의 나무.kvl" 2>"$work/err" && [ ! -s "$work/err" ]; then
    pass "korvalith $how FILE prints and says nothing"
  else
    fail "korvalith $how FILE: $(cat "$work/err")"
  fi
  jobs=$((jobs + 1))
  wait_job_done "$jobs" || fail "job $jobs of $how did not finish: $(lpstat -W all -o)"
  name=$(job_name "$jobs" || true)
  if [ "$name" = "숲의 나무.kvl" ]; then pass "$how: the job's name in the queue is the document's name"
  else fail "$how: the job's name is \"$name\""; fi
  title=$(pdfinfo "$(job_file "$jobs")" 2>/dev/null | sed -n 's/^Title: *//p')
  if [ "$title" = "숲의 나무.kvl" ]; then pass "$how: what the queue got is a PDF titled with the document's name"
  else fail "$how: the PDF's title is \"$title\""; fi
done

# --- the tests with a default queue on the machine ---------------------------
# The test programs give themselves an empty printing system, whatever
# CUPS_SERVER says: the machine's queue is not offered and gets no job.
jobs_before=$(find "$c/spool" -maxdepth 1 -name 'c*' | wc -l)
while [ $# -ge 2 ]; do
  test_program=$1 filter=$2
  shift 2
  if "$test_program" --gtest_filter="$filter" >"$work/test.out" 2>&1; then
    pass "$(basename "$test_program") $filter passes with a default queue on the machine"
  else
    fail "$(basename "$test_program") $filter with a default queue on the machine:"; tail -n 30 "$work/test.out"
  fi
done
jobs_after=$(find "$c/spool" -maxdepth 1 -name 'c*' | wc -l)
[ "$jobs_after" = "$jobs_before" ] && pass "the tests sent no job to the machine's queue" ||
  fail "the tests sent $((jobs_after - jobs_before)) jobs to the machine's queue"

[ "$failures" -eq 0 ] || { echo "the server's log:"; tail -n 40 "$c/log/error_log" 2>/dev/null; }
cp "$c/log/error_log" "$out/cups-error_log" 2>/dev/null || true
echo "printing system: $failures failures"
[ "$failures" -eq 0 ]
