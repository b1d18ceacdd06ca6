#!/usr/bin/env bash
# Runs DOS programs in DOSBox and types real keystrokes into them, then checks
# exit codes, standard output, the screen and the files on the drives.
# DOSBox runs in a private X display (Xvfb); the keys go in through XTEST
# (xdotool), as from a keyboard; the screen and the BIOS keyboard buffer are
# read from the running DOSBox (dosbox-probe.pl), so every key waits for the
# program instead of racing a blind sleep.
#
#   run-dosbox-keys.sh --cases FILE --work DIR --screen SCREEN.EXE
#                      [--floppy IMAGE] [--cpu TYPE] [--timeout SECONDS]
#                      [--wait SECONDS] [--put FILE DOSPATH]... [PROGRAM...]
#
# Drives: C: is DIR/c, with the PROGRAMs in its root and each --put FILE at
# DOSPATH (relative to the root, such as PKG\KORVANE.EXE); A: a copy of
# IMAGE (a floppy image such as build/floppy.img); T: is DIR/t, the
# harness's own: its batch files, SCREEN.EXE (tests/dosbox/screen.cpp) and,
# per run N, OUTN.TXT (standard output), RCN.TXT (exit code), SCRN.TXT (the
# screen).
# DOSBox's logs, the screen last read (screen.txt) and the process ids of
# Xvfb and DOSBox (pids) stay in DIR as well.
#
# The cases file, one item a line; run-dosbox.sh's cases files are cases
# files here too:
#   # ...            comment; blank lines are ignored
#   $ CMDLINE        a run: CMDLINE as typed at the prompt, from a batch file;
#                    its standard output goes to a file
#   & CMDLINE        a run whose standard output stays on the screen
#   > KEYS           its key script (more > lines go on with it), see below
#   ^TEXT            a row of the screen: consecutive ^ rows are the screen
#                    from the top as it must look at this point of the key
#                    script, down to the last row that is not blank (the
#                    harness waits for it)
#   ? N              the run's exit code (every run has one)
#   |TEXT            a line of its standard output: TEXT, then CR LF
#   %TEXT            a row of the screen it left, from the top, all rows down
#                    to the last one that is not blank
#   write PATH       a file written before the next DOSBox start, its bytes
#                    given by the file lines after it:
#   :TEXT            TEXT, then CR LF
#   ~TEXT            TEXT without a line end
#   !HH HH ...       bytes in hex (!1A is an end-of-file mark)
#   = PATH           after the DOSBox start (the runs) before it, PATH holds
#                    the bytes of the file lines after it
#   =- PATH          ... there is no file PATH
#   same PATH OTHER  ... PATH holds the same bytes as OTHER
#   same PATH written OTHER
#                    ... PATH holds the bytes this file wrote for OTHER
#   start            the runs after it get a DOSBox start of their own
#   boot             a new DOSBox start that runs C:\AUTOEXEC.BAT as DOS does
#                    at boot (echo on, in C:\) and stays at the prompt; > and
#                    ^ lines after it act while it runs, % rows are the screen
#                    at the prompt; then the harness types "exit" there
# PATHs are DOS paths on C: (the drive may be left out) or T:, in any case.
# Runs follow one another in one DOSBox start until start, boot or write;
# the screen is cleared when DOSBox starts ("$ CLS" clears it between runs),
# and the current drive and directory carry over from one run to the next
# ("$ A:" makes A: the current drive). In TEXT, @@@@ stands for any four
# upper-case hexadecimal digits. Screen rows are written as simpc shows them
# (code page 437 in UTF-8, so its --screens can be copied), trailing blanks
# cut; standard output and files are compared byte for byte.
#
# Key scripts are steps separated by blanks:
#   NAME             a key by its X name, as xdotool takes it: Return, Escape,
#                    Tab, BackSpace, space, Up, Down, Left, Right, Prior
#                    (PgUp), Next (PgDn), Home, End, Insert, Delete, F1-F12,
#                    a, Z, 1, and with modifiers shift+Tab, alt+x, ctrl+Home
#                    (not DOSBox's own: ctrl+F1-F12, alt+Return, alt+Pause)
#   NAME*N           the key N times (N up to 99)
#   "TEXT"           the characters of TEXT, each as its key (\" and \\)
#   wait "TEXT"      wait until a row of the screen contains TEXT
# A run's first key is typed once the batch has started the run, every other
# one once the key before it has been read from the BIOS keyboard buffer (a
# key the BIOS does not buffer, a lone Shift say, lets the next one go after
# 0.3 s). A program that empties the buffer before it asks needs a wait for
# its question. After its last key a run must end by itself; a key it has
# not read by then fails the case. INT 16h 00h gives F11 and F12 to no one.
#
# Example: the first start runs a program that asks, the second boots.
#   write C:\AUTOEXEC.BAT
#   :C:\KORVANE.EXE
#   $ KORVANE.EXE -zzz
#   > wait "<< Press any key for parameter descriptions >>" Return
#   ? 1
#   |...
#   same C:\AUTOEXEC.BAT written C:\AUTOEXEC.BAT
#   boot
#   %...
#
# How it works: every DOSBox start first shows a marker line on a cleared
# screen and pauses; the harness finds the two memory blocks by it (see
# dosbox-probe.pl), gives DOSBox's window the keyboard and types Space. The
# batch then writes T:\SN before run N and T:\EN after it, and T:\DONES
# before a last pause at the end of start S, so that DOSBox stays until the
# harness has seen every run end.
#
# Every wait for the program gives up after --wait seconds (default 10), the
# whole case after --timeout (default 60). On a failure DOSBox and Xvfb are
# ended, as at the end of every case, and the screen DOSBox showed last is
# printed; DOSBox and Xvfb also end by themselves shortly after --timeout
# should the harness itself be killed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/dosbox-lib.sh"

