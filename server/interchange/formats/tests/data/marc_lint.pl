#!/usr/bin/perl
# Prints MARC::Lint's warnings of each record of an ISO 2709 file: "record N: warning", one a
# line, sorted within a record. Usage: marc_lint.pl FILE
use strict;
use warnings;
use MARC::Batch;
use MARC::Lint;

my $batch = MARC::Batch->new('USMARC', $ARGV[0]);
$batch->strict_off();
$batch->warnings_off();
my $lint = MARC::Lint->new;
my $n = 0;
while (my $record = $batch->next) {
    ++$n;
    $lint->check_record($record);
    print "record $n: $_\n" for sort $lint->warnings;
}
