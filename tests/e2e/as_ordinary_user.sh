#!/usr/bin/env bash
# Runs a command as the ordinary user "nobody": for the cases that permission
# bits decide, which root passes whatever the bits say. Exits 77 (skipped)
# when the tests do not run as root, when there is no such user, or when that
# user cannot reach the command.
# Usage: tests/e2e/as_ordinary_user.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: not root, so the ordinary run is the run itself"
  exit 77
fi
if ! id nobody >/dev/null 2>&1 || ! command -v setpriv >/dev/null; then
  echo "skipped: no user nobody or no setpriv"
  exit 77
fi
as_nobody=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups)
if ! "${as_nobody[@]}" test -x "$1"; then
  echo "skipped: nobody cannot reach $1 (a private folder on the way)"
  exit 77
fi
exec "${as_nobody[@]}" "$@"
