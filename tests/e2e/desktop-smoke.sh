#!/usr/bin/env bash
# The desktop window under a virtual display: starts it with the
# demonstration tree, waits for the first render, checks that the stylesheet
# applies, clicks a link away from the page (which must stay) and the counter
# through real X input, and closes the window, which must end the process.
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
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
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

# wait_for <line> <seconds>: until the window prints the line.
wait_for() {
  local deadline=$((SECONDS + $2))
  until grep -qx -- "$1" "$log"; do
    kill -0 "$pid" 2>/dev/null || fail "the window ended before printing \"$1\""
    ((SECONDS < deadline)) || fail "no \"$1\" within $2 s"
    sleep 0.1
  done
}

wait_for "first render" 60
window=$(visible_window "$pid" 60 Storvane) || fail "no window named Storvane"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The counter fills the left half of the top 8rem, the link the right half.
counter_x=$((X + WIDTH / 4))
link_x=$((X + 3 * WIDTH / 4))
row_y=$((Y + 64))
# A point of the counter's background, clear of its text.
swatch_x=$((X + 16))
swatch_y=$((Y + 16))

# The stylesheet arrives after the first render: wait for its colours.
colour=""
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || fail "the window ended"
  import -window root "$out/desktop-first-render.png"
  colour=$(pixel "$out/desktop-first-render.png" "$swatch_x" "$swatch_y")
  close_to "$colour" "$moss" && break
  sleep 0.1
done
close_to "$colour" "$moss" || fail "the counter is rgb($colour), not moss rgb($moss): is the stylesheet served?"

# A link to another page of the app is refused: the page stays and answers.
xdotool mousemove --sync "$link_x" "$row_y" click 1
wait_for "navigation refused" 15
xdotool mousemove --sync "$counter_x" "$row_y" click 1
wait_for "count 1" 15
xdotool click 1
wait_for "count 2" 15
import -window root "$out/desktop-after-clicks.png"

# Closing the window ends the process, with status 0.
kill -TERM "$pid"
status=0
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the process outlived its window"
wait "$pid" || status=$?
((status == 0)) || fail "the process ended with status $status"
grep -qx "window closed" "$log" || fail "the window did not close"
echo "desktop smoke: first render, stylesheet, refused navigation, two clicks and the close all answered"
