#!/usr/bin/env bash
# The real program under a virtual display, started in an empty working
# directory and handed the loopback test service's URL: the sign-in card
# appears, the user signs in through the form with the keyboard, and the
# merchant workspace replaces the card; the session is stored with its
# token protected. Screenshots and both processes' output stay in
# <output directory>. The script starts its own virtual display.
#
#   sign-in.sh <storvane_for_tests> <storvane_test_service_main> <output directory>
set -euo pipefail
source "$(dirname "$0")/screen.sh"
program=$1
service=$2
out=$3
mkdir -p "$out"

rm -f "$out"/sign-in-*.png "$out"/sign-in-*.log

work=$(mktemp -d)
email="merchant@example.com"
password="correct horse battery"
token="e2e-session-token"

# The moss of the sign-in card's brand panel (frontend/assets/app.css),
# then the dark sidebar and the light page of the merchant workspace.
moss="53,83,63"
sidebar="23,63,48"
workspace_page="246,247,244"

service_pid=""
program_pid=""
cleanup() {
  for pid in "$program_pid" "$service_pid"; do
    [[ -n $pid ]] || continue
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  stop_virtual_display
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "sign-in e2e: $*" >&2
  for log in "$out"/sign-in-*.log; do
    echo "---- $log ----" >&2
    cat "$log" >&2
  done
  exit 1
}

# wait_for_colour <name> <colour> <x> <y> <seconds>: screenshots until the
# point has the colour; the last one stays as <name>.png.
wait_for_colour() {
  local shot="$out/sign-in-$1.png" colour="" deadline=$((SECONDS + $5))
  while ((SECONDS < deadline)); do
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
    import -window root "$shot"
    colour=$(pixel "$shot" "$3" "$4")
    close_to "$colour" "$2" && return 0
    sleep 0.2
  done
  fail "$1: the point ($3,$4) is rgb($colour), not rgb($2)"
}

# The service picks a free port and prints it on its first line.
"$service" --token "$token" --account "$email:$password:merchant" >"$out/sign-in-service.log" 2>&1 &
service_pid=$!
port=""
for _ in $(seq 100); do
  port=$(head -n 1 "$out/sign-in-service.log")
  [[ $port =~ ^[0-9]+$ ]] && break
  kill -0 "$service_pid" 2>/dev/null || fail "the test service ended"
  sleep 0.1
done
[[ $port =~ ^[0-9]+$ ]] || fail "the test service printed no port"

start_virtual_display 1280x800x24 || fail "no virtual display"

# The program keeps its per-user key in the data folder of this run.
(cd "$work" && exec env XDG_DATA_HOME="$work/data" STORVANE_TEST_SERVICE_URL="http://127.0.0.1:$port/api/v3" \
  "$program") >"$out/sign-in-program.log" 2>&1 &
program_pid=$!

window=""
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name '^Storvane$' 2>/dev/null | head -n 1 || true)
  [[ -n $window ]] && break
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended before its window opened"
  sleep 0.1
done
[[ -n $window ]] || fail "no window named Storvane"
eval "$(xdotool getwindowgeometry --shell "$window")"
# A point of the brand panel on the card's left, clear of its texts; the
# workspace's sidebar covers it later. A point at the window's right edge,
# beside the workspace's cards.
panel_x=$((X + 24))
panel_y=$((Y + HEIGHT / 2 + 60))
page_x=$((X + WIDTH - 8))
page_y=$((Y + HEIGHT / 2))

wait_for_colour card "$moss" "$panel_x" "$panel_y" 60
grep -q "^Automatic update check failed: the release service rejected the update check" "$out/sign-in-program.log" ||
  fail "the update check did not report the missing release"

# Keyboard only: focus the page, then the mode switch's two buttons, then
# the e-mail field; Return in the password field submits the form.
xdotool mousemove --sync "$panel_x" "$panel_y" click 1
sleep 0.3
xdotool key Tab Tab Tab
xdotool type --delay 20 "$email"
xdotool key Tab
xdotool type --delay 20 "$password"
import -window root "$out/sign-in-typed.png"
xdotool key Return

wait_for_colour merchant-workspace "$sidebar" "$panel_x" "$panel_y" 60
wait_for_colour merchant-page "$workspace_page" "$page_x" "$page_y" 30

stored=$(sqlite3 "$work/stov-local.db" "SELECT role || ' ' || token FROM local_session WHERE slot = 1")
[[ $stored == merchant\ v1:* ]] || fail "the stored session is \"$stored\", not merchant with a protected token"
[[ $stored != *"$token"* ]] || fail "the token is stored in the clear"
[[ -f $work/data/storvane/session.key ]] || fail "no per-user key"

echo "sign-in e2e: card, keyboard sign-in and the merchant workspace all answered"
