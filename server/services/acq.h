// Acquisitions support shared by currencies and budgets: choosing a file of the current pool
// by its application name, finding records by their code (index code "COD") and reading
// them; and the acquisitions parameter files.
//
// Acquisitions parameter file: a text file in the configuration syntax (sections in
// parentheses, key = value lines, "*" comments). Its name is the value of a key of section
// Acquisition of the server configuration, chosen per pool and sublibrary; callers use the
// keys "ItemDefault" and "SerItemDefault" and name sections by a 5-character code followed
// by a sublibrary code (falling back to "#####" and the sublibrary code).
#pragma once

#include <cstddef>
#include <cstdint>

#include "server/foundation/lst.h"
#include "server/foundation/par.h"

struct Record;

constexpr int ACQU_E_NOFILE = -152;   // the application dictionary has no such file
constexpr int ACQU_E_NOTFOUND = -457; // record or entry not stored

/// Makes the file that the application name stands for the current file of COMM; 0 or -152.
int ACQU_SelectFile(const char *appName);
/// The record numbers that index code "COD" of the current file gives for the code (emptied
/// first; a list without storage is allocated). 0 (also with no hits) or a negative error.
int ACQU_FindCode(const char *code, IdList *hits);
/// The first record number found by ACQU_FindCode in *id (0 when none); 0 or a negative error.
int ACQU_FindId(const char *code, int32_t *id);
/// Reads record id of the current file in external form into rec, which must be empty
/// (zero-initialised) or hold storage of its own, released first. 0, 1 not stored, negative.
int ACQU_ReadRecord(int32_t id, Record *rec);

// ---- Exact decimal amounts ----

/// The decimal number of the first max characters of text (blanks, a sign, digits, one comma
/// or point, digits; it ends at any other character; no digits read as 0) as a mantissa and
/// the number of its decimals. False when it has more digits than 18.
bool ACQU_Decimal(const char *text, size_t max, int64_t *mantissa, int *scale);
/// The same number in hundredths, rounded half away from zero (0 when it does not fit).
int64_t ACQU_Cents(const char *text, size_t max);
/// value * mantissa / 10^shift, rounded half away from zero; false on overflow.
bool ACQU_MulDiv(int64_t value, int64_t mantissa, int shift, int64_t *out);

/// Reads the parameter file named under key of section Acquisition for the current pool and
/// sublibrary; its handle (positive) or a negative error of the configuration reader.
int ACQU_ParmOpen(const char *key);
/// Frees the parameter set when the handle is positive; returns the handle.
int ACQU_ParmClose(int handle);
/// The entries of the section named by first and second joined (null counts as empty), as the
/// configuration reader lists them; 0 or its error. The caller frees list with PAR_FreeList.
int ACQU_GetParmList(int handle, const char *first, const char *second, ParamList *list);
