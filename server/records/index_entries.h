// Index entries: keeping the index files of a record file in step with its records, and
// listing a file's records in the order of one of its indexes.
//
// Index file entry (a list file of the pool):
//   key   the index's prefix (when it has one) followed by one term, padded with the term
//         rule's fill character (SPACE 0x20 by default, NULL 0x30, LOW 0x00, HIGH 0xFF) to the
//         file's key length (at most 256 bytes); an id-list index uses the raw 4-byte values
//         that the record carries in the index's source, collected in order (at most 25 of
//         them) and zero-padded
//   data  the ids of the records carrying that term, 4-byte big-endian, kept by the storage
//         engine in descending order
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/records/rec.h"

struct ApplDictFile;
struct IdList;

constexpr int IDX_E_NOPOOL = -453;  // no current application pool, or one without storage pool
constexpr int IDX_E_NOFILE = -454;  // no file, or one without a data-dictionary file
constexpr int IDX_E_NOINDEX = -507; // the file has no scan index of that name
constexpr int IDX_E_MEMORY = -501;  // a work buffer cannot be allocated

constexpr int IDX_COLLECT_SIZE = 100; // collection area of an id-list index (25 values)
constexpr int IDX_KEY_SIZE = 256;     // prefix and term

/// Adds ('I') or removes ('D') the entries of the record under its id for every index
/// definition of the file. 0 or the first negative result.
int IDX_Record(DataDictPool *pool, DataDictFile *file, Record *rec, char mode);
/// The same for one index definition.
int IDX_Index(DataDictPool *pool, DataDictIndex *index, Record *rec, char mode);
/// The entries of one field value, or of the subfield value when sub carries a code.
int IDX_Field(DataDictPool *pool, DataDictIndex *index, Record *rec, FieldDesc *fld, FieldDesc *sub,
              char mode);
/// The single entry of an id-list index: the collected bytes as the key.
int IDX_IdList(DataDictPool *pool, DataDictIndex *index, Record *rec, uint32_t length,
               const uint8_t *collected, char mode);
/// Appends to ids the file's record ids in index order, from the first key not below the
/// search text's term and, in that key, from the start record (none when 0 or less);
/// direction 1 reads backward, any other value forward. At most the list's capacity at the
/// call is filled. filter is a filter expression (may be null). 0 or a negative result; a
/// storage error met while listing is returned (the ids appended until then stay).
int IDX_GetListSeq(ApplDictFile *file, const char *index, const char *text, int32_t start,
                   IdList *ids, const char *filter, int direction);
/// IDX_GetListSeq with no start record, forward.
int IDX_GetList(ApplDictFile *file, const char *index, const char *text, IdList *ids,
                const char *filter);

/// One change of an id list that storing a record makes: the list file, the key as written
/// (padded to the file's key length), the record's id, 'I' in or 'D' out.
struct IdxListChange {
    int list;
    std::string key;
    uint32_t id;
    char mode;
};
/// While changes is set, the list changes of index entries (IDX_) and link entries (LNK_) are
/// noted there instead of being made; null makes them again. REC_Update notes those of the
/// stored version and of the new one, and makes only what differs.
void IDX_CollectChanges(std::vector<IdxListChange> *changes);
/// Notes a list change when changes are collected: true then.
bool IDX_Collect(int list, const uint8_t *key, uint32_t length, uint32_t id, char mode);
/// Makes a list change noted before, 'I' or 'D' as mode says (the test seam counts it): the
/// storage engine's result (0 changed, 1 an id to take out that is not there).
int IDX_ApplyChange(DataDictPool *pool, const IdxListChange &change, char mode);

/// Tests only: after the next `allowed` changes of index entries or stored records made by the
/// record layer, the one after that fails once with -213 without reaching storage (a passing
/// storage fault); a negative value switches it off. Returns the changes that were still
/// allowed (negative when off).
int32_t IDX_TestFailChange(int32_t allowed);
/// Used by the record layer before each such change: true when the test seam makes it fail.
bool IDX_TestFault();
