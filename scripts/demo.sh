#!/usr/bin/env bash
# Installs what is missing, builds, and starts the stand-in servers and the stand-in host, which
# starts TradeLark docked to its right edge. Move the host with the arrow keys (Shift: right/bottom edge, Ctrl:
# left/top edge) or type commands (move X Y, resize W H, place X Y, close, quit).
# Without a DISPLAY it runs under a private Xvfb and saves a screenshot to build/demo.png.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target TradeLark LinkHarbor StandInServers

# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
servers_pid=""
headless=0
cleanup() {
  [ -n "$servers_pid" ] && kill "$servers_pid" 2>/dev/null
  [ "$headless" = 1 ] && stop_xvfb
  return 0
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  start_xvfb
  headless=1
fi

# The API, crash-upload and WeChat stand-ins, on the ports of build/bin/settings.ini.
build/bin/StandInServers &
servers_pid=$!

if [ "$headless" = 1 ]; then
  # Nobody can see this display: show the docked pop-up as a picture, then end.
  coproc HOST { build/bin/LinkHarbor --geometry 100,100,640,480; }
  while read -r line <&"${HOST[0]}"; do
    echo "$line"
    case "$line" in attached*) break ;; esac
  done
  sleep 2
  import -window root build/demo.png
  echo "screenshot of the docked pop-up: build/demo.png"
  echo quit >&"${HOST[1]}"
  wait "$HOST_PID" || true
else
  build/bin/LinkHarbor
fi
