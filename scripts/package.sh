#!/usr/bin/env bash
# Builds the package preset (release) in build/package and makes the Debian
# package from it with CPack: build/package/korvalith_VERSION_ARCH.deb, whose
# path is the last line printed. The compiler and linker take Debian's
# hardening flags (dpkg-buildflags). Progress goes to standard error.
# Usage: scripts/package.sh [extra cmake -D options...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" build run package >&2
build="$root/build/package"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS=$(dpkg-buildflags --get CFLAGS)
CXXFLAGS=$(dpkg-buildflags --get CXXFLAGS)
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
# The package preset: the release build of the program alone.
(cd "$root" && cmake --preset package \
  "-DCMAKE_C_FLAGS=$CFLAGS $CPPFLAGS" "-DCMAKE_CXX_FLAGS=$CXXFLAGS $CPPFLAGS" \
  "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" "-DCMAKE_MODULE_LINKER_FLAGS=$LDFLAGS" "$@") >&2
cmake --build "$build" -j "$(nproc)" >&2

rm -f "$build"/korvalith_*.deb
(cd "$build" && cpack -G DEB) >&2
debs=("$build"/korvalith_*.deb)
[ -f "${debs[0]}" ] || { echo "package.sh: CPack made no package in $build" >&2; exit 1; }
echo "${debs[0]}"
