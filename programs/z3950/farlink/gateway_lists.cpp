// The gateway's list, scan and browse-entry find handlers (see gateway.h): list lines of found
// remote records, an index scan on the target kept in the browse list, and finds from
// browse-list entries.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "programs/z3950/farlink/ccl_query.h"
#include "programs/z3950/farlink/gateway.h"
#include "programs/z3950/farlink/gateway_frame.h"
#include "programs/z3950/farlink/remote.h"
#include "programs/z3950/farlink/sessions.h"
#include "server/codecs/gen/iteminfo.h"
#include "server/codecs/gen/search.h"
#include "server/codecs/gen/web.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/par.h"
#include "server/records/browse_file.h"
#include "server/records/display_formats.h"
#include "server/records/format_lookup.h"
#include "server/records/list_lines.h"
#include "server/records/result_sets.h"
#include "server/records/scan_lists.h"
#include "server/records/sorting.h"
#include "server/services/utl.h"

namespace farlink {

namespace {

constexpr int kNoEntries = -555;
constexpr int kNoMemory = -451;
constexpr int kNoFormat = -455;
constexpr int kNoHits = -703;
constexpr int kScanRefused = -37;
constexpr int kPageLines = 40;
constexpr int kDefaultScanTerms = 20;
constexpr size_t kSortTextMax = 200;

bool begins(const char *text, const char *start) {
    return std::strncmp(text, start, std::strlen(start)) == 0;
}

// The list format named after "-" and a capital letter in the action, else the default.
ApplDictFormat *listFormat(const char *action) {
    const char *dash = std::strchr(action, '-');
    if (dash == nullptr || !std::isupper(static_cast<unsigned char>(dash[1])))
        return FRM_GetListForm(nullptr);
    std::string name = dash + 1;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return FRM_GetListForm(name.c_str());
}

// What the list steps give back.
struct ListPage {
    int32_t start = 0;
    int32_t line_number = 0;
    int32_t lines = 0;
    int32_t total = 0;
};

// The list lines of entries from page.start (1 when 0), page.lines of them (all when 0, at
// most 40): the records come from the toolkit set of the first entry's set number, fetched in
// one call; a record the target does not deliver is -457 (missingEmpty false) or an empty
// record's line.
int listEntries(MessageHeader *header, const IdList &entries, ListPage &page, DataBuffer *out,
                bool missingEmpty) {
    page.total = static_cast<int32_t>(entries.count);
    COMM.list_record_count = page.total;
    if (entries.count == 0 || entries.ids == nullptr) return kNoEntries;
    if (page.start <= 0) {
        page.start = 1;
        page.line_number = 1;
    }
    if (page.lines <= 0) page.lines = page.total;
    if (page.lines > kPageLines) page.lines = kPageLines;
    int32_t setNumber = entries.ids[0] / FARLINK_ENTRY_FACTOR;
    ZOOM_connection connection = nullptr;
    int rc = SESS_Open(header, &connection, 0);
    if (rc != 0) return rc;
    ZOOM_resultset set = FARLINK_FindResultSet(connection, setNumber);
    if (set == nullptr) return kNoEntries;

    // The positions of the page's entries in the toolkit set; one fetch covers them.
    int32_t first = page.start - 1;
    int32_t count = 0;
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < page.lines && first + i < page.total; ++i) {
        int32_t entry = entries.ids[first + i];
        positions.push_back(entry / FARLINK_ENTRY_FACTOR == setNumber ? entry % FARLINK_ENTRY_FACTOR : 0);
        ++count;
    }
    // Positions past the target's result are records it does not deliver.
    size_t size = ZOOM_resultset_size(set);
    for (int32_t &p : positions)
        if (static_cast<size_t>(p) > size) p = 0;
    int32_t low = 0, high = 0;
    for (int32_t p : positions)
        if (p > 0) {
            low = low == 0 || p < low ? p : low;
            high = p > high ? p : high;
        }
    std::vector<ZOOM_record> fetched;
    if (high > 0) {
        try {
            fetched.assign(static_cast<size_t>(high - low + 1), nullptr);
        } catch (const std::bad_alloc &) {
            return kNoMemory;
        }
        ZOOM_resultset_records(set, nullptr, static_cast<size_t>(low - 1), fetched.size());
        rc = SESS_Wait(connection, header);
        if (rc == 0) rc = SESS_Error(connection, header);
        if (rc != 0) return rc;
        for (size_t i = 0; i < fetched.size(); ++i)
            fetched[i] = ZOOM_resultset_record_immediate(set, static_cast<size_t>(low - 1) + i);
    }

