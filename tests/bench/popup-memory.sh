#!/usr/bin/env bash
# Memory at the first frame: the running pop-up (started by the stand-in host, docked and drawn)
# beside two bare GTK3 windows, one that paints one rectangle and one that shows the first frame's
# Chinese texts in labels in the layout's fonts (the target is set against that one), measured
# side by side in one run, and whether the pop-up has mapped the browser module or WebKit (it
# must not before the web window opens). Prints RSS and PSS in KiB, the ratios, and the verdicts.
#   bash tests/bench/popup-memory.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
cmake --build "$build" --target TradeLark LinkHarbor BareGtkWindow BareGtkTextWindow >/dev/null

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
# bare_memory NAME: starts a baseline window, waits for its first frame and sets bare_rss and
# bare_pss.
bare_memory() {
  coproc BARE { exec "$build/bin/$1"; }
  baseline_pid=$BARE_PID
  exec {baseline_out}<&"${BARE[0]}"
  read -r line <&"$baseline_out"
  sleep 0.5
  bare_rss=$(kib "$baseline_pid" Rss)
  bare_pss=$(kib "$baseline_pid" Pss)
  kill "$baseline_pid"
  wait "$baseline_pid" 2>/dev/null || true
  exec {baseline_out}<&-
}
bare_memory BareGtkWindow
rect_rss=$bare_rss rect_pss=$bare_pss
bare_memory BareGtkTextWindow
text_rss=$bare_rss text_pss=$bare_pss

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

echo "bare GTK3 window:                  RSS ${rect_rss} KiB, PSS ${rect_pss} KiB"
echo "bare GTK3 window with Chinese text: RSS ${text_rss} KiB, PSS ${text_pss} KiB"
echo "pop-up:                            RSS ${popup_rss} KiB, PSS ${popup_pss} KiB"
ratios() {
  awk -v p="$popup_rss" -v b="$2" -v pp="$popup_pss" -v bp="$3" -v what="$1" -v target="$4" 'BEGIN {
    r = p / b
    verdict = target == "" ? "" : sprintf(" (target %s): %s", target, r <= target ? "met" : "missed")
    printf "against the %s: RSS ratio %.2f%s, PSS ratio %.2f\n", what, r, verdict, pp / bp }'
}
ratios "bare window" "$rect_rss" "$rect_pss" ""
ratios "window with Chinese text" "$text_rss" "$text_pss" 1.5
echo "browser module and WebKit at start-up: $webkit (target: not mapped)"
