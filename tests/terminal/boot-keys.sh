#!/usr/bin/env bash
# simpc boot in a real terminal (tmux): a call in C:\AUTOEXEC.BAT that waits
# for a key reads it from the terminal, and the batch goes on after it.
#   boot-keys.sh SIMPC WORKDIR
set -euo pipefail
simpc=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
server="simpc-boot-test-$$"
sockets="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)"
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -f "$sockets/$server"' EXIT

export SIMPC_HOME="$work/home"
"$simpc" run lumiket > /dev/null
printf '@echo off\r\nC:\\6X86\\KORVANE.EXE -V\r\necho after the key\r\n' > "$SIMPC_HOME/C/AUTOEXEC.BAT"

out="$work/out.txt" rc="$work/rc.txt"
tmux -L "$server" new-session -d -x 100 -y 30 \
  "SIMPC_HOME='$SIMPC_HOME' '$simpc' boot > '$out'; echo \$? > '$rc'; sleep 30"
for _ in $(seq 100); do
  tmux -L "$server" capture-pane -p | grep -q "Press any key for parameter descriptions" && break
  sleep 0.1
done
tmux -L "$server" capture-pane -p | grep -q "Press any key for parameter descriptions" ||
  { echo "FAIL: no key prompt on the terminal"; tmux -L "$server" capture-pane -p; exit 1; }
[ ! -e "$rc" ] || { echo "FAIL: the boot ended before a key was typed"; exit 1; }
tmux -L "$server" send-keys Space
for _ in $(seq 100); do [ -s "$rc" ] && break; sleep 0.1; done
[ "$(cat "$rc" 2>/dev/null)" = 0 ] || { echo "FAIL: exit code '$(cat "$rc" 2>/dev/null)', expected 0"; exit 1; }
grep -q "^    You can also use only the 1st letter of the parameters (ex. -peek <=> -p)" "$out" ||
  { echo "FAIL: the second usage page is missing"; cat "$out"; exit 1; }
printf 'after the key\r\n\r\nC:\\>\r\n' > "$work/end.txt"
tail -c "$(stat -c %s "$work/end.txt")" "$out" | cmp -s - "$work/end.txt" ||
  { echo "FAIL: the batch did not go on after korvane"; cat -A "$out"; exit 1; }
tmux -L "$server" capture-pane -p | grep -q "simpc: line 2: C:\\\\6X86\\\\KORVANE.EXE ended with exit code 1" ||
  { echo "FAIL: no exit code note on the terminal"; tmux -L "$server" capture-pane -p; exit 1; }
echo ok
