#!/usr/bin/env bash
# Runs bench_atspi as a screen reader meets the program: on a private X server
# (tests/e2e/xvfb.sh) with a D-Bus session of its own, which brings its own
# accessibility bus and registry, in a fresh home; the program with
# accessibility on, on the X server.
# Usage: bench_atspi.sh BENCH_ATSPI PROGRAM BASELINE [KEYS ...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for tool in Xvfb dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
. "$here/../../tests/e2e/xvfb.sh"

home=$(mktemp -d)
xvfb_pid=
cleanup() { [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$home"; }
trap cleanup EXIT
start_xvfb 1024x768x24

export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home XDG_DATA_HOME=$home/.local/share
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
dbus-run-session -- "$@"
