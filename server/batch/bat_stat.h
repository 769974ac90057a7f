// What the statistics and report jobs share: walking a file in record-number order, field
// values, period defaults, the printout's opening and the page-head record.
#pragma once

#include <functional>
#include <string>

#include "server/batch/bat.h"

struct ApplDictFile;
struct Record;

/// Every stored record of file, lowest number first, read in the external form; each is
/// handed to each, whose negative result ends the walk. 0, the first negative result, or the
/// read error of a record that is stored but cannot be converted.
int BAT_StatWalk(ApplDictFile *file, const std::function<int(Record *rec)> &each);
/// A record of file in the external form: 0, 1 when none is stored under id, or an error.
int BAT_StatRead(ApplDictFile *file, uint32_t id, Record *rec);
/// The value of a field reference, at most size bytes (never a cut character), empty when
/// the record has none.
std::string BAT_StatField(Record *rec, const char *ref, int size);
/// text cut to at most bytes bytes without splitting a UTF-8 sequence.
std::string BAT_StatCut(const std::string &text, size_t bytes);
/// The value a name gives for rec: the output of the editing procedure of the display form
/// of that name when the current file has one with a procedure, else the field it names;
/// at most size bytes.
std::string BAT_StatValue(const char *name, Record *rec, int size);
/// The header text: the text of HEADER in section "Text", dflt when HEADER is empty.
std::string BAT_StatHeader(const BatchParmList *command, const char *dflt);
/// Opens the printout on path (UTF-8) with the form and sets the mode (when given), the report
/// flag and the language (when given): 0, -11 for a path that cannot be written as Latin-1 in
/// 100 bytes, or the report output's error.
int BAT_StatPrintOpen(const char *path, const char *form, const char *mode, const char *language);
/// Sets one field of a record built in memory.
void BAT_StatPut(Record *rec, const char *tag, const std::string &text);
/// Length of the date part of a counter key for the period letter: H 10, D 8, M 6, Y 4, else 0.
int BAT_StatPeriodLength(char period);
/// The sublibrary part of a counter key: the first five characters filled with "-".
std::string BAT_StatSubPart(const char *sublib);
/// This year as "YYYY" and today as "YYYYMMDD", "YYYYMM" the current month (the clock seam).
std::string BAT_StatToday(const char *strftimeForm);
