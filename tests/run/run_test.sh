#!/usr/bin/env bash
# scripts/run.sh as a command-line tool: the usage and the version, options in any order and in
# both spellings (--opt VALUE, --opt=VALUE), a message from the command line, a file or standard
# input (16 MiB included, for both widths), the output exactly as delivered, the warning for
# characters that the code page cannot hold, and a table of bad command lines that must each fail
# with one line on stderr and exit 2, from run.sh and, where it knows the option, from velsum-run
# itself.
# run.sh builds what it runs, in build/run-windows and build/run-windows64: the first call of each
# width builds them, every later one costs about a second.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
run="$root/scripts/run.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"  # the fixtures below are named relative to it, as a user names files
failures=0

failed() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
shown() { printf '%q ' "$@"; }

# check EXPECTED INPUT ARG...: run.sh with INPUT as standard input exits 0 and prints exactly the
# bytes of the printf format EXPECTED.
check() {
  local expected="$1" input="$2"
  shift 2
  local rc=0
  "$run" "$@" <"$input" >"$work/out" 2>"$work/err" || rc=$?
  # shellcheck disable=SC2059
  printf -- "$expected" >"$work/want"
  if [ "$rc" -ne 0 ] || ! cmp -s "$work/out" "$work/want"; then
    failed "run.sh $(shown "$@")<$input: exit $rc, printed $(od -An -c "$work/out" | head -c 200 | tr -s ' \n' ' ')," \
      "wanted $(od -An -c "$work/want" | tr -s ' \n' ' ') $(head -c 200 "$work/err")"
  fi
}
good() {
  local expected="$1"
  shift
  check "$expected" /dev/null "$@"
}

printf '<i>line</i>\n' >line.txt
printf '<b>\xc3\xa9</b>\xe2\x82\xac' >utf8.txt
printf '<u>s</u>' >s.txt
printf 'a>b' >gt.txt
printf 'a\0b' >zero.txt

# --- Output: the delivered text as it is, a line end after it only where it has none. The first
# two calls build what the rest use.
good 'Hi & bye\r\n' '<b>Hi</b> &amp; bye<br>'              # ends with CR LF: nothing added
good 'Hi & bye\r\n' --arch 64 '<b>Hi</b> &amp; bye<br>'
good 'Hi\n' '<b>Hi</b>'                                    # no line end: one added
good 'x\n' $'<b>x</b>\n'                                   # ends with LF: nothing added
good 'x\r\n' $'x\r'                                        # a lone CR is no line end
good '\n' ''                                               # the empty message
good '78 00\n' '<b>x</b>' --hex                            # --hex: the bytes, terminator included
good '61 26 67 74 3B 62 00 61 00 26 00 67 00 74 00 3B 00 62 00 00 00\n' \
  --send --set FilterOut=1 --layout pair --hex 'a>b' --arch 64

# --- Command lines with what they print on stdout (a printf format), the one line on stderr that
# they print besides (empty: none) and their exit code: both spellings of the options that take a
# value, --version, and the code page's warning. Rows: arguments (split at blanks) | stdout |
# stderr | exit code.
version="$(sed -n 's/^project(velsum VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || failed "no version in CMakeLists.txt"
lines=(
  "--arch=64 <b>Hi</b>|Hi\n||0"
  "--set=BBCodes=1 <b>x</b>|[b]x[/b]\n||0"
  "--otr=1 --set=ApplyTo=2 <i>s</i>|s\n||0"
  "--send --set=FilterOut=1 --layout=pair --hex a>b|61 26 67 74 3B 62 00 61 00 26 00 67 00 74 00 3B 00 62 00 00 00\n||0"
  "--layout=ansi --send --set=FilterOut=1 --codepage=1251 Ж<|\xd0\x96&lt;\n||0"
  "--file=line.txt --arch=32|line\n||0"
  "--set=FilterIn=0 --set FilterIn=1 <b>x</b>|x\n||0"
  "--version|velsum $version\n||0"
  "--send --version --foo|velsum $version\n||0"
  "--arch 64 --version|velsum $version\n||0"
  "-- --version|--version\n||0"
  "--codepage=0 --layout=pair <b>x</b>|x\n||0"
  "--layout pair --codepage 1251 <b>Ж</b>|Ж\n||0"
  "--layout=ansi --send --codepage=932 日本<|日本<\n||0"
  "--layout=pair --codepage=1252 <b>Ж</b>|Ж\n|velsum-run: warning: code page 1252 cannot hold 1 character of the message, which was replaced in its ANSI part|0"
  "--layout ansi --send --codepage 1252 Ж<b>x</b>😀|?<b>x</b>??\n|velsum-run: warning: code page 1252 cannot hold 2 characters of the message, which were replaced|0"
  "--layout=ansi --send --codepage=1251 --arch=64 €Ж😀😀|\xe2\x82\xac\xd0\x96????\n|velsum-run: warning: code page 1251 cannot hold 2 characters of the message, which were replaced|0"
)
for row in "${lines[@]}"; do
  IFS='|' read -r args stdout stderr code <<<"$row"
  read -ra argv <<<"$args"
  rc=0
  "$run" "${argv[@]}" </dev/null >out 2>err || rc=$?
  # shellcheck disable=SC2059
  printf -- "$stdout" >want
  if [ -n "$stderr" ]; then printf '%s\r\n' "$stderr" >want-err; else : >want-err; fi
  if [ "$rc" != "$code" ] || ! cmp -s out want || ! cmp -s err want-err; then
    failed "run.sh $args: exit $rc, stdout $(od -An -c out | head -c 200 | tr -s ' \n' ' '), stderr '$(head -c 300 err)';" \
      "wanted exit $code, $(od -An -c want | tr -s ' \n' ' '), '$stderr'"
  fi