    ApplDictFormat *format = listFormat(header->action);
    if (format == nullptr) return kNoFormat;
    int flag = 0;
    if (format->head != 'N' && format->columns != nullptr) {
        rc = FRM_RecList(out, format, nullptr, &flag, 'L');
        if (rc < 0) return rc;
    }
    int32_t added = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t position = positions[static_cast<size_t>(i)];
        ZOOM_record record = position > 0 ? fetched[static_cast<size_t>(position - low)] : nullptr;
        Record rec{};
        rc = REC_Init(&rec, 0, REC_EXTERNAL);
        if (rc != 0) break;
        rc = FARLINK_ConvertRecord(header, record, &rec);
        if (rc == FARLINK_E_RECORD && missingEmpty) rc = 0;
        if (rc == 0) {
            rec.id = static_cast<uint32_t>(entries.ids[first + i]);
            COMM.list_record_no = page.start + i;
            rc = FRM_RecList(out, format, &rec, &flag, 'L');
            if (rc >= 0 && flag != 0) ++added;
        }
        REC_Free(&rec);
        if (rc < 0) break;
        rc = 0;
    }
    page.lines = added;
    return rc;
}

int listGiven(C0154Message &m, char *) {
    ListPage page;
    page.start = m.start;
    page.line_number = m.line_number;
    int rc = listEntries(&m.header, m.doc_numbers, page, &m.listdsp, false);
    m.start = page.start;
    m.line_number = page.line_number;
    m.no_lines = page.lines;
    m.total_no_lines = page.total;
    return rc;
}

int listSet(C1005Message &m, char *) {
    const char *action = m.header.action;
    ResultSet set{};
    const IdList *entries = &m.doc_numbers;
    if (begins(action, "SET")) {
        set.number = m.set_number;
        int rc = SET_Get(&set);
        if (rc != 0) return rc;
        char code[8] = "";
        UTL_Set2Lib(&set, code);
        std::snprintf(m.set_base, sizeof m.set_base, "%s", code);
        std::snprintf(m.query, sizeof m.query, "%s", set.query);
        DataBuffer sort{};
        if (SRT_Text(&set, &sort) == 0 && sort.data != nullptr) {
            std::string text(sort.data, sort.length);
            text = text.substr(0, std::strlen(text.c_str()));
            std::snprintf(m.sort_text, sizeof m.sort_text, "%s", text.substr(0, kSortTextMax).c_str());
        }
        MEM_DataFree(&sort);
        entries = &set.ids;
    } else if (begins(action, "DOCS")) {
        std::snprintf(m.query, sizeof m.query, "%s", "Selection");
    } else {
        return 0;
    }
    ListPage page;
    page.start = m.start;
    page.line_number = m.line_number;
    page.lines = m.no_lines;
    int rc = listEntries(&m.header, *entries, page, &m.reply, true);
    m.start = page.start;
    m.line_number = page.line_number;
    m.no_lines = page.lines;
    m.total_no_lines = page.total;
    SET_Free(&set);
    return rc;
}

