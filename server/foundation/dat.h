// Dates: conversion between the numbered date forms, checks, calendar arithmetic, formatting
// by templates and recognition of typed dates.
//
// Date forms (the first argument of nearly every operation):
//    0  today (input only)      6  YYYYMMDD
//    1  DD.MM.YY                7  YYDDD    (DDD = day of the year)
//    2  DD.MM.YYYY              8  YYYYDDD
//    3  MM/DD/YY                9  DD/MM/YY
//    4  MM/DD/YYYY             10  DD/MM/YYYY
//    5  YYMMDD
// A two-digit year means 2000 + YY. The all-zero date is the empty date: valid, and written as
// zeros in every form.
//
// Template tokens (tried in this order at each position): YYYY/JJJJ, YY/JJ, MM, DDD/TTT (day of
// the year, current time only), DD/TT, HH, MI, SS; every other character is copied.
//
// Results of the date operations: 0 done, -1 a value out of range, -2 an unknown form or a text
// that does not fit the form. The operations share static result buffers and are not
// reentrant; the server uses them from one thread.
#pragma once

#include <ctime>
#include <string>

constexpr int DAT_OK = 0;
constexpr int DAT_RANGE = -1; // a day, month or day of the year out of range
constexpr int DAT_FORM = -2;  // unknown form, or the text does not fit the form's pattern

// Longest text of any form (DD.MM.YYYY) with its terminator.
constexpr int DAT_MAXTEXT = 11;

// ---- Clock seam ----

/// The clock every "now" of the foundation reads (dates of today, time keys, the time limit).
using DatClock = time_t (*)();
/// Tests only: replaces the clock; null restores the system clock.
void DAT_SetClock(DatClock clock);
/// The current time in seconds since 1970-01-01 00:00 UTC, from the clock in use.
time_t DAT_Now();

// ---- Conversions and checks ----

/// Converts text of form in to form out (terminated, DAT_MAXTEXT bytes); out is emptied first.
int DAT_Convert(int in, int out, const char *text, char *output);
/// 0 when text is a valid date of the form, else the conversion result.
int DAT_Check(int form, const char *text);
/// 1 for a leap year of the Gregorian calendar, else 0.
int DAT_LeapYear(int year);

// ---- Arithmetic ----

/// Adds a signed number of days.
int DAT_AddDays(int in, int out, const char *text, char *output, int days);
/// Adds the lengths of the months passed from the date's month on (count <= 0 adds nothing).
int DAT_AddMonth(int in, int out, const char *text, char *output, int months);
/// Days from a to b in *days, negative when b lies before a.
int DAT_Diff(int formA, int formB, const char *a, const char *b, long *days);
/// Day of the week, 0 = Sunday to 6 = Saturday, or a negative conversion result.
int DAT_Weekday(int form, const char *text);
/// Day of the year / 7 + 1, or a negative conversion result.
int DAT_GetWeek(int form, const char *text);
/// 24 winter (12-2), 21 spring (3-5), 22 summer (6-8), 23 autumn (9-11); form 6 unchecked.
int DAT_GetSeason(int form, const char *text);
/// Whole years from the date to today as "%d" in age (empty for a future date); null age: 0.
int DAT_Age(int form, const char *birth, char *age);

// ---- Formatting and recognition ----

/// Current local date and time by the template (null: "DD.MM.YYYY HH:MI:SS"); static buffer.
const char *DAT_Sysdate(const char *tmpl);
/// Today's local date as YYYYMMDD (form 6), the form every stored date has.
std::string DAT_Today();
/// The first 8 characters of date (form 6) by the template (null: default, "": configured);
/// an invalid date gives an empty text; the buffer of DAT_Sysdate.
const char *DAT_Format(const char *date, const char *tmpl);
/// The form of a typed date (blanks removed from text in place), 0 when none fits; a null text
/// examines the configured template.
int DAT_Recognize(char *text, const char *language);