cases="" work="" screen_exe="" floppy="" cpu="auto" limit=60 patience=10
programs=() puts=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cases) cases="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --screen) screen_exe="$2"; shift 2 ;;
    --floppy) floppy="$2"; shift 2 ;;
    --cpu) cpu="$2"; shift 2 ;;
    --timeout) limit="$2"; shift 2 ;;
    --wait) patience="$2"; shift 2 ;;
    --put) puts+=("$2" "$3"); shift 3 ;;
    -*) echo "run-dosbox-keys: unknown option $1" >&2; exit 2 ;;
    *) programs+=("$1"); shift ;;
  esac
done
if [ -z "$cases" ] || [ -z "$work" ] || [ -z "$screen_exe" ]; then
  echo "usage: $0 --cases FILE --work DIR --screen SCREEN.EXE [--floppy IMAGE] [--cpu TYPE]" \
       "[--timeout SECONDS] [--wait SECONDS] [--put FILE DOSPATH]... [PROGRAM...]" >&2
  exit 2
fi
[ -f "$cases" ] || { echo "FAIL: there is no cases file $cases"; exit 2; }
dosbox=$(command -v dosbox) || { echo "FAIL: dosbox is not installed (tools/install-deps)"; exit 1; }
for tool in Xvfb xdotool; do
  command -v $tool > /dev/null || { echo "FAIL: $tool is not installed (tools/install-deps)"; exit 1; }
done
perl -MEncode -MTime::HiRes -e 1 2> /dev/null || { echo "FAIL: perl is not installed (tools/install-deps)"; exit 1; }

rm -rf "$work"
mkdir -p "$work/c" "$work/t" "$work/plan"
plan=$work/plan
for f in "${programs[@]}" "$screen_exe" ${floppy:+"$floppy"}; do
  [ -f "$f" ] || { echo "FAIL: $f has not been built"; exit 1; }
