// Retrieval: a parsed query (query_parser.h) becomes the ids of the records of the current file that
// match it. Each term is looked up in an index of the file: its value is converted to the
// internal form of the indexed field, split into index terms (index_terms.h), turned into search keys
// and read from the index file, whose data under each key is a list of record ids.
//
// Index key (read here, written by index maintenance):
//   prefix (PREFIX= of the index), then the term, padded with the term rule's fill character
//   to the index file's key length (SPACE 0x20, NULL 0x30, LOW 0x00, HIGH 0xFF)
// Index data: 4-byte big-endian entries; the lower 3 bytes are a record id.
//
// Results: 0, or a negative message number; id lists stay descending without duplicates.
#pragma once

#include <cstdint>

#include "server/foundation/lst.h"
#include "server/records/query_parser.h"

struct ApplDictPool;
struct ApplDictFile;
struct ApplDictIndex;
struct DataDictFile;
struct DataDictIndex;
struct DataBuffer;

constexpr int RET_E_MEMORY = -501;  // no memory for a work buffer, a term buffer or a list
constexpr int RET_E_TIMEOUT = -503; // the time limit passed
constexpr int RET_E_INDEX = -507;   // no such index, or a linked index whose link is missing
constexpr int RET_E_NOLINK = -144;  // no link given to the link lists

constexpr int RET_QUERY_TEXT = 250; // characters of the rebuilt query handed back

/// The time limit of every search (seconds, 0 or less: none) and the IgnoreTimeout switch.
int RET_SetTimeout(int seconds, int ignore);
/// Evaluates the query that starts at nodes[0] on file of pool; query (or null) receives the
/// rebuilt query text, at most 250 characters and a terminator.
int RET_Execute(ApplDictPool *pool, ApplDictFile *file, QueryNode *nodes, IdList *result,
                char *query);
/// The same with phrase checks: word sequences must stand in the records as queried.
int RET_ExecPhr(ApplDictPool *pool, ApplDictFile *file, QueryNode *nodes, IdList *result,
                char *query);
/// Looks one external value up in one index with relation "=" (duplicate checks, link
/// resolution, statistics). The result list is emptied first (allocated when it has no slots).
int RET_IntField(ApplDictPool *pool, DataDictFile *file, DataDictIndex *index,
                 const DataBuffer *value, const char *indicators, IdList *result);
/// target = target op other ('A' intersection, 'N' without, otherwise union); -501.
int RET_BoolList(IdList *target, const IdList *other, char op);

// ---- Shared with the linked retrieval (linked_retrieval.cpp) ----

/// Evaluates one term in file of the pool of the running search into result; the query text
/// is written only when writeText is set.
int RET_EvalTerm(ApplDictFile *file, QueryTerm *term, IdList *result, bool writeText);
/// Appends the ids of the data just read (rc of DBM_Read/Set/Get, data in the work buffer) and
/// of its continuations; 0 or a negative storage status.
int RET_CollectIds(const char *pool, int file, int rc, uint32_t length, void *cont, IdList *result);
/// The work buffer of the running search (RetBufLen bytes) and its size.
uint8_t *RET_WorkBuffer(uint32_t *size);
/// 1 when the time limit has passed.
int RET_TimeUp();
/// The application pool of the running search.
ApplDictPool *RET_Pool();

/// Starts and ends the state of one entry point (pool, work buffer, clock); used by the link
/// lists, which may be called outside a search. Begin returns 0 or -501.
int RET_Begin(ApplDictPool *pool, bool startClock);
void RET_End();
