#!/usr/bin/env bash
# The floppy image of the package, read back with mtools.
#
#   floppy-test.sh image IMAGE DIST REQUIRED FILE...
#       The built image: a 1.44 MB FAT12 file system that mdir lists with
#       exactly the package files DIST holds, in the order given, each
#       byte for byte as in DIST; REQUIRED (comma-separated) must be there.
#   floppy-test.sh maker MAKE_FLOPPY WORK
#       make-floppy itself, on made-up package folders in WORK.
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The names mdir lists in the image's root, one a line.
listing() {
  mdir -i "$1" -b :: | sed 's|^::/||'
}

# Checks that IMAGE is a clean 1.44 MB FAT12 floppy holding exactly the files
# named after it, in that order, each equal to the file of that name in DIR.
expect_image() {
  local image=$1 dir=$2
  shift 2
  [ -f "$image" ] || fail "$image does not exist"
  local size
  size=$(stat -c %s "$image")
  [ "$size" -eq 1474560 ] || fail "$image has $size bytes, not 1474560"
  [ "$(dd if="$image" bs=1 skip=54 count=8 2>/dev/null)" = "FAT12   " ] ||
    fail "$image is not a FAT12 file system"
  fsck.fat -n "$image" >/dev/null 2>&1 || /usr/sbin/fsck.fat -n "$image" >/dev/null 2>&1 ||
    fail "fsck.fat finds faults in $image"
  local want got
  want=$(printf '%s\n' "$@")
  got=$(listing "$image")
  [ "$got" = "$want" ] || fail "mdir lists
$got
instead of
$want"
  for f in "$@"; do
    mcopy -i "$image" "::/$f" - | cmp -s - "$dir/$f" || fail "$f on the image differs from $dir/$f"
  done
}

case ${1:-} in
image)
  image=$2 dist=$3 required=$4
  shift 4
  present=()
  for f in "$@"; do
    [ -f "$dist/$f" ] && present+=("$f")
  done
  IFS=, read -r -a must <<<"$required"
  for f in "${must[@]}"; do
    [ -f "$dist/$f" ] || fail "$f is not in $dist"
  done
  expect_image "$image" "$dist" "${present[@]}"
  echo "ok: the image holds ${present[*]}"
  ;;

maker)
  maker=$2 work=$3
  rm -rf "$work"
  mkdir -p "$work/dist"
  list=(KORVANE.EXE KORVANE.TXT PALVERN.EXE PALVERN.TXT LUMIKET.EXE INSTALL.EXE)
  img=$work/floppy.img

  # Two programs not built yet: they are named, the rest goes on the image.
  head -c 20000 /dev/urandom >"$work/dist/KORVANE.EXE"
  printf 'korvane\r\n' >"$work/dist/KORVANE.TXT"
  printf 'palvern\r\n' >"$work/dist/PALVERN.TXT"
  : >"$work/dist/LUMIKET.EXE"
  bash "$maker" "$img" "$work/dist" "${list[@]}" >"$work/out" 2>"$work/err" ||
    fail "make-floppy failed with files missing: $(cat "$work/err")"
  grep -qx "make-floppy: not in $work/dist yet, left off the image: PALVERN.EXE INSTALL.EXE" "$work/err" ||
    fail "the missing programs are not named: $(cat "$work/err")"
  expect_image "$img" "$work/dist" KORVANE.EXE KORVANE.TXT PALVERN.TXT LUMIKET.EXE

  # All six: no complaint, the new files in their place in the order.
  head -c 3000 /dev/urandom >"$work/dist/PALVERN.EXE"
  head -c 70000 /dev/urandom >"$work/dist/INSTALL.EXE"
  bash "$maker" "$img" "$work/dist" "${list[@]}" >"$work/out" 2>"$work/err" || fail "make-floppy failed"
  [ ! -s "$work/err" ] || fail "make-floppy complains with every file there: $(cat "$work/err")"
  expect_image "$img" "$work/dist" "${list[@]}"

  # Nothing changed: the image is left as it is.
  before=$(stat -c '%i %Y' "$img")
  touch -d '-1 minute' "$work/dist"/*
  bash "$maker" "$img" "$work/dist" "${list[@]}" >"$work/out" 2>"$work/err" || fail "make-floppy failed"
  [ "$(stat -c '%i %Y' "$img")" = "$before" ] || fail "an up-to-date image was written again"
  [ ! -s "$work/out" ] || fail "an up-to-date image was reported as written: $(cat "$work/out")"

  # A file changes: the image follows.
  touch -d '-30 seconds' "$img"
  printf 'korvane, second edition\r\n' >"$work/dist/KORVANE.TXT"
  bash "$maker" "$img" "$work/dist" "${list[@]}" >/dev/null 2>&1 || fail "make-floppy failed"
  expect_image "$img" "$work/dist" "${list[@]}"

  # A file goes away: so it does from the image.
  rm "$work/dist/INSTALL.EXE"
  bash "$maker" "$img" "$work/dist" "${list[@]}" >/dev/null 2>&1 || fail "make-floppy failed"
  expect_image "$img" "$work/dist" KORVANE.EXE KORVANE.TXT PALVERN.EXE PALVERN.TXT LUMIKET.EXE

  # Nothing to put on a floppy, or no arguments: errors, no image.
  mkdir "$work/empty"
  if bash "$maker" "$work/none.img" "$work/empty" "${list[@]}" 2>"$work/err"; then
    fail "make-floppy succeeded on an empty folder"
  fi
  grep -q "no package file" "$work/err" || fail "no reason given for an empty folder: $(cat "$work/err")"
  [ ! -e "$work/none.img" ] || fail "an image was written from an empty folder"
  set +e
  bash "$maker" "$img" >/dev/null 2>&1
  rc=$?
  set -e
  [ $rc -eq 2 ] || fail "make-floppy without files gave exit code $rc, not 2"
  echo "ok: make-floppy"
  ;;

*)
  echo "usage: floppy-test.sh image IMAGE DIST REQUIRED FILE... | maker MAKE_FLOPPY WORK" >&2
  exit 2
  ;;
esac
