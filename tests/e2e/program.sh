# The test service and the program in its window, for the desktop scripts
# and the start-up benchmark; source screen.sh first:
#   source "$(dirname "$0")/program.sh"
# The caller defines fail <message>, which reports and exits, and sets its
# EXIT trap to clean_up (or calls stop_processes from its own).

# The moss of the sign-in card's brand panel (frontend/assets/app.css), the
# workspaces' dark sidebar and the light page beside it (their classes).
moss="53,83,63"
sidebar="23,63,48"
workspace_page="246,247,244"

service_pid=""
program_pid=""

# report_failure <message> <screenshot> <log>...: says what failed, keeps a
# screenshot of the display, and shows each of the logs that exists.
report_failure() {
  echo "$1" >&2
  [[ -n ${DISPLAY:-} ]] && import -window root "$2" 2>/dev/null || true
  local log
  for log in "${@:3}"; do
    [[ -f $log ]] || continue
    echo "---- $log ----" >&2
    cat "$log" >&2
  done
}

# wait_for <what> <seconds> <command...>: runs the command until it
# succeeds, or fails the script when the program ends or the time runs out.
wait_for() { wait_until "$1" "$2" "$program_pid" "${@:3}"; }

# A screenshot only compared, in the working folder $work.
scratch_shot() { import -window root "$work/$1.png"; }

# point_is <colour> <x> <y>: a fresh screenshot has the colour there.
point_is() {
  scratch_shot point
  close_to "$(pixel "$work/point.png" "$2" "$3")" "$1"
}

# Stops the program, then the service: TERM, and KILL after five seconds.
stop_processes() {
  local pid
  for pid in "$program_pid" "$service_pid"; do
    [[ -n $pid ]] && stop_process "$pid"
  done
  program_pid=""
  service_pid=""
}

# start_world_service <test service> <role> <output file> <error log>: the
# service with the role's seeded world on a port it picks itself (its first
# line); sets port, email and password from the world's summary (its second).
start_world_service() {
  start_with_lines 2 "$3" "$1" --world "$2" 2>"$4" || fail "the test service did not start"
  service_pid=$started_pid
  port=${first_lines[0]}
  read -r email password < <(printf '%s' "${first_lines[1]}" |
    node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>{const a=JSON.parse(s).account;console.log(a.email,a.password)})')
}

# start_program <storvane_for_tests> <working folder> <service port> <log>:
# the program in a working folder of its own (its local database and
# per-user key stay there), speaking to the test service; a merchant's agent
# server takes any free port, as other tests or the user's own program may
# hold its usual one.
start_program() {
  run_program "$1" "$2" "$3" >"$4" 2>&1 &
  program_pid=$!
}
# run_program <storvane_for_tests> <working folder> <service port>: becomes
# the program as start_program starts it. Called in a process of its own
# (`run_program ... &`), whose pid is then the program's.
run_program() {
  mkdir -p "$2"
  cd "$2" && exec env XDG_DATA_HOME="$2/data" STORVANE_TEST_SERVICE_URL="http://127.0.0.1:$3/api/v3" \
    STORVANE_TEST_AGENT_PORT=0 "$1"
}

# Waits for the program's window and sets X, Y, WIDTH and HEIGHT to its
# place on the display.
wait_for_window() { place_window "$program_pid"; }

# open_window <storvane_for_tests> <working folder> <service port> <log>:
# start_program, and its window (wait_for_window). Sets panel_x, panel_y to
# a point of the sign-in card's brand panel, clear of its texts, which the
# workspace's sidebar covers later, and page_x, page_y to a point at the
# window's right edge, on the workspace's light page.
open_window() {
  start_program "$@"
  wait_for_window
  panel_x=$((X + 8))
  panel_y=$((Y + HEIGHT / 2 + 60))
  page_x=$((X + WIDTH - 8))
  page_y=$((Y + HEIGHT / 2))
}
card_shown() { point_is "$moss" "$panel_x" "$panel_y"; }
sidebar_shown() { point_is "$sidebar" "$panel_x" "$panel_y"; }
page_shown() { point_is "$workspace_page" "$page_x" "$page_y"; }
# The workspace: its sidebar at the left and its light page at the right
# edge (the restoring screen is dark all over).
workspace_shown() { sidebar_shown && page_shown; }

