#!/usr/bin/env bash
# Builds and runs every benchmark of tests/bench (an optimised build, under a private Xvfb when
# there is no DISPLAY), printing their figures.
#   IDLE_SECONDS  the idle-CPU window of the pop-up (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
benches=(ObserverNotifyBench TimerCycleBench CHttpClientBench KitPaintBench GoodsPageBench LotterySpinBench QrLoginBench)
cmake --build build --target "${benches[@]}" PopupBench WebWindowBench
# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
start_xvfb
trap stop_xvfb EXIT
for bench in "${benches[@]}"; do build/tests/bench/$bench; done
build/tests/bench/PopupBench "${IDLE_SECONDS:-20}"
build/tests/bench/WebWindowBench
bash tests/bench/popup-memory.sh build
