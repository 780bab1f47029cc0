#!/usr/bin/env bash
# Only the test build of the program takes the service's URL and the agent
# server's port from its environment: handed a value that is no URL or no
# port, it refuses to start; handed good ones, it goes on to its window
# (which fails here, without a display). The program itself never looks.
# Each run has an empty working directory of its own.
#
#   url-override.sh <storvane> <storvane_for_tests>
set -euo pipefail
program=$1
test_build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "url override: $*" >&2
  exit 1
}

# run <binary> <variable=value...>: what it prints, and its exit status.
runs=0
run() {
  local binary=$1
  shift
  runs=$((runs + 1))
  mkdir -p "$work/$runs"
  (cd "$work/$runs" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/$runs/data" "$@" "$binary" 2>&1) ||
    echo "exit status $?"
}

# <variable=value> and the start of the test build's refusal.
refusals=(
  "STORVANE_TEST_SERVICE_URL=not-a-url|STORVANE_TEST_SERVICE_URL is not an http or https URL: not-a-url"
  "STORVANE_TEST_AGENT_PORT=70000|STORVANE_TEST_AGENT_PORT is not a port number: 70000"
  "STORVANE_TEST_AGENT_PORT=12ab|STORVANE_TEST_AGENT_PORT is not a port number: 12ab"
)
for refusal in "${refusals[@]}"; do
  setting=${refusal%%|*}
  message=${refusal#*|}
  printed=$(run "$test_build" "$setting")
  [[ $printed == *"$message"*"exit status 2" ]] || fail "the test build did not refuse $setting: $printed"
done

accepted=$(run "$test_build" STORVANE_TEST_SERVICE_URL=http://127.0.0.1:9/api/v3 STORVANE_TEST_AGENT_PORT=0)
[[ $accepted == *"unable to open a window"* ]] || fail "the test build refused good settings: $accepted"

ignored=$(run "$program" STORVANE_TEST_SERVICE_URL=not-a-url STORVANE_TEST_AGENT_PORT=12ab)
[[ $ignored != *STORVANE_TEST_* && $ignored == *"unable to open a window"* ]] ||
  fail "the program read the variables: $ignored"
echo "url override: honoured by the test build only"
