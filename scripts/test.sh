#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the CTest suites (GUI ones under an Xvfb
# started here), the unit suites again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and each libFuzzer target for a bounded time. Exits non-zero when any of it fails.
# The CTest stages wait on windows, timers and servers far more than they compute: the sanitizer
# and fuzz trees build at the lowest priority beside the first build and stage, and the
# sanitizer stage runs beside the first, on a display of its own.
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
# Adds a CTest run's counts (from its output) to the totals of the closing line; true when it
# passed.
#   count_ctest <log> <exit code>
count_ctest() {
  local log=$1 rc=$2 line total bad
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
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

# Two displays: the two CTest stages run at once, and a test that needs its display alone must
# not see the other stage's windows.
# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
start_xvfb || exit 1
release_display=$DISPLAY
release_xvfb=$xvfb_pid
unset DISPLAY
start_xvfb || exit 1
sanitizer_display=$DISPLAY
trap 'end_background; stop_xvfb; [ -n "$release_xvfb" ] && kill "$release_xvfb" 2>/dev/null' EXIT

echo "== format of the committed sources"
unformatted=$(git ls-files '*.cpp' '*.h' 2>/dev/null |
  xargs -r -P "$cores" -n 20 sh -c 'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' _)
[ -z "$unformatted" ] || { echo "$unformatted"; fail "clang-format (run clang-format -i on the files above)"; }

echo "== build"
# The sanitizer and fuzz trees build beside, at the lowest priority: they take the cores this
# build leaves, and those the CTest stages leave, which keep about one or two busy.
in_background build_sanitizer_then_fuzz_trees
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build || exit 1

# The sanitizer stage starts once its tree is built, beside the first where there are cores to
# spare (on fewer than four the two would starve each other's timers), after it elsewhere; the
# benchmarks build once the first is over.
DISPLAY=$release_display ctest --test-dir build --output-on-failure -j "$cores" \
  ${TEST_FILTER:+-R "$TEST_FILTER"} >build/ctest.log 2>&1 &
release_ctest=$!
release_rc=""
if [ "$cores" -lt 4 ]; then
  wait "$release_ctest"
  release_rc=$?
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
sanitizer_built=0
if await_tree build-asan; then
  sanitizer_built=1
  # Its tests spend even more of their time waiting (on the sanitizers' slower program).
  DISPLAY=$sanitizer_display ctest --test-dir build-asan -L unit --output-on-failure \
    -j $((2 * cores)) >build-asan/ctest.log 2>&1
  sanitizer_rc=$?
fi
if [ -z "$release_rc" ]; then
  wait "$release_ctest"
  release_rc=$?
fi
in_background build_tree build tradelark_benchmarks

echo "== CTest"
cat build/ctest.log
count_ctest build/ctest.log "$release_rc" || fail "ctest"

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
if [ $sanitizer_built = 1 ]; then
  cat build-asan/ctest.log
  count_ctest build-asan/ctest.log "$sanitizer_rc" || fail "sanitizer ctest"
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
