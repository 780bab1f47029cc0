# The virtual display and its screenshots, for the desktop scripts here:
#   source "$(dirname "$0")/screen.sh"

# pixel <png> <x> <y>: the point's colour as "r,g,b" (0 to 255).
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# close_to <r,g,b> <r,g,b>: whether the colours differ by at most 4 in each channel.
close_to() {
  local IFS=,
  read -r r1 g1 b1 <<<"$1"
  read -r r2 g2 b2 <<<"$2"
  for d in $((r1 - r2)) $((g1 - g2)) $((b1 - b2)); do
    ((d >= -4 && d <= 4)) || return 1
  done
}

# poll <seconds> <pid> <command...>: runs the command until it succeeds.
# Returns 1 when process <pid> ends first, 2 when <seconds> pass first. The
# command's success is what is waited for; the tenth of a second between
# looks only keeps a loop over a log or the process list from taking a core
# that the program under test needs.
poll() {
  local deadline=$((SECONDS + $1)) pid=$2
  shift 2
  until "$@"; do
    kill -0 "$pid" 2>/dev/null || return 1
    ((SECONDS < deadline)) || return 2
    sleep 0.1
  done
}

# wait_until <what> <seconds> <pid> <command...>: polls the command; when
# process <pid> ends first or the time runs out, calls the script's own
# `fail` with what did not come.
wait_until() {
  local what=$1 seconds=$2 pid=$3 status=0
  shift 3
  poll "$seconds" "$pid" "$@" || status=$?
  ((status == 0)) && return 0
  ((status == 1)) && fail "the program ended while waiting for $what"
  fail "$what did not come within $seconds s"
}

# start_with_lines <count> <output file> <command...>: starts the command in
# the background (its pid in started_pid) and waits until its standard
# output has given <count> lines, which it puts in the array first_lines.
# Returns 1 when the command ends first or says nothing for a minute. All of
# the output, those lines first, goes on to <output file>.
start_with_lines() {
  local count=$1 output=$2 fifo fd line
  shift 2
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  "$@" >"$fifo" &
  started_pid=$!
  exec {fd}<"$fifo"
  rm -f "$fifo"
  first_lines=()
  while ((${#first_lines[@]} < count)); do
    if ! IFS= read -r -t 60 -u "$fd" line; then
      exec {fd}<&-
      return 1
    fi
    first_lines+=("$line")
  done
  printf '%s\n' "${first_lines[@]}" >"$output"
  cat <&"$fd" >>"$output" &
  exec {fd}<&-
}

# visible_window <pid> <seconds> <title>: prints the id of a visible window
# with that exact title once there is one; fails when <pid> ends first or
# none comes within the time. The display's xdotool ends its search with an
# X error when a window it is reading goes away (a program's short-lived
# windows at start do), so a search that ends without a window while time
# is left is asked again; each one waits for the window itself (--sync).
visible_window() {
  local pid=$1 deadline=$((SECONDS + $2)) title=$3 found
  while ((SECONDS < deadline)); do
    found=$(timeout $((deadline - SECONDS + 1)) xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null |
      head -n 1 || true)
    [[ -n $found ]] && { echo "$found"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
  done
  return 1
}

# place_window <pid>: waits for the visible window named Storvane of
# process <pid> and sets X, Y, WIDTH and HEIGHT to its place on the display;
# calls the script's own `fail` when the process ends first or none comes.
place_window() {
  local window
  window=$(visible_window "$1" 60 Storvane) || {
    kill -0 "$1" 2>/dev/null || fail "the program ended before its window opened"
    fail "no window named Storvane"
  }
  eval "$(xdotool getwindowgeometry --shell "$window")"
}

# other_web_process <pid> <web pid>: whether process <pid> has a web view
# process other than <web pid> (0 for any), its pid in web.
other_web_process() {
  web=$(pgrep -P "$1" -f WebKitWebProcess | grep -vx -- "$2" | head -n 1 || true)
  [[ -n $web ]]
}

# What a window prints once its page has started again after its web
# process ended.
page_started_again="storvane desktop: the page started again and got its content anew"

# stop_process <pid>: TERM, and KILL after five seconds.
stop_process() {
  if kill -0 "$1" 2>/dev/null; then
    kill -TERM "$1" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null || true
  fi
  wait "$1" 2>/dev/null || true
}

# start_virtual_display [<screen>]: starts a virtual X server on a display
# number that the server picks itself (-displayfd), so that runs in
# parallel never race for one as `xvfb-run -a` can, and exports DISPLAY.
# The caller's EXIT trap calls stop_virtual_display.
virtual_display_pid=""
start_virtual_display() {
  local screen=${1:-1280x800x24}
  if ! start_with_lines 1 /dev/null Xvfb -displayfd 1 -screen 0 "$screen" -nolisten tcp -noreset 2>/dev/null; then
    echo "no virtual display: Xvfb did not start" >&2
    return 1
  fi
  virtual_display_pid=$started_pid
  export DISPLAY=":${first_lines[0]}"
}

stop_virtual_display() {
  [[ -n $virtual_display_pid ]] || return 0
  kill -TERM "$virtual_display_pid" 2>/dev/null || true
  wait "$virtual_display_pid" 2>/dev/null || true
  virtual_display_pid=""
}
