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

# start_virtual_display [<screen>]: starts a virtual X server on a display
# number that the server picks itself (-displayfd), so that runs in
# parallel never race for one as `xvfb-run -a` can, and exports DISPLAY.
# The caller's EXIT trap calls stop_virtual_display.
virtual_display_pid=""
start_virtual_display() {
  local screen=${1:-1280x800x24} number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
  virtual_display_pid=$!
  for _ in $(seq 100); do
    [[ -s $number_file ]] && break
    kill -0 "$virtual_display_pid" 2>/dev/null || break
    sleep 0.1
  done
  local number
  number=$(tr -dc 0-9 <"$number_file")
  rm -f "$number_file"
  if [[ -z $number ]]; then
    echo "no virtual display: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

stop_virtual_display() {
  [[ -n $virtual_display_pid ]] || return 0
  kill -TERM "$virtual_display_pid" 2>/dev/null || true
  wait "$virtual_display_pid" 2>/dev/null || true
  virtual_display_pid=""
}
