#!/usr/bin/env bash
# simpc boot in a real terminal (tmux): a call in C:\AUTOEXEC.BAT that waits
# for a key reads it from the terminal, and the batch goes on after it.
#   boot-keys.sh SIMPC WORKDIR
set -euo pipefail
simpc=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
source "$(dirname "$0")/tmux-lib.sh"

export SIMPC_HOME="$work/home"
"$simpc" run lumiket > /dev/null
printf '@echo off\r\nC:\\6X86\\KORVANE.EXE -V\r\necho after the key\r\n' > "$SIMPC_HOME/C/AUTOEXEC.BAT"

out="$work/out.txt"
printf 'exec "%s" boot > "%s"\n' "$simpc" "$out" > "$work/boot.sh"
start_case boot 100 30 sh "$work/boot.sh"
wait_for "Press any key for parameter descriptions"
[ ! -e "$work/$case.rc" ] || fail "the boot ended before a key was typed"
send Space
wait_exit 0
grep -q "^    You can also use only the 1st letter of the parameters (ex. -peek <=> -p)" "$out" ||
  fail "the second usage page is missing: $(cat "$out")"
printf 'after the key\r\n\r\nC:\\>\r\n' > "$work/end.txt"
tail -c "$(stat -c %s "$work/end.txt")" "$out" | cmp -s - "$work/end.txt" ||
  fail "the batch did not go on after korvane: $(cat -A "$out")"
screen | grep -q "simpc: line 2: C:\\\\6X86\\\\KORVANE.EXE ended with exit code 1" ||
  fail "no exit code note on the terminal"
end_case
