#!/usr/bin/env bash
# The full-screen view in a real terminal (tmux), on a program of its own
# (view_demo): the screen in its colours and glyphs, real keys as BIOS keys,
# the report stream held while the view is up, a terminal too small, 50 rows,
# and the terminal given back after Esc, a run-time error, Ctrl-C and SIGTERM.
#   view-demo.sh VIEW_DEMO WORKDIR
set -euo pipefail
demo=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
export LANG=C.UTF-8
source "$(dirname "$0")/tmux-lib.sh"

# Keys as tmux names them, and the bytes the program reads for each.
start_case keys 100 30 "$demo"
wait_for "Last key: none"
line=$(screen -e -S 1 -E 1)
[[ $line == *$'\e[44m'* && $line == *$'\e[93m simpc terminal view '* ]] || fail "title not yellow on blue: $line"
line=$(screen | sed -n 6p)
[[ $line == "║ ╔═╗ ░▒▓ ☺♥ été ↑↓←→"* ]] || fail "code page 437 glyphs: $line"
while read -r key bytes; do
  send "$key"
  wait_for "Last key: $bytes "
done <<'KEYS'
Down 00 50
Up 00 48
Left 00 4B
Right 00 4D
PageUp 00 49
PageDown 00 51
Home 00 47
End 00 4F
IC 00 52
DC 00 53
F1 00 3B
F2 00 3C
F10 00 44
S-F1 00 54
Tab 09
Enter 0D
BSpace 08
a 61
Z 5A
é 82
KEYS
send Escape
wait_exit 0
screen | grep -qF "║ Last key: 82" || fail "the last screen is not left as text"
end_case

# The report stream waits until the view has closed; a run-time error ends
# the view too.
start_case report 100 30 "$demo"
wait_for "Last key: none"
send R
wait_for "Last key: 52"
screen | grep -qF "a line on the report stream" && fail "the report stream was drawn over the view"
send E
wait_exit 201
out=$(screen)
grep -qF "a line on the report stream" <<<"$out" || fail "the report line is lost"
grep -qE "^Runtime error 201 at 0000:[0-9A-F]{4}\.$" <<<"$out" || fail "no run-time error line"
[ "$(grep -nF "a line on the report stream" <<<"$out" | cut -d: -f1)" -lt \
  "$(grep -n "^Runtime error 201" <<<"$out" | cut -d: -f1)" ] || fail "report lines out of order"
end_case

start_case ctrl_c 100 30 "$demo"
wait_for "Last key: none"
send C-c
wait_exit 125  # stopped as at the end of a key script
end_case

start_case sigterm 100 30 "$demo"
wait_for "Last key: none"
kill -TERM "$(cat "$work/sigterm.pid")"
wait_exit 143
end_case

# Too small: a message until the terminal is large enough.
start_case small 60 20 "$demo"
wait_for "simpc: the terminal has 60x20 characters,"
wait_for "the PC screen needs 80x25."
screen | grep -qF "simpc terminal view" && fail "the screen was drawn into a small terminal"
tmux -L "$server" resize-window -x 100 -y 30
wait_for "Last key: none"
screen | grep -qF "enlarge" && fail "the message stayed"
send Escape
wait_exit 0
end_case

start_case rows50 90 52 "$demo" --rows 50
wait_for "Last key: none"
[ "$(screen | sed -n 49p)" = "║ bottom row                                                                   ║" ] ||
  fail "row 49: $(screen | sed -n 49p)"
[[ "$(screen | sed -n 50p)" == ╚* ]] || fail "row 50: $(screen | sed -n 50p)"
send Escape
wait_exit 0
end_case
