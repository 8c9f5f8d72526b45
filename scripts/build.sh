#!/usr/bin/env bash
# Configures and builds one configuration: release (default), debug or asan.
# Usage: scripts/build.sh [release|debug|asan] [extra cmake -D options...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=${1:-release}
shift || true

case "$kind" in
  release) opts=(-DCMAKE_BUILD_TYPE=Release) ;;
  debug)   opts=(-DCMAKE_BUILD_TYPE=Debug -DKORVALITH_WERROR=ON) ;;
  asan)    opts=(-DCMAKE_BUILD_TYPE=Debug -DKORVALITH_WERROR=ON -DKORVALITH_SANITIZE=ON -DKORVALITH_BUILD_BENCH=OFF) ;;
  *) echo "unknown build kind: $kind (release, debug or asan)" >&2; exit 2 ;;
esac

build="$root/build/$kind"
cmake -S "$root" -B "$build" -G Ninja "${opts[@]}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
