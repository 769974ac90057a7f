// Remote search, sort and records: a CCL find on a Z39.50 target makes, beside the toolkit's
// result set, an ordinary server result set whose ids are entry numbers (set number x 1000000
// + position, positions 1 to 999,999); a sort searches again with sort criteria and
// renumbers the same server set; a fetch turns an entry number back into the remote record,
// converted into the internal record (MAB when [section] RecordSyntax begins "MAB" in any
// case, else MARC 21, with [section] TranslIn) and appended raw to [section] DebugOutput.
//
// Every operation takes the request's header: its library code names the target section, its
// error_text receives the target's or the converter's text with the result 999.
#pragma once

#include <yaz/ccl.h>
#include <yaz/zoom.h>

#include <cstddef>
#include <cstdint>

#include "server/foundation/ifc.h"
#include "server/foundation/mem.h"
#include "server/records/rec.h"

constexpr int32_t FARLINK_ENTRY_FACTOR = 1000000;
/// The last position of a set that gets an entry number.
constexpr int32_t FARLINK_MAX_POSITION = 999999;
constexpr int FARLINK_E_MEMORY = -301;
constexpr int FARLINK_E_RECORD = -457; // no such toolkit set, record or raw form

/// Finds text on the target (creating the session when needed): 0 with the new server set's
/// number and the hit count, or an error (999 with the text in error_text).
int FARLINK_FindCCL(MessageHeader *header, const char *text, int32_t *setNumber, int32_t *hits);
/// Sorts server set setNumber by searching its query again with the sort criteria: 0
/// with the new hit count (0 hits leave the set as it was), or an error.
int FARLINK_SortSet(MessageHeader *header, const char *sortSpec, int32_t setNumber, int32_t *hits);
/// The record of an entry number (never creates a session: -300 without one): 0 or an error.
int FARLINK_GetRecord(MessageHeader *header, int32_t entry, Record *rec);
/// Converts a raw record (zero-terminated) with the section's RecordSyntax and TranslIn: 0 or
/// the converter's negative result.
int FARLINK_ConvertRaw(const MessageHeader *header, const char *raw, Record *rec);
/// FARLINK_ConvertRaw of a toolkit record's raw form: -457 without record or raw form.
int FARLINK_ConvertRecord(const MessageHeader *header, ZOOM_record record, Record *rec);
/// The toolkit set of the connection named by a server set number, or null.
ZOOM_resultset FARLINK_FindResultSet(ZOOM_connection connection, int32_t setNumber);
/// Converts the CCL text with the qualifier set and searches: 0 with the result set, or 999.
int FARLINK_Search(ZOOM_connection connection, ZOOM_query query, CCL_bibset bibset,
                   ZOOM_resultset *result, const char *text, MessageHeader *header);
/// FARLINK_Search with sort criteria ("Invalid sort criteria" when the toolkit refuses
/// it).
int FARLINK_SortSearch(ZOOM_connection connection, ZOOM_query query, CCL_bibset bibset,
                       ZOOM_resultset *result, const char *text, const char *sortSpec,
                       MessageHeader *header);

/// Prepares a query text in its buffer of size bytes: transliterated with the table (none
/// known: unchanged), leading, trailing and doubled blanks removed, ASCII letters in lower
/// case. Returns buffer.
char *ZUTI_PrepareQuery(char *buffer, size_t size, const char *table);
/// Formats the record with the display format as a stored record is formatted: 0 with the
/// text and its line count (a header line counted), -455 for an unknown format, or the
/// formatter's error.
int ZUTI_FormatRecord(Record *rec, const char *formatName, DataBuffer *out, int *lines);
