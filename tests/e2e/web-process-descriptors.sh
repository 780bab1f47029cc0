#!/usr/bin/env bash
# The merchant's program in its window under a virtual display, against the
# test service with the merchant's world: signed in, its agent server
# answers an agent (the official MCP SDK). Its web view's process is killed
# and comes back: the new one holds nothing of the program's, no TCP socket
# (the agent server's listener and connections, the service's connections)
# and no file of the local database. A sign-out, while the service holds
# the logout without answering, shows the card at once; the sign-in after
# it starts the agent server again, and the agent reaches it. A second copy
# started in the same folder says so and ends with status 1, and the first
# one goes on. Last, a start with the stored session while the service
# accepts the session check and never answers opens the workspace all the
# same. Screenshots and the processes' output stay in <output directory>.
#
#   web-process-descriptors.sh <storvane_for_tests> <storvane_test_service_main> <node> <output directory>
set -euo pipefail
source "$(dirname "$0")/screen.sh"
source "$(dirname "$0")/program.sh"
program=$1
service=$2
node=$3
out=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
begin_run "$out" descriptors
second_pid=""
trap 'kill -KILL $second_pid 2>/dev/null || true; clean_up' EXIT

log="$out/descriptors-program.log"
fail() {
  report_failure "web process descriptors e2e: $*" "$out/descriptors-failed.png" "$out"/descriptors-*.log
  exit 1
}

# The test service's control routes: hold <path> holds the next reply to
# the path and prints the hold's number; hold_reached <number> says whether
# a request has reached it. Their replies are {"hold":N} and
# {"arrivals":N}.
control() { curl -sS --max-time 10 "$@"; }
number_in() { sed -E 's/.*:([0-9]+)\}$/\1/'; }
hold() {
  control -X POST -H 'content-type: application/json' -d "{\"path\":\"$1\"}" \
    "http://127.0.0.1:$port/control/holds" | number_in
}
hold_reached() { (($(control "http://127.0.0.1:$port/control/holds/$1" | number_in) >= 1)); }

# agent_listening: whether the program listens on a port (its agent
# server), the port in agent_port.
agent_listening() {
  agent_port=$(ss -ltnpH | grep -F "pid=$program_pid," | awk '{print $4}' | sed 's/.*://' | head -n 1 || true)
  [[ -n $agent_port ]]
}

# reach_agent: the official MCP SDK connects to the agent server and lists
# its tools.
reach_agent() {
  local tools
  tools=$(cd "$root" && timeout 60 "$node" --input-type=module -e '
    import { Client } from "@modelcontextprotocol/sdk/client/index.js";
    import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
    const client = new Client({ name: "storvane-e2e-agent", version: "1.0.0" });
    const transport = new StreamableHTTPClientTransport(new URL(process.argv[1]));
    await client.connect(transport);
    const listed = await client.listTools();
    console.log(listed.tools.length);
    await transport.terminateSession().catch(() => {});
    await client.close();
  ' "http://127.0.0.1:$agent_port/mcp" 2>>"$out/descriptors-agent.log") || fail "the agent could not reach the agent server on port $agent_port"
  [[ $tools =~ ^[1-9][0-9]*$ ]] || fail "the agent server listed no tools: \"$tools\""
}

# check_descriptors <pid>: the process holds no TCP socket and no file of
# the local database. A web process has its own sockets to the window (Unix
# socket pairs); a TCP one can only be the program's.
check_descriptors() {
  local tcp fd target inode
  tcp=" $(awk 'NR > 1 {print $10}' /proc/net/tcp /proc/net/tcp6 | tr '\n' ' ') "
  for fd in /proc/"$1"/fd/*; do
    target=$(readlink "$fd" 2>/dev/null || true)
    case $target in
    socket:\[*\])
      inode=${target#socket:[}
      inode=${inode%]}
      [[ $tcp == *" $inode "* ]] && fail "the web process $1 holds a TCP socket of the program ($fd -> $target)"
      ;;
    *stov-local.db*) fail "the web process $1 holds the local database ($fd -> $target)" ;;
    esac
  done
  if ss -tanpH | grep -F "pid=$1," >"$work/held.txt"; then
    fail "the web process $1 holds connections or ports: $(cat "$work/held.txt")"
  fi
  return 0
}

start_virtual_display 1280x800x24 || fail "no virtual display"
folder="$work/merchant"
sign_in_world "$service" merchant "$program" "$folder" "$out/descriptors"
wait_for "the workspace's page" 30 page_shown
# The sidebar's last control, "Sign out", at its foot.
sign_out_x=$((X + 60))
sign_out_y=$((Y + HEIGHT - 28))
wait_for "the agent server" 30 agent_listening
reach_agent

# The web process ends and comes back.
end_web_process "$log"
wait_for "a new web process" 30 other_web_process "$program_pid" "$ended_web"
wait_for "the workspace's sidebar again" 60 workspace_shown
import -window root "$out/descriptors-restarted.png"
check_descriptors "$web"

# A sign-out that the service holds: the card all the same.
logout_hold=$(hold /api/v3/auth/logout)
xdotool mousemove --sync "$sign_out_x" "$sign_out_y" click 1
wait_for "the sign-in card after signing out" 30 card_shown
import -window root "$out/descriptors-signed-out.png"
wait_for "the logout at the service" 30 hold_reached "$logout_hold"
submit_sign_in "$email" "$password"
wait_for "the workspace's sidebar after signing in again" 60 workspace_shown
wait_for "the agent server again" 30 agent_listening
reach_agent
check_descriptors "$web"
grep -F "could not start" "$log" && fail "the agent server did not start again"

# A second copy in the folder in use.
run_program "$program" "$folder" "$port" >"$out/descriptors-second.log" 2>&1 &
second_pid=$!
status=0
wait "$second_pid" || status=$?
second_pid=""
((status == 1)) || fail "the second copy ended with status $status, not 1"
grep -qx "Error: Storvane is already open in this folder; use that window, or close it first" \
  "$out/descriptors-second.log" || fail "the second copy did not say that the folder is in use"
wait_for "the first copy's sidebar still" 30 workspace_shown
reach_agent

# A start with the stored session, the service accepting the check and
# never answering it: the workspace, once the check has given up.
stop_processes
start_world_service "$service" merchant "$work/service-again.out" "$out/descriptors-service-again.log"
check_hold=$(hold /api/v3/auth/session)
open_window "$program" "$folder" "$port" "$out/descriptors-held-check.log"
wait_for "the session check at the service" 30 hold_reached "$check_hold"
wait_for "the workspace with the check unanswered" 60 workspace_shown
import -window root "$out/descriptors-held-check.png"

echo "web process descriptors e2e: a restarted web process holds nothing of the program's; sign-out with the logout held, sign-in, the agent server, a second copy and a held session check all answered"