done
# The version that run.sh reads from the sources is the one that velsum-run reads from the DLL
# that it loads, in both widths.
for preset in windows windows64; do
  width=32
  [ "$preset" = windows64 ] && width=64
  out="$(source "$root/scripts/wine-env.sh" "$width" && wine "$root/build/run-$preset/bin/velsum-run.exe" --version)" ||
    failed "velsum-run ($width-bit) --version failed"
  [ "$(tr -d '\r' <<<"$out")" = "velsum $version" ] || failed "velsum-run ($width-bit) --version printed '$out'"
done

# --- Options in any order, each taking effect wherever it stands; the last of a repeated one counts.
good '1 &lt; 2\n' '1 < 2' --set FilterOut=1 --arch 64 --send
good '1 &lt; 2\n' --send '1 < 2' --arch 32 --set FilterOut=1
good '[b]x[/b]\n' --set BBCodes=1 '<b>x</b>'
good '<b>x</b> &lt;3\n' --send --set FilterOut=1 --set HTML=1 '[b]x[/b] <3'
good '<b>x</b>\n' '<b>x</b>' --set FilterIn=0
good '<i>s</i>\n' --set ApplyTo=2 '<i>s</i>'               # not encrypted: not filtered
good 's\n' '<i>s</i>' --otr 1 --set ApplyTo=2
good '<b>x</b>\n' --set ApplyTo=1 '<b>x</b>' --set ApplyTo=0
good '\xd0\x96&lt;\n' --layout ansi --send 'Ж<' --codepage 1251 --set FilterOut=1
good '-x\n' -- -x                                          # after --, the message
good '--help\n' --set FilterIn=1 -- --help

# --- The message from a file or from standard input, as UTF-8 bytes, wherever --file stands.
check 'line\n' /dev/null --file line.txt --arch 64         # its own final LF: nothing added
check '\xc3\xa9\xe2\x82\xac\n' /dev/null --layout pair --file utf8.txt
check 's\n' s.txt --arch 64 --file -
check 'a&gt;b\n' gt.txt --set FilterOut=1 --file - --send
check 'a&gt;b\n' gt.txt --set=FilterOut=1 --file=- --send --arch=64
# A message on run.sh's command line longer than the Windows command line can hold.
long=""
for _ in $(seq 8192); do long+='<b>ab</b>'; done
good "${long//<b>ab<\/b>/ab}\n" "$long"