done
for p in "${programs[@]}"; do cp "$p" "$work/c/"; done
for ((i = 0; i < ${#puts[@]}; i += 2)); do put_file "$work/c" "${puts[i]}" "${puts[i + 1]}" 2>&1; done
cp "$screen_exe" "$work/t/SCREEN.EXE"
rc_bat "$work/t/RC.BAT"
[ -z "$floppy" ] || cp "$floppy" "$work/a.img"

# ---- the cases file -------------------------------------------------------

# The case as items run in order: "session S" and "write W"; the checks of
# files come after the session they follow (session_checks). Runs are
# numbered through the whole file; plan/ holds what each one types and
# expects.
items=()
declare -A session_kind session_runs session_checks run_cmd run_mode run_code run_line write_path
declare -A check_kind check_arg check_written
sessions=0 runs=0 writes=0 checks=0 screens=0
open_session="" last_session="" run="" block="" previous=""
lineno=0

bad() { echo "FAIL: $cases:$lineno: $*"; exit 2; }
need_run() { [ -n "$run" ] || bad "no run for this line: $line"; }
need_block() { [ -n "$block" ] || bad "a file's line belongs after write or = PATH: $line"; }
need_path() { [[ "$1" =~ ^([CcTt]:)?[^:]+$ ]] || bad "not a path on C: or T:: $1"; }

# The steps of a key script, one a line: "key NAME", "text TEXT", "wait TEXT".
key_steps() {
  perl -e '
    my $s = shift;
    sub unquote { my $q = substr($_[0], 1, -1); $q =~ s/\\(["\\])/$1/g; $q }
    my $quoted = qr/"(?:[^"\\]|\\.)*"/;
    while ($s =~ /\G\s*(?=\S)/gc) {
      if ($s =~ /\Gwait\s+($quoted)(?=\s|\z)/gc) { print "wait ", unquote($1), "\n" }
      elsif ($s =~ /\G($quoted)(?=\s|\z)/gc) {
        my $t = unquote($1);
        die "empty text\n" if $t eq "";
        print "text $t\n";
      }
      elsif ($s =~ /\G([^\s"*]+)(?:\*([1-9][0-9]?))?(?=\s|\z)/gc && $1 ne "wait") { print "key $1\n" x ($2 // 1) }
      else { die "cannot read the key script from: ", substr($s, pos($s) // 0), "\n" }
    }' -- "$1"
}

new_session() {  # KIND
  sessions=$((sessions + 1)); last_session=$sessions
  session_kind[$sessions]=$1; items+=("session $sessions")
}

new_check() {  # KIND ARG
  need_path "${2%% *}"
  checks=$((checks + 1)); check_kind[$checks]=$1; check_arg[$checks]=$2
  if [ -n "$last_session" ]; then
    session_checks[$last_session]+=" $checks"
  else
    items+=("check $checks")
  fi
  run=""
}

while IFS= read -r line || [ -n "$line" ]; do
  lineno=$((lineno + 1))
  line=${line%$'\r'}
  case "$line" in
    '#'* | '') continue ;;
    ':'* | '~'* | '!'*) ;;
    *) block="" ;;
  esac
  case "$line" in
    '$ '* | '& '*)
      if [ -z "$open_session" ]; then new_session runs; open_session=$sessions; fi
      runs=$((runs + 1)); run=$runs
      run_cmd[$run]=${line:2}; run_mode[$run]=${line:0:1}; run_line[$run]=$lineno
      session_runs[$open_session]+=" $run"
      : > "$plan/$run.steps"; : > "$plan/$run.out" ;;
    boot)
      new_session boot; open_session=""
      runs=$((runs + 1)); run=$runs
      run_cmd[$run]='C:\AUTOEXEC.BAT at boot'; run_mode[$run]=boot; run_line[$run]=$lineno
      session_runs[$sessions]=" $run"
      : > "$plan/$run.steps" ;;
    start) open_session=""; last_session=""; run="" ;;
    'write '*)
      open_session=""; last_session=""; run=""
      need_path "${line#write }"
      writes=$((writes + 1)); write_path[$writes]=${line#write }
      block=$plan/write$writes; : > "$block"; items+=("write $writes") ;;
    '= '*)
      new_check file "${line#= }"
      block=$plan/check$checks; : > "$block" ;;
    '=- '*) new_check absent "${line#=- }" ;;
    'same '*)
      new_check same "${line#same }"
      read -r p1 p2 p3 <<< "${line#same }"
      [ -n "$p2" ] || bad "same needs two paths: $line"
      need_path "${p3:-$p2}"
      if [ "$p2" = written ]; then
        found=""
        for w in $(seq 1 $writes); do [ "${write_path[$w]^^}" != "${p3^^}" ] || found=$w; done
        [ -n "$found" ] || bad "nothing was written to $p3 before: $line"
        check_written[$checks]=$found
      fi ;;
    ':'*) need_block; printf '%s\r\n' "${line#:}" >> "$block" ;;
    '~'*) need_block; printf '%s' "${line#\~}" >> "$block" ;;
    '!'*)
      need_block
      [[ "${line#!}" =~ ^( *[0-9A-Fa-f]{2})+\ *$ ]] || bad "not hex bytes: $line"
      for b in ${line#!}; do printf "\\x$b" >> "$block"; done ;;
    '>'*)
      need_run
      key_steps "${line#>}" >> "$plan/$run.steps" 2> "$plan/error" || bad "$(cat "$plan/error")" ;;
    '^'*)
      need_run
      if [ "$previous" != '^' ]; then
        screens=$((screens + 1))
        echo "screen $plan/screen$screens" >> "$plan/$run.steps"
        : > "$plan/screen$screens"
      fi
      printf '%s\n' "${line:1}" >> "$plan/screen$screens" ;;
    '? '*)
      need_run
      [ "${run_mode[$run]}" != boot ] || bad "a boot has no exit code"
      run_code[$run]=${line#\? } ;;
    '|'*)
      need_run
      [ "${run_mode[$run]}" = '$' ] || bad "only a \$ run's standard output is captured: $line"
      printf '%s\r\n' "${line#|}" >> "$plan/$run.out" ;;
    '%'*)
      need_run
      printf '%s\n' "${line:1}" >> "$plan/$run.screen" ;;
    *) bad "cannot read the line: $line" ;;
  esac
  previous=${line:0:1}
