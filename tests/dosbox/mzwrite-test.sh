#!/usr/bin/env bash
# mzwrite on made-up images: the header it writes, and the images it refuses.
#   mzwrite-test.sh MZWRITE WORKDIR
set -euo pipefail
mzwrite="$1" work="$2"
rm -rf "$work" && mkdir -p "$work"

le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
# image FILE CODE DATA STACKTOP ENTRY FILEBYTES: the layout record, then zeros up to FILEBYTES.
image() {
  { printf 'K6MZ'; le32 "$2"; le32 "$3"; le32 "$4"; le32 "$5"; head -c $(($6 - 20)) /dev/zero; } > "$1"
}

failed=0
fail() { echo "FAIL  $1"; failed=1; }

# A 48-byte code segment, 8 data bytes, 4 KB of bss and stack: 88 bytes in
# the file; DOS must add (48 + 4104 - 56) / 16 = 256 paragraphs.
image "$work/ok.img" 48 8 4104 20 56
if "$mzwrite" "$work/ok.img" "$work/OK.EXE" > "$work/ok.log" 2>&1; then
  header=$(head -c 32 "$work/OK.EXE" | od -An -tx1 | tr -d ' \n')
  # MZ, 88 % 512, 1 page, no relocations, 2 header paragraphs, min = max = 256
  # extra, SS 3, SP 1008h, checksum 0, IP 14h, CS 0, table at 1Ch, overlay 0.
  want=4d5a580001000000020000010001030008100000140000001c00000000000000
  [ "$header" = "$want" ] || fail "header $header, expected $want"
  cmp -s <(tail -c +33 "$work/OK.EXE") "$work/ok.img" || fail "the image does not follow the header unchanged"
  grep -q 'OK.EXE: 88 bytes, code 48, data 8, bss+stack 4096' "$work/ok.log" || fail "summary line: $(cat "$work/ok.log")"
else
  fail "a valid image was refused: $(cat "$work/ok.log")"
fi

# Images that must be refused: record fields, then the message.
while IFS='|' read -r code data top entry bytes message; do
  image "$work/bad.img" "$code" "$data" "$top" "$entry" "$bytes"
  rm -f "$work/BAD.EXE"
  if "$mzwrite" "$work/bad.img" "$work/BAD.EXE" > "$work/bad.log" 2>&1; then
    fail "accepted code $code, stack top $top (expected: $message)"
  elif ! grep -qF "$message" "$work/bad.log"; then
    fail "code $code, stack top $top: said '$(cat "$work/bad.log")', expected '$message'"
  elif [ -e "$work/BAD.EXE" ]; then
    fail "code $code, stack top $top: wrote BAD.EXE all the same"
  fi
done <<'CASES'
65552|8|4104|20|20|code segment larger than 64 KB
48|8|65536|20|56|data, bss and stack larger than 64 KB
48|8|70000|20|56|data, bss and stack larger than 64 KB
48|8|4104|20|60|image size does not match its layout record
40|8|4104|20|48|inconsistent layout record
CASES

head -c 64 /dev/zero > "$work/norecord.img"
if "$mzwrite" "$work/norecord.img" "$work/BAD.EXE" > "$work/bad.log" 2>&1; then
  fail "accepted an image without a layout record"
elif ! grep -q 'no layout record' "$work/bad.log"; then
  fail "no record: said '$(cat "$work/bad.log")'"
fi

[ "$failed" -eq 0 ] && echo "ok    mzwrite"
exit "$failed"
