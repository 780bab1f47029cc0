#!/usr/bin/env bash
# Only the test build of the program takes the service's URL from its
# environment: handed one that is no URL, it refuses to start; the program
# itself never looks and goes on to its window (which fails here, without a
# display). Each runs in an empty working directory of its own.
#
#   url-override.sh <storvane> <storvane_for_tests>
set -euo pipefail
program=$1
test_build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  mkdir -p "$work/$2"
  (cd "$work/$2" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/$2/data" \
    STORVANE_TEST_SERVICE_URL=not-a-url "$1" 2>&1) || echo "exit status $?"
}

refused=$(run "$test_build" test-build)
[[ $refused == *"STORVANE_TEST_SERVICE_URL is not an http or https URL: not-a-url"*"exit status 2" ]] ||
  { echo "url override: the test build did not refuse the URL: $refused" >&2; exit 1; }

ignored=$(run "$program" program)
[[ $ignored != *STORVANE_TEST_SERVICE_URL* && $ignored == *"unable to open a window"* ]] ||
  { echo "url override: the program read the variable: $ignored" >&2; exit 1; }
echo "url override: honoured by the test build only"