done < "$cases"
for r in $(seq 1 $runs); do
  [ "${run_mode[$r]}" = boot ] || [ -n "${run_code[$r]:-}" ] ||
    { lineno=${run_line[$r]}; bad "the run has no exit code (? N): ${run_cmd[$r]}"; }
done

# ---- DOSBox in Xvfb -------------------------------------------------------

deadline=$(($(date +%s) + limit))
xvfb_guard="" dosbox_guard="" dosbox_pid="" mem="" memory="" video="" current=""
failed=0

cleanup() {
  for guard in "$dosbox_guard" "$xvfb_guard"; do
    if [ -n "$guard" ]; then
      kill "$guard" 2> /dev/null || true
      wait "$guard" 2> /dev/null || true
    fi
  done
}
trap cleanup EXIT

show_screen() {
  if [ -s "$work/screen.txt" ]; then
    echo "  the screen DOSBox showed last:"
    sed 's/^/    /' "$work/screen.txt"
  fi
}

# Expected and actual screen rows, as text: each row between bars.
show_rows() {
  local which file
  for which in expected actual; do
    [ $which = expected ] && file=$1 || file=$2
    echo "  $which:"
    if [ -f "$file" ]; then sed 's/.*/    |&|/' "$file"; else echo "    (none)"; fi
  done
}

# Ends the case: DOSBox and Xvfb go (cleanup), the screen is shown.
fatal() {
  echo "FAIL  $*"
  [ "$(date +%s)" -lt "$deadline" ] || echo "  (the case has used up its $limit s)"
  show_screen
  exit 1
}

# Seconds left of --timeout; a wait for the program may take --wait of them,
# starting DOSBox and Xvfb all (on a busy machine they take their time).
left() {
  local n=$((deadline - $(date +%s)))
  echo $((n > 0 ? n : 0))
}
allowed() {
  local n
  n=$(left)
  echo $((n < patience ? n : patience))
}

probe() { perl "$here/dosbox-probe.pl" "$mem" "$dosbox_pid" "$work/screen.txt" "$memory" "$video" "$@"; }

# Polls a shell condition for up to SECONDS.
poll() {
  local seconds=$1 end
  shift
  end=$(($(date +%s%N) + seconds * 1000000000))
  until "$@"; do
    [ "$(date +%s%N)" -lt "$end" ] || return 1
    sleep 0.02
  done
}

