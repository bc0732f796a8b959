#!/usr/bin/env bash
# Sets up, builds velsum.dll and passes one message through it in the host of our own
# (velsum-run under Wine); `scripts/run.sh --help` shows the options. Sets up only what running
# needs (scripts/setup.sh --run) and builds without the tests, in build/run-windows and
# build/run-windows64.
# The command line is checked here, before anything is set up or built, so that a mistake is
# reported at once; velsum-run checks the same rules with the same words. The message reaches
# velsum-run on its standard input, never on its command line, so that no command-line limit
# (32 KiB on Windows) applies to it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
  cat <<'EOF'
usage: scripts/run.sh [options] TEXT
       scripts/run.sh [options] --file PATH
Builds velsum.dll (setting up the machine first if needed), loads it into the host of our own
under Wine, passes one message through it and prints what the next module of the protocol chain
received: the text as UTF-8, exactly as delivered, with a line end after it only when it does
not end with one.

Options, in any order; an option that takes a value takes it as the next argument or after "="
(--arch 64 or --arch=64):
  --file PATH        read the message from a file, of any size, as UTF-8; --file - reads
                     standard input
  --arch 32|64       32 (default): the DLL for 32-bit hosts under 32-bit Wine;
                     64: the DLL for 64-bit hosts under 64-bit Wine
  --recv             an incoming message, through the receive filter (default)
  --send             an outgoing message, through the send filter
  --sendw            an outgoing message, through the wide send filter
  --layout LAYOUT    how the text is laid out in the message:
                       utf8  UTF-8 (default)
                       pair  an ANSI string followed by its UTF-16 copy
                       ansi  plain ANSI (incoming: the system code page; outgoing: the
                             language pack's)
  --codepage N       the language pack's code page (default 1252): one that the system has,
                     or 0 for the system's ANSI code page, as a host without a language pack
                     gives; characters of the message that the ANSI text cannot hold are
                     replaced, and a warning on stderr says how many
  --set Name=Value   a setting of module "velsum" (names as written here):
                       FilterIn=0|1   remove HTML from incoming messages (default 1)
                       FilterOut=0|1  encode HTML in outgoing messages (default 0)
                       BBCodes=0|1    incoming: formatting tags become BBCodes (default 0)
                       HTML=0|1       outgoing: BBCodes become HTML tags (default 0)
                       ApplyTo=0..3   which contacts' messages are filtered:
                                        1 all contacts (default)
                                        2 only contacts in an OTR encrypted session
                                        3 both bits: all contacts
                                        0 nothing
  --otr 0|1          the contact's OTR "Encrypted" state (default: not set, not encrypted)
  --hex              print every byte the chain received, in hex, instead of the text
  -h, --help         print this and exit
  --version          print velsum's version and exit
  --                 the next argument is the message, even if it begins with -

Exit status: 0 the message was delivered; 1 the build, the plugin or its delivery failed;
2 a bad command line (one line on stderr says what was wrong).
EOF
}

fail() {
  echo "run: $*" >&2
  exit 2
}

# A decimal number from 0 to max, else a bad command line naming `what`.
number() {
  local what="$1" text="$2" max="$3" range="$4"
  [[ "$text" =~ ^[0-9]+$ ]] || fail "$what: '$text' is not a number"
  local digits="${text#"${text%%[!0]*}"}"
  if [ ${#digits} -gt 9 ] || [ "${digits:-0}" -gt "$max" ]; then
    fail "$what: ${digits:-0} is out of range ($range)"
  fi
}

# The version of the sources, which the build gives the DLL.
version() {
  sed -n 's/^project(velsum VERSION \([0-9.]*\) .*/velsum \1/p' "$root/CMakeLists.txt"
}

for arg in "$@"; do
  [ "$arg" = -- ] && break
  case "$arg" in
    -h|--help) usage; exit 0 ;;
    --version) version; exit 0 ;;
  esac
done

# An argument that begins with "-" but is no option: an option's form (--word, -x) gets a pointer
# at the usage; anything else is more likely a message, which goes after --.
unknown() {
  if [[ "$1" =~ ^(--[A-Za-z0-9][A-Za-z0-9-]*(=.*)?|-[A-Za-z])$ ]]; then
    fail "unknown option '$1' (--help lists the options)"
  fi
  fail "unknown option '$1' (a message that begins with - goes after --; --help lists the options)"
}

