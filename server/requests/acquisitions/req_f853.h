// Issue prediction from 853 patterns: one working record holds the pattern (its first 853
// field) and the current issue (its first 863 field); the functions step the issue's date by
// the pattern's frequency and regularity, advance its numbering and chronology, and describe
// it from the pattern's captions.
//
// 853 subfields: a-f captions of enumeration levels 1-6 ("^" marks the number), g caption of
// the alternative numbering, i-m chronology captions ("(year)", "(month)", "(day)", "(week)",
// "(season)"), u.1-u.5 units per next higher level of levels b-f, v.1-v.5 their continuity
// ("r" restarts at 1), w frequency letter, y regularity ("p" or "o", a chronology type letter
// "D", "d", "m" or "s", then a comma-separated list of values).
// 863 subfields: a-f and g current numbers, i-m chronology values, 3 issue date YYYYMMDD,
// 9 the copy's subscription sequence.
#pragma once

#include <cstdint>

#include "server/records/rec.h"

/// One enumeration level of a run: levels a to f at index 0 to 5.
struct PatternLevel {
    int32_t position; // issues counted at this level since it last rolled over
    int32_t units;    // 853$u of the level; 0 = takes no part in numbering
    char continuity;  // 853$v of the level; 'r' = restart
    char code;        // 'a' to 'f'
};

constexpr int F853_LEVELS = 6;
constexpr int F853_NO_DATE = -1; // no next issue date within the search limit

/// 1 when the record has an 853 and an 863 field, else 0.
int F853_Exist(Record *rec);
/// Always 0.
int F853_Check();
/// Fills levels[0..5] from 853$u.n and 853$v.n (n = 1..5 for levels b..f); positions 0.
int F853_GetLevels(Record *rec, PatternLevel *levels);
/// Sum of 853$u.1 to 853$u.5 (missing ones 0).
int F853_GetCount(Record *rec);
/// 863$3 into target (9 bytes: at most 8 characters; empty when absent).
int F853_GetDate(Record *rec, char *target);
/// Stores date as 863$3.
int F853_SetDate(Record *rec, const char *date);
/// 863$<letter> + 1, stored as plain decimal.
int F853_Increm(Record *rec, char letter);
/// 863$<letter> := "1".
int F853_Reset(Record *rec, char letter);
/// 1 when the date (empty: 863$3) may carry an issue by 853$y, else 0.
int F853_ValidDate(Record *rec, const char *date);
/// Steps date (in/out, 9 bytes; empty: from 863$3) to the next valid issue date: 0, or
/// F853_NO_DATE when the frequency has no step or no valid date comes within 366 steps (the
/// buffer then stays as it was).
int F853_NextDate(Record *rec, char *date);
/// Advances the enumeration and the chronology of 863: 1 when level a advanced, else 0.
int F853_NextNumber(Record *rec, PatternLevel *levels);
/// The next date, then the next number: the result of F853_NextNumber, or F853_NO_DATE (the
/// record is then unchanged).
int F853_NextIssue(Record *rec, PatternLevel *levels);
/// The issue description from every caption and value, at most capacity characters (target
/// holds capacity + 1).
int F853_GetNumber(Record *rec, char *target, int capacity);

/// Calendar month step: date + months with the day kept, or the last day of the month where
/// the month is shorter (20040131 + 1 = 20040229). in and out are "YYYYMMDD" (out 9 bytes,
/// may be in); 0, or -1 for a date that is not valid (out unchanged).
int F853_AddMonths(const char *in, char *out, int months);
