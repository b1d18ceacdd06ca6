#!/usr/bin/env bash
# INSTALL.EXE carries the console and error-text helpers of hwlib and none of
# its register code; KORVANE.EXE, which has both, shows that the check sees
# them. Whole-program optimisation inlines functions, so the check reads what
# stays: the instructions at the configuration register ports 22h and 23h and
# CPUID (the register code and the identification), and the helpers' texts.
#   console-only.sh OBJDUMP DOS_BUILD_DIR
set -euo pipefail
objdump=$1 dir=$2
register='(out +%al,\$0x2[23]|in +\$0x23,%al|cpuid)'
helpers=("Error address in hex: " "Path not found" "File access denied")  # error exit, DosErrorText
code() { "$objdump" -d -m i8086 -j .text "$dir/$1.elf"; }
install=$(code INSTALL)
[ -n "$install" ] || { echo "FAIL: no code in INSTALL.elf"; exit 1; }
grep -Eq "$register" < <(code KORVANE) || { echo "FAIL: no register code found in KORVANE.elf either"; exit 1; }
for text in "${helpers[@]}"; do
  grep -aqF "$text" "$dir/INSTALL.elf" || { echo "FAIL: INSTALL.elf lacks \"$text\""; exit 1; }
done
if grep -E "$register" <<<"$install"; then echo "FAIL: register code in INSTALL.elf"; exit 1; fi
echo "INSTALL.elf: console helpers only"
