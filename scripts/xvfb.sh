# Sourced by the scripts that open windows (scripts/test.sh, scripts/screenshot-options.sh): a
# virtual X display on a display number that the X server picks itself among the free ones.
#   source scripts/xvfb.sh
#   start_xvfb || exit 1    # starts it, waits until it is ready and exports DISPLAY
#   stop_xvfb               # stops it (call it from the script's EXIT trap)
# Start Wine after the display: Wine's background processes must know the display, or no program
# they serve can open a window.
xvfb_pid=""

start_xvfb() {
  local ready
  ready="$(mktemp)"
  # The server writes its display number to descriptor 3 once it accepts connections.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$ready" ] && break; sleep 0.1; done
  if [ ! -s "$ready" ]; then
    rm -f "$ready"
    echo "Xvfb did not start" >&2
    return 1
  fi
  DISPLAY=":$(head -n 1 "$ready")"
  export DISPLAY
  rm -f "$ready"
}

stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  xvfb_pid=""
}
