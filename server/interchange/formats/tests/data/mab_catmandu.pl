#!/usr/bin/perl
# Prints the records that Catmandu's MAB2 importer reads from a file, one field a line:
# tag, "|", indicator, then "|" code "=" value for each subfield ("_" for plain data); an
# empty line after each record. Usage: mab_catmandu.pl FILE TYPE (Disk or RAW)
use strict;
use warnings;
use Catmandu::Importer::MAB2;

my ($file, $type) = @ARGV;
binmode STDOUT, ':encoding(UTF-8)';
my $importer = Catmandu::Importer::MAB2->new(file => $file, type => $type);
$importer->each(sub {
    my $record = shift;
    for my $field (@{ $record->{record} }) {
        my ($tag, $ind, @rest) = @$field;
        my $line = "$tag|$ind";
        while (@rest) {
            my ($code, $value) = splice(@rest, 0, 2);
            $line .= "|$code=$value";
        }
        print "$line\n";
    }
    print "\n";
});
