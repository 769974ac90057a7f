// The import modes that do not simply store a record (IMPORT MODE=M, H and S), each one step
// of the import's per-record loop on the converted record.
#pragma once

struct ApplDictFile;
struct ApplDictPool;
struct DataBuffer;
struct ImexMergeRule;
struct Record;

// Results beside those of IMEX_ImportRecord (0 stored new, 1 updated, 3 check messages).
constexpr int BAT_IMPORT_MERGED = 4;    // merged into *merged stored records
constexpr int BAT_IMPORT_NO_TITLE = 5;  // an item without the number of its title: not stored
constexpr int BAT_IMPORT_NO_UNION = 6;  // the union identifier was not written (a line says why)

/// Mode M: rec merged by rules into every stored double and written under the double's
/// number; a record without doubles is not stored. 3, 4 with *merged, or an error.
int BAT_ImportMerge(ApplDictPool *pool, ApplDictFile *file, Record *rec, DataBuffer *messages,
                    const ImexMergeRule *rules, long *merged);

/// Mode H: an item merged into every item of its title (BIB$L, else BIB), or loaded as a new
/// item when the title has none. -11 (after Util 187) on a file other than the items; 0, 3,
/// 4 with *merged, 5, or an error.
int BAT_ImportItem(ApplDictPool *pool, ApplDictFile *file, Record *rec, DataBuffer *messages,
                   const ImexMergeRule *rules, long *merged);

/// Mode S: the union identifier at source of rec written under target into the stored record
/// whose number key names. read is the count of records read, for the lines. 1 updated, 6 not
/// written, or an error.
int BAT_ImportUnion(ApplDictPool *pool, ApplDictFile *file, Record *rec, const char *key,
                    const char *source, const char *target, char force, long read);

/// A field reference of KEY, SOURCE or TARGET in the form the defaults use ("020/c": tag, "/",
/// one subfield code) written as the records' own reference ("020$c"); others as given.
void BAT_ImportReference(const char *given, char *out, int size);