// The scan's lines: the table format's header, then one line per term with its occurrences,
// the term and the supplement naming its browse-list entry.
int scanLines(C1020Message &m, ZOOM_scanset scan, const char *code, int32_t wanted) {
    ApplDictFormat *format = FRM_GetTableForm("PC_SEAR_SCAN");
    if (format == nullptr) return kNoFormat;
    int32_t lines = 0;
    if (WIN_Header(&m.reply, format, nullptr) == 0 && m.reply.length > 0) lines = 1;
    const int32_t header = lines;
    int32_t lastEntry = 0;
    int rc = 0;
    size_t size = ZOOM_scanset_size(scan);
    for (size_t i = 0; i < size && rc >= 0; ++i) {
        size_t occurrences = 0, length = 0;
        const char *term = ZOOM_scanset_term(scan, i, &occurrences, &length);
        if (term == nullptr) break;
        char count[16];
        std::snprintf(count, sizeof count, "%06d", static_cast<int>(occurrences));
        DataBuffer value{}, text{}, extra{};
        MEM_DataInit(&value, 0);
        MEM_DataInit(&text, 0);
        MEM_DataInit(&extra, 0);
        MEM_DataMove(&value, static_cast<uint32_t>(std::strlen(count)), count);
        MEM_DataMove(&text, static_cast<uint32_t>(length), term);
        int32_t entry = 0;
        rc = TMP_PutIndex(&text, nullptr, code, &entry);
        if (rc >= 0) {
            lastEntry = entry;
            char supplement[40];
            std::snprintf(supplement, sizeof supplement, "ACC  %cNN  %09ld", occurrences > 0 ? 'Y' : 'N',
                          static_cast<long>(entry));
            MEM_DataMove(&extra, static_cast<uint32_t>(std::strlen(supplement)), supplement);
            const DataBuffer *values[] = {&value, &text};
            rc = WIN_Line(&m.reply, format, WIN_KIND_DATA, 2, values, &extra);
            if (rc >= 0) ++lines;
        }
        MEM_DataFree(&value);
        MEM_DataFree(&text);
        MEM_DataFree(&extra);
    }
    // As Server's list: no_acc counts the terms, the header line comes on top of them.
    int32_t terms = lines - header;
    if (terms <= 0) return rc < 0 ? rc : 0;
    std::snprintf(m.next_link, sizeof m.next_link, "%09ld", static_cast<long>(lastEntry));
    if (terms < wanted) m.next_link[0] = 0;
    m.no_acc = terms;
    return rc < 0 ? rc : 0;
}

int scan(C1020Message &m, char *) {
    char allowed = PAR_GetChar(PAR_MAINSET, m.header.library, "Scan");
    if (allowed != 'Y' && allowed != 'y') return kScanRefused;
    int32_t wanted = m.no_prev_acc + m.no_next_acc;
    m.no_acc = 0;
    m.prev_link[0] = 0;
    m.next_link[0] = 0;
    char code[4];
    std::snprintf(code, sizeof code, "%.3s", m.req_code);
    if (begins(m.header.action, "TEXT")) {
        if (m.req_text[0] == 0) std::snprintf(m.req_text, sizeof m.req_text, "0");
    } else if (m.req_text[0] == 0) {
        DataBuffer term{};
        MEM_DataInit(&term, 0);
        int rc = TMP_GetIndex(&term, nullptr, nullptr,
                              static_cast<int32_t>(std::strtol(m.request_link, nullptr, 10)));
        if (rc < 0) {
            MEM_DataFree(&term);
            return rc;
        }
        std::string text(term.data != nullptr ? term.data : "", term.length);
        MEM_DataFree(&term);
        std::snprintf(m.req_text, sizeof m.req_text, "%s", text.c_str());
    }
    char prepared[2048];
    std::snprintf(prepared, sizeof prepared, "%s", m.req_text);
    ZUTI_PrepareQuery(prepared, sizeof prepared, "EXTTOQUERY");
    char clause[2100];
    char lowerCode[4] = "";
    for (int i = 0; i < 3 && code[i] != 0; ++i)
        lowerCode[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
    std::snprintf(clause, sizeof clause, "%.3s=%s", lowerCode, prepared);

    ZOOM_connection connection = nullptr;
    int rc = SESS_Open(&m.header, &connection, 1);
    if (rc != 0) return rc;
    char number[16];
    std::snprintf(number, sizeof number, "%d", wanted > 0 ? static_cast<int>(wanted) : kDefaultScanTerms);
    ZOOM_connection_option_set(connection, "number", number);
    ZOOM_scanset set = ZOOM_scan_ccl(connection, SESS_Bibset(&m.header), clause, m.header.error_text);
    if (set == nullptr) return SESS_E_TARGET;
    rc = SESS_Wait(connection, &m.header);
    if (rc == 0) rc = SESS_Error(connection, &m.header);
    if (rc == 0) rc = scanLines(m, set, code, wanted > 0 ? wanted : kDefaultScanTerms);
    ZOOM_scanset_destroy(set);
    return rc;
}

// The query text of browse-list entries (CODE="value" items joined by " OR ").
int entriesQuery(const int32_t *entries, int count, std::string &query) {
    IdList list{};
    if (LST_Alloc(&list, static_cast<uint32_t>(count > 0 ? count : 1)) != 0) return SET_E_MEMORY;
    for (int i = 0; i < count; ++i)
        LST_Put(&list, entries[i]);
    DataBuffer text{};
    MEM_DataInit(&text, 0);
    int rc = SCN_Query(&list, &text);
    LST_Free(&list);
    query.assign(text.data != nullptr ? text.data : "", text.length);
    query = query.c_str();
    MEM_DataFree(&text);
    return rc;
}

int findEntries(C1012Message &m, char *) {
    int count = 0;
    while (count < 100 && m.req_acc_seq[count] != 0)
        ++count;
    if (count == 0) return 0;
    std::string query;
    int rc = entriesQuery(m.req_acc_seq, count, query);
    if (rc != 0) return rc;
    int32_t set = 0, hits = 0;
    rc = FARLINK_FindCCL(&m.header, query.c_str(), &set, &hits);
    if (rc != 0) return rc;
    m.set_no = set;
    return hits == 0 ? kNoHits : 0;
}

int findEntry(C9009Message &m, char *) {
    std::string query;
    int rc = entriesQuery(&m.req_acc_seq, 1, query);
    std::snprintf(m.query, sizeof m.query, "%.250s", query.c_str());
    if (rc != 0) return rc;
    return FARLINK_FindCCL(&m.header, query.c_str(), &m.set_number, &m.no_of_docs);
}

} // namespace

