#!/usr/bin/env bash
# INSTALL.EXE carries the console and error-text helpers of hwlib and none of
# its register code; KORVANE.EXE, which has both, shows that the check sees them.
#   console-only.sh NM DOS_BUILD_DIR
set -euo pipefail
nm=$1 dir=$2
register='hwlib::(GetCfgReg|SetCfgReg|MapenOn|MapenOff|Identify|DetectCyrix)\('
console='hwlib::(DrawBox|DosErrorText|InstallWindowErrorExit)\('
install=$("$nm" -C "$dir/INSTALL.elf")
korvane=$("$nm" -C "$dir/KORVANE.elf")
grep -Eq "$register" <<<"$korvane" || { echo "FAIL: no register code found in KORVANE.elf either"; exit 1; }
[ "$(grep -Eo "$console" <<<"$install" | sort -u | wc -l)" -eq 3 ] || { echo "FAIL: INSTALL.elf lacks the console helpers"; exit 1; }
if grep -E "$register" <<<"$install"; then echo "FAIL: register code in INSTALL.elf"; exit 1; fi
echo "INSTALL.elf: console helpers only"
