#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts Korvalith.
# Arguments are passed on to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" release
exec "$root/build/release/src/app/korvalith" "$@"
