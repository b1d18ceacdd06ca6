#!/usr/bin/env bash
# Ctrl-C typed while a program reads the terminal's keys ends the run as the
# other endings do: the terminal given back, the last screen as text, the
# machine's state saved, exit code 125.
#   ctrl-c.sh SIMPC WORKDIR
set -euo pipefail
simpc=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
source "$(dirname "$0")/tmux-lib.sh"
export SIMPC_HOME="$work/home"
"$simpc" run lumiket -u > /dev/null 2>&1

# The full-screen view: palvern on its Main Screen.
start_case view 100 40 "$simpc" run palvern
wait_for "AVAILABLE KEYS"
send C-c
wait_exit 125
wait_for "simpc: interrupted by Ctrl-C"
screen | grep -qF "Relevant System Information (Also called Main Screen)" || fail "no last screen as text"
# palvern had opened the register map; the state it was stopped in is kept.
"$simpc" state | grep -qF "CCR3 = 10h  MAPEN=1 (open)" || fail "the state was not saved: $("$simpc" state | grep CCR3)"
end_case

# The line view: korvane's usage pages wait for a key between them.
printf 'exec "%s" run korvane -V > "%s"\n' "$simpc" "$work/out.txt" > "$work/run-line.sh"
start_case line 100 30 sh "$work/run-line.sh"
wait_for "Press any key for parameter descriptions"
send C-c
wait_exit 125
wait_for "simpc: interrupted by Ctrl-C"
grep -qF "Cyrix/IBM/ST 6x86 (M1/M2) processor optimizer" "$work/out.txt" || fail "the report was lost"
end_case

# Killed outright, a run leaves its temporary state file; the next command
# on the machine, a reading one too, removes it.
start_case killed 100 40 "$simpc" run palvern
wait_for "AVAILABLE KEYS"
temporaries() { find "$SIMPC_HOME" -maxdepth 1 -name 'machine.json.tmp-*' | wc -l; }
[ "$(temporaries)" = 1 ] || fail "$(temporaries) temporary state files while the run is on"
kill -KILL "$(cat "$work/$case.pid")"
wait_in_file "$work/$case.rc" 137
[ "$(temporaries)" = 1 ] || fail "the killed run left $(temporaries) temporary state files"
"$simpc" state > /dev/null
[ "$(ls -A "$SIMPC_HOME" | tr '\n' ' ')" = "C machine.json " ] ||
  fail "left after the next command: $(ls -A "$SIMPC_HOME")"
end_case
