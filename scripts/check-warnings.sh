#!/usr/bin/env bash
# Compiles every source of velsum.dll with clang for both Windows widths, warnings as errors, so
# that the DLL's sources build without a warning by a second compiler too (the DLL's own build
# with GCC treats warnings as errors as well). Syntax only: clang reads the mingw-w64 headers and
# libstdc++ of the GCC cross compilers, and nothing is linked.
#
#   scripts/check-warnings.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# The version header that CMake writes for the build: any version will do for a syntax check.
generated="$(mktemp -d)"
trap 'rm -rf "$generated"' EXIT
cat >"$generated/velsum_version.h" <<'VERSION'
#pragma once
#define VELSUM_VERSION_MAJOR 0
#define VELSUM_VERSION_MINOR 0
#define VELSUM_VERSION_RELEASE 0
#define VELSUM_VERSION_BUILD 0
#define VELSUM_VERSION_TEXT "0.0.0.0"
VERSION

sources=(src/convert/*.cpp src/filter/*.cpp src/settings/*.cpp src/host/*.cpp src/plugin/*.cpp)
includes=(-Isrc/convert -Isrc/filter -Isrc/settings -Isrc/host -Isrc/plugin -Ires -I"$generated")
status=0
for target in i686-w64-mingw32 x86_64-w64-mingw32; do
  gcc_include="$(ls -d /usr/lib/gcc/"$target"/*-win32 | sort -V | tail -n 1)/include"
  for source in "${sources[@]}"; do
    if ! clang++ --target="$target" -fsyntax-only -std=c++17 -Wall -Wextra -Werror \
        -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0501 \
        -DVELSUM_UPDATE_HOST='""' -DVELSUM_AUTHOR_EMAIL='""' -DVELSUM_HOMEPAGE='""' \
        -isystem "$gcc_include/c++" -isystem "$gcc_include/c++/$target" -isystem "/usr/$target/include" \
        "${includes[@]}" "$source"; then
      echo "check-warnings: $source does not build without a warning for $target" >&2
      status=1
    fi
  done
done
exit "$status"
