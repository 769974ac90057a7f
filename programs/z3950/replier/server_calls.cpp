// Replier's requests to Server: search, scan, sort and record fetch, each one call on the
// association's connection; a present's records come in one call ahead of the fetches.
#include "programs/z3950/replier/server_calls.h"

#include <yaz/oid_db.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "programs/z3950/database_profiles.h"
#include "programs/z3950/rpn_conversion.h"
#include "programs/z3950/z_log.h"
#include "server/codecs/gen/genio.h"
#include "server/codecs/gen/search.h"
#include "server/core/client/clt.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"

namespace {

// The message buffer every call shares, and each code's record.
constexpr int32_t kMessageBuffer = 200001;
char messageBuffer[kMessageBuffer];

// Characters of a scan line's column head, and of the text kept of a column.
constexpr int kColumnHead = 13;
constexpr int kColumnText = ZPROF_SCAN_TERM;

// Each association's connection to Server, opened at its first call and kept until the
// association ends (DBA_CloseConnection).
std::unordered_map<const AssociationProfile *, ClientConnection> connections;

// Each association's records of a present, fetched ahead in one request: keyed by set number,
// entry and format, each taken once by the fetch of that entry. Any other call empties them,
// as it may change the sets (a sort reorders one).
std::unordered_map<const AssociationProfile *, std::unordered_map<std::string, std::string>> prefetched;

std::string prefetchKey(long set, int entry, const char *format) {
    return std::to_string(set) + "/" + std::to_string(entry) + "/" + format;
}

const char *setting(const char *library, const char *key) {
    return PAR_GetString(PAR_MAINSET, library, key);
}

void upperCase(char *text) {
    for (; *text != 0; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

// The record fetched ahead for the key, taken (and forgotten); false when none came.
bool takePrefetched(const AssociationProfile *profile, const std::string &key, std::string &record) {
    auto ready = prefetched.find(profile);
    if (ready == prefetched.end()) return false;
    auto hit = ready->second.find(key);
    if (hit == ready->second.end()) return false;
    record = std::move(hit->second);
    ready->second.erase(hit);
    return true;
}

// The common steps: the request written into the message buffer, sent to the library's
// Server under the association's session on its kept connection, its reply read into the
// same record (the whole header). 0, 109 for a failed call, or DBA_CommError's code.
template <class Message, class Put, class Get, class Ini>
int callServer(const AssociationProfile *profile, Message *record, Put put, Get get, Ini ini) {
    int32_t length = 0;
    char *out = messageBuffer;
    if (put(length, out, record, 1) != 0) return 109;
    prefetched.erase(profile);
    CLT_SetSession(ZPROF_SessionId(profile));
    int rc = CLT_CallServerKept(connections[profile], messageBuffer, &length,
                                ZPROF_GetLibrary(profile), kMessageBuffer);
    CLT_SetSession(nullptr);
    if (rc != 0) return 109;
    ini(record);
    char *in = messageBuffer;
    if (get(length, in, record, 1) < 0) return 109;
    return DBA_CommError(&record->header);
}

// Every "SET=" reference of a find text (blanks and an opening parenthesis may stand before
// the number) names a set of the association.
bool ownSetsOnly(const AssociationProfile *profile, const std::string &query) {
    std::string upper = query;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (size_t at = upper.find("SET"); at != std::string::npos; at = upper.find("SET", at + 3)) {
        // Part of a longer word (OFFSET=) is no reference.
        if (at > 0 && std::isalnum(static_cast<unsigned char>(upper[at - 1]))) continue;
        size_t p = at + 3;
        while (p < upper.size() && upper[p] == ' ')
            ++p;
        if (p >= upper.size() || upper[p] != '=') continue;
        ++p;
        while (p < upper.size() && (upper[p] == ' ' || upper[p] == '('))
            ++p;
        long number = std::strtol(upper.c_str() + p, nullptr, 10);
        if (!ZPROF_HasNumber(profile, number)) return false;
    }
    return true;
}

} // namespace

void DBA_CloseConnection(const AssociationProfile *profile) {
    prefetched.erase(profile);
    auto at = connections.find(profile);
    if (at == connections.end()) return;
    CLT_CloseKept(at->second);
    connections.erase(at);
}

void DBA_PrepHeader(MessageHeader *header, const char *code, const char *library) {
    STR_CopyText(header->service, sizeof header->service, code);
    STR_CopyText(header->library, sizeof header->library, library);
    STR_CopyText(header->con_lng, sizeof header->con_lng, setting(library, "Lang"));
    STR_CopyText(header->user_name, sizeof header->user_name, setting(library, "User"));
    STR_CopyText(header->user_password, sizeof header->user_password, setting(library, "Pass"));
}

int DBA_CommError(const MessageHeader *header) {
    if (header->error_code == 0) return 0;
    ZLOG_Put(ZLOG_SERVER, "%s: %s [%d]", header->service, header->error_text,
             static_cast<int>(header->error_code));
    return 109;
}

int ZSEAR_RPNQuery(AssociationProfile *profile, const Z_RPNQuery *query, const char *database,
                   long *hits, const char *setName) {
    *hits = 0;
    char find[ZSEAR_FIND_MAX + 1] = "";
    char adjacency = 'N';
    int rc = RPNC_Find(profile, find, sizeof find, &adjacency, database, query);
    if (rc != 0) return rc;
    ZLOG_Put(ZLOG_LOG, "RPN find_request=%s, adjacency=%c", find, adjacency);
    return ZSEAR_Send(profile, find, adjacency, hits, setName);
}

int ZSEAR_CCLQuery(AssociationProfile *profile, const char *query, int length,
                   const char *database, long *hits, const char *setName) {
    (void)database; // selected by the search handler
    *hits = 0;
    if (length > ZSEAR_CCL_MAX) return 11;
    std::string find(query != nullptr ? query : "", query != nullptr && length > 0 ? length : 0);
    // Server keeps no sets per association: a reference to another association's set is
    // refused here.
    if (!ownSetsOnly(profile, find)) return 30;
    ZLOG_Put(ZLOG_DEBUG, "CCL find_request=%s", find.c_str());
    return ZSEAR_Send(profile, find.c_str(), 'N', hits, setName);
}

int ZSEAR_Send(AssociationProfile *profile, const char *find, char adjacency, long *hits,
               const char *setName) {
    *hits = 0;
    CodecOwned<C1011Message> request(CDC_DescC1011); // the call's own, also while it waits for Server
    C1011Message *m = &request;
    IFC_IniC1011(m);
    DBA_PrepHeader(&m->header, "C1011", ZPROF_GetLibrary(profile));
    STR_CopyText(m->query_alpha, sizeof m->query_alpha, "L");
    STR_CopyText(m->query, sizeof m->query, find);
    int32_t n = IFC_TrimmedLength(m->query, static_cast<int32_t>(std::strlen(m->query)));
    m->query[n] = 0;
    m->adjacent[0] = adjacency;
    m->adjacent[1] = 0;
    int rc = callServer(profile, m, IFC_PutC1011, IFC_GetC1011, IFC_IniC1011);
    if (rc != 0) return rc;
    *hits = m->no_results;
    return ZPROF_AddSet(profile, setName, m->set_number);
}

int ZSCAN_Get(AssociationProfile *profile, const Z_AttributesPlusTerm *term,
              const char *database, ScanEntry *table, int position, int *entries,
              bend_scan_status *status) {
    (void)position; // the list starts at the term
    char text[250] = "";
    char code[6] = "";
    int rc = RPNC_Scan(profile, text, sizeof text, code, database, term);
    if (rc != 0) {
        *entries = 0;
        return rc;
    }
    ZLOG_Put(ZLOG_LOG, "SCAN request %s=%s", code, text);
    return ZSCAN_Send(profile, code, text, table, entries, status);
}

int ZSCAN_Send(AssociationProfile *profile, const char *code, const char *term, ScanEntry *table,
               int *entries, bend_scan_status *status) {
    int asked = *entries;
    *entries = 0;
    CodecOwned<C1020Message> request(CDC_DescC1020); // the call's own, also while it waits for Server
    C1020Message *m = &request;
    IFC_IniC1020(m);
    DBA_PrepHeader(&m->header, "C1020", ZPROF_GetLibrary(profile));
    if (term[0] != 0) STR_CopyText(m->header.action, sizeof m->header.action, "TEXT");
    STR_CopyText(m->req_code, sizeof m->req_code, code);
    upperCase(m->req_code);
    STR_CopyText(m->req_text, sizeof m->req_text, term);
    m->no_prev_acc = 0;
    m->no_next_acc = asked;
    int rc = callServer(profile, m, IFC_PutC1020, IFC_GetC1020, IFC_IniC1020);
    if (rc != 0) {
        MEM_DataFree(&m->reply);
        return rc;
    }
    ZSCAN_ReadList(m->reply.data, static_cast<int>(m->reply.length), table);
    MEM_DataFree(&m->reply);
    // no_acc counts the entries; the list's header line comes on top of them.
    int delivered = m->no_acc > 0 ? m->no_acc : 0;
    if (delivered > asked) delivered = asked;
    *status = delivered < asked ? BEND_SCAN_PARTIAL : BEND_SCAN_SUCCESS;
    *entries = delivered;
    return 0;
}

int ZSCAN_ReadList(const char *text, int length, ScanEntry *table) {
    int at = 0, line = 0, filled = 0;
    while (text != nullptr && at < length) {
        int size = STR_Digits(text + at, 4, length - at);
        if (size <= 0) break;
        if (size > length - at) size = length - at;
        ++line;
        // Line 1, the header, is overwritten by line 2: line k fills entry k - 1.
        int entry = line >= 2 ? line - 2 : 0;
        if (table[entry].term == nullptr) break;
        ZSCAN_ReadLine(text + at + 4, size - 4, &table[entry]);
        if (line >= 2) filled = line - 1;
        at += size;
    }
    return filled;
}

void ZSCAN_ReadLine(const char *line, int length, ScanEntry *entry) {
    entry->term[0] = 0;
    entry->occurrences = 0;
    int columns = STR_Digits(line, 3, length);
    int at = 4; // the count and the layout character
    for (int c = 0; c < columns && at < length; ++c) {
        int size = STR_Digits(line + at, 4, length - at);
        if (size < kColumnHead) break;
        int textAt = at + kColumnHead;
        int n = size - kColumnHead;
        if (textAt > length) break;
        if (n > length - textAt) n = length - textAt;
        int kept = IFC_TrimmedLength(line + textAt, n);
        if (kept > kColumnText) kept = kColumnText;
        // Server's list ends each line with an empty column after the term's: a column
        // without text leaves the term as it is.
        if (kept > 0 || c == 0) {
            std::memcpy(entry->term, line + textAt, static_cast<size_t>(kept));
            entry->term[kept] = 0;
        }
        if (c == 0) entry->occurrences = std::strtol(entry->term, nullptr, 10);
        at += size;
    }
}

int ZSORT_Keys(const AssociationProfile *profile, const Z_SortKeySpecList *sequence,
               char codes[3][6], char *letter) {
    if (sequence == nullptr || sequence->num_specs <= 0) return 237;
    for (int i = 1; i <= sequence->num_specs && i <= 3; ++i) {
        const Z_SortKeySpec *key = sequence->specs[i - 1];
        long relation = key->sortRelation != nullptr ? static_cast<long>(*key->sortRelation) : -1;
        if (relation == Z_SortKeySpec_ascending)
            *letter = 'A';
        else if (relation == Z_SortKeySpec_descending)
            *letter = 'D';
        else
            return 214;
        const Z_SortElement *element = key->sortElement;
        if (element == nullptr) return 237;
        if (element->which == Z_SortElement_databaseSpecific) return 210;
        if (element->which != Z_SortElement_generic || element->u.generic == nullptr) return 237;
        const Z_SortKey *sortKey = element->u.generic;
        int number = 0;
        switch (sortKey->which) {
        case Z_SortKey_sortField:
            ZLOG_Put(ZLOG_DEBUG, "Sort: key %d is of type sortField", i);
            number = ZPROF_SortKeyByName(profile, sortKey->u.sortField);
            if (number == 0) return 207;
            ZLOG_Put(ZLOG_DEBUG, "Sort: '%s' mapped to Korvella sort format '%d'",
                     sortKey->u.sortField, number);
            break;
        case Z_SortKey_elementSpec:
            ZLOG_Put(ZLOG_DEBUG, "Sort: key %d is of type elementSpec", i);
            return 207;
        case Z_SortKey_sortAttributes:
            ZLOG_Put(ZLOG_DEBUG, "Sort: key %d is of type sortAttributes", i);
            number = sortKey->u.sortAttributes != nullptr
                         ? ZPROF_SortKeyByAttr(profile, sortKey->u.sortAttributes->list)
                         : 0;
            if (number == 0) return 207;
            ZLOG_Put(ZLOG_DEBUG, "Sort: mapped to Korvella sort format '%d'", number);
            break;
        default:
            continue; // passed over
        }
        std::snprintf(codes[i - 1], 6, "%02d", number % 100);
    }
    return 0;
}

int ZSORT_Run(AssociationProfile *profile, const char *setName,
              const Z_SortKeySpecList *sequence) {
    long number = 0;
    if (ZPROF_GetSet(profile, setName, &number, nullptr) != 0) return 30;
    CodecOwned<C1021Message> request(CDC_DescC1021); // the call's own, also while it waits for Server
    C1021Message *m = &request;
    IFC_IniC1021(m);
    DBA_PrepHeader(&m->header, "C1021", ZPROF_GetLibrary(profile));
    m->set_number = static_cast<int32_t>(number);
    char letter = 'A';
    int rc = ZSORT_Keys(profile, sequence, m->sort_code, &letter);
    if (rc != 0) return rc;
    m->sequence[0] = letter;
    m->sequence[1] = 0;
    return callServer(profile, m, IFC_PutC1021, IFC_GetC1021, IFC_IniC1021);
}

namespace {

// Server's record format for the requested syntax and the library's RecordSyntax: "MARC21"
// for USMARC and a syntax beginning "MARC", "MAB2" for MAB and one beginning "MAB"; else none.
const char *recordFormat(const char *library, const Odr_oid *syntax) {
    const char *recordSyntax = setting(library, "RecordSyntax");
    if (syntax != nullptr && oid_oidcmp(syntax, yaz_oid_recsyn_mab) == 0) {
        if (std::strncmp(recordSyntax, "MAB", 3) == 0) return "MAB2";
    } else if (syntax != nullptr && oid_oidcmp(syntax, yaz_oid_recsyn_usmarc) == 0) {
        if (std::strncmp(recordSyntax, "MARC", 4) == 0) return "MARC21";
    }
    return nullptr;
}

// The fetch request of a set's entry in the format.
void fetchRequest(C3008Message *m, const char *library, long set, int position, const char *format) {
    IFC_IniC3008(m);
    DBA_PrepHeader(&m->header, "C3008", library);
    m->set_number = static_cast<int32_t>(set);
    m->set_entry = position;
    STR_CopyText(m->format, sizeof m->format, format);
    STR_CopyText(m->translate, sizeof m->translate, setting(library, "TranslOut"));
    upperCase(m->translate);
}

} // namespace

int ZFETCH_Get(AssociationProfile *profile, const char **database, const char *setName,
               int position, const Odr_oid *syntax, int *lastInSet, char *buffer, int *length) {
    *length = 0;
    buffer[0] = 0;
    long number = 0;
    if (ZPROF_GetSet(profile, setName, &number, database) != 0) return 30;
    const char *library = ZPROF_GetLibrary(profile);
    const char *format = recordFormat(library, syntax);
    if (format == nullptr) return 239;

    std::string ahead;
    if (takePrefetched(profile, prefetchKey(number, position, format), ahead)) {
        // A text of five characters or fewer is no record (see below).
        int n = ahead.size() > 5 ? static_cast<int>(ahead.size()) : 0;
        if (n > ZFETCH_RECORD_MAX) n = ZFETCH_RECORD_MAX;
        std::memcpy(buffer, ahead.data(), static_cast<size_t>(n));
        *length = n;
        return 0;
    }
    CodecOwned<C3008Message> request(CDC_DescC3008); // the call's own, also while it waits for Server
    C3008Message *m = &request;
    fetchRequest(m, library, number, position, format);
    int rc = callServer(profile, m, IFC_PutC3008, IFC_GetC3008, IFC_IniC3008);
    if (rc == 0) {
        *lastInSet = m->last_in_set;
        // A text of five characters or fewer is no record: delivered empty.
        if (m->reply.data != nullptr && m->reply.length > 5) {
            int n = static_cast<int>(m->reply.length);
            if (n > ZFETCH_RECORD_MAX) n = ZFETCH_RECORD_MAX;
            std::memcpy(buffer, m->reply.data, static_cast<size_t>(n));
            *length = n;
        }
    }
    MEM_DataFree(&m->reply);
    return rc;
}

void ZFETCH_Present(AssociationProfile *profile, const char *setName, int start, int count,
                    const Odr_oid *syntax) {
    prefetched.erase(profile);
    long number = 0;
    const char *database = nullptr;
    if (count < 2 || start < 1 || ZPROF_GetSet(profile, setName, &number, &database) != 0) return;
    const char *library = ZPROF_GetLibrary(profile);
    const char *format = recordFormat(library, syntax);
    if (format == nullptr) return;
    if (count > ZFETCH_PRESENT_AHEAD) count = ZFETCH_PRESENT_AHEAD;

    // One request for the range: Server's reply holds each entry as five digits of its
    // record's length and the record (length 0: that entry's own fetch asks for it).
    CodecOwned<C3008Message> request(CDC_DescC3008); // the call's own, also while it waits for Server
    C3008Message *m = &request;
    fetchRequest(m, library, number, start, format);
    STR_CopyText(m->header.action, sizeof m->header.action, "RANGE");
    std::snprintf(m->header.message_text, sizeof m->header.message_text, "COUNT=%d", count);
    int rc = callServer(profile, m, IFC_PutC3008, IFC_GetC3008, IFC_IniC3008);
    std::vector<std::string> records;
    if (rc == 0) ZFETCH_ReadRange(m->reply.data, static_cast<int>(m->reply.length), count, records);
    MEM_DataFree(&m->reply);
    auto &ready = prefetched[profile];
    for (size_t i = 0; i < records.size(); ++i)
        if (!records[i].empty())
            ready.emplace(prefetchKey(number, start + static_cast<int>(i), format), std::move(records[i]));
}

int ZFETCH_ReadRange(const char *text, int length, int count, std::vector<std::string> &records) {
    records.clear();
    int at = 0;
    while (text != nullptr && static_cast<int>(records.size()) < count && at < length) {
        int size = STR_Digits(text + at, 5, length - at);
        if (size < 0 || size > length - at - 5) break; // cut short, or no range's reply
        records.emplace_back(text + at + 5, static_cast<size_t>(size));
        at += 5 + size;
    }
    return static_cast<int>(records.size());
}
