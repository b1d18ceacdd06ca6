#!/usr/bin/env bash
# The PC's beep on a real terminal (tmux): INSTALL's path editor refuses a
# drive letter above LASTDRIVE with its beep, and the terminal's bell rings;
# a key it takes rings nothing.
#   install-bell.sh SIMPC WORKDIR
set -euo pipefail
simpc=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
export LANG=C.UTF-8
source "$(dirname "$0")/tmux-lib.sh"

pc="$work/pc"
"$simpc" run --machine "$pc" lumiket > /dev/null
printf '@echo off\r\n' > "$pc/C/AUTOEXEC.BAT"
printf 'FILES=30\r\n' > "$pc/C/CONFIG.SYS"

bell() { tmux -L "$server" display -p '#{window_bell_flag}'; }
# wait_bell: until tmux has seen the bell, at most 10 s.
wait_bell() {
  for _ in $(seq 200); do
    [ "$(bell)" = 1 ] && return 0
    sleep 0.05
  done
  fail "the terminal's bell did not ring"
}

start_case install 100 30 "$simpc" run --machine "$pc" install
tmux -L "$server" set-option -g monitor-bell on
tmux -L "$server" set-option -g bell-action any
wait_for "NOW WHAT SHOULD WE DO TODAY?"
send Enter
wait_for "CHECK THE BOXES YOU FEEL YOU WANT TO:"
send Space Enter
wait_for "ENTER THE DIRECTORY YOU WANT TO INSTALL TO:"
wait_for "C:\\DRIVERS\\6x86\\"

# A letter the path takes: no bell.
send End x
wait_for "C:\\DRIVERS\\6x86\\X"
sleep 0.3
[ "$(bell)" = 0 ] || fail "the bell rang for a key the editor took"

# The drive letter above LASTDRIVE is refused with a beep.
tmux -L "$server" pipe-pane -o "cat > '$work/refused.bytes'"
send Home Z
wait_bell
wait_settled "$work/refused.bytes"
tmux -L "$server" pipe-pane
grep -q $'\a' "$work/refused.bytes" || fail "no BEL byte reached the terminal"
screen | grep -qF "C:\\DRIVERS\\6x86\\X" || fail "the refused letter changed the drive"

send Escape
wait_exit 1
end_case
