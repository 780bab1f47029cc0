#!/usr/bin/env bash
# The program in its window with a busy merchant's inbox: the test service's
# merchant world filled with a year of order and team traffic until it holds
# --messages=N messages (200,000 unless told), under a virtual display. It
# measures, with the program itself,
#   - start to the sign-in card with an empty working folder,
#   - sign-in to the populated workspace (the sidebar's badge),
#   - the first synchronisation's rate, from sign-in until the program goes
#     idle (the file is then checked to hold every message), with the
#     dashboard open, and the longest the write-ahead log grew meanwhile
#     (its size looked at every 20 ms by name; goal under 128 MB at
#     1,000,000 messages),
#   - the store's conversation list: from the click on the busy store's
#     "Conversations" to its first row drawn, and from one message appended
#     (by the service) to the list's last conversation to its row drawn at
#     the top, with the web process's memory after them,
#   - a start signed in with the file out of the page cache, to the
#     notifications' unread count in the sidebar (the median of three
#     starts, and the first of them, which alone reads whatever
#     write-ahead log the program that ended before it left beside the
#     file),
#   - the first notification clicked, which marks it read, to the sidebar's
#     count drawn one lower (goal 50 ms),
#   - start to the sign-in card again, now with the file of N messages (the
#     session removed from it, as after signing out),
# and beside them, from the benchmarks at the same size, what the window
# does not let a script click through: opening a conversation of about 100
# shown messages against the indexed read of its rows (database_bench), and
# the pass's rate with the program's chat loader open and without
# (sync_bench). It prints the figures of one run and the goals: the card
# with the file within 1.1 times the card with an empty folder, the
# conversation within twice its indexed read, the pass with a chat open
# within 1.1 times the pass without, the store's conversation list within
# 0.3 s of the click and a new message in it within 0.1 s (1.5 times those
# beyond 1,000,000 messages). The web process's memory is to be set beside
# the same figure of a run of about 200 conversations (20,000 messages).
#
#   busy-inbox-bench.sh [--smoke] [--window-only] [--messages=N] <release build directory>
#
# --smoke: 2,000 messages, which proves that the benchmark works (as ctest
# runs it); it judges no goal.
# --window-only: the window's figures alone, without database_bench and
# sync_bench, which each build and synchronise an inbox of their own (at
# 3,000,000 messages the window's part takes minutes, those two most of an
# hour).
set -euo pipefail
source "$(dirname "$0")/../../tests/e2e/screen.sh"
source "$(dirname "$0")/../../tests/e2e/program.sh"
source "$(dirname "$0")/window-points.sh"

smoke=false
window_only=false
messages=200000
positional=()
for argument in "$@"; do
  case $argument in
    --smoke) smoke=true ;;
    --window-only) window_only=true ;;
    --messages=*) messages=${argument#--messages=} ;;
    *) positional+=("$argument") ;;
  esac
