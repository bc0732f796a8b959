#!/usr/bin/env bash
# Installs every package the build and the tests need: the mingw-w64 cross compilers for 32 and
# 64 bits (of the posix thread model for the tests, of the win32 thread model for the plugin
# DLLs, which then need nothing that Windows XP lacks), 32-bit and 64-bit Wine, Xvfb for the
# options page's window tests, GoogleTest and Google Benchmark, clang with its sanitizer and
# fuzzer runtimes, valgrind for the growth check, ImageMagick for screenshots,
# strip-nondeterminism for the release archive.
# Idempotent, and silent when everything is already there.
set -euo pipefail

packages=(cmake make g++ clang libclang-rt-14-dev googletest libbenchmark-dev valgrind
          g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 wine wine32:i386 wine64
          xvfb xauth fonts-wine imagemagick strip-nondeterminism python3)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "setup: installing ${missing[*]}" >&2
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
