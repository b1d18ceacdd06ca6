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

# --screens and --png with keys typed at the terminal: each wait for one
# gets its snapshot and its picture (the screen is not shown on standard
# error then, so the file is the only place it goes).
out="$work/screens-out.txt" shots="$work/screens.txt" pictures="$work/pictures"
printf 'exec "%s" run --screens "%s" --png "%s" korvane -V > "%s"\n' "$simpc" "$shots" "$pictures" "$out" \
  > "$work/run-screens.sh"
start_case screens 100 30 sh "$work/run-screens.sh"
wait_in_file "$shots" "Press any key"
[ ! -e "$work/$case.rc" ] || fail "ended before a key was typed"
send Space
wait_exit 1
expected="$work/screens-expected.txt"
{
  printf -- '---- screen 1, waiting for a key\n\n'
  printf 'Cyrix/IBM/ST 6x86 (M1/M2) processor optimizer v0.78\n\n'
  printf 'Unknown parameter on command line: -V\n\n'
  printf 'This program configures the 6x86 for high performance\n'
  printf 'See the file KORVANE.TXT for details. Usage:\n'
  printf 'KORVANE [-config][-x][-FLOP][-susphlt][-SADS][-MMXPLUS]\n'
  printf '        [-linbuf][-manbuf:ADDR,SIZE][-killbuf[:ADDR|ARR]][-justbuf]\n'
  printf '        [-nowb][-defbtb][-ARR0+1][-susphlt][-verbose][-peek][-force]\n'
  printf '    start program without parameters for default optimization.\n\n'
  printf '    << Press any key for parameter descriptions >>\n'
  printf '\n%.0s' $(seq 12)
} > "$expected"
cmp "$shots" "$expected" || fail "--screens: $(cat -A "$shots")"
[ -s "$pictures-1.png" ] || fail "--png wrote no picture"
[ ! -e "$pictures-2.png" ] || fail "--png wrote a picture for a wait that did not happen"
end_case
