#!/usr/bin/env bash
# Builds and runs every benchmark of tests/bench (an optimised build, under a private Xvfb when
# there is no DISPLAY), printing their figures.
#   bash scripts/bench.sh [--against <commit>] [--rounds N] [--only <regex>]
# With --against, that commit is built in a git worktree beside the tree (build-against/) and each
# benchmark of both runs in turns, N rounds (default 3); the table gives both medians and their
# ratio (this tree / the other). --only keeps the benchmark programs whose name matches.
#   IDLE_SECONDS  the idle-CPU window of the pop-up (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
against="" rounds=3 only=.
while [ $# -gt 0 ]; do
  case $1 in
  --against) against=$2; shift 2 ;;
  --rounds) rounds=$2; shift 2 ;;
  --only) only=$2; shift 2 ;;
  *) echo "usage: bash scripts/bench.sh [--against <commit>] [--rounds N] [--only <regex>]" >&2; exit 2 ;;
  esac
done

# Google Benchmark programs, then those that print their own figures; each run as
# "<program> [arguments]" from the tree's root.
gbench=(ObserverNotifyBench TimerCycleBench TongjiStoreBench CHttpClientBench KitPaintBench GoodsPageBench)
own=(LotterySpinBench QrLoginBench PopupBench WebWindowBench)

# Lists the benchmark programs a source tree has and --only keeps.
programs_of() {
  local tree=$1 name
  for name in "${gbench[@]}" "${own[@]}"; do
    [ -f "$tree/tests/bench/$name.cpp" ] && [[ $name =~ $only ]] && echo "$name"
  done
  return 0
}
build_benchmarks() {
  local tree=$1 build=$2
  # shellcheck disable=SC2046 # the programs are words
  cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build "$build" --target $(programs_of "$tree") >/dev/null
}
is_gbench() { [[ " ${gbench[*]} " == *" $1 "* ]]; }
# Runs one program of a tree; a Google Benchmark program writes its JSON to $3.
run_one() {
  local tree=$1 build=$2 out=$3 name=$4
  case $name in
  PopupBench) (cd "$tree" && "$build/tests/bench/PopupBench" "${IDLE_SECONDS:-20}") ;;
  *)
    if is_gbench "$name"; then
      (cd "$tree" && "$build/tests/bench/$name" --benchmark_out="$out" --benchmark_out_format=json)
    else
      (cd "$tree" && "$build/tests/bench/$name")
    fi
    ;;
  esac
}

bash scripts/install-deps.sh
# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
start_xvfb
trap stop_xvfb EXIT

if [ -z "$against" ]; then
  build_benchmarks "$root" "$root/build"
  cmake --build build --target PopupBench WebWindowBench >/dev/null
  for name in $(programs_of "$root"); do run_one "$root" "$root/build" /dev/null "$name"; done
  [[ popup-memory =~ $only ]] && bash tests/bench/popup-memory.sh build
  exit 0
fi

other=$(git rev-parse --verify "$against^{commit}")
other_src=$root/build-against/src
other_build=$root/build-against/build
if [ "$(git -C "$other_src" rev-parse HEAD 2>/dev/null)" != "$other" ]; then
  git worktree remove --force "$other_src" 2>/dev/null || rm -rf "$other_src"
  git worktree prune
  git worktree add --detach "$other_src" "$other" >/dev/null
fi
echo "== building this tree and $(git log -1 --format='%h (%cd)' --date=format:'%Y-%m-%d %H:%M' "$other")"
build_benchmarks "$root" "$root/build"
build_benchmarks "$other_src" "$other_build"

results=$root/build-against/results
rm -rf "$results"
mkdir -p "$results"
# Only the programs both trees have are compared.
mapfile -t compared < <(comm -12 <(programs_of "$root" | sort) <(programs_of "$other_src" | sort))
for round in $(seq "$rounds"); do
  for name in "${compared[@]}"; do
    for side in this other; do
      if [ $side = this ]; then tree=$root build=$root/build; else tree=$other_src build=$other_build; fi
      echo "-- round $round: $name ($side)"
      run_one "$tree" "$build" "$results/$name.$side.$round.json" "$name" \
        >"$results/$name.$side.$round.txt" 2>"$results/$name.$side.$round.err" ||
        { echo "   failed:"; tail -5 "$results/$name.$side.$round.err"; }
    done
  done
done
python3 scripts/bench_compare.py "$results" "$(git rev-parse --short HEAD)" "$(git rev-parse --short "$other")"
