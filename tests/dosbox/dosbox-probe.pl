#!/usr/bin/perl
# Reads a running DOSBox's emulated PC from outside: the text screen and the
# BIOS keyboard buffer, for run-dosbox-keys.sh to wait on and to show.
#
#   dosbox-probe.pl FD PID LAST locate MARKER SECONDS
#   dosbox-probe.pl FD PID LAST MEMORY VIDEO COMMAND ARG...
#   dosbox-probe.pl --rows < SCREEN-EXE-OUTPUT
#
# FD is a descriptor of /proc/PID/mem that the caller opened: an ancestor of
# DOSBox may open it where a sibling may not (ptrace scope). LAST is a file
# that gets the screen as last read (UTF-8 text; the screen holds code page
# 437). DOSBox keeps the PC's memory in one host block (MEMORY), found by the
# BIOS copyright text its ROM holds at F000:E00E, and the video memory in
# another (VIDEO), found by a marker line the start-up batch shows.
#
#   locate MARKER SECONDS    prints "MEMORY VIDEO", the two blocks' addresses
#                            in hex, once MARKER is on the screen's first row,
#                            where CLS and ECHO put it
#   screen                   prints the screen: rows down to the last one
#                            that is not blank, trailing blanks cut
#   press KIND ARG SECONDS [END]
#                            types a key (KIND key, ARG an X key name) or a
#                            character (KIND text) with xdotool, then waits
#                            until the program has read it from the BIOS
#                            keyboard buffer (a key the BIOS does not buffer:
#                            until nothing came for 0.3 s); exit code 4 when
#                            file END appears first, 5 when xdotool cannot
#                            type it (what it said on standard output)
#   text SECONDS TEXT        waits until a row of the screen contains TEXT
#   same SECONDS FILE        waits until the screen is the rows in FILE
#                            (@@@@: any four upper-case hex digits)
#   prompt SECONDS           waits until DOS shows its prompt ("C:\>") with
#                            the cursor after it
#   file SECONDS PATH        waits until the file exists
#
# The waits end with exit code 0, 1 when SECONDS have passed, 3 when DOSBox
# has ended. Screen rows come out as simpc shows them: code page 437 in
# UTF-8, with the glyphs of 01h-1Fh and 7Fh, 00h a blank. --rows turns the
# rows SCREEN.EXE writes (CR LF after each) into such rows.
use strict;
use warnings;
no warnings 'portable';  # host addresses above 4 GB
use Time::HiRes qw(time sleep);

# Code page 437 cells as UTF-8 text.
sub cp437 {
  my ($cells) = @_;
  require Encode;  # only here: it takes longer to load than a key takes
  $cells =~ tr/\0/ /;
  my $text = Encode::decode('cp437', $cells);
  $text =~ tr/\x01-\x1F\x7F/\x{263A}\x{263B}\x{2665}\x{2666}\x{2663}\x{2660}\x{2022}\x{25D8}\x{25CB}\x{25D9}\x{2642}\x{2640}\x{266A}\x{266B}\x{263C}\x{25BA}\x{25C4}\x{2195}\x{203C}\x{00B6}\x{00A7}\x{25AC}\x{21A8}\x{2191}\x{2193}\x{2192}\x{2190}\x{221F}\x{2194}\x{25B2}\x{25BC}\x{2302}/;
  return Encode::encode('UTF-8', $text);
}

if (@ARGV == 1 && $ARGV[0] eq '--rows') {
  binmode STDIN;
  local $/ = "\r\n";
  while (my $row = <STDIN>) {
    chomp $row;
    print cp437($row), "\n";
  }
  exit 0;
}

my ($fd, $pid, $last, @args) = @ARGV;
my ($memory, $video);
($memory, $video) = (hex shift @args, hex shift @args) if @args && $args[0] ne 'locate';
my $command = shift @args;
die "usage: dosbox-probe.pl FD PID LAST [MEMORY VIDEO] COMMAND ARG...\n" unless defined $command;
open(my $mem, '<&=', $fd) or die "dosbox-probe: descriptor $fd: $!\n";
binmode $mem;

use constant {
  ROM_TEXT     => 'IBM COMPATIBLE 486 BIOS COPYRIGHT The DOSBox Team.',
  ROM_AT       => 0xFE00E,
  BDA_COLUMNS  => 0x44A,  # word
  BDA_PAGE_AT  => 0x44E,  # word: offset of the shown page in video memory
  BDA_CURSOR   => 0x450,  # byte column, byte row of page 0
  BDA_CRTC     => 0x463,  # word: 3D4h on a colour card
  BDA_ROWS     => 0x484,  # byte: rows - 1
  BDA_KEY_HEAD => 0x41A,  # word
  BDA_KEY_TAIL => 0x41C,  # word
  POLL         => 0.005,
};

sub peek {
  my ($at, $n) = @_;
  my $buf = '';
  sysseek($mem, $at, 0) or return undef;
  my $got = sysread($mem, $buf, $n);
  return defined $got && $got == $n ? $buf : undef;
}