int IFC_C0154(int32_t &length, char *record) {
    return GW_Frame<C0154Message>(
        length, record, IFC_IniC0154,
        [](int32_t &r, char *&c, C0154Message *m) { return IFC_GetC0154(r, c, m); },
        [](int32_t &l, char *&c, C0154Message *m) {
            int rc = IFC_PutC0154(l, c, m);
            MEM_DataFree(&m->listdsp);
            LST_Free(&m->doc_numbers);
            return rc;
        },
        listGiven);
}

int IFC_C1005(int32_t &length, char *record) {
    return GW_Frame<C1005Message>(
        length, record, IFC_IniC1005,
        [](int32_t &r, char *&c, C1005Message *m) { return IFC_GetC1005(r, c, m, 0); },
        [](int32_t &l, char *&c, C1005Message *m) {
            int rc = IFC_PutC1005(l, c, m, 0);
            MEM_DataFree(&m->reply);
            LST_Free(&m->doc_numbers);
            return rc;
        },
        listSet);
}

int IFC_C1020(int32_t &length, char *record) {
    return GW_Frame<C1020Message>(
        length, record, IFC_IniC1020,
        [](int32_t &r, char *&c, C1020Message *m) { return IFC_GetC1020(r, c, m, 0); },
        [](int32_t &l, char *&c, C1020Message *m) {
            int rc = IFC_PutC1020(l, c, m, 0);
            MEM_DataFree(&m->reply);
            return rc;
        },
        scan);
}

int IFC_C1012(int32_t &length, char *record) {
    return GW_Frame<C1012Message>(
        length, record, IFC_IniC1012,
        [](int32_t &r, char *&c, C1012Message *m) { return IFC_GetC1012(r, c, m, 0); },
        [](int32_t &l, char *&c, C1012Message *m) { return IFC_PutC1012(l, c, m, 0); }, findEntries);
}

int IFC_C9009(int32_t &length, char *record) {
    return GW_Frame<C9009Message>(
        length, record, IFC_IniC9009,
        [](int32_t &r, char *&c, C9009Message *m) { return IFC_GetC9009(r, c, m, 0); },
        [](int32_t &l, char *&c, C9009Message *m) { return IFC_PutC9009(l, c, m, 0); }, findEntry);
}

} // namespace farlink
