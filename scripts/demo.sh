#!/usr/bin/env bash
# Installs what is missing, builds, and shows the whole program: the stand-in servers (goods,
# WeChat login, lottery, web pages) and the stand-in host, which starts TradeLark docked to its
# right edge.
#
# With a DISPLAY you click through it yourself: a goods opens its detail with the QR code, the
# account name opens the QR-code login (the stand-in confirms the scan by itself a few seconds
# after the code shows), the chance badge opens the lottery, and the rule link, the menu's
# history entries and the prize page's exchange button open pages in the web window. Move the
# host with the arrow keys (Shift: right/bottom edge, Ctrl: left/top edge); P places the pop-up
# at (40, 40); Q quits.
#
# Without a DISPLAY it runs on a private Xvfb, takes those steps itself with real pointer clicks
# and saves a screenshot of each as build/demo-<n>-<step>.png.
#
#   DEMO_PORT_OFFSET   added to the stand-in servers' ports of settings.ini (default 0)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target TradeLark LinkHarbor StandInServers tradelark_browser

# The demo's own installation folder: the program, its settings (the stand-ins' ports), and what
# it writes (tongji.ini, kiki.log, pictures). The stand-ins forget every account when they stop,
# so each demo starts without a saved session.
offset=${DEMO_PORT_OFFSET:-0}
demo=$(pwd)/build/demo
mkdir -p "$demo"
ln -f build/bin/TradeLark "$demo/TradeLark" 2>/dev/null || cp build/bin/TradeLark "$demo/TradeLark"
OFFSET=$offset perl -pe 's/127\.0\.0\.1:(\d+)/"127.0.0.1:" . ($1 + $ENV{OFFSET})/ge' \
  build/bin/settings.ini >"$demo/settings.ini"
rm -f "$demo/tongji.ini"
requests=$demo/requests.log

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

# The API, crash-upload and WeChat stand-ins; one line a request goes to requests.log.
build/bin/StandInServers build/bin/settings.ini --port-offset "$offset" \
  --upload-dir "$demo/crash-uploads" >"$requests" &
servers_pid=$!

# The host's window; the pop-up docks at its top-right corner, the web window left of the pop-up.
host_x=200 host_y=150 host_w=640 host_h=480
popup_x=$((host_x + host_w)) popup_y=$host_y

if [ "$headless" = 0 ]; then
  echo "requests to the stand-in servers: $requests"
  (cd "$demo" && ../bin/LinkHarbor --popup "$demo/TradeLark" \
    --geometry "$host_x,$host_y,$host_w,$host_h")
  exit 0
fi

# Nobody can see this display: take the steps a user would, and show each as a picture.
# Where the controls are in the pop-up (the middle of their rectangles in skin/TradeLarkMain.xml).
goods_1=(63 153)          # tradelark/goods_1/goods_imagebtn
detail_close=(323 45)     # TradelarkDetailInfo/closeDetailBtn
account_name=(67 19)      # titleUI/wxusername
chance_badge=(245 20)     # titleUI/loterynum
lottery_start=(196 307)   # lotteryAllUI/lotteryUI/lotterystart
exchange=(136 318)        # linkmengchengUI/prizetipsUI/exchangeBtn

# Waits (at most the given seconds) for a request line of the stand-ins that matches.
wait_for_request() {
  local pattern=$1 seconds=${2:-10}
  for _ in $(seq $((seconds * 10))); do
    grep -q -- "$pattern" "$requests" && return 0
    sleep 0.1
  done
  echo "  (no request matching '$pattern' came within ${seconds} s)"
  return 1
}
# True while a page's veil darkens the title bar.
veiled() {
  ! import -window root -crop "1x1+$((popup_x + 2))+$((popup_y + 2))" -depth 8 txt:- 2>/dev/null |
    grep -qi '#5093EE'
}
click() { xdotool mousemove $((popup_x + $1)) $((popup_y + $2)) click 1; }
step=0
shot() {
  step=$((step + 1))
  local file=build/demo-$step-$1.png width=384 left=$popup_x
  [ "${2:-}" = wide ] && width=$((384 + 720)) left=$((popup_x - 720))
  import -window root -crop "${width}x480+$left+$popup_y" +repage "$file"
  echo "screenshot: $file"
}

rm -f build/demo-*.png
coproc HOST {
  cd "$demo" && exec ../bin/LinkHarbor --popup "$demo/TradeLark" \
    --geometry "$host_x,$host_y,$host_w,$host_h"
}
while read -r line <&"${HOST[0]}"; do
  case "$line" in attached*) break ;; esac
done

echo "catalogue"
wait_for_request "/img/goods/5.png" && sleep 0.5
shot catalogue

echo "a goods' detail with the QR code of its link"
click "${goods_1[@]}"
sleep 1
shot detail
click "${detail_close[@]}"

echo "QR-code login (the stand-in confirms the scan by itself)"
click "${account_name[@]}"
wait_for_request "/connect/qrcode/" && sleep 1
shot login
wait_for_request "/api/user/getProgress" 30 && wait_for_request "/img/head/0.png" && sleep 0.5
shot signed-in

echo "lottery"
click "${chance_badge[@]}"
wait_for_request "/img/prize/7.png" && sleep 0.5
shot lottery
click "${lottery_start[@]}"
if wait_for_request "/api/treasure/draw"; then
  for _ in $(seq 200); do veiled && break; sleep 0.1; done
  sleep 0.3
fi
shot prize

echo "the exchange page in the web window"
click "${exchange[@]}"
wait_for_request "/auth.html" && sleep 1.5
shot web-window wide

echo quit >&"${HOST[1]}"
wait "$HOST_PID" || true
