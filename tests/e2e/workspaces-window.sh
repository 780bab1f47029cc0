#!/usr/bin/env bash
# The real program in its GTK/WebKitGTK window under a virtual display, once
# for each role: started in an empty working directory against the test
# service with that role's seeded world, signed in through the form with
# the keyboard, and its first workspace page drawn (the sidebar's green, the
# page's background, and the page's texts). The merchant's store chevron is
# clicked on its icon, several times: WebKitGTK's overlay scrollbar lies
# over the store list's right edge, and must not take those clicks. The
# administrator opens a review and clicks the sidebar's active entry, which
# must return to the list. The merchant's web view process is ended: the
# window starts its page again and the workspace comes back, still signed
# in. Then each role's program is asked to end (SIGTERM), and ends as at a
# close of its window, its write-ahead log emptied. One screenshot per role,
# and the processes' output, stay in <output directory>.
#
#   workspaces-window.sh <storvane_for_tests> <storvane_test_service_main> <output directory>
set -euo pipefail
source "$(dirname "$0")/screen.sh"
source "$(dirname "$0")/program.sh"
program=$1
service=$2
out=$3
begin_run "$out" window

role=""
fail() {
  for compared in closed now; do
    [[ -f $work/$compared.png ]] && cp "$work/$compared.png" "$out/window-$role-failed-$compared.png"
  done
  report_failure "window e2e ($role): $*" "$out/window-$role-failed.png" "$out"/window-"$role"-*.log
  exit 1
}

# Screenshots to look at stay in the output directory; those only compared
# go to the working directory (scratch_shot).
shot() { import -window root "$out/window-$role-$1.png"; }

# The page's texts are drawn: the region right of the sidebar holds many
# colours (antialiased glyphs), not a blank or half-built page.
texts_drawn() {
  scratch_shot page
  local colours
  colours=$(convert "$work/page.png" -crop "$((WIDTH - 300))x$((HEIGHT - 80))+$((X + 300))+$((Y + 80))" \
    +repage -format %k info:)
  ((colours >= 40))
}

# The merchant's first store row: its chevron's icon lies at the right of
# the sidebar's content (288 px wide, 16 px padding, a 36 px button), in the
# row below the "Stores" heading.
chevron_x=258
chevron_y=263
list_region="250x200+16+240" # the store list, for comparing its states

list_shot() {
  scratch_shot full
  convert "$work/full.png" -crop "$list_region" +repage "$work/$1.png"
}
# The open menu moves the rows below it by its four entries: thousands of
# pixels. The icons' antialiasing may differ by a few between two renders
# of the same state.
differing_pixels() { compare -metric AE -fuzz 3% "$work/$1.png" "$work/$2.png" null: 2>&1 || true; }
same_list() { (($(differing_pixels "$1" "$2") < 200)); }
list_changed_from() {
  list_shot now
  (($(differing_pixels now "$1") > 2000))
}
list_back_to() {
  list_shot now
  same_list now "$1"
}

check_chevron() {
  # Off the sidebar, so that no hover colours the rows.
  xdotool mousemove --sync $((X + WIDTH - 20)) $((Y + HEIGHT - 20))
  wait_for "a settled store list" 10 list_back_to_itself
  for round in 1 2 3; do
    xdotool mousemove --sync $((X + chevron_x)) $((Y + chevron_y)) click 1
    xdotool mousemove --sync $((X + WIDTH - 20)) $((Y + HEIGHT - 20))
    wait_for "the store's menu to open (click $round on the chevron's icon)" 15 list_changed_from closed
    xdotool mousemove --sync $((X + chevron_x)) $((Y + chevron_y)) click 1
    xdotool mousemove --sync $((X + WIDTH - 20)) $((Y + HEIGHT - 20))
    wait_for "the store's menu to close (click $round on the chevron's icon)" 15 list_back_to closed
  done
}
# The list has settled when it looks the same twice half a second apart:
# that span, longer than the rows' hover transitions, is what is checked.
list_back_to_itself() {
  list_shot closed
  sleep 0.5
  list_shot now
  same_list now closed
}

# The administrator's list: the "Under review" filter, the first review's
# "Continue review", and the sidebar's "Provider certifications" entry,
# which is already the active one; the active filter's pill, and a point of
# the review's "Approve certification" button clear of its text.
under_review=(455 92)
continue_review=(1079 196)
certifications_entry=(130 118)
filter_pill=(412 102)
approve_button=(1100 20)

# With a review open, a click on the active entry returns to the list.
check_active_entry() {
  click_at "${under_review[@]}"
  wait_for "the filter of applications under review" 15 point_is "$sidebar" $((X + filter_pill[0])) $((Y + filter_pill[1]))
  click_at "${continue_review[@]}"
  wait_for "the review to open" 15 point_is "$sidebar" $((X + approve_button[0])) $((Y + approve_button[1]))
  shot review
  click_at "${certifications_entry[@]}"
  wait_for "the list to come back" 15 point_is "$sidebar" $((X + filter_pill[0])) $((Y + filter_pill[1]))
  point_is "$sidebar" $((X + approve_button[0])) $((Y + approve_button[1])) && fail "the review stayed open"
  return 0
}

# The web process ends under the window: the page starts again and the
# workspace is drawn again.
check_web_process_restart() {
  end_web_process "$out/window-$role-program.log"
  wait_for "the workspace's sidebar again" 60 sidebar_shown
  wait_for "the workspace's page again" 30 page_shown
  wait_for "the page's texts again" 30 texts_drawn
  shot restarted
  return 0
}

start_virtual_display 1280x800x24 || fail "no virtual display"

for role in merchant provider supplier admin; do
  sign_in_world "$service" "$role" "$program" "$work/$role" "$out/window-$role"
  wait_for "the workspace's page" 30 page_shown
  wait_for "the page's texts" 30 texts_drawn
  [[ $role == merchant ]] && check_chevron
  shot workspace
  [[ $role == admin ]] && check_active_entry
  [[ $role == merchant ]] && check_web_process_restart
  # Its inbox synchronised, the program is asked to end.
  end_program_asked "$work/$role"

  stop_processes
done

echo "window e2e: every role signed in with the keyboard and saw its workspace drawn"
