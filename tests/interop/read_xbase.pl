#!/usr/bin/perl
# Reads a table (.dbf with its .dbt) or an index (.ntx) with Perl's XBase
# modules and prints what they see, one JSON-ish line per record or entry.
use strict;
use warnings;
use XBase;
use XBase::Index;

binmode STDOUT;
my ($file) = @ARGV;
sub esc {
  my ($s) = @_;
  return 'null' unless defined $s;
  $s =~ s/([\\"])/\\$1/g;
  $s =~ s/([^\x20-\x7e])/sprintf('\\u%04x', ord($1))/ge;
  return "\"$s\"";
}
if ($file =~ /\.ntx$/) {
  # The keys of these indexes are texts.
  my $index = XBase::Index->new($file, type => "char") or die XBase->errstr;
  $index->prepare_select;
  while (my ($key, $recno) = $index->fetch) {
    print esc($key), "\t", $recno, "\n";
  }
  exit 0;
}
# memosep: a memo ends at its first 0x1A, which is where this store ends it.
my $table = XBase->new(name => $file, memosep => "\x1a") or die XBase->errstr;
my @names = $table->field_names;
for my $i (0 .. $table->last_record) {
  my @values = $table->get_record($i);
  my $deleted = shift @values;
  print $deleted ? 1 : 0;
  for my $v (@values) { print "\t", esc($v); }
  print "\n";
}
