#!/usr/bin/env bash
# simpc in a real terminal (tmux): without --keys the program reads the keys
# typed there. korvane's usage pages wait for one between the pages.
#   korvane-keys.sh SIMPC WORKDIR
set -euo pipefail
simpc=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
servers=()
sockets="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)"
trap 'for s in "${servers[@]}"; do tmux -L "$s" kill-server 2>/dev/null || true; rm -f "$sockets/$s"; done' EXIT

run_case() {  # KEY: the tmux key name typed at the prompt
  local key=$1 out="$work/out-$1.txt" rc="$work/rc-$1.txt"
  # A tmux server of its own per case: one that is exiting cannot take the next.
  local server="simpc-test-$$-$key"
  servers+=("$server")
  tmux -L "$server" new-session -d -x 100 -y 30 \
    "SIMPC_HOME='$work/home' '$simpc' run korvane -V > '$out'; echo \$? > '$rc'; sleep 30"
  for _ in $(seq 100); do
    tmux -L "$server" capture-pane -p | grep -q "Press any key for parameter descriptions" && break
    sleep 0.1
  done
  tmux -L "$server" capture-pane -p | grep -q "Press any key for parameter descriptions" ||
    { echo "FAIL ($key): no key prompt on the terminal"; tmux -L "$server" capture-pane -p; exit 1; }
  [ ! -e "$rc" ] || { echo "FAIL ($key): ended before a key was typed"; exit 1; }
  tmux -L "$server" send-keys "$key"
  for _ in $(seq 100); do [ -s "$rc" ] && break; sleep 0.1; done
  [ "$(cat "$rc" 2>/dev/null)" = 1 ] || { echo "FAIL ($key): exit code '$(cat "$rc" 2>/dev/null)', expected 1"; exit 1; }
  tail -c 79 "$out" | grep -q "^    You can also use only the 1st letter of the parameters (ex. -peek <=> -p)" ||
    { echo "FAIL ($key): the second usage page is missing"; exit 1; }
  tmux -L "$server" kill-server
  echo "ok ($key)"
}

run_case Space
run_case Escape
run_case Down
