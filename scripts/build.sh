#!/usr/bin/env bash
# Configures and builds one configuration of CMakePresets.json: release
# (default), debug, asan or fuzz, in build/<name>. The fuzz kind builds only
# the fuzz targets, with clang. With --program, only the program is built
# (the command korvalith, and with it the window program and the printing
# module): not the tests, benchmarks and fuzz targets.
# Usage: scripts/build.sh [release|debug|asan|fuzz] [--program] [extra cmake -D options...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=${1:-release}
shift || true
case "$kind" in
  release|debug|asan|fuzz) ;;
  *) echo "unknown build kind: $kind (release, debug, asan or fuzz)" >&2; exit 2 ;;
esac
targets=()
if [ "${1-}" = --program ]; then
  targets=(--target korvalith)
  shift
fi
cd "$root"
cmake --preset "$kind" "$@" >/dev/null
cmake --build --preset "$kind" -j "$(nproc)" "${targets[@]}"
