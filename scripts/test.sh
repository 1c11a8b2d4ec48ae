#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the CTest suites (GUI ones under an Xvfb
# started here), the unit suites again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and each libFuzzer target for a bounded time. Exits non-zero when any of it fails.
# The unit suites under the sanitizers and the fuzz targets come from one sanitized tree,
# build-sanitize. The CTest stages wait on windows, timers and servers far more than they
# compute: that tree builds at a low priority beside the first build and stage, and the
# sanitizer stage runs beside the first, on a display of its own, with the fuzz targets beside
# it at the lowest priority.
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

# Configures a tree when given configure arguments, and builds targets of it; the output goes
# to <tree>/stage.log, the exit code to <tree>/stage.rc.
#   build_tree <tree> "<targets>" [cmake configure arguments...]
build_tree() {
  local tree=$1 targets=$2
  shift 2
  mkdir -p "$tree"
  # shellcheck disable=SC2086 # the targets are words
  { { [ $# -eq 0 ] || cmake -S . -B "$tree" -G Ninja "$@"; } &&
    cmake --build "$tree" --target $targets; } >"$tree/stage.log" 2>&1
  echo $? >"$tree/stage.rc"
}
build_sanitized_tree() {
  build_tree build-sanitize "tradelark_unit_tests fuzz_targets" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTRADELARK_SANITIZE=ON -DTRADELARK_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
}
rm -f build/stage.rc build-sanitize/stage.rc
# Runs a command at a low priority (a niceness) in a process group of its own, so that an early
# exit ends it too.
#   in_background <niceness> <command...>
background=()
in_background() {
  local niceness=$1
  shift
  set -m
  {
    renice -n "$niceness" "$BASHPID" >/dev/null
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

# A display of its own for each CTest run: the runs go at once, and a test that needs its
# display alone must not see another run's windows.
# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
xvfb_pids=()
# Starts a private Xvfb and names its display in REPLY.
new_display() {
  unset DISPLAY
  start_xvfb || return 1
  xvfb_pids+=("$xvfb_pid")
  REPLY=$DISPLAY
  unset DISPLAY
}
stop_displays() { for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null; done; }
# Under strict string checks every string call of GTK's parser of its default theme measures
# the rest of the theme: a second and more for each process's first window. The sanitizer
# stage runs with an empty theme of its own (it compares no GTK drawing).
plain_theme=$(mktemp -d)
mkdir -p "$plain_theme/share/themes/Plain/gtk-3.0"
: >"$plain_theme/share/themes/Plain/gtk-3.0/gtk.css"
trap 'end_background; stop_displays; rm -rf "$plain_theme"' EXIT
new_display || exit 1
release_display=$REPLY
new_display || exit 1
release_serial_display=$REPLY
new_display || exit 1
sanitizer_display=$REPLY
new_display || exit 1
sanitizer_serial_display=$REPLY

echo "== format of the committed sources"
unformatted=$(git ls-files '*.cpp' '*.h' 2>/dev/null |
  xargs -r -P "$cores" -n 20 sh -c 'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' _)
[ -z "$unformatted" ] || { echo "$unformatted"; fail "clang-format (run clang-format -i on the files above)"; }

echo "== build"
# The sanitized tree builds beside, at a low priority: it takes the cores this build leaves,
# and those the first CTest stage leaves, whose timed tests must not starve. The benchmarks,
# which no stage waits for, build at the lowest.
in_background 10 build_sanitized_tree
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build || exit 1
in_background 19 build_tree build tradelark_benchmarks

# The fuzz targets run side by side, as many at once as there are cores, each for its own time;
# each leaves its log and its exit code in build-sanitize/fuzz.
run_fuzzer() {
  local fuzzer=$1 name corpus
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  [ -d "tests/fuzz/corpus/$name" ] && cp -r "tests/fuzz/corpus/$name/." "$corpus/"
  "$fuzzer" -max_total_time="${FUZZ_SECONDS:-30}" -rss_limit_mb=4096 -print_final_stats=1 "$corpus" \
    >"build-sanitize/fuzz/$name.log" 2>&1
  echo $? >"build-sanitize/fuzz/$name.rc"
  rm -rf "$corpus"
}
fuzzers=()
run_fuzzers() {
  local fuzzer running still pid
  running=()
  for fuzzer in "${fuzzers[@]}"; do
    while [ ${#running[@]} -ge "$cores" ]; do
      wait -n "${running[@]}"
      still=()
      for pid in "${running[@]}"; do kill -0 "$pid" 2>/dev/null && still+=("$pid"); done
      running=("${still[@]}")
    done
    run_fuzzer "$fuzzer" &
    running+=($!)
  done
  wait "${running[@]}"
}

# Runs a tree's tests in two CTest runs, each on its display: those that need the display alone
# (labelled *_serial) one after another, beside the others where there are four cores or more,
# after them elsewhere. Each run leaves its log and its exit code in <tree>: ctest.log and
# ctest.rc, ctest-serial.log and ctest-serial.rc.
#   run_ctest <tree> <display> <serial display> <jobs> [ctest arguments...]
run_ctest() {
  local tree=$1 display=$2 serial_display=$3 jobs=$4 serial=""
  shift 4
  run_serial() {
    DISPLAY=$serial_display ctest --test-dir "$tree" --output-on-failure -L _serial "$@" \
      >"$tree/ctest-serial.log" 2>&1
    echo $? >"$tree/ctest-serial.rc"
  }
  if [ "$cores" -ge 4 ]; then
    run_serial "$@" &
    serial=$!
  fi
  DISPLAY=$display ctest --test-dir "$tree" --output-on-failure -LE _serial -j "$jobs" "$@" \
    >"$tree/ctest.log" 2>&1
  echo $? >"$tree/ctest.rc"
  if [ -n "$serial" ]; then wait "$serial"; else run_serial "$@"; fi
}
# Adds the tests of a tree's GoogleTest reports to the totals: where each CTest test is a whole
# suite, CTest's own count would be the suites. A stage that failed with no failed test in the
# reports (a crash, or a sanitizer's finding at exit) counts as one failure.
#   count_reports <tree> <exit code>
count_reports() {
  local tree=$1 rc=$2 report root tests=0 bad=0
  for report in "$tree"/gtest-reports/*.xml; do
    [ -e "$report" ] || continue
    root=$(grep -m1 -oE '<testsuites[^>]* tests="[0-9]+" failures="[0-9]+"[^>]* errors="[0-9]+"' "$report")
    [ -n "$root" ] || continue
    tests=$((tests + $(echo "$root" | sed -E 's/.* tests="([0-9]+)".*/\1/')))
    bad=$((bad + $(echo "$root" | sed -E 's/.* failures="([0-9]+)".*/\1/') +
      $(echo "$root" | sed -E 's/.* errors="([0-9]+)".*/\1/')))
  done
  passed=$((passed + tests - bad))
  failed=$((failed + bad))
  if [ "$rc" -ne 0 ] && [ "$bad" -eq 0 ]; then failed=$((failed + 1)); fi
}
# Shows both runs of a tree and adds them to the totals; true when both passed.
report_ctest() {
  local tree=$1 run rc ok=0
  for run in ctest ctest-serial; do
    cat "$tree/$run.log"
    rc=$(cat "$tree/$run.rc" 2>/dev/null || echo 1)
    [ "$rc" -eq 0 ] || ok=1
    [ -d "$tree/gtest-reports" ] || count_ctest "$tree/$run.log" "$rc" || true
  done
  [ -d "$tree/gtest-reports" ] && count_reports "$tree" $ok
  return $ok
}

# The sanitizer stage starts once its tree is built, beside the first where there are cores to
# spare (on fewer than four the two would starve each other's timers), after it elsewhere; the
# fuzz targets go beside it at the lowest priority where there are such cores, after it
# elsewhere.
run_ctest build "$release_display" "$release_serial_display" "$cores" \
  ${TEST_FILTER:+-R "$TEST_FILTER"} &
release_ctest=$!
[ "$cores" -ge 4 ] || wait "$release_ctest"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
sanitized_built=0
fuzz_job=""
if await_tree build-sanitize; then
  sanitized_built=1
  rm -rf build-sanitize/fuzz
  mkdir -p build-sanitize/fuzz
  for fuzzer in build-sanitize/tests/fuzz/fuzz_*; do [ -x "$fuzzer" ] && fuzzers+=("$fuzzer"); done
  if [ "$cores" -ge 4 ]; then
    in_background 19 run_fuzzers
    fuzz_job=${background[-1]}
  fi
  # Its tests spend even more of their time waiting (on the sanitizers' slower program). A
  # process there runs a whole suite and leaves a report in build-sanitize/gtest-reports.
  rm -rf build-sanitize/gtest-reports
  mkdir -p build-sanitize/gtest-reports
  GTK_DATA_PREFIX=$plain_theme GTK_THEME=Plain run_ctest build-sanitize "$sanitizer_display" \
    "$sanitizer_serial_display" $((2 * cores)) -L unit
fi
wait "$release_ctest"

echo "== CTest"
report_ctest build || fail "ctest"

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
if [ $sanitized_built = 1 ]; then
  report_ctest build-sanitize || fail "sanitizer ctest"
else
  fail "sanitized build"
fi

echo "== fuzz targets"
if [ $sanitized_built = 1 ]; then
  if [ -n "$fuzz_job" ]; then
    wait "$fuzz_job"
  else
    run_fuzzers
  fi
  for fuzzer in "${fuzzers[@]}"; do
    name=$(basename "$fuzzer")
    echo "-- $name"
    if [ "$(cat "build-sanitize/fuzz/$name.rc" 2>/dev/null)" = 0 ]; then
      grep -E '^stat::number_of_executed_units' "build-sanitize/fuzz/$name.log" || true
    else
      tail -40 "build-sanitize/fuzz/$name.log"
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
