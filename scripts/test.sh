#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in the
# diagnostic (Debug) build with warnings as errors, and in the same build
# under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer.
# Then it builds the Debian package and checks it as a user gets it
# (tests/package/check_package.sh). Last, it builds the fuzz targets with
# clang and fuzzes each one for a bounded time, starting from its committed
# corpus.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"

# Each phase says how long it took, so that a run's log shows where its
# time went (the builds take most of it on two cores).
phase_start=$SECONDS
took() { echo "== $1 took $((SECONDS - phase_start)) s"; phase_start=$SECONDS; }

# Builds and tests use every core (nproc: the cores this run may use).
jobs=$(nproc)
for kind in debug asan; do
  echo "== $kind: build"
  "$root/scripts/build.sh" "$kind"
  took "$kind: build"
  echo "== $kind: test"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$root/build/$kind" --output-on-failure -j "$jobs"
  took "$kind: test"
done
echo "== package: build and check"
deb=$("$root/scripts/package.sh" | tail -n 1)
"$root/tests/package/check_package.sh" "$deb" "$root/build/debug/src/app/korvalith"
took "package: build and check"
echo "== fuzz: build"
"$root/scripts/build.sh" fuzz
"$root/scripts/fuzz.sh"
took "fuzz: build and run"
echo "== all tests passed"
