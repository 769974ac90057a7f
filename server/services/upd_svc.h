// Services that the update rules call on the records they store (upd_svc.cpp).
#pragma once

#include <cstdint>

struct DataBuffer;
struct DataDictFile;
struct DataDictPool;
struct Record;

constexpr int UPD_E_NO_LINKPREP = -144;   // the links of the record cannot be prepared
constexpr int UPD_E_NO_CONVERSION = -460; // the configured conversion or merge cannot run

/// Prepares the link fields of rec in mode ('I' insert, or the check mode); with parents, the
/// records that a link names and that are not here are listed there. 0 or negative.
int UPD_PrepLinks(DataDictPool *pool, DataDictFile *file, Record *rec, DataBuffer *messages,
                  char mode, int *parentCount, DataBuffer *parents);
/// Converts rec by the conversion configured under Convert, source; 0 when none is. The
/// conversion engine sits above this library and fills the hook at start-up; until then a
/// configured conversion answers -460.
int UPD_Convert(Record *rec, const char *source);
using UpdConvertHook = int (*)(Record *rec, const char *source);
/// Sets the conversion engine (none: back to the -460 answer).
void UPD_SetConvertHook(UpdConvertHook hook);
/// The conversion engine in use, or null.
UpdConvertHook UPD_ConvertHook();
/// The merge rules of that file name, or none (no name, or a file that cannot be read).
void *UPD_MergeOpen(const char *name);
/// Builds result from stored (the first record) and arrived (the second) by the rules; 0 or
/// negative.
int UPD_MergeRecord(void *definition, Record *result, Record *stored, Record *arrived);
void UPD_MergeClose(void *definition);
/// The merge rules sit above this library (the exchange frame) and fill these at start-up.
/// Unfilled, a configured merge answers -460, so the arrived record is neither merged nor
/// stored in place of the stored one.
struct UpdMergeHooks {
    void *(*open)(const char *name);
    int (*record)(void *definition, Record *result, Record *first, Record *second);
    void (*close)(void *definition);
};
/// Sets the merge hooks (none: back to the -460 answer).
void UPD_SetMergeHooks(const UpdMergeHooks *hooks);
/// The merge hooks in use (members null while none are set).
const UpdMergeHooks *UPD_MergeHooks();
/// Brings the data that depend on a stored holding up to date; 0, 1 an item missing, or negative.
int UPD_HoldingSummary(Record *holding);
