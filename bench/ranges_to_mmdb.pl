#!/usr/bin/perl
# ranges_to_mmdb.pl OUT.mmdb < RANGES: a MaxMind DB of IPv4 ranges, for the
# Python benchmark's peer reader. Each input line is "FIRST\tLAST\tCOUNTRY\tAREA"
# (dotted quads, UTF-8 texts); each range answers the map {country, area}.
# IPv4 lies in the IPv6 tree at ::/96, as MaxMind's own files place it.
use strict;
use warnings;
use open qw(:std :encoding(UTF-8));
use MaxMind::DB::Writer::Tree;

my $out = shift or die "usage: $0 OUT.mmdb < RANGES\n";
my $tree = MaxMind::DB::Writer::Tree->new(
    ip_version               => 6,
    record_size              => 28,
    database_type            => 'gazet-benchmark',
    languages                => ['zh'],
    description              => { en => 'IPv4 ranges of a gazet.dat, for benchmarks' },
    map_key_type_callback    => sub { 'utf8_string' },
    remove_reserved_networks => 0,
    alias_ipv6_to_ipv4       => 1,
);
while (my $line = <STDIN>) {
    chomp $line;
    my ($first, $last, $country, $area) = split /\t/, $line, -1;
    $tree->insert_range($first, $last, { country => $country, area => $area });
}
open my $fh, '>:raw', $out or die "$out: $!\n";
$tree->write_tree($fh);
close $fh or die "$out: $!\n";
