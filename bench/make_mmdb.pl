#!/usr/bin/perl
# bench/make_mmdb.pl RANGES.txt OUT.mmdb: a MaxMind DB of the ranges that
# `peer_files_tool ranges` lists (first and last address as numbers, the
# country and the area text in GBK, tab-separated), for the lookup
# benchmark's libmaxminddb peer. Each range maps to {country, area} in
# UTF-8, IPv4 inside an IPv6 tree as MaxMind's own files place it.
# Debian's libmaxmind-db-writer-perl writes it.
use strict;
use warnings;
use Encode qw(decode);
use MaxMind::DB::Writer::Tree;

my ($in, $out) = @ARGV;
die "usage: make_mmdb.pl RANGES.txt OUT.mmdb\n" unless defined $out;
my $tree = MaxMind::DB::Writer::Tree->new(
    ip_version               => 6,
    record_size              => 32,
    database_type            => 'gazet-bench',
    languages                => ['zh'],
    description              => { zh => 'gazet benchmark peer' },
    alias_ipv6_to_ipv4       => 1,
    remove_reserved_networks => 0,
    map_key_type_callback    => sub { 'utf8_string' },
);
sub dotted { join '.', unpack 'C4', pack 'N', $_[0] }
open my $lines, '<:raw', $in or die "$in: $!\n";
while (my $line = <$lines>) {
    chomp $line;
    my ($first, $last, $country, $area) = split /\t/, $line, 4;
    $tree->insert_range(dotted($first), dotted($last),
                        { country => decode('gbk', $country), area => decode('gbk', $area // '') });
}
open my $fh, '>:raw', $out or die "$out: $!\n";
$tree->write_tree($fh);
close $fh or die "$out: $!\n";
