# Sourced: start_xvfb starts a private virtual X server on a free display
# number (screen size $1, default 1280x800x24), exports DISPLAY and sets
# XVFB_PID; stop_xvfb ends it.
start_xvfb() {
  local fifo
  fifo=$(mktemp -u /tmp/playlistedit-xvfb-XXXXXX)
  mkfifo "$fifo"
  # -noreset: without it the server resets whenever its last client leaves,
  # and a program connecting during the reset is refused.
  Xvfb -displayfd 3 -noreset -screen 0 "${1:-1280x800x24}" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local number
  if ! read -r -t 20 number <"$fifo"; then
    rm -f "$fifo"
    echo "Xvfb did not start" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$number"
}

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}
