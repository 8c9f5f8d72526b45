#!/usr/bin/env bash
# Configures and builds one configuration: release (default), debug, asan or
# fuzz. The fuzz kind builds only the fuzz targets, with clang: the code under
# test gets libFuzzer's coverage hooks and the sanitizers, the targets libFuzzer.
# Usage: scripts/build.sh [release|debug|asan|fuzz] [extra cmake -D options...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=${1:-release}
shift || true

targets=()
case "$kind" in
  release) opts=(-DCMAKE_BUILD_TYPE=Release) ;;
  debug)   opts=(-DCMAKE_BUILD_TYPE=Debug -DKORVALITH_WERROR=ON) ;;
  asan)    opts=(-DCMAKE_BUILD_TYPE=Debug -DKORVALITH_WERROR=ON -DKORVALITH_SANITIZE=ON -DKORVALITH_BUILD_BENCH=OFF) ;;
  fuzz)    opts=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                 "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1"
                 -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
                 -DKORVALITH_SANITIZE=ON -DKORVALITH_FUZZ=ON -DKORVALITH_BUILD_BENCH=OFF)
           targets=(--target fuzz_targets) ;;
  *) echo "unknown build kind: $kind (release, debug, asan or fuzz)" >&2; exit 2 ;;
esac

build="$root/build/$kind"
cmake -S "$root" -B "$build" -G Ninja "${opts[@]}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