done
((${#positional[@]} == 1)) || {
  echo "usage: busy-inbox-bench.sh [--smoke] [--window-only] [--messages=N] <release build directory>" >&2
  exit 2
}
$smoke && messages=2000
build=$(cd "${positional[0]}" && pwd)
program=$build/frontend/storvane_for_tests
service=$build/tests/support/storvane_test_service_main
pixel_wait=$build/bench/startup/pixel_wait
database_bench=$build/bench/database/database_bench
sync_bench=$build/bench/sync/sync_bench

work=$(mktemp -d)
trap clean_up EXIT

fail() {
  echo "busy inbox bench: $*" >&2
  [[ -f $work/program.log ]] && cat "$work/program.log" >&2
  exit 1
}

ms() { echo $((($2 - $1) / 1000000)); }

# The program's processor time so far, in clock ticks. The script leaves
# the program's file alone while it runs, so that nothing but the pass
# takes time from it.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# Waits until the program has used no more than a tick in a second, twice
# in a row, and prints when it was last busy (the pass is what keeps it
# busy after signing in).
wait_until_idle() {
  local previous current quiet=0 busy_at
  previous=$(cpu_ticks "$program_pid")
  busy_at=$(now_ns)
  while ((quiet < 2)); do
    # The second is the span measured: nothing tells that the program has
    # stopped working but its processor time standing still over a span.
    sleep 1
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended during the pass"
    current=$(cpu_ticks "$program_pid")
    if ((current - previous > 1)); then
      quiet=0
      busy_at=$(now_ns)
    else
      quiet=$((quiet + 1))
    fi
    previous=$current
  done
  echo "$busy_at"
}

stop_program_only() {
  kill -TERM "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

# Drops the files' pages from the page cache (what a start after a reboot
# reads from the disk).
evict_from_page_cache() {
  python3 -c 'import os, sys
for name in sys.argv[1:]:
    fd = os.open(name, os.O_RDONLY)
    os.fsync(fd)
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    os.close(fd)' "$@"
}

start_virtual_display 1280x800x24 || fail "no virtual display"

start_with_lines 2 "$work/service.out" "$service" --world merchant --messages "$messages" 2>/dev/null ||
  fail "the test service did not start"
service_pid=$started_pid
port=${first_lines[0]}
read -r email password author < <(printf '%s' "${first_lines[1]}" |
  node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>{const w=JSON.parse(s);console.log(w.account.email,w.account.password,w.hints.realtime.author.user_id)})')

# An empty folder: to the card, then signing in, the workspace and the pass.
started=$(now_ns)
start_program "$program" "$work/run" "$port" "$work/program.log"
card=$("$pixel_wait" "${card_point[@]}" "$moss" 60) || fail "no sign-in card"
type_sign_in "$email" "$password"
# stat looks at the log by its name and never opens it (a descriptor's
# close would drop the program's locks on it).
(
  longest=0
  while [[ -d $work && ! -f $work/log-watch.stop ]]; do
    size=$(stat -c %s "$work/run/stov-local.db-wal" 2>/dev/null || echo 0)
    ((size > longest)) && longest=$size
    printf '%s\n' "$longest" >"$work/log-longest"
    # The sampling interval itself: a log that grows and starts over
    # between two looks is not seen, so the looks come often.
    sleep 0.02
  done
) &
log_watch_pid=$!
signing_in=$(now_ns)
xdotool key Return
# shellcheck disable=SC2086
populated=$("$pixel_wait" ${badge_point[merchant]} "${badge_colour[merchant]}" 120) || fail "the workspace did not fill"
synchronised=$(wait_until_idle)
touch "$work/log-watch.stop"
wait "$log_watch_pid" 2>/dev/null || true
longest_log_mb=$(awk '{ printf "%.1f", $1 / 1048576 }' "$work/log-longest")

# The busy store's conversations: its menu opened, then the click on
# "Conversations" until the first row's icon is drawn.
xdotool mousemove "${store_chevron[@]}" click 1
# The menu is drawn once the program has gone quiet after the click.
wait_until_idle >/dev/null
listing=$(now_ns)
xdotool mousemove "${conversations_entry[@]}" click 1
# shellcheck disable=SC2086
listed=$("$pixel_wait" ${first_row_icon[@]} "$row_icon_colour" 60) || fail "the conversation list was not drawn"
# A message in the list's last conversation (the busy year's oldest, of
# one-line rows): its row comes first, above the two-line row that was
# first, and the border below the first row moves up.
wait_until_idle >/dev/null
arriving=$(now_ns)
curl -sf -o /dev/null -H 'content-type: application/json' -X POST "http://127.0.0.1:$port/control/messages" \
  -d '{"conversation_id":100000,"author_user_id":"'"$author"'","content":{"type":"conversation_text_sent","data":{"text":"The kiln is free on Friday afternoon."}}}' ||
  fail "the message could not be appended"
# shellcheck disable=SC2086
arrived=$("$pixel_wait" ${first_row_border_moved[@]} "$row_border_colour" 60) || fail "the row did not come first"
web_memory_kb=$(ps --ppid "$program_pid" -o rss=,comm= | awk '/WebKitWebProces/ { sum += $1 } END { print sum + 0 }')

# The program alone: the service stays for the next starts.
kill -TERM "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
program_pid=""

# Signed in still, the file out of the page cache: to the unread count.
# Asked to end, the program closed its file; what it still left in the
# write-ahead log would be read at the next start.
# One start varies by a tenth of a second on a busy machine: three are
# made, and their median is the figure. The first is printed beside it: it
# alone reads what the ended program left in the log.
log_left_mb=$(stat -c %s "$work/run/stov-local.db-wal" 2>/dev/null | awk '{ printf "%.1f", $1 / 1048576 }')
cold_ms=()
for start in 1 2 3; do
  ((start == 1)) || stop_program_only
  evict_from_page_cache "$work/run"/stov-local.db*
  cold=$(now_ns)
  start_program "$program" "$work/run" "$port" "$work/program.log"
  # shellcheck disable=SC2086
  cold_count=$("$pixel_wait" ${badge_point[merchant]} "${badge_colour[merchant]}" 120) || fail "no unread count"
  cold_ms+=("$(ms "$cold" "$cold_count")")
done
read -r cold_median cold_range < <(printf '%s\n' "${cold_ms[@]}" | sort -n | paste -sd ' ' |
  awk '{ printf "%d %d-%d\n", $2, $1, $3 }')

# The notifications opened, and the first (unread) one clicked, which marks
# it read: from the button's release, on which the page takes the click, to
# the sidebar's count drawn one lower. Pressed and released apart, since
# xdotool's click sleeps a tenth of a second after the release, longer than
# the repaint measured here, and pixel_wait would only look after it.
wait_until_idle >/dev/null
xdotool mousemove "${notifications_entry[@]}" click 1
"$pixel_wait" "${first_notification_dot[@]}" "$unread_dot_colour" 60 >/dev/null || fail "no unread notification listed"
wait_until_idle >/dev/null
xdotool mousemove "${first_notification[@]}" mousedown 1
marking=$(now_ns)
xdotool mouseup 1
marked=$("$pixel_wait" "${badge_count_six[@]}" "$badge_text_colour" 60) || fail "the unread count did not drop"
stop_program_only

# The same folder, signed out: to the card with the file.
sqlite3 "$work/run/stov-local.db" "DELETE FROM local_session" || fail "the session could not be removed"
stored=$(sqlite3 "$work/run/stov-local.db" "SELECT count(*) FROM synced_messages")
# The world's category signals are not stored; every other message is.
((stored >= messages - 10)) || fail "the pass stored $stored of $messages messages"
again=$(now_ns)
start_program "$program" "$work/run" "$port" "$work/program.log"
card_with_file=$("$pixel_wait" "${card_point[@]}" "$moss" 60) || fail "no sign-in card with the file"
stop_processes

# What the benchmarks measure at the same size.
if ! $window_only; then
  open_line=$("$database_bench" --messages="$messages" --benchmark_filter=OpenConversation 2>/dev/null |
    grep '^BM_OpenConversation') || fail "database_bench failed"
  sync_line=$("$sync_bench" --messages="$messages" 2>/dev/null | grep '^BM_SyncInbox') || fail "sync_bench failed"
fi
counter() { printf '%s' "$1" | tr ' ' '\n' | awk -F= -v name="$2" '$1 == name { print $2 }'; }

card_empty_ms=$(ms "$started" "$card")
card_file_ms=$(ms "$again" "$card_with_file")
pass_ms=$(ms "$signing_in" "$synchronised")
printf "\nbusy merchant inbox of %d messages (%d stored); load average %s\n" "$messages" "$stored" \
  "$(cut -d " " -f 1-3 /proc/loadavg)"
printf "  start to card, empty folder           %8d ms\n" "$card_empty_ms"
printf "  start to card, with that file         %8d ms   (ratio %s)\n" "$card_file_ms" \
  "$(awk -v a="$card_file_ms" -v b="$card_empty_ms" 'BEGIN { printf "%.2f", a / b }')"
printf "  sign-in to populated workspace        %8d ms\n" "$(ms "$signing_in" "$populated")"
printf "  click to the store's conversations    %8d ms\n" "$(ms "$listing" "$listed")"
printf "  a message to its row at the top      %8d ms\n" "$(ms "$arriving" "$arrived")"
printf "  web process memory after              %8d MB\n" $((web_memory_kb / 1024))
printf "  cold start to the unread count        %8d ms   (median of 3: %s ms)\n" "$cold_median" "$cold_range"
printf "  the first of them                     %8d ms   (the log left at %s MB)\n" "${cold_ms[0]}" \
  "${log_left_mb:-0.0}"
printf "  a notification marked read to the count %6d ms\n" "$(ms "$marking" "$marked")"
printf "  first synchronisation, dashboard open %8d ms   (%s msg/s)\n" "$pass_ms" \
  "$(awk -v n="$messages" -v t="$pass_ms" 'BEGIN { printf "%.0f", n * 1000 / t }')"
printf "  longest log during that pass         %8s MB\n" "$longest_log_mb"
if ! $window_only; then
  printf "  opening the largest conversation      %8s ms   (indexed read %s ms, ratio %s)\n" \
    "$(counter "$open_line" open_ms)" "$(counter "$open_line" indexed_ms)" "$(counter "$open_line" open_to_indexed)"
  printf "  pass without a page open              %8s msg/s\n" "$(counter "$sync_line" sync_per_s)"
  printf "  pass with a chat open                 %8s msg/s   (time ratio %s)\n" \
    "$(counter "$sync_line" chat_sync_per_s)" "$(counter "$sync_line" chat_to_plain)"
fi
$smoke && exit 0
missed=()
awk -v a="$card_file_ms" -v b="$card_empty_ms" 'BEGIN { exit !(a <= 1.1 * b) }' ||
  missed+=("the card with the file after $card_file_ms ms, $card_empty_ms ms without")
if ! $window_only; then
  awk -v r="$(counter "$open_line" open_to_indexed)" 'BEGIN { exit !(r <= 2) }' ||
    missed+=("the conversation at $(counter "$open_line" open_to_indexed) times its indexed read")
  awk -v r="$(counter "$sync_line" chat_to_plain)" 'BEGIN { exit !(r <= 1.1) }' ||
    missed+=("the pass with a chat open at $(counter "$sync_line" chat_to_plain) times the pass without")
fi
((messages >= 1000000)) && ! awk -v mb="$longest_log_mb" 'BEGIN { exit !(mb < 128) }' &&
  missed+=("the log grew to $longest_log_mb MB during the first synchronisation")
# The list's goals hold up to 1,000,000 messages; beyond, 1.5 times them.
list_goal=300 arrival_goal=100
((messages > 1000000)) && list_goal=450 arrival_goal=150
list_ms=$(ms "$listing" "$listed")
arrival_ms=$(ms "$arriving" "$arrived")
((list_ms <= list_goal)) || missed+=("the conversation list after $list_ms ms (goal $list_goal ms)")
((arrival_ms <= arrival_goal)) || missed+=("a new message in the list after $arrival_ms ms (goal $arrival_goal ms)")
marked_ms=$(ms "$marking" "$marked")
((marked_ms <= 50)) || missed+=("the count after a notification marked read at $marked_ms ms (goal 50 ms)")
if ((${#missed[@]})); then
  printf "goals missed:\n"
  printf "  %s\n" "${missed[@]}"
else
  printf "goals met: the card with the file within 1.1x, the conversation within 2x its indexed read, the pass with a chat open within 1.1x, the conversation list within %d ms, a new message in it within %d ms and the count of a notification marked read within 50 ms\n" "$list_goal" "$arrival_goal"
fi
