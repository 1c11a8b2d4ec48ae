#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the CTest suites (GUI ones under an Xvfb
# started here), the unit suites again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and each libFuzzer target for a bounded time. Exits non-zero when any of it fails.
# The sanitizer and fuzz trees build while the first CTest stage runs, and the benchmarks while
# the second does, at the lowest priority: those tests wait on windows, timers and servers far
# more than they compute, and keep the cores they ask for.
#   FUZZ_SECONDS   seconds per fuzz target (default 30)
#   TEST_FILTER    a CTest -R pattern, to run only matching tests of the first stage
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cores=$(nproc)

bash scripts/install-deps.sh || exit 1

status=0
fail() { echo "FAILED: $1"; status=1; }
passed=0
failed=0
# Runs CTest with the given arguments and adds its counts to the totals of the closing line.
run_ctest() {
  local log
  log=$(mktemp)
  ctest "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line total bad
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  rm -f "$log"
  if [ -n "$line" ]; then
    bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    total=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  elif [ "$rc" -ne 0 ]; then
    failed=$((failed + 1))
  fi
  return "$rc"
}

# Configures and builds a tree; its output goes to <tree>/stage.log, its exit code to
# <tree>/stage.rc.
#   build_tree <tree> <target> <cmake configure arguments...>
build_tree() {
  local tree=$1 target=$2
  shift 2
  mkdir -p "$tree"
  { cmake -S . -B "$tree" -G Ninja "$@" && cmake --build "$tree" --target "$target"; } \
    >"$tree/stage.log" 2>&1
  echo $? >"$tree/stage.rc"
}
build_sanitizer_then_fuzz_trees() {
  build_tree build-asan tradelark_unit_tests -DCMAKE_BUILD_TYPE=Debug -DTRADELARK_SANITIZE=ON
  build_tree build-fuzz fuzz_targets -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRADELARK_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
}
rm -f build/stage.rc build-asan/stage.rc build-fuzz/stage.rc
# Runs a command at the lowest priority in a process group of its own, so that an early exit
# ends it too.
background=()
in_background() {
  set -m
  {
    renice -n 19 "$BASHPID" >/dev/null
    "$@"
  } &
  background+=($!)
  set +m
}
end_background() { for pid in "${background[@]}"; do kill -- -"$pid" 2>/dev/null; done; }
# Waits for a tree's build; on failure shows the end of its log.
await_tree() {
  local tree=$1 pid alive
  while [ ! -s "$tree/stage.rc" ]; do
    alive=0
    for pid in "${background[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ $alive = 1 ] || break
    sleep 1
  done
  [ "$(cat "$tree/stage.rc" 2>/dev/null)" = 0 ] && return 0
  tail -40 "$tree/stage.log"
  return 1
}

# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
start_xvfb || exit 1
trap 'end_background; stop_xvfb' EXIT

echo "== format of the committed sources"
unformatted=$(git ls-files '*.cpp' '*.h' 2>/dev/null |
  xargs -r -P "$cores" -n 20 sh -c 'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' _)
[ -z "$unformatted" ] || { echo "$unformatted"; fail "clang-format (run clang-format -i on the files above)"; }

echo "== build and CTest"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build || exit 1
in_background build_sanitizer_then_fuzz_trees
run_ctest --test-dir build --output-on-failure -j "$cores" ${TEST_FILTER:+-R "$TEST_FILTER"} || fail "ctest"
# Nothing runs from build/ any more: the benchmarks build there meanwhile.
in_background build_tree build tradelark_benchmarks

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if await_tree build-asan; then
  run_ctest --test-dir build-asan -L unit --output-on-failure -j "$cores" || fail "sanitizer ctest"
else
  fail "sanitizer build"
fi

echo "== fuzz targets"
if await_tree build-fuzz; then
  # The targets run side by side, as many at once as there are cores, each for its own time;
  # each leaves its log and its exit code in build-fuzz.
  run_fuzzer() {
    local fuzzer=$1 name corpus
    name=$(basename "$fuzzer")
    corpus=$(mktemp -d)
    [ -d "tests/fuzz/corpus/$name" ] && cp -r "tests/fuzz/corpus/$name/." "$corpus/"
    "$fuzzer" -max_total_time="${FUZZ_SECONDS:-30}" -rss_limit_mb=4096 -print_final_stats=1 "$corpus" >"build-fuzz/$name.log" 2>&1
    echo $? >"build-fuzz/$name.rc"
    rm -rf "$corpus"
  }
  fuzzers=()
  for fuzzer in build-fuzz/tests/fuzz/fuzz_*; do [ -x "$fuzzer" ] && fuzzers+=("$fuzzer"); done
  running=()
  for fuzzer in "${fuzzers[@]}"; do
    while [ ${#running[@]} -ge "$cores" ]; do
      wait -n "${running[@]}"
      still=()
      for pid in "${running[@]}"; do kill -0 "$pid" 2>/dev/null && still+=("$pid"); done
      running=("${still[@]}")
    done
    rm -f "build-fuzz/$(basename "$fuzzer").rc"
    run_fuzzer "$fuzzer" &
    running+=($!)
  done
  wait "${running[@]}"
  for fuzzer in "${fuzzers[@]}"; do
    name=$(basename "$fuzzer")
    echo "-- $name"
    if [ "$(cat "build-fuzz/$name.rc" 2>/dev/null)" = 0 ]; then
      grep -E '^stat::number_of_executed_units' "build-fuzz/$name.log" || true
    else
      tail -40 "build-fuzz/$name.log"
      fail "$name"
    fi
  done
else
  fail "fuzz build"
fi
echo "== benchmarks build"
await_tree build || fail "benchmarks build"

echo "== summary"
[ $status -eq 0 ] && echo "all stages passed" || echo "some stage failed"
echo "tests: $passed passed, $failed failed"
exit $status