click_at() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; }

# The sign-in card's e-mail field, from the window's top left corner: a
# point inside it, and a point of its frame, which is light stone
# (214,211,209) until the field has focus and then turns moss.
email_field=(900 415)
email_frame=(700 415)

# Whether the e-mail field's frame in a fresh screenshot is dark: moss, or
# on its way there (it fades, and a shot may catch it blended).
email_frame_dark() {
  import -window root "$work/focus.png" || return 1
  local IFS=, r g b
  read -r r g b < <(pixel "$work/focus.png" $((${X:-0} + email_frame[0])) $((${Y:-0} + email_frame[1])))
  ((r < 160 && g < 160 && b < 160))
}

# type_sign_in <email> <password>: a click into the card's e-mail field, then
# the keyboard: the address, Tab to the password field, the password.
# Return, which submits the form, is the caller's. The window lies at X, Y
# (wait_for_window), or at the top left of the display.
type_sign_in() {
  # No --sync: this xdotool waits fifteen seconds for a pointer that is
  # already there to move (the previous run's sign-in left it there), and
  # the server takes the move before the click anyway.
  xdotool mousemove $((${X:-0} + email_field[0])) $((${Y:-0} + email_field[1])) click 1
  local deadline=$((SECONDS + 15))
  # The web view hands the click to the page on its own time, and keys that
  # reach the page before it go wherever its focus was: type once the
  # field's frame shows that it has the focus.
  until email_frame_dark; do
    ((SECONDS < deadline)) || fail "the e-mail field did not take the focus"
  done
  xdotool type --delay 20 "$1"
  xdotool key Tab
  xdotool type --delay 20 "$2"
}

# submit_sign_in <email> <password>: type_sign_in, and Return.
submit_sign_in() {
  type_sign_in "$1" "$2"
  xdotool key Return
}

# sign_in_world <test service> <role> <storvane_for_tests> <working folder>
# <log prefix>: the role's world at the test service (start_world_service),
# the program in the folder (open_window), signed in through its card with
# the keyboard, up to its workspace's sidebar. The service's output goes to
# <working folder>-service.out, the logs to <log prefix>-service.log and
# <log prefix>-program.log.
sign_in_world() {
  start_world_service "$1" "$2" "$4-service.out" "$5-service.log"
  open_window "$3" "$4" "$port" "$5-program.log"
  wait_for "the sign-in card" 60 card_shown
  submit_sign_in "$email" "$password"
  wait_for "the workspace's sidebar" 60 sidebar_shown
}

# end_web_process <log>: kills the program's web process, and waits for the
# page to start again, which the program says in <log>. The process's pid
# stays in ended_web.
end_web_process() {
  wait_for "a web process of the program" 30 other_web_process "$program_pid" 0
  ended_web=$web
  # It may end by itself between the look and the kill: the page starting
  # again is what is checked, not kill's status.
  kill -KILL "$ended_web" 2>/dev/null || true
  wait_for "the page to start again" 60 grep -qF -- "$page_started_again" "$1"
}

# end_program_asked <working folder>: asks the program to end (SIGTERM, as a
# logout or a shutdown does), which it does as at its window's close: with
# status 0 and its write-ahead log emptied, not left for the next start to
# read through.
end_program_asked() {
  kill -TERM "$program_pid"
  local status=0 left
  # However long a loaded machine takes to close: the test's own time-out
  # bounds the wait.
  wait "$program_pid" || status=$?
  program_pid=""
  ((status == 0)) || fail "asked to end, the program ended with status $status"
  left=$(stat -c %s "$1/stov-local.db-wal" 2>/dev/null || echo 0)
  ((left == 0)) || fail "the program left a write-ahead log of $left bytes"
}

# begin_run <output directory> <name>: the output directory, rid of an
# earlier run's screenshots and logs (<name>-*), and a fresh working folder
# in work, which the EXIT trap (clean_up) removes.
begin_run() {
  mkdir -p "$1"
  rm -f "$1/$2"-*.png "$1/$2"-*.log
  work=$(mktemp -d)
  trap clean_up EXIT
}

# The EXIT trap: the processes, the virtual display and the working folder
# $work.
clean_up() {
  stop_processes
  stop_virtual_display
  rm -rf "$work"
}