# --- 16 MiB through --file, from a file and from standard input, in both widths: a repeated
# fragment and its conversion, compared by checksum.
fragment='<b>bold</b> &amp; <i>it</i>!<br>' converted=$'bold & it!\r\n'
for _ in $(seq 19); do fragment+="$fragment" converted+="$converted"; done
printf '%s' "$fragment" >big.txt
want="$(printf '%s' "$converted" | sha256sum)"
[ "$(stat -c %s big.txt)" = 16777216 ] || failed "the 16 MiB fixture is $(stat -c %s big.txt) bytes"
for width in 32 64; do
  for source in path stdin; do
    rc=0
    if [ "$source" = path ]; then
      "$run" --arch "$width" --file big.txt </dev/null >out 2>err || rc=$?
    else
      "$run" --file - --arch "$width" <big.txt >out 2>err || rc=$?
    fi
    [ "$rc" = 0 ] && [ "$(sha256sum <out)" = "$want" ] ||
      failed "16 MiB, --arch $width, $source: exit $rc, $(stat -c %s out) bytes out, $(head -c 200 err)"
  done
done
rm -f big.txt out

# --- --help and -h, wherever they stand before --: the usage on stdout, exit 0.
rc=0
"$run" --help >help.txt 2>err || rc=$?
[ "$rc" = 0 ] && [ ! -s err ] || failed "run.sh --help: exit $rc, $(head -c 200 err)"
for word in --file --arch '32|64' --arch=64 --recv --send --sendw --layout utf8 pair ansi --codepage \
  --set FilterIn FilterOut BBCodes HTML ApplyTo '1 all contacts' \
  '2 only contacts in an OTR encrypted session' '3 both bits' '0 nothing' --otr --hex -h --help --version; do
  grep -qF -- "$word" help.txt || failed "the usage does not name '$word'"
done
for args in "-h" "--send -h --foo" "--set bbcodes=1 --help"; do
  read -ra argv <<<"$args"
  rc=0
  "$run" "${argv[@]}" >out 2>err || rc=$?
  [ "$rc" = 0 ] && cmp -s out help.txt || failed "run.sh $args: exit $rc, not the usage"
done
rc=0
(source "$root/scripts/wine-env.sh" 32 && wine "$root/build/run-windows/bin/velsum-run.exe" --help) >out 2>err || rc=$?
[ "$rc" = 0 ] && grep -qF -- --file out && grep -qF -- --version out || failed "velsum-run --help: exit $rc"

