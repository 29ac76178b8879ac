# SPDX-License-Identifier: MIT
# Debian's Perl binding of librrd (librrds-perl): the same calls, timed the same way.
use strict;
use warnings;
use RRDs;
use Time::HiRes qw(time);

my ($file, $start, $end, $runs) = @ARGV;
my @defs = map { "DEF:$_=$file:$_:AVERAGE" } qw(a b c d);
my %calls = (
    fetch => sub { my @r = RRDs::fetch($file, 'AVERAGE', '--start', $start, '--end', $end); \@r },
    xport => sub {
        my @r = RRDs::xport('--start', $start, '--end', $end, '--step', '60', '--maxrows', '2000000',
            @defs, 'XPORT:a:a', 'XPORT:b:b', 'XPORT:c:c', 'XPORT:d:d');
        \@r
    },
);
for my $name (qw(fetch xport)) {
    my $best = 9**9**9;
    for (1 .. $runs) {
        my $t0 = time;
        my $result = $calls{$name}->();
        my $t1 = time;
        die "$name: " . RRDs::error() . "\n" if RRDs::error();
        $best = ($t1 - $t0) * 1e3 if ($t1 - $t0) * 1e3 < $best;
        undef $result;
    }
    printf "%s %.3f\n", $name, $best;
}
