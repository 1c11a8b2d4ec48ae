# Sourced: start_xvfb starts a private Xvfb (unless DISPLAY already names a live server) and
# exports DISPLAY; stop_xvfb stops it again.
xvfb_pid=""
start_xvfb() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local fd_file
  fd_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -noreset -nolisten tcp 3>"$fd_file" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$fd_file" ] && break
    sleep 0.05
  done
  [ -s "$fd_file" ] || { echo "Xvfb did not start"; return 1; }
  export DISPLAY=":$(head -1 "$fd_file")"
  export GDK_GL=disable GDK_BACKEND=x11 NO_AT_BRIDGE=1
  rm -f "$fd_file"
}
stop_xvfb() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
}
