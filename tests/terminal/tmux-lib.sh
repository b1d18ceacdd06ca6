# Helpers for the tests that run a program in a real terminal (tmux): one
# tmux server per case (one that is exiting cannot take the next), the
# program's exit code and terminal modes written to files when it ends.
#   source tmux-lib.sh; set work=DIR first.
servers=()
sockets="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)"
trap 'for s in "${servers[@]}"; do tmux -L "$s" kill-server 2>/dev/null || true; rm -f "$sockets/$s"; done' EXIT

fail() { echo "FAIL ($case): $*"; echo "--- screen:"; screen || true; exit 1; }

# start_case NAME COLS ROWS COMMAND...: COMMAND runs in a terminal of that size;
# when it ends, its exit code goes to $work/NAME.rc and `stty -a` to NAME.stty.
start_case() {
  case=$1 cols=$2 rows=$3
  shift 3
  server="simpc-test-$$-$case"
  servers+=("$server")
  rm -f "$work/$case".{rc,stty,pid}
  local cmd
  printf -v cmd '%q ' "$@"
  tmux -L "$server" -f /dev/null new-session -d -x "$cols" -y "$rows" \
    "trap : INT; sh -c 'echo \$\$ > $work/$case.pid; exec $cmd'; echo \$? > $work/$case.rc; stty -a > $work/$case.stty; sleep 60"
  tmux -L "$server" set-option -g status off
}

screen() { tmux -L "$server" capture-pane -p "$@"; }
send() { tmux -L "$server" send-keys "$@"; }

# wait_for TEXT: until the screen shows TEXT (a fixed string), at most 10 s.
wait_for() {
  for _ in $(seq 200); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "the screen never showed: $1"
}

# wait_in_file FILE TEXT: until FILE holds TEXT (a fixed string), at most 10 s.
wait_in_file() {
  for _ in $(seq 200); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "$1 never held: $2"
}

# wait_settled FILE: until FILE has bytes and has taken no more for 0.15 s
# (what a pipe-pane hands on comes after the screen shows it), at most 10 s.
wait_settled() {
  local size last=-1 still=0
  for _ in $(seq 200); do
    size=$(stat -c %s "$1" 2>/dev/null || echo 0)
    if [ "$size" -gt 0 ] && [ "$size" = "$last" ]; then
      still=$((still + 1))
      [ "$still" -ge 3 ] && return 0
    else
      still=0
    fi
    last=$size
    sleep 0.05
  done
  fail "$1 never settled"
}

# wait_exit CODE: the program ends with CODE, and the terminal is as before:
# normal screen, cursor shown, line editing and echo back.
wait_exit() {
  for _ in $(seq 200); do [ -s "$work/$case.stty" ] && break; sleep 0.05; done
  [ -s "$work/$case.stty" ] || fail "the program did not end"
  [ "$(cat "$work/$case.rc")" = "$1" ] || fail "exit code $(cat "$work/$case.rc"), expected $1"
  [ "$(tmux -L "$server" display -p '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
  [ "$(tmux -L "$server" display -p '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden"
  grep -qE '(^| )icanon( |$)' "$work/$case.stty" || fail "line editing (icanon) is still off"
  grep -qE '(^| )echo( |$)' "$work/$case.stty" || fail "echo is still off"
}

end_case() {
  tmux -L "$server" kill-server
  echo "ok ($case)"
}
