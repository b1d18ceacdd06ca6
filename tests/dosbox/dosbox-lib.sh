# Pieces of the DOSBox harnesses (run-dosbox.sh, run-dosbox-keys.sh); sourced.

# The PC every run gets, as DOSBOX.CONF in FILE; the caller appends its
# [autoexec] section.
#   dosbox_conf FILE CPUTYPE
dosbox_conf() {
  cat > "$1" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
[cpu]
core=normal
cputype=$2
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[dos]
keyboardlayout=none
CONF
}

# FILE copied to DOSPATH (relative to the drive's root, such as
# PKG\KORVANE.EXE) on the drive in host folder DRIVE, making its directories.
#   put_file DRIVE FILE DOSPATH
put_file() {
  local dest="$1/${3//\\//}"
  [ -f "$2" ] || { echo "FAIL: $2 does not exist" >&2; exit 1; }
  mkdir -p "$(dirname "$dest")"
  cp "$2" "$dest"
}

# A batch file that appends the exit code of the run before it, as "N" CR LF,
# to the file named by its parameter. IF ERRORLEVEL means "at least", so each
# line tests one exact value.
#   rc_bat FILE
rc_bat() {
  {
    printf '@echo off\r\n'
    for n in $(seq 0 254); do printf 'if errorlevel %d if not errorlevel %d echo %d >>%%1\r\n' "$n" $((n + 1)) "$n"; done
    printf 'if errorlevel 255 echo 255 >>%%1\r\n'
  } > "$1"
}

# The exit code an RC file holds, or nothing.
rc_value() { tr -d '\r\n ' < "$1" 2>/dev/null || true; }

# Exact match of two files, but @@@@ in EXPECTED takes any four upper-case
# hexadecimal digits.
#   matches EXPECTED ACTUAL
matches() {
  perl -e 'local $/; open my $e, "<", $ARGV[0] or die; open my $a, "<", $ARGV[1] or exit 1;
           my $re = quotemeta(<$e>); $re =~ s/\\\@\\\@\\\@\\\@/[0-9A-F]{4}/g;
           exit(<$a> =~ /\A$re\z/ ? 0 : 1)' "$1" "$2"
}

# Both files for a failure message, control characters shown (cat -A), at
# most 60 lines of 200 characters each.
#   show_difference EXPECTED ACTUAL
show_difference() {
  echo "  expected (cat -A):"; show_file "$1"
  echo "  actual (cat -A):"; show_file "$2"
}
show_file() {
  if [ -f "$1" ]; then
    cat -A "$1" | awk 'NR <= 60 { print "    " substr($0, 1, 200) } END { if (NR > 60) print "    ... " NR - 60 " more lines" }'
  else
    echo "    (no such file)"
  fi
}
