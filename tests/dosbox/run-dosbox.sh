#!/usr/bin/env bash
# Runs DOS executables in one headless DOSBox session and checks each run's
# standard output (byte for byte, CR LF line ends) and exit code.
#
#   run-dosbox.sh --cases FILE --work DIR [--cpu TYPE] [--timeout SECONDS]
#                 [--put FILE DOSPATH]... PROGRAM...
#
# The PROGRAMs are copied to the root of drive C: (DIR/c); each --put copies
# FILE to DOSPATH on C: (relative to its root, such as PKG\KORVANE.EXE),
# making its directories. The cases file:
#   # ...        comment
#   $ CMDLINE    a run: the command line as typed at C:\>
#   ? N          its exit code
#   |TEXT        one line of its standard output (TEXT, then CR LF)
#   = PATH       after the session, the file PATH of drive C: (any case) holds
#                exactly the lines that follow:
#   :TEXT        one line of it (TEXT, then CR LF)
#   ~TEXT        TEXT without a line end
#   =- PATH      after the session, PATH does not exist on drive C:
# In TEXT, @@@@ stands for any four upper-case hexadecimal digits.
set -euo pipefail
. "$(dirname "$0")/dosbox-lib.sh"

cases="" work="" cpu="auto" limit=60
programs=() puts=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cases) cases="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --cpu) cpu="$2"; shift 2 ;;
    --timeout) limit="$2"; shift 2 ;;
    --put) puts+=("$2" "$3"); shift 3 ;;
    *) programs+=("$1"); shift ;;
  esac
done
[ -n "$cases" ] && [ -n "$work" ] || { echo "usage: $0 --cases FILE --work DIR PROGRAM..." >&2; exit 2; }
dosbox=$(command -v dosbox) || { echo "FAIL: dosbox is not installed" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/c" "$work/expected" "$work/files"
for p in "${programs[@]}"; do
  [ -f "$p" ] || { echo "FAIL: $p has not been built" >&2; exit 1; }
  cp "$p" "$work/c/"
done
for ((i = 0; i < ${#puts[@]}; i += 2)); do put_file "$work/c" "${puts[i]}" "${puts[i + 1]}"; done

rc_bat "$work/c/RC.BAT"

commands=() codes=() files=() absent=()
n=-1
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in
    '$ '*) n=$((n + 1)); commands[n]="${line#\$ }"; codes[n]=""; : > "$work/expected/$n" ;;
    '? '*) codes[n]="${line#\? }" ;;
    '|'*) printf '%s\r\n' "${line#|}" >> "$work/expected/$n" ;;
    '=- '*) absent+=("${line#=- }") ;;
    '= '*) files+=("${line#= }"); : > "$work/files/${#files[@]}" ;;
    ':'*) printf '%s\r\n' "${line#:}" >> "$work/files/${#files[@]}" ;;
    '~'*) printf '%s' "${line#\~}" >> "$work/files/${#files[@]}" ;;
    '#'*|'') ;;
    *) echo "FAIL: $cases: cannot read the line: $line" >&2; exit 2 ;;
  esac
done < "$cases"

{
  printf '@echo off\r\n'
  for i in "${!commands[@]}"; do
    printf '%s > OUT%d.TXT\r\n' "${commands[i]}" "$i"
    printf 'call RC.BAT RC%d.TXT\r\n' "$i"
  done
} > "$work/c/RUN.BAT"

dosbox_conf "$work/dosbox.conf" "$cpu"
cat >> "$work/dosbox.conf" <<CONF
[autoexec]
mount c "$work/c"
c:
call RUN.BAT
exit
CONF

start=$(date +%s%N)
status=0
HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout --kill-after=5 "$limit" "$dosbox" -conf "$work/dosbox.conf" -noconsole \
  > "$work/dosbox.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  if [ "$status" -ge 124 ]; then
    echo "FAIL: DOSBox did not finish within $limit s (a program hangs?); see $work/dosbox.log"
  else
    echo "FAIL: DOSBox ended with status $status; see $work/dosbox.log"
  fi
  exit 1
fi
ms=$((($(date +%s%N) - start) / 1000000))
printf 'DOSBox session: %d.%03d s\n' $((ms / 1000)) $((ms % 1000))

failed=0
for i in "${!commands[@]}"; do
  out="$work/c/OUT$i.TXT"
  code=$(rc_value "$work/c/RC$i.TXT")
  problems=()
  [ "$code" = "${codes[i]}" ] || problems+=("exit code ${code:-none}, expected ${codes[i]}")
  matches "$work/expected/$i" "$out" || problems+=("output differs")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok    ${commands[i]}"
  else
    failed=1
    echo "FAIL  ${commands[i]}: ${problems[*]}"
    show_difference "$work/expected/$i" "$out"
  fi
done
# A DOS path on drive C: as the host file, whatever the case of its names.
host_file() {
  local rel="${1//\\//}"
  find "$work/c" -ipath "$work/c/$rel" -print -quit
}
for i in "${!files[@]}"; do
  f=$(host_file "${files[i]}")
  if [ -n "$f" ] && cmp -s "$work/files/$((i + 1))" "$f"; then
    echo "ok    file ${files[i]}"
  else
    failed=1
    echo "FAIL  file ${files[i]}: ${f:-not there} differs"
    echo "  expected (cat -A):"; sed 's/^/    /' < <(cat -A "$work/files/$((i + 1))"; echo)
    [ -n "$f" ] && { echo "  actual (cat -A):"; sed 's/^/    /' < <(cat -A "$f"; echo); }
  fi
done
for p in "${absent[@]}"; do
  f=$(host_file "$p")
  if [ -z "$f" ]; then echo "ok    no file $p"; else failed=1; echo "FAIL  file $p is there: $f"; fi
done
exit $failed
