#!/usr/bin/env bash
# Start-up and footprint of the program in its window, as a new user meets
# it: started in an empty working directory against the test service with a
# role's seeded world, under a virtual display. For each role it measures
#   - the time from the program's start to the sign-in card on screen,
#   - the time from pressing Return in the sign-in form to the populated
#     workspace (the sidebar's unread or pending badge, which only the
#     synchronised data draws),
#   - the memory of the program's own process (RssAnon, its private memory,
#     and VmRSS, which counts the shared libraries too) and of the web
#     view's processes, with the workspace open,
# and prints the median of the runs beside the goals: the card within 1 s,
# the workspace within 1 s of signing in, the program's RssAnon below 60 MB.
#
#   startup-bench.sh [--smoke] [--runs=N] [--role=R] <storvane_for_tests> <storvane_test_service_main> <pixel_wait>
#   startup-bench.sh [--runs=N] [--role=R] <build directory>
#
# --role: only that role (merchant, provider, supplier or admin).
# --smoke: one run of the merchant's workspace, which proves that the
# benchmark works (as ctest runs it); it judges no goal.
set -euo pipefail
source "$(dirname "$0")/../../tests/e2e/screen.sh"
source "$(dirname "$0")/../../tests/e2e/program.sh"
source "$(dirname "$0")/window-points.sh"

smoke=false
runs=5
only_role=""
positional=()
for argument in "$@"; do
  case $argument in
    --smoke) smoke=true ;;
    --runs=*) runs=${argument#--runs=} ;;
    --role=*) only_role=${argument#--role=} ;;
    *) positional+=("$argument") ;;
  esac
done
if ((${#positional[@]} == 1)); then
  build=$(cd "${positional[0]}" && pwd)
  positional=("$build/frontend/storvane_for_tests" "$build/tests/support/storvane_test_service_main"
    "$build/bench/startup/pixel_wait")
fi
((${#positional[@]} == 3)) || {
  echo "usage: startup-bench.sh [--smoke] [--runs=N] <storvane_for_tests> <storvane_test_service_main> <pixel_wait>" >&2
  exit 2
}
program=${positional[0]}
service=${positional[1]}
pixel_wait=${positional[2]}
roles=(merchant provider supplier admin)
[[ -n $only_role ]] && roles=("$only_role")
if $smoke; then
  roles=(merchant)
  runs=1
fi

work=$(mktemp -d)
trap clean_up EXIT

fail() {
  echo "startup bench: $*" >&2
  [[ -f $work/program.log ]] && cat "$work/program.log" >&2
  exit 1
}


# kB of a /proc/<pid>/status field.
status_kb() { awk -v field="$2:" '$1 == field { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# "<RssAnon kB> <VmRSS kB>" of the program, and summed over the web view's
# processes (the program's children).
memory_of() {
  local pid=$1 anon rss child
  anon=$(status_kb "$pid" RssAnon)
  rss=$(status_kb "$pid" VmRSS)
  local web_anon=0 web_rss=0
  for child in $(pgrep -P "$pid" || true); do
    web_anon=$((web_anon + $(status_kb "$child" RssAnon)))
    web_rss=$((web_rss + $(status_kb "$child" VmRSS)))
  done
  echo "$anon $rss $web_anon $web_rss"
}

start_virtual_display 1280x800x24 || fail "no virtual display"

declare -A results
for role in "${roles[@]}"; do
  for run in $(seq "$runs"); do
    start_world_service "$service" "$role" "$work/service.out" /dev/null
    rm -rf "$work/run"
    started=$(now_ns)
    start_program "$program" "$work/run" "$port" "$work/program.log"
    card=$("$pixel_wait" "${card_point[@]}" "$moss" 60) || fail "$role: no sign-in card"

    type_sign_in "$email" "$password"
    signing_in=$(now_ns)
    xdotool key Return
    # shellcheck disable=SC2086
    populated=$("$pixel_wait" ${badge_point[$role]} "${badge_colour[$role]}" 60) ||
      fail "$role: the workspace did not fill"

    # Memory once the page has settled after its first fill: read until the
    # private memory of every process stops changing between two readings
    # (at most 20 of them). Nothing signals that memory has stopped growing:
    # a quarter of a second without change is what "settled" means here.
    previous=""
    for _ in $(seq 20); do
      read -r anon rss web_anon web_rss < <(memory_of "$program_pid")
      [[ $previous == "$anon $web_anon" ]] && break
      previous="$anon $web_anon"
      sleep 0.25
    done
    results[$role]+="$(((card - started) / 1000000)) $(((populated - signing_in) / 1000000)) $anon $rss $web_anon $web_rss"$'\n'
    stop_processes
  done
done

# The median of each column over the runs of a role.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
column() { printf "%s" "$1" | awk -v k="$2" 'NF { print $k }' | median; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

# The machine's load at the end: on a shared machine it explains much of
# the times.
printf "\nmedian of %d run(s) per role; times in ms, memory in MB; load average %s\n" "$runs" \
  "$(cut -d " " -f 1-3 /proc/loadavg)"
printf "%-9s %8s %10s %14s %13s %12s %11s\n" role card workspace "program anon" "program rss" "web anon" "web rss"
missed=()
for role in "${roles[@]}"; do
  card=$(column "${results[$role]}" 1)
  workspace=$(column "${results[$role]}" 2)
  anon=$(column "${results[$role]}" 3)
  printf "%-9s %8d %10d %14s %13s %12s %11s\n" "$role" "$card" "$workspace" "$(mb "$anon")" \
    "$(mb "$(column "${results[$role]}" 4)")" "$(mb "$(column "${results[$role]}" 5)")" \
    "$(mb "$(column "${results[$role]}" 6)")"
  ((card <= 1000)) || missed+=("$role: the card after $card ms")
  ((workspace <= 1000)) || missed+=("$role: the workspace $workspace ms after signing in")
  ((anon < 60 * 1024)) || missed+=("$role: $(mb "$anon") MB of private memory")
done
$smoke && exit 0
if ((${#missed[@]})); then
  printf "goals missed:\n"
  printf "  %s\n" "${missed[@]}"
else
  printf "goals met: the card within 1 s, the workspace within 1 s of signing in, private memory below 60 MB\n"
fi
