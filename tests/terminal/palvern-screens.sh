#!/usr/bin/env bash
# palvern's address region screens and help pages in a real terminal (tmux)
# through simpc run: their box characters and the colour of each kind of
# text, as the terminal shows them; and the counter screen, which looks for a
# key without end, running without taking the host's CPU.
#   palvern-screens.sh SIMPC WORKDIR
set -euo pipefail
simpc=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
export LANG=C.UTF-8 SIMPC_HOME=$work/home
source "$(dirname "$0")/tmux-lib.sh"

row() { screen | sed -n "$1p"; }
# colour_at ROW TEXT: the foreground and background SGR numbers in force where
# TEXT starts on that row (PC colours: 92 light green, 93 yellow, 96 light
# cyan, 91 light red, 97 white; 40 black, 44 blue).
colour_at() {
  local line prefix fg=39 bg=49 sgr p
  line=$(screen -e -S $(($1 - 1)) -E $(($1 - 1)))
  prefix=${line%%"$2"*}
  [[ $prefix != "$line" ]] || fail "row $1 has no \"$2\""
  while read -r sgr; do
    sgr=${sgr#$'\e['}
    IFS=';' read -ra params <<< "${sgr%m}"
    for p in "${params[@]:-0}"; do
      case $p in
        0 | '') fg=39 bg=49 ;;
        3[0-7] | 9[0-7] | 39) fg=$p ;;
        4[0-7] | 10[0-7] | 49) bg=$p ;;
      esac
    done
  done < <(grep -o $'\e\\[[0-9;]*m' <<< "$prefix" || true)
  echo "$fg $bg"
}
expect_colour() {  # ROW TEXT "FG BG"
  local got
  got=$(colour_at "$1" "$2")
  [ "$got" = "$3" ] || fail "row $1: \"$2\" in colours $got, expected $3"
}
expect_row() {  # ROW LINE: the whole PC row as the terminal shows it
  [ "$(row "$1")" = "$2" ] || fail "row $1: \"$(row "$1")\", expected \"$2\""
}
# The frame around the upper 20 rows: corners, divider and both sides.
expect_frame() {
  local r line bar
  bar=$(printf '═%.0s' $(seq 78))
  expect_row 1 "╔${bar}╗"
  expect_row 5 "╠${bar}╣"
  expect_row 20 "╚${bar}╝"
  for r in 2 3 4 $(seq 6 19); do
    line=$(row "$r")
    [[ ${line:0:1} == "║" && ${line:79:1} == "║" ]] || fail "row $r has no frame sides: $line"
  done
  expect_colour 20 "╚" "97 44"
}

# ---- ARR0 and ARR7 ---------------------------------------------------------------
start_case arr 100 30 "$simpc" run palvern
wait_for " Relevant System Information (Also called Main Screen) "
send Up Up
wait_for " reg i C4h-C6h: Address Region Register 0 (ARR0) "
expect_frame
expect_row 10 "║  Starting Address: 000A 0000h, Region Size: 128 KB (End: 000B FFFFh)         ║"
expect_row 11 "║  bit 7: 0 x Res    Video Buffer space                                        ║"
expect_row 18 "║      0: 1 x RCD; Region Cache Disable         Include in config file: No     ║"
expect_colour 7 " reg i C4h-C6h" "93 44"
expect_colour 8 " reg index DCh" "93 44"
expect_colour 10 "Starting Address: " "92 40"
expect_colour 10 "000A 0000h" "96 40"
expect_colour 10 "(End: " "92 40"
expect_colour 11 "Video Buffer space" "96 40"
expect_colour 11 "bit 7: " "92 40"
expect_colour 11 "0 x" "96 40"
expect_colour 11 "Res" "93 40"
expect_colour 18 "Include in config file: " "92 40"
expect_colour 18 "No" "96 40"
expect_colour 23 "A/S: " "93 44"
expect_colour 23 "Set Addr/Size" "96 44"

# The size dialog on blue, then a size that does not suit the start.
send S
wait_for "Select new Region Size:"
expect_colour 13 " Select new Region Size:" "96 44"
expect_colour 15 "PgUp/Dn" "93 44"
expect_colour 15 "to cancel)" "91 44"
send PgUp Enter
wait_for "Address/Size conflict!"
expect_row 10 "║  Starting Address: 000A 0000h, Region Size: 256 KB  Address/Size conflict!   ║"
expect_colour 10 "Address/Size conflict!" "91 40"
expect_colour 11 "Suspicious size!" "91 40"

