#!/usr/bin/env bash
# Installs the Debian packages that the project needs, in two sets:
#   scripts/setup.sh --run   what scripts/run.sh needs to build velsum.dll and velsum-run and to
#                            run them: CMake and make, the mingw-w64 cross compilers for 32 and
#                            64 bits (of the posix thread model for the host of our own, of the
#                            win32 thread model for the plugin DLLs, which then need nothing that
#                            Windows XP lacks), 32-bit and 64-bit Wine, Python for the scripts;
#   scripts/setup.sh         that and what the tests, the benchmarks, the screenshots and the
#                            release need: the native compiler, GoogleTest and Google Benchmark,
#                            clang with its sanitizer and fuzzer runtimes, valgrind for the growth
#                            check, Xvfb and Wine's fonts for the options page's window tests,
#                            ImageMagick for screenshots, strip-nondeterminism for the archives.
# Tried on Debian 12. Idempotent, and silent when everything is already there. A package that the
# machine's package sources do not offer is named, and nothing is installed.
set -euo pipefail

run_packages=(cmake make python3
              g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
              g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 wine wine32:i386 wine64)
test_packages=(g++ clang libclang-rt-14-dev googletest libbenchmark-dev valgrind
               xvfb xauth fonts-wine imagemagick strip-nondeterminism)

case "${1:-}" in
  --run) packages=("${run_packages[@]}") ;;
  "") packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: scripts/setup.sh [--run]" >&2; exit 2 ;;
esac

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
# Every package must be there to install before anything is installed: apt's own error for one
# that is not comes amid its output and leaves the machine half set up.
unavailable=()
for p in "${missing[@]}"; do
  candidate="$(apt-cache policy "$p" 2>/dev/null | sed -n 's/^ *Candidate: *//p')"
  if [ -z "$candidate" ] || [ "$candidate" = "(none)" ]; then
    unavailable+=("$p")
  fi
done
if [ ${#unavailable[@]} -gt 0 ]; then
  release="$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-}")"
  echo "setup: no package ${unavailable[*]} in the package sources of this machine${release:+ ($release)};" \
    "scripts/setup.sh is made for Debian 12 (bookworm); nothing was installed" >&2
  exit 1
fi
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