width=32
options=()  # for velsum-run
text=""
file=""  # a path, or - for standard input
from_file=0
have_message=0
message() {
  [ "$have_message" = 0 ] || fail "more than one message (the second: $1)"
  have_message=1
}
while [ $# -gt 0 ]; do
  case "$1" in
    # --name=VALUE: the same as --name VALUE.
    --arch=*|--layout=*|--codepage=*|--otr=*|--set=*|--file=*)
      name="${1%%=*}" value="${1#*=}"
      shift
      set -- "$name" "$value" "$@"
      continue ;;
    --recv=*|--send=*|--sendw=*|--hex=*|--help=*|--version=*) fail "${1%%=*} takes no value" ;;
    --arch|--layout|--codepage|--otr|--set|--file)
      [ $# -ge 2 ] || fail "$1 needs a value"
      value="$2"
      case "$1" in
        --arch)
          case "$value" in 32|64) width="$value" ;; *) fail "unknown width '$value' for --arch (32 or 64)" ;; esac ;;
        --layout)
          case "$value" in utf8|pair|ansi) ;; *) fail "unknown layout '$value' (utf8, pair or ansi)" ;; esac
          options+=(--layout "$value") ;;
        --codepage) number --codepage "$value" 65535 "0 to 65535"; options+=(--codepage "$value") ;;
        --otr) number --otr "$value" 1 "0 or 1"; options+=(--otr "$value") ;;
        --set)
          [[ "$value" == *=* ]] || fail "--set needs Name=Value, not '$value'"
          name="${value%%=*}"
          case "$name" in
            FilterIn|FilterOut|BBCodes|HTML) number "$name" "${value#*=}" 1 "0 or 1" ;;
            ApplyTo) number "$name" "${value#*=}" 3 "0 to 3" ;;
            *) fail "unknown setting '$name' (FilterIn, FilterOut, BBCodes, HTML or ApplyTo)" ;;
          esac
          options+=(--set "$value") ;;
        --file) message "--file $value"; file="$value"; from_file=1 ;;
      esac
      shift 2 ;;
    --recv|--send|--sendw|--hex) options+=("$1"); shift ;;
    --)
      shift
      while [ $# -gt 0 ]; do message "'$1'"; text="$1"; shift; done ;;
    -*) unknown "$1" ;;
    *) message "'$1'"; text="$1"; shift ;;
  esac
done
[ "$have_message" = 1 ] || fail "no message (give TEXT or --file PATH; --help shows the usage)"
if [ "$from_file" = 1 ] && [ "$file" != - ]; then
  [ -r "$file" ] && [ ! -d "$file" ] || fail "cannot read '$file'"
  # Opened here, before the working folder changes: from now on the file is standard input.
  exec <"$file"
fi

case "$width" in
  32) preset=windows ;;
  64) preset=windows64 ;;
esac
# Standard input may hold the message: nothing but velsum-run reads it.
"$root/scripts/setup.sh" --run </dev/null
cd "$root"
# The preset's build without the tests, which need GoogleTest, in a folder of its own. Configured
# again only when the presets changed: the build itself runs CMake again whenever a CMakeLists.txt
# or the toolchain file changes.
build="build/run-$preset"
if [ ! "$build/CMakeCache.txt" -nt CMakePresets.json ]; then
  cmake --preset "$preset" -B "$build" -DVELSUM_TESTS=OFF >/dev/null </dev/null ||
    { echo "run: configuring the build failed" >&2; exit 1; }
fi
cmake --build "$build" -j"$(nproc)" --target velsum velsum-run >/dev/null </dev/null ||
  { echo "run: the build failed" >&2; exit 1; }
source "$root/scripts/wine-env.sh" "$width" </dev/null
exe="$root/$build/bin/velsum-run.exe"
if [ "$from_file" = 1 ]; then
  exec wine "$exe" "${options[@]}" --file -
else
  exec wine "$exe" "${options[@]}" --file - < <(printf '%s' "$text")
fi
