#!/usr/bin/perl
# Reads a running DOSBox's emulated PC from outside: the text screen and the
# BIOS keyboard buffer, for run-dosbox-keys.sh to wait on and to show.
#
#   dosbox-probe.pl FD PID LAST locate MARKER SECONDS
#   dosbox-probe.pl FD PID LAST MEMORY VIDEO COMMAND ARG...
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
#   tail                     prints the keyboard buffer's tail pointer
#   taken TAIL SECONDS [END] waits until the key typed after TAIL was read
#                            from the buffer (or, a key the BIOS does not
#                            buffer, nothing arrived and the buffer is empty);
#                            exit code 4 when file END appears first
#   text SECONDS TEXT        waits until a row of the screen contains TEXT
#   same SECONDS FILE        waits until the screen is the rows in FILE
#                            (@@@@: any four upper-case hex digits)
#   prompt SECONDS           waits until DOS shows its prompt ("C:\>") with
#                            the cursor after it
#   file SECONDS PATH        waits until the file exists
#
# The waits end with exit code 0, 1 when SECONDS have passed, 3 when DOSBox
# has ended.
use strict;
use warnings;
no warnings 'portable';  # host addresses above 4 GB
use Time::HiRes qw(time sleep);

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
  POLL         => 0.02,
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
  require Encode;  # only here: it takes longer to load than a key takes
  my $cols = word($memory + BDA_COLUMNS) || 80;
  my $rows = (byte($memory + BDA_ROWS) // 24) + 1;
  my $cells = peek($video + (word($memory + BDA_PAGE_AT) // 0), $rows * $cols * 2);
  return () unless defined $cells;
  my @out;
  for my $r (0 .. $rows - 1) {
    my $line = join '', map { substr($cells, ($r * $cols + $_) * 2, 1) } 0 .. $cols - 1;
    $line =~ tr/\0/ /;
    $line =~ s/ +$//;
    push @out, Encode::encode('UTF-8', Encode::decode('cp437', $line));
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
  tail => sub { print word($memory + BDA_KEY_TAIL) // '', "\n"; 0 },
  taken => sub {
    my ($tail, $seconds, $ended) = @_;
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