# --- Bad command lines: one line on stderr that names what was wrong, nothing on stdout, exit 2.
# Rows: who finds the fault (both: run.sh before it builds anything, and velsum-run itself;
# run.sh: only run.sh, which alone knows the option; velsum-run: only velsum-run, after run.sh has
# built it, and velsum-run called directly), the arguments (split at blanks), what the error says
# (a final $: the line ends with it).
bad=(
  "both|--foo x|unknown option '--foo' (--help lists the options)$"
  "both|-x hello|unknown option '-x' (--help lists the options)$"
  "both|--Send x|unknown option '--Send' (--help lists the options)$"
  "both|--foo=1 x|unknown option '--foo=1' (--help lists the options)$"
  "both|-|unknown option '-' (a message that begins with - goes after --; --help lists the options)$"
  "both|->|unknown option '->' (a message that begins with - goes after --; --help lists the options)$"
  "both|-1 x|unknown option '-1' (a message that begins with - goes after --; --help lists the options)$"
  "both|-hi|unknown option '-hi' (a message that begins with - goes after --; --help lists the options)$"
  "both|--set Foo=1 x|unknown setting 'Foo'"
  "both|--set bbcodes=1 x|unknown setting 'bbcodes'"
  "both|--set =1 x|unknown setting ''"
  "both|--set=Foo=1 x|unknown setting 'Foo'"
  "both|--set FilterIn=abc x|FilterIn: 'abc' is not a number"
  "both|--set FilterIn= x|FilterIn: '' is not a number"
  "both|--set ApplyTo=-1 x|ApplyTo: '-1' is not a number"
  "both|--set ApplyTo=0x1 x|ApplyTo: '0x1' is not a number"
  "both|--set BBCodes=1.0 x|BBCodes: '1.0' is not a number"
  "both|--set HTML=2 x|HTML: 2 is out of range (0 or 1)"
  "both|--set FilterOut=0002 x|FilterOut: 2 is out of range (0 or 1)"
  "both|--set ApplyTo=4 x|ApplyTo: 4 is out of range (0 to 3)"
  "both|--set ApplyTo=4294967297 x|ApplyTo: 4294967297 is out of range (0 to 3)"
  "both|--set FilterIn x|--set needs Name=Value, not 'FilterIn'"
  "both|--set= x|--set needs Name=Value, not ''"
  "both|x --set|--set needs a value"
  "both|--layout|--layout needs a value"
  "both|--layout utf16 x|unknown layout 'utf16' (utf8, pair or ansi)"
  "both|--layout UTF8 x|unknown layout 'UTF8'"
  "both|--layout= x|unknown layout ''"
  "both|--codepage abc x|--codepage: 'abc' is not a number"
  "both|--codepage=-5 x|--codepage: '-5' is not a number"
  "both|--codepage 65536 x|--codepage: 65536 is out of range (0 to 65535)"
  "both|x --codepage|--codepage needs a value"
  "both|--otr yes x|--otr: 'yes' is not a number"
  "both|--otr 2 x|--otr: 2 is out of range (0 or 1)"
  "both|--otr=2 x|--otr: 2 is out of range (0 or 1)"
  "both|--hex=1 x|--hex takes no value$"
  "both|--send= x|--send takes no value$"
  "both|--version=1|--version takes no value$"
  "both|--help=yes|--help takes no value$"
  "both|--file|--file needs a value"
  "both|--file missing.txt|cannot read 'missing.txt'"
  "both|--file=missing.txt|cannot read 'missing.txt'"
  "both|--file=|cannot read ''"
  "both|a b|more than one message (the second: 'b')"
  "both|--file line.txt x|more than one message (the second: 'x')"
  "both|x --file line.txt|more than one message (the second: --file line.txt)"
  "both|x --file=line.txt|more than one message (the second: --file line.txt)"
  "both|-- a b|more than one message (the second: 'b')"
  "both||no message"
  "both|--send --hex|no message"
  "both|--|no message"
  "run.sh|--arch 48 x|unknown width '48' for --arch (32 or 64)"
  "run.sh|x --arch 16|unknown width '16' for --arch"
  "run.sh|--arch=64bit x|unknown width '64bit' for --arch"
  "run.sh|--arch|--arch needs a value"
  "run.sh|--file .|cannot read '.'"
  "velsum-run|--file zero.txt|the message holds a NUL byte"
  "velsum-run|--codepage 12345 x|--codepage: this system has no code page 12345$"
  "velsum-run|--codepage=1 --layout=pair x|--codepage: this system has no code page 1$"
)
# expect_bad PREFIX FRAGMENT NAME COMMAND...: the one line begins with PREFIX and holds FRAGMENT
# (ends with it, for a FRAGMENT that ends with $).
expect_bad() {
  local prefix="$1" fragment="$2" name="$3" line
  shift 3
  local rc=0
  "$@" </dev/null >out 2>err || rc=$?
  line="$(tr -d '\r' <err)"
  local holds=0
  if [[ "$fragment" == *'$' ]]; then
    [[ "$line" == *"${fragment%'$'}" ]] && holds=1
  else
    [[ "$line" == *"$fragment"* ]] && holds=1
  fi
  if [ "$rc" != 2 ] || [ -s out ] || [ "$(wc -l <err)" != 1 ] || [ "${line:0:${#prefix}}" != "$prefix" ] ||
    [ "$holds" = 0 ]; then
    failed "$name: exit $rc, stderr '$(head -c 300 err)', stdout $(wc -c <out) bytes;" \
      "wanted exit 2 and '$prefix...$fragment'"
  fi
}
for row in "${bad[@]}"; do
  IFS='|' read -r who args fragment <<<"$row"
  read -ra argv <<<"$args"
  if [ "$who" = velsum-run ]; then prefix="velsum-run: "; else prefix="run: "; fi
  expect_bad "$prefix" "$fragment" "run.sh $args" "$run" "${argv[@]}"
done
for build in "32 windows" "64 windows64"; do
  read -r width preset <<<"$build"
  source "$root/scripts/wine-env.sh" "$width"
  for row in "${bad[@]}"; do
    IFS='|' read -r who args fragment <<<"$row"
    [ "$who" != run.sh ] || continue
    read -ra argv <<<"$args"
    expect_bad "velsum-run: " "$fragment" "velsum-run ($width-bit) $args" \
      wine "$root/build/run-$preset/bin/velsum-run.exe" "${argv[@]}"
  done
done

if [ "$failures" -gt 0 ]; then
  echo "run_test: scripts/run.sh failed the cases above" >&2
  exit 1
fi
echo "run_test: scripts/run.sh behaves as its usage says"