# ARR7 at a start other than 0.
send Left
wait_for " reg i D9h-DBh: Address Region Register 7 (ARR7) "
expect_frame
expect_colour 11 "Main Memory space" "96 40"
expect_colour 18 "RCE; Region Cache Enable" "93 40"
send A 1 Enter
wait_for "Should be Main Memory space!"
expect_row 10 "║  Starting Address: 0000 1000h, Region Size: 32 MB  Address/Size conflict!    ║"
expect_row 11 "║  bit 7: 0 x Res    Should be Main Memory space! (Address 0000 0000h)         ║"
expect_colour 11 "Should be Main Memory space!" "91 40"
expect_colour 10 "Address/Size conflict!" "91 40"

# ---- the help: the region page, general pages 1 and 2 ------------------------------
send F1
wait_for " Help for the ARRs and RCRs "
expect_frame
expect_colour 7 " Help for the ARRs and RCRs " "93 40"
expect_colour 9 " The 6x86 requires" "93 44"
expect_colour 12 "red remarks " "91 44"
expect_colour 12 "PALVERN.TXT " "96 44"
expect_colour 14 "WT: " "96 44"
expect_row 22 "# F1: General Help  A: About  Any other: Return                                #"
expect_colour 22 "F1: " "93 44"
expect_colour 22 "General Help" "96 44"
send F1
wait_for " General Help on palvern, Screen 1/3 "
expect_row 15 "║   bit 7: 1 x USE_SUSP; SUSP# and SUSPA# pins enable                          ║"
expect_row 16 "║       │  │ └─ Set value, the value that Write tries to move to the reg.      ║"
expect_row 17 "║       │  └─ Current value, the actual value in the register                  ║"
expect_row 18 "║       └─ Use the bit number to toggle the Set value                          ║"
expect_colour 15 "bit 7: " "92 44"
expect_colour 15 "1 x " "96 44"
expect_colour 15 "USE_SUSP" "93 44"
expect_colour 16 "│  │ └─" "93 44"
expect_colour 16 " Set value" "96 44"
expect_row 22 "# F1: Next Screen   A: About  Any other: Return                                #"
send F1
wait_for " General Help on palvern, Screen 2/3 "
expect_row 14 "║  ┌ D: All 'Set values' set to korvane defaults (d)                           ║"
expect_row 15 "║  ├ X: All 'Set values' set to 'No change' = Leave the bit alone (x)          ║"
expect_row 18 "║  └───── applies only to the current screen, unless you are at the Main       ║"
expect_colour 18 "└─────" "96 44"
expect_colour 18 " applies only" "92 44"
expect_colour 14 "All 'Set values'" "93 44"
send Escape
wait_for " reg i D9h-DBh: Address Region Register 7 (ARR7) "
expect_row 22 "# F1: Help  ↑↓: Next screen sets  D: Set reg Defaults      7-0: Set bit value  #"
send Escape
wait_exit 0
end_case

# ---- the counter screen: running, and the host's CPU left alone --------------------
# Core clocks of simpc's process so far, user and system (fields 14 and 15).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$(cat "$work/$case.pid")/stat"; }
start_case counter 100 30 "$simpc" run palvern
wait_for " Relevant System Information (Also called Main Screen) "
send Up Left S F 2 Enter
wait_for "index 10h (Counter definition) : F2h"
first=$(row 12)
before=$(cpu_ticks)
sleep 1  # the time over which the CPU is measured, not a wait for the screen
after=$(cpu_ticks)
[ "$(row 12)" != "$first" ] || fail "the counter does not run: $first"
percent=$(( (after - before) * 100 / $(getconf CLK_TCK) ))
echo "counter screen: simpc took ${percent}% of one CPU over 1 s"
[ "$percent" -lt 30 ] || fail "simpc took ${percent}% of a CPU while palvern looked for a key"
send Z  # the key waiting ends the count's loop and reaches the main loop
wait_for "index 10h (Counter definition) : 00h"
send Escape
wait_exit 0
end_case