start_x() {
  : > "$work/display"
  # -noreset: SDL opens the display once to see that it is there and closes
  # it again; a server that resets then refuses SDL's second connection.
  timeout -k 2 $((limit + 15)) Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset \
    5> "$work/display" 2> "$work/xvfb.log" &
  xvfb_guard=$!
  poll "$(left)" test -s "$work/display" ||
    { echo "FAIL: Xvfb did not start:"; sed 's/^/    /' "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
  echo "Xvfb $(children "$xvfb_guard")" >> "$work/pids"
}

# Writes the [autoexec] of session S: the drives, then a marker line on a
# cleared screen and a pause, so the harness can find the screen and knows
# that DOSBox takes keys; then the commands given.
autoexec() {
  local s=$1
  shift
  marker="KEYS-HARNESS-$$-$s-$RANDOM"
  dosbox_conf "$work/dosbox$s.conf" "$cpu"
  {
    echo "[autoexec]"
    echo "@echo off"
    echo "mount c \"$work/c\""
    echo "mount t \"$work/t\""
    [ -z "$floppy" ] || echo "imgmount a \"$work/a.img\" -t floppy"
    echo "cls"
    echo "echo $marker"
    echo "pause"
    echo "cls"
    printf '%s\n' "$@"
  } >> "$work/dosbox$s.conf"
}

# The process a guard (timeout) runs.
children() { tr -d ' \n' < "/proc/$1/task/$1/children" 2> /dev/null || true; }
# DOSBox's process once it runs DOSBox: before the exec, its memory would
# still be the guard's.
dosbox_child() {
  dosbox_pid=$(children "$dosbox_guard")
  [ -n "$dosbox_pid" ] && [ "$(cat "/proc/$dosbox_pid/comm" 2> /dev/null)" = dosbox ]
}
dosbox_window() { wid=$(xdotool search --onlyvisible --class dosbox 2> /dev/null | head -n 1) && [ -n "$wid" ]; }

# Types one key (key NAME) or one character (text C) and waits until the
# program has read it from the keyboard buffer, or file END appears; returns
# the wait's status.
#   press KIND ARG [END]
press() {
  local status=0
  probe press "$1" "$2" "$(allowed)" ${3:+"$3"} > "$work/xdotool" 2>&1 || status=$?
  [ $status -ne 5 ] || fatal "$current: xdotool cannot type '$2': $(cat "$work/xdotool")"
  case $status in
    0 | 1 | 3 | 4) return $status ;;
    *) fatal "$current: typing '$2' went wrong: $(cat "$work/xdotool")" ;;
  esac
}

start_dosbox() {
  local s=$1
  HOME="$work" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    timeout -k 2 $((limit + 10)) "$dosbox" -conf "$work/dosbox$s.conf" -noconsole \
    > "$work/dosbox$s.log" 2>&1 &
  dosbox_guard=$!
  session_start=$(date +%s%N)
  poll "$(left)" dosbox_child || fatal "DOSBox did not start; see $work/dosbox$s.log"
  echo "DOSBox $dosbox_pid" >> "$work/pids"
  # Opened here, by an ancestor of DOSBox, which a restricted ptrace scope allows.
  exec {mem}< "/proc/$dosbox_pid/mem"
  local status=0
  perl "$here/dosbox-probe.pl" "$mem" "$dosbox_pid" "$work/screen.txt" locate "$marker" "$(left)" \
    > "$work/located" || status=$?
  [ $status -eq 0 ] || fatal "DOSBox start $s did not show its marker line (status $status); see $work/dosbox$s.log"
  read -r memory video < "$work/located"
  poll "$(left)" dosbox_window || fatal "no DOSBox window on display $DISPLAY"
  timeout 5 xdotool windowfocus --sync "$wid" 2> /dev/null || fatal "cannot give DOSBox's window the keyboard"
  current="DOSBox start $s"
  patience=$(left) press key space || fatal "DOSBox start $s did not take the key that ends its pause"
}

end_dosbox() {
  local s=$1
  poll "$(left)" eval '! kill -0 "$dosbox_guard" 2> /dev/null' || fatal "DOSBox start $s did not end"
  local status=0
  wait "$dosbox_guard" || status=$?
  dosbox_guard=""
  exec {mem}<&-
  [ $status -eq 0 ] || fatal "DOSBox start $s ended with status $status; see $work/dosbox$s.log"
  local ms=$((($(date +%s%N) - session_start) / 1000000))
  printf 'DOSBox start %d: %d.%03d s\n' "$s" $((ms / 1000)) $((ms % 1000))
}

