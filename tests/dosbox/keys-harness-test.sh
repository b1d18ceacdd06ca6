#!/usr/bin/env bash
# run-dosbox-keys.sh on cases that must fail: what it reports, and that it
# leaves neither DOSBox nor Xvfb running.
#   keys-harness-test.sh CASE WORK KEYS.EXE SCREEN.EXE
# CASE is one of the functions below (each its own CTest test, so they run
# side by side).
set -euo pipefail
harness="$(cd "$(dirname "$0")" && pwd)/run-dosbox-keys.sh"
case_name=$1 work=$2 keys=$3 screen=$4
rm -rf "$work" && mkdir -p "$work"

# Runs the harness on the cases file that stdin gives, with OPTIONs; then
# checks its exit code and that each EXPECTED line is a line of its output.
#   expect CODE OPTION... -- EXPECTED...
expect() {
  local code=$1 options=() status=0
  shift
  while [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  cat > "$work/test.cases"
  bash "$harness" --cases "$work/test.cases" --work "$work/run" --screen "$screen" "${options[@]}" \
    "$keys" > "$work/output" 2>&1 || status=$?
  local problems=()
  [ "$status" -eq "$code" ] || problems+=("exit code $status, expected $code")
  for line in "$@"; do
    grep -qxF -- "$line" "$work/output" || problems+=("no line: $line")
  done
  local what p pid
  if [ -f "$work/run/pids" ]; then
    while read -r what pid; do
      kill -0 "$pid" 2> /dev/null && problems+=("$what ($pid) still runs")
    done < "$work/run/pids"
  fi
  if [ ${#problems[@]} -gt 0 ]; then
    echo "FAIL ($case_name):"
    for p in "${problems[@]}"; do echo "  $p"; done
    echo "  the harness said:"
    sed 's/^/    /' "$work/output"
    exit 1
  fi
  echo "ok ($case_name)"
}

# Mistakes in the cases file end before DOSBox starts, with exit code 2. A
# row: the cases file, a tab, the line and message the harness gives (both
# with printf escapes).
cases_file() {
  local text message
  while IFS=$'\t' read -r text message; do
    printf '%b' "$text" | expect 2 -- "FAIL: $work/test.cases:$(printf '%b' "$message")"
    [ ! -e "$work/run/pids" ] || { echo "FAIL ($case_name): DOSBox started for: $text"; exit 1; }
  done <<'TABLE'
$ KEYS.EXE READ 1\n> a\n|1E61	1: the run has no exit code (? N): KEYS.EXE READ 1
$ KEYS.EXE READ 1\n> "a\n? 0	2: cannot read the key script from: "a
$ KEYS.EXE READ 1\n> Down*100\n? 0	2: cannot read the key script from: Down*100
& KEYS.EXE READ 1\n> a\n? 0\n|1E61	4: only a $ run's standard output is captured: |1E61
same C:\\X written C:\\Y	1: nothing was written to C:\\Y before: same C:\\X written C:\\Y
write C:\\X\n!1A 0	2: not hex bytes: !1A 0
= D:\\X	1: not a path on C: or T:: D:\\X
write C:\\X\n~a\n:b\n= X\n;c	5: cannot read the line: ;c
? 0	1: no run for this line: ? 0
boot\n? 0	2: a boot has no exit code
TABLE
}

# Wrong results are reported run by run, and the session goes on.
results() {
  expect 1 --wait 2 -- \
    "FAIL  KEYS.EXE READ 1 (line 1): exit code 0, expected 3" \
    "FAIL  KEYS.EXE READ 1 (line 5): output differs" \
    "    1E62^M\$" \
    "FAIL  KEYS.EXE READ 1 (line 9): screen differs" \
    "    |read 2 keys|" \
    "ok    KEYS.EXE READ 1 (line 14)" \
    "FAIL  file C:\\NOTE.TXT" \
    "    two^M\$" \
    "ok    file note.txt" \
    "FAIL  no file C:\\NOTE.TXT" \
    "ok    no file C:\\NOTES.TXT" <<'CASES'
$ KEYS.EXE READ 1
> a
? 3
|1E61
$ KEYS.EXE READ 1
> b
? 0
|1E62
$ KEYS.EXE READ 1
> c
? 0
|2E63
%read 2 keys
$ KEYS.EXE READ 1
> d
? 0
|2064
%read 1 keys
write C:\NOTE.TXT
:one
= C:\NOTE.TXT
:two
= note.txt
:one
=- C:\NOTE.TXT
=- C:\NOTES.TXT
CASES
}

# A program that waits for a key the script does not type: the run is
# named, DOSBox and Xvfb end, the last screen shows where it waits.
hangs() {
  expect 1 --wait 2 -- \
    "FAIL  KEYS.EXE READ 2 (line 1): it did not end within 2 s after its keys" \
    "  the screen DOSBox showed last:" \
    "    waiting for key 2 of 2" <<'CASES'
$ KEYS.EXE READ 2
> a
? 0
CASES
}

# The whole case has its own time limit.
time_limit() {
  expect 1 --wait 10 --timeout 3 -- \
    "FAIL  KEYS.EXE READ 2 (line 1): it did not end within 10 s after its keys" \
    "  (the case has used up its 3 s)" <<'CASES'
$ KEYS.EXE READ 2
> a
? 0
CASES
}

# A screen that never comes: the text waited for, or the ^ rows.
wait_text() {
  expect 1 --wait 2 -- \
    "FAIL  KEYS.EXE READ 2 (line 1): no \"waiting for key 3\" on the screen within 2 s" \
    "    waiting for key 2 of 2" <<'CASES'
$ KEYS.EXE READ 2
> a wait "waiting for key 3" b
? 0
CASES
}
screen_rows() {
  expect 1 --wait 2 -- \
    "FAIL  KEYS.EXE READ 2 (line 1): the screen did not become the ^ rows within 2 s" \
    "    |waiting for key 1 of 2|" \
    "    |waiting for key 2 of 2|" <<'CASES'
$ KEYS.EXE READ 2
> a
^waiting for key 1 of 2
> b
? 0
CASES
}

# Keys the program does not read, and keys the script cannot type.
unread_key() {
  expect 1 --wait 2 -- \
    "FAIL  KEYS.EXE READ 1 (line 1): it ended before it read the key 'b'" <<'CASES'
$ KEYS.EXE READ 1
> a b
? 0
CASES
}
key_name() {
  expect 1 --wait 2 -- \
    "FAIL  KEYS.EXE READ 1 (line 1): xdotool cannot type 'NoSuchKey': (symbol) No such key name 'NoSuchKey'. Ignoring it." \
    <<'CASES'
$ KEYS.EXE READ 1
> NoSuchKey
? 0
CASES
}

# Screen rows as simpc shows them: code page 437 in UTF-8, the glyphs of
# the control codes too, 00h a blank; one row per CR LF.
rows() {
  local got
  got=$(printf '\x01\x10\x11\x18\x19\x7F\xC9\xCD\xBB\x00|\r\n\xB0\xDB\xE1\xF8\r\n' |
        perl "$(dirname "$harness")/dosbox-probe.pl" --rows)
  if [ "$got" != $'☺►◄↑↓⌂╔═╗ |\n░█ß°' ]; then
    echo "FAIL ($case_name): rows '$got'"
    exit 1
  fi
  echo "ok ($case_name)"
}

"$case_name"
