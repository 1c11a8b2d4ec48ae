#!/usr/bin/env bash
# Installs what is missing, builds, and starts the stand-in host, which starts TradeLark docked
# to its right edge. Move the host with the arrow keys (Shift: right/bottom edge, Ctrl:
# left/top edge) or type commands (move X Y, resize W H, place X Y, close, quit).
# Without a DISPLAY it runs under a private Xvfb and saves a screenshot to build/demo.png.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target TradeLark LinkHarbor

# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
headless=0
if [ -z "${DISPLAY:-}" ]; then
  start_xvfb
  headless=1
  trap stop_xvfb EXIT
fi

if [ "$headless" = 1 ]; then
  # Nobody can see this display: show the docked pop-up as a picture, then end.
  coproc HOST { build/bin/LinkHarbor --geometry 100,100,640,480; }
  while read -r line <&"${HOST[0]}"; do
    echo "$line"
    case "$line" in attached*) break ;; esac
  done
  sleep 1
  import -window root build/demo.png
  echo "screenshot of the docked pop-up: build/demo.png"
  echo quit >&"${HOST[1]}"
  wait "$HOST_PID" || true
else
  exec build/bin/LinkHarbor
fi
