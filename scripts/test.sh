#!/usr/bin/env bash
# Installs what is missing, checks the format of the committed sources and runs every test
# through CMake's workflow presets (CMakePresets.json): "release" configures, builds and tests
# build/ (every suite; the benchmarks are built too), "sanitize" build-sanitize/ (the unit suites
# under AddressSanitizer and UndefinedBehaviorSanitizer, and each libFuzzer target for its time).
# The two workflows run at once: the tests wait on windows, timers and servers far more than
# they compute. CTest runs CTEST_PARALLEL_LEVEL tests at once in each (default: twice the cores).
# Each stage ends with its counts, read from CTest's JUnit reports. Exits non-zero when any of it
# fails.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

bash scripts/install-deps.sh || exit 1

status=0
echo "== format of the committed sources"
# shellcheck disable=SC2016 # the inner script expands its own arguments
unformatted=$(git ls-files '*.cpp' '*.h' 2>/dev/null |
  xargs -r -P "$(nproc)" -n 20 sh -c 'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' _)
if [ -n "$unformatted" ]; then
  echo "$unformatted"
  format="format: FAILED (run clang-format -i on the files above)"
  status=1
else
  format="format: passed"
fi
echo "$format"

export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$((2 * $(nproc)))}
rm -f build/junit.xml build-sanitize/junit.xml
mkdir -p build-sanitize
# In a process group of its own, which an early exit of the script ends too.
set -m
cmake --workflow --preset sanitize >build-sanitize/workflow.log 2>&1 &
sanitize=$!
set +m
trap 'kill -- -$sanitize 2>/dev/null' EXIT

echo "== build/: build and CTest"
cmake --workflow --preset release || status=1
release=$(python3 scripts/test-counts.py build/junit.xml "release tests") || status=1
echo "$release"

wait "$sanitize" || status=1
echo "== build-sanitize/: unit suites under AddressSanitizer and UndefinedBehaviorSanitizer, fuzz targets"
cat build-sanitize/workflow.log
sanitized=$(python3 scripts/test-counts.py build-sanitize/junit.xml \
  "unit tests under the sanitizers" "fuzz targets=^fuzz_") || status=1
echo "$sanitized"

echo "== summary"
echo "$format"
echo "$release" | grep -v '^  '
echo "$sanitized" | grep -v '^  '
[ $status -eq 0 ] && echo "all stages passed" || echo "some stage failed"
exit $status
