// Display helpers of the handlers: records formatted with display forms, copying a value
// under another reference, and the sublibrary checks.
#pragma once

#include <cstddef>

struct IdList;

struct Record;

constexpr int UTL_E_NO_FORM = -455;
constexpr size_t UTL_TABENTRY_SIZE = 256;

/// Formats rec with the editing procedure of display form name of the current file; at most
/// size characters and a terminator into out. -455 without the form or when formatting fails.
int UTL_WinDecoration(Record *rec, const char *form, char *out, size_t size);
/// Reads title record number of "BIBLS" and formats it; the caller's file is selected again.
int UTL_TitInfo(long number, const char *form, char *out, size_t size);
/// UTL_WinDecoration with the forms "BARINFO" and "NODEINFO".
int UTL_BarInfo(Record *rec, char *out, size_t size);
int UTL_NodeInfo(Record *rec, char *out, size_t size);
/// Copies a non-empty value of ref (at most 1,023 characters) into target under ref2.
int UTL_CopyTag(Record *source, const char *ref, Record *target, const char *ref2);
/// 1 unless Sublibs SublibMode begins with "Y"; then 1 only when the item's "SUB" is the
/// current sublibrary (0 also when the item cannot be read).
int UTL_OwnItem(long item);
/// 0 for an empty code or the current sublibrary; else the user's sublibrary permission 9.
int UTL_CheckSubPerm(const char *sublibrary);
/// 1 when the sublibrary table ("SUBLIB": lines without sublibrary, keyed by the code) holds
/// code, 0 for an empty or unknown code.
int UTL_ValidateSublib(const char *code);
/// The text (group "Text") of the element of table form name whose code (INFO=) equals code,
/// at most size - 1 characters; empty otherwise. 0 found, 1 not.
int UTL_GetTabentry(const char *form, const char *code, char *out, size_t size = UTL_TABENTRY_SIZE);
/// *line: the 1-based place in list of the record of linked that record number (sequence) of
/// file (null: "BIBLS") links to, or 1 when it is not there. Returns that linked record's
/// number (0 when none).
long UTL_SetLineNumber(long number, long sequence, const char *file, const char *linked,
                       const IdList *list, int *line);
