#!/usr/bin/env bash
# palvern in a real terminal (tmux) through simpc run: the Main Screen in its
# colours, real keys between the screen sets, a bit step and the IORT keys on
# the CCR screens, the screen left after Esc and the terminal given back; a
# terminal too small; Ctrl-C.
#   palvern-keys.sh SIMPC WORKDIR
set -euo pipefail
simpc=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
export LANG=C.UTF-8 SIMPC_HOME=$work/home
source "$(dirname "$0")/tmux-lib.sh"

# The SGR parameters tmux reports for one screen row (1-based).
row_colours() { screen -e -S $(($1 - 1)) -E $(($1 - 1)); }
# has_colours ROW TEXT SGR...: TEXT on that row comes after these SGR sequences.
has_colours() {
  local row=$1 text=$2 line
  shift 2
  line=$(row_colours "$row")
  line=${line%%"$text"*}
  [[ $line != "$(row_colours "$row")" ]] || fail "row $row has no \"$text\""
  for sgr in "$@"; do [[ $line == *$'\e['"$sgr"m* ]] || fail "row $row: \"$text\" not in colour $sgr"; done
}

start_case palvern 100 30 "$simpc" run palvern
wait_for " Relevant System Information (Also called Main Screen) "
[ "$(screen | sed -n 1p)" = "╔$(printf '═%.0s' $(seq 78))╗" ] || fail "frame: $(screen | sed -n 1p)"
[ "$(screen | sed -n 21p)" = "###########################===◄ AVAILABLE KEYS ►===#############################" ] ||
  fail "key bar: $(screen | sed -n 21p)"
has_colours 7 " Relevant System Information" 93 44   # yellow on blue
has_colours 2 " -= Cyrix/IBM/ST 6x86 (M1) setup utility v0.78 =-" 96  # light cyan
has_colours 4 "WARNING! You could crash" 91            # light red
has_colours 22 "F1: " 93                              # key in yellow
has_colours 22 "Help" 96                              # its text in light cyan

send Down
wait_for " CD, NW and selectected parts of the BTB Test Registers "
send Down
wait_for " reg index C0h: Configuration Control Register 0 (CCR0) "
[ "$(screen | sed -n 15p)" = "║      1: 1 x NC1     ; 640KB-1MB always non-cacheable when set                ║" ] ||
  fail "CCR0 bit 1: $(screen | sed -n 15p)"

# One bit step, and what the terminal was sent for it.
tmux -L "$server" pipe-pane -o "cat > '$work/step.bytes'"
before=$(screen)
send 1
wait_for "      1: 1 d NC1     ; 640KB-1MB always non-cacheable when set"
wait_settled "$work/step.bytes"
tmux -L "$server" pipe-pane
after=$(screen)
cells=$( { cmp -l <(printf '%s' "$before") <(printf '%s' "$after") || true; } | wc -l)
[ "$cells" = 1 ] || fail "the bit step changed $cells characters, expected 1"
echo "bit step on CCR0: $(wc -c < "$work/step.bytes") bytes sent for 1 changed cell"

send Left
wait_for "(CCR5) "
send Right Right Right Right Right
wait_for " reg index E8h: Configuration Control Register 4 (CCR4) "
wait_for "set: no change (x)"
send PgUp
wait_for "set: default (d)"
send PgDn PgDn PgDn
wait_for "set: 64 clock delay"
send Up Up
wait_for " Relevant System Information (Also called Main Screen) "
send Down Down
wait_for "(CCR4) "  # the CCR screen remembered
send Home
wait_for " Relevant System Information (Also called Main Screen) "
send Escape
wait_exit 0
# The screen as palvern left it, now as text in the terminal.
screen | grep -qF "║     Relevant System Information (Also called Main Screen)" || fail "the last screen is not there"
screen | grep -qF "# F3: Load Esc: Exit Program      W: Write Set -> Reg" || fail "the last screen's key bar"
end_case

# --png beside the view: a picture each time palvern waits for a key.
start_case pictures 100 30 "$simpc" run --png "$work/live" palvern
wait_for " Relevant System Information (Also called Main Screen) "
send Down
wait_for " CD, NW and selectected parts of the BTB Test Registers "
send Escape
wait_exit 0
[ -s "$work/live-1.png" ] && [ -s "$work/live-2.png" ] && [ ! -e "$work/live-3.png" ] ||
  fail "pictures: $(cd "$work" && echo live-*)"
end_case

start_case small 79 25 "$simpc" run palvern
wait_for "simpc: the terminal has 79x25 characters,"
screen | grep -qF "AVAILABLE KEYS" && fail "the screen was drawn into a small terminal"
send Escape
wait_exit 0
end_case

start_case ctrl_c 100 30 "$simpc" run palvern
wait_for " Relevant System Information (Also called Main Screen) "
send C-c
wait_exit 125
end_case
