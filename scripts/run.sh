#!/usr/bin/env bash
# Installs what building and running need, builds the release configuration and starts Korvalith.
# Arguments are passed on to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" build run
"$root/scripts/build.sh" release
exec "$root/build/release/src/app/korvalith" "$@"
