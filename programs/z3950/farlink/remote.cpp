// Remote search, sort and records (see remote.h).
#include "programs/z3950/farlink/remote.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "programs/z3950/farlink/ccl_query.h"
#include "programs/z3950/farlink/sessions.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/foundation/trl.h"
#include "server/interchange/formats/mab.h"
#include "server/interchange/formats/marc.h"
#include "server/records/display_formats.h"
#include "server/records/format_lookup.h"
#include "server/records/list_lines.h"
#include "server/records/result_sets.h"

namespace {

// Runs searches, sorts and record fetches on a target through ZOOM and mirrors their results in
// server result sets. A find opens or reuses the session, prepares the text, searches, stores a
// server set and gives the toolkit set the same number. That shared number is the link used later:
// a sort replaces the toolkit set behind it, and a fetch splits an entry number into set and
// position to find the record. Raw records then pass through one converter chosen by the section's
// settings.
constexpr size_t kQueryRoom = 2048;
constexpr size_t kTranslationMax = 27;
constexpr const char *kInvalidSort = "Invalid sort criteria";
// Bib-1 diagnostics of a refused sort: 207 "Cannot sort according to sequence" to 218.
constexpr int kFirstSortDiagnostic = 207;
constexpr int kLastSortDiagnostic = 218;

// The length is bounded, so a library code that fills its ten bytes without a terminator is still
// read correctly.
std::string sectionOf(const MessageHeader *header) {
    return std::string(header->library, strnlen(header->library, 10));
}

const char *sectionKey(const MessageHeader *header, const char *key) {
    return PAR_GetString(PAR_MAINSET, sectionOf(header).c_str(), key);
}

// Only A to Z change, whatever the locale, so the bytes of multi-byte characters stay intact.
void lowerAscii(char *text) {
    for (char *p = text; *p != 0; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
}

// The toolkit set gets the server set's number (the set that had it before goes) and the
// target's record syntax.
void nameResultSet(ZOOM_connection connection, ZOOM_resultset set, int32_t number,
                   const MessageHeader *header) {
    // Giving a number that is already in use destroys the toolkit set that had it, unless another
    // call is driving that set's connection.
    SESS_NameResultSet(connection, set, number);
    // The syntax is set on the result set because its records are requested later, by
    // FARLINK_GetRecord.
    ZOOM_resultset_option_set(set, "preferredRecordSyntax", sectionKey(header, "RecordSyntax"));
}

// Appends the entry numbers of positions 1 to hits (at most the last position), stopping at
// the first failure.
void fillEntries(ResultSet &set, int32_t hits) {
    // Set 57 with 3 hits gets 57000001 to 57000003. The cap ends the range at 57999999, as one
    // more position would give 58000000 and read as set 58.
    int32_t last = hits < FARLINK_MAX_POSITION ? hits : FARLINK_MAX_POSITION;
    int32_t base = set.number * FARLINK_ENTRY_FACTOR;
    for (int32_t position = 1; position <= last; ++position)
        if (LST_Put(&set.ids, base + position) != 0) break;
}

int runSearch(ZOOM_connection connection, ZOOM_query query, ZOOM_resultset *result,
              MessageHeader *header) {
    *result = ZOOM_connection_search(connection, query);
    if (*result == nullptr) {
        std::snprintf(header->error_text, sizeof header->error_text, "%s",
                      "Z39.50 search could not be started");
        return SESS_E_TARGET;
    }
    // Connections are asynchronous, so the search has only been queued so far. SESS_Wait drives it
    // to its end, and only then can SESS_Error tell whether the target refused it.
    int rc = SESS_Wait(connection, header);
    if (rc == 0) rc = SESS_Error(connection, header);
    if (rc != 0) {
        // A failed search leaves the caller no set to release: the pointer goes back as null.
        ZOOM_resultset_destroy(*result);
        *result = nullptr;
    }
    return rc;
}

} // namespace

int FARLINK_Search(ZOOM_connection connection, ZOOM_query query, CCL_bibset bibset,
                   ZOOM_resultset *result, const char *text, MessageHeader *header) {
    *result = nullptr;
    // Text that cannot be converted ends here, before anything is sent to the target.
    if (ZOOM_query_ccl(query, bibset, text, header->error_text) != 0) return SESS_E_TARGET;
    return runSearch(connection, query, result, header);
}

int FARLINK_SortSearch(ZOOM_connection connection, ZOOM_query query, CCL_bibset bibset,
                       ZOOM_resultset *result, const char *text, const char *sortSpec,
                       MessageHeader *header) {
    *result = nullptr;
    if (ZOOM_query_ccl(query, bibset, text, header->error_text) != 0) return SESS_E_TARGET;
    // The criteria are part of the query object, so they have to be in place before runSearch uses
    // it.
    if (ZOOM_query_sortby(query, sortSpec) != 0) {
        std::snprintf(header->error_text, sizeof header->error_text, "%s", kInvalidSort);
        return SESS_E_TARGET;
    }
    int rc = runSearch(connection, query, result, header);
    // The target's refusal of the sort itself (a Bib-1 sort diagnostic) is an invalid sort too.
    const char *message = nullptr;
    const char *additional = nullptr;
    // The error is kept on the connection, so it can still be read although runSearch has
    // destroyed the result set. After a success the code stays 0, which lies outside the
    // diagnostic range.
    int code = rc != 0 ? ZOOM_connection_error(connection, &message, &additional) : 0;
    const char *set = ZOOM_connection_diagset(connection);
    // The diagnostic set is compared too, because the same number means something else in another
    // set. Only the text is replaced; rc stays as it was.
    if (code >= kFirstSortDiagnostic && code <= kLastSortDiagnostic && set != nullptr &&
        std::strcmp(set, "Bib-1") == 0)
        std::snprintf(header->error_text, sizeof header->error_text, "%s", kInvalidSort);
    return rc;
}

// Null comes back both for an unknown number and for one that names a set on another connection.
ZOOM_resultset FARLINK_FindResultSet(ZOOM_connection connection, int32_t setNumber) {
    return SESS_NamedResultSet(connection, setNumber);
}

int FARLINK_FindCCL(MessageHeader *header, const char *text, int32_t *setNumber, int32_t *hits) {
    *setNumber = 0;
    *hits = 0;
    ZOOM_connection connection = nullptr;
    int rc = SESS_Open(header, &connection, 1);
    if (rc != 0) return rc;
    CCL_bibset bibset = SESS_Bibset(header);
    // The preparation works in place on a copy, with room for a transliteration that lengthens the
    // text; the caller's text is stored with the server set further down.
    std::vector<char> prepared(kQueryRoom, 0);
    std::snprintf(prepared.data(), prepared.size(), "%s", text);
    ZUTI_PrepareQuery(prepared.data(), prepared.size(), "EXTTOQUERY");
    ZOOM_query query = ZOOM_query_create();
    if (query == nullptr) return FARLINK_E_MEMORY;
    ZOOM_resultset result = nullptr;
    rc = FARLINK_Search(connection, query, bibset, &result, prepared.data(), header);
    // The query is released before the result is tested, so both outcomes free it.
    ZOOM_query_destroy(query);
    if (rc != 0) return rc;
    // From here the connection's list owns the result, so the error returns below do not destroy
    // it. Adding it may push out the connection's oldest set.
    SESS_AddResultSet(connection, result);
    size_t size = ZOOM_resultset_size(result);
    // The toolkit's size can exceed the 32-bit count: 3,000,000,000 hits are reported as
    // 2,147,483,647.
    int32_t count = size > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(size);
    *hits = count;

    ResultSet set{};
    const ApplDictPool *pool = COMM.current_pool;
    const ApplDictFile *file = COMM.current_file;
    // The hit count may be larger than the number of entries: 2,500,000 hits are reported in full,
    // but only 999,999 positions can be addressed. A find without hits still makes a set, with
    // room for one entry.
    int32_t room = count < FARLINK_MAX_POSITION ? count : FARLINK_MAX_POSITION;
    rc = SET_Init(&set, pool != nullptr && pool->dd_pool != nullptr ? pool->dd_pool->name : "",
                  file != nullptr && file->dd_file != nullptr ? file->dd_file->number : 0,
                  room > 0 ? room : 1);
    if (rc != 0) return rc;
    // This text is what FARLINK_SortSet searches with again, so a later sort depends on it.
    std::snprintf(set.query, SET_QUERY_LEN, "%.250s", text);
    rc = SET_Put(&set);
    if (rc != 0) {
        SET_Free(&set);
        return rc;
    }
    // Naming waits until the set is stored; a failed store therefore leaves the number unlinked
    // and *setNumber at 0.
    nameResultSet(connection, result, set.number, header);
    *setNumber = set.number;
    // Entry numbers are computed from set.number, so they are added after the first store and
    // written by the second.
    fillEntries(set, count);
    SET_Put(&set);
    SET_Free(&set);
    return 0;
}

int FARLINK_SortSet(MessageHeader *header, const char *sortSpec, int32_t setNumber, int32_t *hits) {
    *hits = 0;
    ResultSet set{};
    set.number = setNumber;
    // The server set is loaded first, so an unknown number fails before any session is opened.
    int rc = SET_Get(&set);
    if (rc != 0) return rc;
    ZOOM_connection connection = nullptr;
    rc = SESS_Open(header, &connection, 1);
    if (rc != 0) {
        SET_Free(&set);
        return rc;
    }
    CCL_bibset bibset = SESS_Bibset(header);
    char text[SET_QUERY_LEN + 1];
    // Lower-casing happens in a copy, because set goes back to SET_Put below and its query should
    // keep the stored form.
    std::snprintf(text, sizeof text, "%s", set.query);
    lowerAscii(text);
    ZOOM_query query = ZOOM_query_create();
    if (query == nullptr) {
        SET_Free(&set);
        return FARLINK_E_MEMORY;
    }
    ZOOM_resultset result = nullptr;
    rc = FARLINK_SortSearch(connection, query, bibset, &result, text, sortSpec, header);
    ZOOM_query_destroy(query);
    if (rc != 0) {
        SET_Free(&set);
        return rc;
    }
    size_t size = ZOOM_resultset_size(result);
    int32_t count = size > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(size);
    *hits = count;
    // The new result is not yet in the connection's list, so it is destroyed directly. The old
    // toolkit set keeps its name and the server set its entries.
    if (count == 0) {
        ZOOM_resultset_destroy(result);
        SET_Free(&set);
        return 0;
    }
    // The new set takes the number; the old one goes with its name.
    SESS_AddResultSet(connection, result);
    // After this, entry 57000001 of set 57 leads to the first record of the sorted result,
    // although the entry number itself is the same as before.
    nameResultSet(connection, result, setNumber, header);
    // fillEntries appends to the list, so the old entries have to go first.
    SET_Clear(&set);
    fillEntries(set, count);
    rc = SET_Put(&set);
    SET_Free(&set);
    return rc;
}

int FARLINK_GetRecord(MessageHeader *header, int32_t entry, Record *rec) {
    ZOOM_connection connection = nullptr;
    int rc = SESS_Open(header, &connection, 0);
    if (rc != 0) return rc;
    // Entry 57000003 gives set 57 and position 3, which is index 2 in the toolkit's zero-based
    // count.
    int32_t setNumber = entry / FARLINK_ENTRY_FACTOR;
    int32_t position = entry % FARLINK_ENTRY_FACTOR;
    ZOOM_resultset set = FARLINK_FindResultSet(connection, setNumber);
    // Position 0 is refused here because subtracting 1 and casting to size_t would turn it into a
    // huge index.
    if (set == nullptr || position < 1) return FARLINK_E_RECORD;
    // This looks only at records the toolkit already holds, so a record fetched before costs no
    // exchange with the target.
    ZOOM_record record = ZOOM_resultset_record_immediate(set, static_cast<size_t>(position - 1));
    if (record == nullptr) {
        // No array is passed: the request brings the record into the result set's own cache, where
        // the second lookup finds it once SESS_Wait has finished.
        ZOOM_resultset_records(set, nullptr, static_cast<size_t>(position - 1), 1);
        rc = SESS_Wait(connection, header);
        if (rc != 0) return rc;
        record = ZOOM_resultset_record_immediate(set, static_cast<size_t>(position - 1));
    }
    if (record == nullptr) return FARLINK_E_RECORD;
    int length = 0;
    const char *raw = ZOOM_record_get(record, "raw", &length);
    if (raw == nullptr || length <= 0) return FARLINK_E_RECORD;
    // The extra zero byte is needed because FARLINK_ConvertRaw takes no length and expects
    // terminated text.
    std::vector<char> copy(static_cast<size_t>(length) + 1, 0);
    std::memcpy(copy.data(), raw, static_cast<size_t>(length));

    const char *debug = sectionKey(header, "DebugOutput");
    if (debug[0] != 0) {
        // The dump is optional: if its file cannot be opened, the record is converted all the
        // same.
        if (FILE *out = std::fopen(debug, "ab")) {
            std::setvbuf(out, nullptr, _IONBF, 0);
            std::fwrite(copy.data(), 1, static_cast<size_t>(length), out);
            std::fclose(out);
        }
    }
    return FARLINK_ConvertRaw(header, copy.data(), rec);
}

int FARLINK_ConvertRaw(const MessageHeader *header, const char *raw, Record *rec) {
    char translation[kTranslationMax + 1];
    std::snprintf(translation, sizeof translation, "%s", sectionKey(header, "TranslIn"));
    // The cast to unsigned char matters, since toupper is undefined for negative values other than
    // EOF.
    for (char *p = translation; *p != 0; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    // Without a TranslIn value the converters receive a null table instead of an empty name.
    const char *table = translation[0] != 0 ? translation : nullptr;
    const char *syntax = sectionKey(header, "RecordSyntax");
    int rc;
    if (strncasecmp(syntax, "MAB", 3) == 0)
        rc = MABI_CnvToRec(raw, rec, table);
    else
        rc = MARC_CnvToRec(raw, rec, table, 1);
    // Positive converter results count as success and become 0, so callers can treat every nonzero
    // value as an error.
    return rc > 0 ? 0 : rc;
}

// Does the same copy and conversion as FARLINK_GetRecord for a record already in hand, but writes
// no debug dump.
int FARLINK_ConvertRecord(const MessageHeader *header, ZOOM_record record, Record *rec) {
    if (record == nullptr) return FARLINK_E_RECORD;
    int length = 0;
    const char *raw = ZOOM_record_get(record, "raw", &length);
    if (raw == nullptr || length <= 0) return FARLINK_E_RECORD;
    std::vector<char> copy(static_cast<size_t>(length) + 1, 0);
    std::memcpy(copy.data(), raw, static_cast<size_t>(length));
    return FARLINK_ConvertRaw(header, copy.data(), rec);
}

char *ZUTI_PrepareQuery(char *buffer, size_t size, const char *table) {
    // The size test also protects the subtractions below, where 0 - 1 would wrap around.
    if (buffer == nullptr || size == 0 || buffer[0] == 0) return buffer;
    char *out = nullptr;
    int outLength = 0;
    int length = static_cast<int>(strnlen(buffer, size - 1));
    // When nothing is transliterated the buffer keeps its text and still goes through the blank
    // and case steps.
    if (TRU_Buf(buffer, &out, length, &outLength, table) > 0 && out != nullptr) {
        // A longer result is cut to leave room for the terminator: with 2048 bytes, at most 2047
        // are copied.
        size_t n = static_cast<size_t>(outLength) < size - 1 ? static_cast<size_t>(outLength) : size - 1;
        std::memcpy(buffer, out, n);
        buffer[n] = 0;
    }
    MEM_Free(out);
    STR_ElimBlanc(buffer, "LTD");
    // Lower-casing comes last, so that capitals produced by the transliteration are covered too.
    lowerAscii(buffer);
    return buffer;
}

int ZUTI_FormatRecord(Record *rec, const char *formatName, DataBuffer *out, int *lines) {
    *lines = 0;
    MEM_DataClear(out);
    ApplDictFormat *format = FRM_GetDisplayForm(formatName);
    if (format == nullptr) return FRM_E_FORMAT;
    // The header counts as a line only if it really wrote text. The formatter called next receives
    // the same lines pointer and buffer, so its output follows the header.
    if (format->head == 'Y' && WIN_Header(out, format, nullptr) == 0 && out->length > 0) *lines = 1;
    if (format->rec_form != 'F') return FRM_RecEdit(out, format, rec, lines);
    if (format->tags) return FRM_RecFull(out, format, rec, lines);
    return FRM_RecTag(out, format, rec, lines);
}