# How messages name run R.
name() { echo "${run_cmd[$1]} (line ${run_line[$1]})"; }

# The key script of run R, step by step. The batch writes T:\E<R> once the
# run has ended: a key typed after that, or not read before, is one too many.
play() {
  local r=$1 step kind arg status end=""
  current=$(name "$r")
  [ "${run_mode[$r]}" = boot ] || end=$work/t/E$r
  while IFS= read -r step; do
    kind=${step%% *} arg=${step#* } status=0
    case $kind in
      key | text)
        local chars=("$arg") i
        if [ "$kind" = text ]; then
          chars=()
          for ((i = 0; i < ${#arg}; i++)); do chars+=("${arg:i:1}"); done
        fi
        for arg in "${chars[@]}"; do
          [ -z "$end" ] || [ ! -e "$end" ] || status=4
          [ $status -ne 0 ] || press "$kind" "$arg" "$end" || status=$?
          [ $status -ne 1 ] || fatal "$current: the key '$arg' was not read within $patience s"
          [ $status -ne 3 ] || fatal "$current: DOSBox ended before it read the key '$arg'"
          [ $status -ne 4 ] || fatal "$current: it ended before it read the key '$arg'"
        done ;;
      wait)
        probe text "$(allowed)" "$arg" || status=$?
        [ $status -eq 0 ] || fatal "$current: no \"$arg\" on the screen within $patience s" ;;
      screen)
        probe same "$(allowed)" "$arg" || status=$?
        if [ $status -ne 0 ]; then
          echo "FAIL  $current: the screen did not become the ^ rows within $patience s"
          show_rows "$arg" "$work/screen.txt"
          exit 1
        fi ;;
    esac
  done < "$plan/$r.steps"
}

# Checks a run's exit code, standard output and the screen it left.
check_run() {
  local r=$1 problems=() code
  code=$(rc_value "$work/t/RC$r.TXT")
  [ "$code" = "${run_code[$r]}" ] || problems+=("exit code ${code:-none}, expected ${run_code[$r]}")
  if [ "${run_mode[$r]}" = '$' ] && ! matches "$plan/$r.out" "$work/t/OUT$r.TXT"; then
    problems+=("output differs")
  fi
  if [ -f "$plan/$r.screen" ]; then
    perl "$here/dosbox-probe.pl" --rows < "$work/t/SCR$r.TXT" > "$plan/$r.left" 2> /dev/null || true
    matches "$plan/$r.screen" "$plan/$r.left" || problems+=("screen differs")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok    $(name "$r")"
    return
  fi
  failed=1
  echo "FAIL  $(name "$r"): ${problems[*]}"
  [[ "${problems[*]}" != *output* ]] || show_difference "$plan/$r.out" "$work/t/OUT$r.TXT"
  [[ "${problems[*]}" != *screen* ]] || show_rows "$plan/$r.screen" "$plan/$r.left"
}

run_session() {
  local s=$1 r status
  {
    printf '@echo off\r\n'
    for r in ${session_runs[$s]}; do
      printf 'echo s>T:\\S%d\r\n' "$r"
      if [ "${run_mode[$r]}" = '$' ]; then
        printf '%s >T:\\OUT%d.TXT\r\n' "${run_cmd[$r]}" "$r"
      else
        printf '%s\r\n' "${run_cmd[$r]}"
      fi
      printf 'call T:\\RC.BAT T:\\RC%d.TXT\r\n' "$r"
      printf 'T:\\SCREEN.EXE >T:\\SCR%d.TXT\r\n' "$r"
      printf 'echo e>T:\\E%d\r\n' "$r"
    done
    # DOSBox stays until the harness has seen every run end.
    printf 'echo d>T:\\DONE%d\r\npause\r\n' "$s"
  } > "$work/t/RUN$s.BAT"
  autoexec "$s" "c:" "call T:\\RUN$s.BAT" "exit"
  start_dosbox "$s"
  for r in ${session_runs[$s]}; do
    status=0
    probe file "$(allowed)" "$work/t/S$r" || status=$?
    [ $status -eq 0 ] || fatal "$(name "$r"): the batch did not start it"
    play "$r"
    probe file "$(allowed)" "$work/t/E$r" || status=$?
    [ $status -eq 0 ] || fatal "$(name "$r"): it did not end within $patience s after its keys"
  done
  probe file "$(allowed)" "$work/t/DONE$s" || status=$?
  [ $status -eq 0 ] || fatal "DOSBox start $s: the batch did not end"
  current="the end of DOSBox start $s"
  press key space || true
  end_dosbox "$s"
  for r in ${session_runs[$s]}; do check_run "$r"; done
}

boot_session() {
  local s=$1 r=${session_runs[$1]// /} status=0
  autoexec "$s" "c:" "echo on" "@C:\\AUTOEXEC.BAT"
  start_dosbox "$s"
  play "$r"
  probe prompt "$(allowed)" || status=$?
  [ $status -eq 0 ] || fatal "$(name "$r"): DOS did not come to its prompt within $patience s"
  probe screen > "$plan/$r.left"
  local c
  current="the prompt after $(name "$r")"
  for c in e x i t; do press text "$c" || fatal "the prompt did not take the key '$c'"; done
  press key Return || true
  end_dosbox "$s"
  if [ ! -f "$plan/$r.screen" ] || matches "$plan/$r.screen" "$plan/$r.left"; then
    echo "ok    $(name "$r")"
  else
    failed=1
    echo "FAIL  $(name "$r"): the screen at the prompt differs"
    show_rows "$plan/$r.screen" "$plan/$r.left"
  fi
}

# ---- files on the drives --------------------------------------------------

# The host path of a DOS path on C: (the drive may be left out) or T:, each
# part found without regard to case; a part not there yet is taken in upper
# case.
host_path() {
  local dos=$1 dir part found
  case "${dos:0:2}" in
    [Cc]:) dir=$work/c; dos=${dos:2} ;;
    [Tt]:) dir=$work/t; dos=${dos:2} ;;
    *) dir=$work/c ;;
  esac
  local rest=$dos
  rest=${rest#\\}
  IFS='\' read -r -a parts <<< "$rest"
  for part in "${parts[@]}"; do
    [ -n "$part" ] || continue
    found=$(find "$dir" -mindepth 1 -maxdepth 1 -iname "$part" -print -quit 2> /dev/null || true)
    dir=${found:-$dir/${part^^}}
  done
  echo "$dir"
}