sub word { my $b = peek(@_, 2); defined $b ? unpack('v', $b) : undef }
sub byte { my $b = peek(@_, 1); defined $b ? ord $b : undef }
sub alive {
  open(my $stat, '<', "/proc/$pid/stat") or return 0;
  return (<$stat> // '') !~ /\) Z /;
}

# Every private writable block of the process, as [start, end].
sub blocks {
  open(my $maps, '<', "/proc/$pid/maps") or return ();
  my @b;
  while (<$maps>) {
    push @b, [hex $1, hex $2] if /^([0-9a-f]+)-([0-9a-f]+) rw-p /;
  }
  return @b;
}

# Offsets of NEEDLE in every block, as absolute addresses.
sub find_all {
  my ($needle) = @_;
  my @found;
  for my $b (blocks()) {
    my $data = peek($b->[0], $b->[1] - $b->[0]);
    next unless defined $data;
    my $pos = 0;
    while (($pos = index($data, $needle, $pos)) >= 0) {
      push @found, $b->[0] + $pos;
      $pos++;
    }
  }
  return @found;
}

sub locate {
  my ($marker, $seconds) = @_;
  my $cells = join '', map { $_ . "\x07" } split //, $marker;  # grey on black, as DOS writes
  my $end = time + $seconds;
  while (time < $end) {
    return 3 unless alive();
    unless (defined $memory) {
      for my $at (find_all(ROM_TEXT)) {
        my $base = $at - ROM_AT;
        my $crtc = word($base + BDA_CRTC);
        if (defined $crtc && $crtc == 0x3D4) { $memory = $base; last; }
      }
    }
    if (defined $memory) {
      my @at = find_all($cells);
      die "dosbox-probe: the marker is on the screen ${\ scalar @at} times\n" if @at > 1;
      if (@at == 1) {
        # CLS put the marker at the top left of the shown page.
        $video = $at[0] - word($memory + BDA_PAGE_AT);
        print sprintf("%x %x\n", $memory, $video);
        save_last();
        return 0;
      }
    }
    sleep 0.1;
  }
  return 1;
}

# The screen as text rows, all of them, trailing blanks cut.
sub rows {
  return () unless defined $video;
  my $cols = word($memory + BDA_COLUMNS) || 80;
  my $rows = (byte($memory + BDA_ROWS) // 24) + 1;
  my $cells = peek($video + (word($memory + BDA_PAGE_AT) // 0), $rows * $cols * 2);
  return () unless defined $cells;
  my @out;
  for my $r (0 .. $rows - 1) {
    my $line = cp437(join '', map { substr($cells, ($r * $cols + $_) * 2, 1) } 0 .. $cols - 1);
    $line =~ s/ +$//;
    push @out, $line;
  }
  return @out;
}

sub screen_text {
  my @rows = rows();
  pop @rows while @rows && $rows[-1] eq '';
  return join '', map { "$_\n" } @rows;
}

sub save_last {
  return unless defined $video;
  my $text = screen_text();
  open(my $f, '>', "$last.new") or return;
  print $f $text;
  close $f;
  rename "$last.new", $last;
}

# Polls CHECK until it holds (true: exit code 0, or a reference to another
# exit code), DOSBox ends or SECONDS pass; the screen seen last is kept in
# LAST.
sub wait_for {
  my ($seconds, $check) = @_;
  my $end = time + $seconds;
  while (1) {
    my $ok = $check->();
    return ref $ok ? $$ok : 0 if $ok;
    return 3 unless alive();
    save_last();
    return 1 if time >= $end;
    sleep POLL;
  }
}

sub wildcard_re {
  my ($text) = @_;
  my $re = quotemeta $text;
  $re =~ s/\\\@\\\@\\\@\\\@/[0-9A-F]{4}/g;
  return $re;
}

my %commands = (
  locate => sub { locate(@_) },
  screen => sub { print screen_text(); 0 },
  press => sub {
    my ($kind, $arg, $seconds, $ended) = @_;
    my $tail = word($memory + BDA_KEY_TAIL) // -1;
    my $child = open(my $xdotool, '-|') // die "xdotool: $!\n";
    unless ($child) {
      open(STDERR, '>&', \*STDOUT);
      exec('xdotool', $kind eq 'key' ? 'key' : 'type', '--', $arg) or die "xdotool: $!\n";
    }
    my @said = grep { !/XGetInputFocus/ } <$xdotool>;  # an unknown key name, for one
    close $xdotool;
    if (@said) {
      print $said[0];
      return 5;
    }
    my $start = time;
    wait_for($seconds, sub {
      my $head = word($memory + BDA_KEY_HEAD);
      my $now = word($memory + BDA_KEY_TAIL);
      return 1 if defined $head && defined $now && $head == $now && ($now != $tail || time - $start > 0.3);
      # Also when DOSBox has just ended: the key went to what came after.
      return defined $ended && -e $ended ? \4 : 0;
    });
  },
  text => sub {
    my ($seconds, $text) = @_;
    my $re = wildcard_re($text);
    wait_for($seconds, sub { grep { /$re/ } rows() });
  },
  same => sub {
    my ($seconds, $file) = @_;
    open(my $f, '<', $file) or die "dosbox-probe: $file: $!\n";
    my $re = wildcard_re(do { local $/; <$f> });
    wait_for($seconds, sub { screen_text() =~ /\A$re\z/ });
  },
  prompt => sub {
    my ($seconds) = @_;
    wait_for($seconds, sub {
      my $col = byte($memory + BDA_CURSOR);
      my $row = byte($memory + BDA_CURSOR + 1);
      my @rows = rows();
      return 0 unless defined $row && $row < @rows;
      return $rows[$row] =~ /^[A-Z]:\\[^>]*>$/ && $col == length $rows[$row];
    });
  },
  file => sub {
    my ($seconds, $path) = @_;
    wait_for($seconds, sub { -e $path });
  },
);

my $run = $commands{$command} or die "dosbox-probe: unknown command $command\n";
exit $run->(@args);
