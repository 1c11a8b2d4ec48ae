#!/usr/bin/env bash
# Memory at the first frame: the running pop-up (started by the stand-in host, docked and drawn)
# beside a bare GTK3 window that paints one rectangle, measured side by side in one run, and
# whether the pop-up has mapped the browser module or WebKit (it must not before the web window
# opens). Prints RSS and PSS in KiB, the ratio, and the verdicts.
#   bash tests/bench/popup-memory.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
cmake --build "$build" --target TradeLark LinkHarbor BareGtkWindow >/dev/null

# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
if [ -z "${DISPLAY:-}" ]; then
  start_xvfb
  trap stop_xvfb EXIT
fi
export GDK_GL=disable

kib() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/smaps_rollup"; }

# Bash unsets a coprocess's NAME_PID and NAME array as soon as it reaps the coprocess, which can
# happen at any moment after it ends (between a kill and the wait that follows, say). So the pid
# and the pipes are copied into variables of our own at once and only those are used.
coproc BARE { exec "$build/bin/BareGtkWindow"; }
baseline_pid=$BARE_PID
exec {baseline_out}<&"${BARE[0]}"
read -r line <&"$baseline_out"
sleep 0.5
bare_rss=$(kib "$baseline_pid" Rss)
bare_pss=$(kib "$baseline_pid" Pss)
kill "$baseline_pid"
wait "$baseline_pid" 2>/dev/null || true
exec {baseline_out}<&-

coproc HOST { exec "$build/bin/LinkHarbor" --geometry 0,0,600,480; }
harbor_pid=$HOST_PID
exec {harbor_out}<&"${HOST[0]}" {harbor_in}>&"${HOST[1]}"
popup=""
while read -r line <&"$harbor_out"; do
  case "$line" in
    popup-pid*) popup=${line#popup-pid } ;;
    attached*) break ;;
  esac
done
sleep 0.5
popup_rss=$(kib "$popup" Rss)
popup_pss=$(kib "$popup" Pss)
if grep -qE 'TradeLarkBrowser|libwebkit2gtk' "/proc/$popup/maps"; then webkit=mapped; else webkit="not mapped"; fi
echo quit >&"$harbor_in"
wait "$harbor_pid" 2>/dev/null || true
exec {harbor_out}<&- {harbor_in}>&-

echo "bare GTK3 window: RSS ${bare_rss} KiB, PSS ${bare_pss} KiB"
echo "pop-up:           RSS ${popup_rss} KiB, PSS ${popup_pss} KiB"
awk -v p="$popup_rss" -v b="$bare_rss" 'BEGIN { r = p / b; printf "RSS ratio %.2f (target 1.5): %s\n", r, r <= 1.5 ? "met" : "missed" }'
awk -v p="$popup_pss" -v b="$bare_pss" 'BEGIN { r = p / b; printf "PSS ratio %.2f\n", r }'
echo "browser module and WebKit at start-up: $webkit (target: not mapped)"
