#!/usr/bin/env bash
# CTest's display fixture: "start" starts a private Xvfb and writes its display name to
# <folder>/display, which the test executables read (tests/support/TestMain.cpp); "stop" ends it.
# The server also ends with the CTest run that started it, should the run end without its
# cleanup (killed, or interrupted).
#   bash tests/xvfb-fixture.sh start|stop <folder>
set -uo pipefail
action=$1
folder=$2

# Ends the Xvfb of a pid, should that process still be one.
end_xvfb() { [ "$(cat "/proc/$1/comm" 2>/dev/null)" = Xvfb ] && kill "$1"; }
stop() {
  [ -s "$folder/pid" ] && end_xvfb "$(cat "$folder/pid")"
  rm -f "$folder/pid" "$folder/display"
}

case $action in
  start)
    stop
    mkdir -p "$folder"
    # shellcheck source=scripts/xvfb.sh
    source "$(dirname "$0")/../scripts/xvfb.sh"
    unset DISPLAY
    # CTest waits for a test's output to close: the server must not hold it.
    start_xvfb >/dev/null 2>&1 </dev/null || { echo "Xvfb did not start"; exit 1; }
    echo "$xvfb_pid" >"$folder/pid"
    echo "$DISPLAY" >"$folder/display"
    ctest_pid=$PPID
    (
      while kill -0 "$ctest_pid" 2>/dev/null; do sleep 1; done
      end_xvfb "$xvfb_pid"
    ) >/dev/null 2>&1 </dev/null &
    echo "Xvfb $DISPLAY (pid $xvfb_pid)"
    ;;
  stop) stop ;;
  *)
    echo "usage: $0 start|stop <folder>"
    exit 2
    ;;
esac
