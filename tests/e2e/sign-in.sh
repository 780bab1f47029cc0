#!/usr/bin/env bash
# The real program under a virtual display, started in an empty working
# directory and handed the loopback test service's URL: the sign-in card
# appears, the user signs in through the form with the keyboard, and the
# merchant workspace replaces the card; the session is stored with its
# token protected. Asked to end, the program closes as at a close of its
# window, with nothing left in its write-ahead log. Then the service ends
# too, and the program starts again with no service to reach: the stored
# session stands and the workspace opens from the local copy. Screenshots and both processes' output stay in
# <output directory>. The script starts its own virtual display.
#
#   sign-in.sh <storvane_for_tests> <storvane_test_service_main> <output directory>
set -euo pipefail
source "$(dirname "$0")/screen.sh"
source "$(dirname "$0")/program.sh"
program=$1
service=$2
out=$3
begin_run "$out" sign-in
email="merchant@example.com"
password="correct horse battery"
token="e2e-session-token"

fail() {
  report_failure "sign-in e2e: $*" "$out/sign-in-failed.png" "$out"/sign-in-*.log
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
  done
  fail "$1: the point ($3,$4) is rgb($colour), not rgb($2)"
}

# The service picks a free port and prints it on its first line.
start_with_lines 1 "$out/sign-in-service.log" "$service" --token "$token" --account "$email:$password:merchant" \
  2>"$out/sign-in-service-errors.log" || fail "the test service did not start"
service_pid=$started_pid
port=${first_lines[0]}
[[ $port =~ ^[0-9]+$ ]] || fail "the test service printed no port"

start_virtual_display 1280x800x24 || fail "no virtual display"

# The program keeps its per-user key in the data folder of this run.
open_window "$program" "$work" "$port" "$out/sign-in-program.log"
# A point of the brand panel on the card's left, clear of its texts; the
# workspace's sidebar covers it later.
panel_x=$((X + 24))

wait_for_colour card "$moss" "$panel_x" "$panel_y" 60
grep -q "^Automatic update check failed: the release service rejected the update check" "$out/sign-in-program.log" ||
  fail "the update check did not report the missing release"

type_sign_in "$email" "$password"
import -window root "$out/sign-in-typed.png"
xdotool key Return

wait_for_colour merchant-workspace "$sidebar" "$panel_x" "$panel_y" 60
wait_for_colour merchant-page "$workspace_page" "$page_x" "$page_y" 30

stored=$(sqlite3 "$work/stov-local.db" "SELECT role || ' ' || token FROM local_session WHERE slot = 1")
[[ $stored == merchant\ v1:* ]] || fail "the stored session is \"$stored\", not merchant with a protected token"
[[ $stored != *"$token"* ]] || fail "the token is stored in the clear"
[[ -f $work/data/storvane/session.key ]] || fail "no per-user key"

end_program_asked "$work"

# A start without the service (a laptop on a train): nobody listens at its
# address any more.
stop_processes
open_window "$program" "$work" "$port" "$out/sign-in-offline-program.log"
panel_x=$((X + 24))
wait_for_colour offline-workspace "$sidebar" "$panel_x" "$panel_y" 60
wait_for_colour offline-page "$workspace_page" "$page_x" "$page_y" 30
after=$(sqlite3 "$work/stov-local.db" "SELECT role || ' ' || token FROM local_session WHERE slot = 1")
[[ $after == "$stored" ]] || fail "the stored session changed without the service: \"$after\""

echo "sign-in e2e: card, keyboard sign-in, the merchant workspace and its start without the service all answered"
