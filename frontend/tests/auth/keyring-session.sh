#!/usr/bin/env bash
# Runs the keyring tests in a temporary home, twice: once where no session
# bus answers (STORVANE_KEYRING=absent), once against a real GNOME Keyring
# in a private D-Bus session whose login keyring is unlocked
# (STORVANE_KEYRING=running). The bus has no service files, so nothing is
# started behind the test's back, and the daemon is stopped by its id.
#
#   keyring-session.sh <auth_keyring_tests> [test arguments...]
set -euo pipefail

password=storvane-test-keyring

if [[ ${1:-} == --inside-bus ]]; then
  shift
  tests=$1
  shift
  daemon=""
  stop_daemon() {
    if [[ -n $daemon ]]; then
      kill "$daemon" 2>/dev/null || true
      wait "$daemon" 2>/dev/null || true
    fi
  }
  trap stop_daemon EXIT
  printf '%s' "$password" | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$KEYRING_WORK/daemon.log" 2>&1 &
  daemon=$!
  # Until the daemon serves an unlocked login keyring (or gives up).
  unlocked() {
    dbus-send --session --print-reply --dest=org.freedesktop.secrets \
      /org/freedesktop/secrets/collection/login org.freedesktop.DBus.Properties.Get \
      string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null | grep -q 'boolean false'
  }
  for _ in $(seq 1200); do
    unlocked && break
    kill -0 "$daemon" 2>/dev/null || { cat "$KEYRING_WORK/daemon.log" >&2; echo "the keyring daemon ended" >&2; exit 1; }
    sleep 0.05
  done
  unlocked || { cat "$KEYRING_WORK/daemon.log" >&2; echo "no unlocked login keyring within 60 s" >&2; exit 1; }
  STORVANE_KEYRING=running "$tests" --gtest_filter='KeyringTest.*' "$@"
  exit
fi

tests=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KEYRING_WORK=$work
export HOME=$work/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL SSH_AUTH_SOCK DBUS_SESSION_BUS_ADDRESS

STORVANE_KEYRING=absent DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
  "$tests" --gtest_filter='NoKeyring.*' "$@"

cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-run-session --config-file="$work/bus.conf" -- "$0" --inside-bus "$tests" "$@"
