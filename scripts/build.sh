#!/usr/bin/env bash
# Configures and builds one configuration of CMakePresets.json: release
# (default), debug, asan or fuzz, in build/<name>. The fuzz kind builds only
# the fuzz targets, with clang.
# Usage: scripts/build.sh [release|debug|asan|fuzz] [extra cmake -D options...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=${1:-release}
shift || true
case "$kind" in
  release|debug|asan|fuzz) ;;
  *) echo "unknown build kind: $kind (release, debug, asan or fuzz)" >&2; exit 2 ;;
esac
cd "$root"
cmake --preset "$kind" "$@" >/dev/null
cmake --build --preset "$kind" -j "$(nproc)"
