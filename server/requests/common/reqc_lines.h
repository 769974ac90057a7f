// The text form of records that the demo loader reads: one field a line, as a MARC dump's
// line output writes them. A line is "TAG value" for a field without subfields, or
// "TAG ii $a value $b value ..." with two indicator characters. A patron's password (field
// 108) is stored as its salted hash.
#pragma once

#include <string>

struct DataDictFile;
struct Record;

/// Adds the field of one line to rec in its tag's place, behind the fields of the same tag:
/// the record keeps its fields in tag order (as field lookups expect) whatever the order of
/// the lines, e.g. a leader line ahead of the numbered tags.
/// Fields and subfields the file does not define are left out and counted in *skipped. false
/// when the line adds nothing.
bool REQC_RecordLine(Record *rec, const DataDictFile *file, const std::string &line, int *skipped);
