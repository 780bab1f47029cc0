#!/usr/bin/env bash
# The desktop window under a virtual display: starts it with the
# demonstration tree, waits for the first render, checks that the stylesheet
# applies, clicks a link away from the page (which must stay) and the counter
# through real X input, walks a dialog with the keyboard, ends the web
# view's process (the page must come back with the count it had) and closes
# the window, which must end the process. A second run ends the web process
# three times in a row: the window must stay, say so, unmount the tree, and
# end with status 1 when closed.
# Screenshots and the window's output stay in <output directory>. The
# script starts its own virtual display.
#
#   desktop-smoke.sh <storvane_desktop_smoke> <dir of app.css> <output directory>
set -euo pipefail
source "$(dirname "$0")/screen.sh"
binary=$1
assets=$2
out=$3
mkdir -p "$out"
log="$out/desktop-smoke.log"
rm -f "$out"/desktop-*.png "$log"

# The moss of frontend/assets/app.css, the colour of the counter button.
moss="53,83,63"

pid=""
cleanup() {
  [[ -n $pid ]] && stop_process "$pid"
  stop_virtual_display
}
trap cleanup EXIT
start_virtual_display 1280x800x24

NO_AT_BRIDGE=1 "$binary" "$assets" >"$log" 2>&1 &
pid=$!

fail() {
  echo "desktop smoke: $*" >&2
  echo "---- output of the window ----" >&2
  cat "$log" >&2
  exit 1
}

# until_seen <what> <seconds> <command...>: until the command succeeds,
# while the window lives.
until_seen() { wait_until "$1" "$2" "$pid" "${@:3}"; }

# printed <line> [<count>]: whether the window has printed the line, at
# least <count> times (one unless given).
printed() { (($(grep -cx -- "$1" "$log" || true) >= ${2:-1})); }

# wait_for <line> <seconds>: until the window prints the line.
wait_for() { until_seen "\"$1\"" "$2" printed "$1"; }

# shows <colour> <png> <x> <y>: takes a screenshot into <png> and says
# whether the point there has about that colour.
shows() {
  import -window root "$2"
  close_to "$(pixel "$2" "$3" "$4")" "$1"
}

wait_for "first render" 60
place_window "$pid"
# The counter fills the left half of the top 8rem, the link the right half.
counter_x=$((X + WIDTH / 4))
link_x=$((X + 3 * WIDTH / 4))
row_y=$((Y + 64))
# A point of the counter's background, clear of its text.
swatch_x=$((X + 16))
swatch_y=$((Y + 16))

# The stylesheet arrives after the first render: wait for its colours.
until_seen "the counter in moss rgb($moss) (is the stylesheet served?)" 60 \
  shows "$moss" "$out/desktop-first-render.png" "$swatch_x" "$swatch_y"

# A link to another page of the app is refused: the page stays and answers.
xdotool mousemove --sync "$link_x" "$row_y" click 1
wait_for "navigation refused" 15
xdotool mousemove --sync "$counter_x" "$row_y" click 1
wait_for "count 1" 15
xdotool click 1
wait_for "count 2" 15
import -window root "$out/desktop-after-clicks.png"

# A dialog holds the keyboard: it takes the focus from its opener, Return
# presses its first button, Tab and Shift+Tab go round its two buttons,
# Escape closes it, and the focus is back on the opener (drawn in moss
# while focused), whose Return opens it again.
opener_x=$((X + WIDTH - 64))
opener_y=$((Y + HEIGHT - 32))
xdotool mousemove --sync "$opener_x" "$opener_y" click 1
wait_for "dialog opened 1" 15
wait_for "dialog opener left 1" 15
xdotool key Return
wait_for "dialog pressed 1: One" 15
xdotool key Tab Return
wait_for "dialog pressed 2: Two" 15
xdotool key Tab Return
wait_for "dialog pressed 3: One" 15
xdotool key shift+Tab Return
wait_for "dialog pressed 4: Two" 15
xdotool key Escape
wait_for "dialog closed 1" 15
until_seen "the dialog's opener in moss (the focus back on it)" 60 \
  shows "$moss" "$out/desktop-dialog-closed.png" "$((opener_x + 56))" "$((opener_y + 24))"
xdotool key Return
wait_for "dialog opened 2" 15
xdotool key Escape
wait_for "dialog closed 2" 15

# web_process: the pid of the window's web process, once there is one
# other than <pid> (a new one after that one ended).
web_process() {
  until_seen "a web process (other than ${1:-none})" 60 other_web_process "$pid" "${1:-0}"
  echo "$web"
}

# wait_for_count <line> <count> <seconds>: until the window has printed the
# line <count> times.
wait_for_count() { until_seen "\"$1\" $2 times" "$3" printed "$1" "$2"; }

# end_process <pid>: kills it. A web process may end by itself between the
# look and the kill; whether the window saw an end is what the counts of
# "$page_started_again" say, not kill's status.
end_process() {
  kill -KILL "$1" 2>/dev/null || true
}

# The web process ends: the page comes back with the tree as it stood,
# and the counter goes on from 2.
web=$(web_process)
end_process "$web"
wait_for_count "$page_started_again" 1 60
xdotool mousemove --sync "$counter_x" "$row_y" click 1
wait_for "count 3" 15
grep -qx "count 1" <(sed -n '/started again/,$p' "$log") && fail "the counter started over"
import -window root "$out/desktop-after-restart.png"

# close_window <status>: closing the window ends the process, with that
# status.
close_window() {
  kill -TERM "$pid"
  local status=0
  # However long a loaded machine takes to end it; the test's own time-out
  # bounds the wait.
  wait "$pid" || status=$?
  ((status == $1)) || fail "the process ended with status $status, not $1"
  grep -qx "window closed" "$log" || fail "the window did not close"
}
close_window 0

# A web process that ends again at once, three times: the window stays and
# says so, and its close ends the process with status 1.
log="$out/desktop-smoke-ends.log"
NO_AT_BRIDGE=1 "$binary" "$assets" >"$log" 2>&1 &
pid=$!
wait_for "first render" 60
place_window "$pid"
web=""
for round in 1 2 3; do
  web=$(web_process "$web")
  end_process "$web"
  ((round < 3)) && wait_for_count "$page_started_again" "$round" 60
done
wait_for "storvane desktop: the web view's process ended too often: the window says so: The workspace cannot \
be shown: the part of Storvane that draws this window stopped three times within a minute." 60
visible_window "$pid" 15 Storvane >/dev/null || fail "the window closed after giving up"
# What the tree ran went with the page nobody sees, before the close.
wait_for "tree unmounted" 60
import -window root "$out/desktop-given-up.png"
# Words on the window's light background: dark pixels at its middle.
dark=$(convert "$out/desktop-given-up.png" -crop "$((WIDTH - 100))x200+$((X + 50))+$((Y + HEIGHT / 2 - 100))" \
  +repage -threshold 50% -negate -format "%[fx:int(mean*w*h)]" info:)
((dark > 50)) || fail "the window shows no words ($dark dark pixels)"
close_window 1
echo "desktop smoke: first render, stylesheet, refused navigation, two clicks, the dialog's keys, a restarted page, giving up and the close all answered"
