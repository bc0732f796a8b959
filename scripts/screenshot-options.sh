#!/usr/bin/env bash
# Renders the options page as the host's Options dialog shows it, with the default settings and a
# few sample accounts, on a virtual X display under Wine, and saves a screenshot of the dialog:
# the "General" tab as docs/options-page.png, the "Accounts" tab as docs/options-accounts.png.
#   scripts/screenshot-options.sh [--tab general|accounts] [OUTPUT.png]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tab=general
if [ "${1:-}" = "--tab" ]; then tab="${2:?--tab needs general or accounts}"; shift 2; fi
case "$tab" in
  general) default_output="$root/docs/options-page.png" ;;
  accounts) default_output="$root/docs/options-accounts.png" ;;
  *) echo "screenshot-options: the tab is general or accounts, not '$tab'" >&2; exit 2 ;;
esac
output="${1:-$default_output}"
"$root/scripts/setup.sh"
cd "$root"
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$(nproc)" --target options_show >/dev/null
source "$root/scripts/xvfb.sh"

work="$(mktemp -d)"
show_pid=""
cleanup() {
  touch "$work/stop"
  if [ -n "$show_pid" ]; then
    for _ in $(seq 50); do kill -0 "$show_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$show_pid" 2>/dev/null || true
  fi
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb || { echo "screenshot-options: no virtual display" >&2; exit 1; }
# Wine after the display, so that its background processes know it; a wineserver of an earlier
# run without a display is stopped first.
(source "$root/scripts/wine-env.sh" 32 --no-start && wineserver -k 2>/dev/null) || true
source "$root/scripts/wine-env.sh" 32

# Wine's virtual desktop draws the window's caption and frame itself (a bare Xvfb has no window
# manager to do it) and is the only window on the display, at its origin, so the coordinates that
# options_show reports are screen coordinates.
wine explorer /desktop=velsum,800x600 "$root/build/windows/bin/options_show.exe" --tab "$tab" \
  "$(winepath -w "$work/ready")" "$(winepath -w "$work/stop")" 60 </dev/null >"$work/show.log" 2>&1 &
show_pid=$!
for _ in $(seq 300); do
  [ -s "$work/ready" ] && break
  if ! kill -0 "$show_pid" 2>/dev/null; then
    echo "screenshot-options: options_show ended before showing the page:" >&2
    cat "$work/show.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$work/ready" ]; then
  echo "screenshot-options: the page did not appear within 30 s" >&2
  exit 1
fi
sleep 1  # let the desktop finish painting
read -r x y width height <"$work/ready"

mkdir -p "$(dirname "$output")"
# No time stamps or other metadata: the same page gives the same file.
import -window root -crop "${width}x${height}+${x}+${y}" +repage -strip \
  -define png:exclude-chunks=date,time "png:$output"
echo "screenshot-options: saved ${width}x${height} to $output"
