#!/usr/bin/env bash
# Runs popup-memory.sh with a pause after every kill, as a loaded machine gives one: bash then
# reaps the killed coprocess before the script's next step, which must still find its pid.
#   bash tests/bench/popup-memory-under-load.sh [build-dir]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
pause=$(mktemp)
trap 'rm -f "$pause"' EXIT
# shellcheck disable=SC2016
echo 'kill() { builtin kill "$@"; sleep 0.3; }' >"$pause"
BASH_ENV="$pause" bash "$here/popup-memory.sh" "$(realpath "${1:-build}")"
