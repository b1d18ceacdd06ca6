#!/usr/bin/env bash
# simpc in a real terminal (tmux): without --keys the program reads the keys
# typed there. korvane's usage pages wait for one between the pages.
#   korvane-keys.sh SIMPC WORKDIR
set -euo pipefail
simpc=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
source "$(dirname "$0")/tmux-lib.sh"
export SIMPC_HOME="$work/home"

run_case() {  # KEY: the tmux key name typed at the prompt
  local key=$1 out="$work/out-$1.txt"
  printf 'exec "%s" run korvane -V > "%s"\n' "$simpc" "$out" > "$work/run-$key.sh"
  start_case "$key" 100 30 sh "$work/run-$key.sh"
  wait_for "Press any key for parameter descriptions"
  [ ! -e "$work/$case.rc" ] || fail "ended before a key was typed"
  send "$key"
  wait_exit 1
  tail -c 79 "$out" | grep -q "^    You can also use only the 1st letter of the parameters (ex. -peek <=> -p)" ||
    fail "the second usage page is missing"
  end_case
}

run_case Space
run_case Escape
run_case Down
