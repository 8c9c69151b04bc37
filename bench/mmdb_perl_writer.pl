#!/usr/bin/perl
# The same ranges and maps as gazet -m, written by Debian's
# MaxMind::DB::Writer (libmaxmind-db-writer-perl), for bench/compare_mmdb.sh:
#   mmdb_perl_writer.pl IN.tsv OUT.mmdb RECORD_SIZE DESCRIPTION
# IN.tsv as bench/mmdb_input_tool writes it.
use strict;
use warnings;
use utf8;
use Encode qw(decode_utf8);
use MaxMind::DB::Writer::Tree;

my ($in, $out, $record_size, $description) = @ARGV;
my $tree = MaxMind::DB::Writer::Tree->new(
    ip_version               => 6,
    record_size              => $record_size,
    database_type            => 'gazet',
    languages                => ['zh-CN'],
    description              => { 'zh-CN' => decode_utf8($description) },
    alias_ipv6_to_ipv4       => 1,
    remove_reserved_networks => 0,
    map_key_type_callback    => sub {
        my ($key, $value) = @_;
        return 'map' if ref $value eq 'HASH';
        return [ 'array', 'map' ] if ref $value eq 'ARRAY';
        return 'utf8_string';
    },
);

sub names { my ($name) = @_; return { names => { 'zh-CN' => $name } } }

open my $fh, '<:encoding(UTF-8)', $in or die "$in: $!";
while (my $line = <$fh>) {
    chomp $line;
    my ($first, $last, $country, $area, @f) = split /\t/, $line, -1;
    my %data = (gazet => { country => $country, area => $area });
    if (@f) {
        my ($continent, $code, $name, $region, $city, $district, $isp, $owner) = @f;
        $data{continent} = { code => $continent } if length $continent;
        my %c;
        $c{iso_code} = $code if length $code;
        $c{names} = { 'zh-CN' => $name } if length $name;
        $data{country} = \%c if %c;
        $data{subdivisions} = [ names($region) ] if length $region;
        $data{city} = names($city) if length $city;
        $data{district} = names($district) if length $district;
        my %t;
        $t{isp} = $isp if length $isp;
        $t{organization} = $owner if length $owner;
        $data{traits} = \%t if %t;
    }
    $first = "::$first" if $first =~ /^\d+\.\d+\.\d+\.\d+$/;
    $last = "::$last" if $last =~ /^\d+\.\d+\.\d+\.\d+$/;
    $tree->insert_range($first, $last, \%data);
}
open my $o, '>:raw', $out or die "$out: $!";
$tree->write_tree($o);
close $o or die "$out: $!";