do_write() {
  local w=$1 host
  host=$(host_path "${write_path[$w]}")
  mkdir -p "$(dirname "$host")"
  cp "$plan/write$w" "$host"
}

do_check() {
  local k=$1 arg=${check_arg[$1]} a b ok=0 what
  case ${check_kind[$k]} in
    file)
      a=$(host_path "$arg"); b=$plan/check$k; what="file $arg"
      cmp -s "$a" "$b" || ok=1 ;;
    same)
      what="same $arg"
      read -r p1 p2 p3 <<< "$arg"
      a=$(host_path "$p1")
      if [ -n "${check_written[$k]:-}" ]; then b=$plan/write${check_written[$k]}; else b=$(host_path "$p2"); fi
      [ -f "$a" ] && cmp -s "$a" "$b" || ok=1 ;;
    absent)
      a=$(host_path "$arg"); what="no file $arg"
      [ ! -e "$a" ] || ok=1 ;;
  esac
  if [ $ok -eq 0 ]; then
    echo "ok    $what"
  else
    failed=1
    echo "FAIL  $what"
    [ "${check_kind[$k]}" = absent ] || show_difference "$b" "$a"
  fi
}

start_x
for item in "${items[@]}"; do
  read -r kind n <<< "$item"
  case $kind in
    session)
      if [ "${session_kind[$n]}" = boot ]; then boot_session "$n"; else run_session "$n"; fi
      for k in ${session_checks[$n]:-}; do do_check "$k"; done ;;
    write) do_write "$n" ;;
    check) do_check "$n" ;;
  esac
done
exit $failed
