#!/usr/bin/env bash
# Installs what building and running need, builds the program in the release
# configuration (the program alone: the tests, benchmarks and fuzz targets
# are built by scripts/test.sh and scripts/bench.sh) and starts Korvalith.
# Arguments are passed on to the program; stdout carries only the program's
# own output (what installing and building print goes to stderr), so that
# "scripts/run.sh --seed 42 --insert 3 --dump > tree.txt" holds the dump alone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" build run >&2
"$root/scripts/build.sh" release --program >&2
exec "$root/build/release/src/app/korvalith" "$@"
