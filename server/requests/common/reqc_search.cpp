// Searches and lists of the common requests: barcode labels (C0136), the ids of a document
// search (C0140), keyword lists of patrons, vendors and budgets (C0147), a list of given
// records (C0154) and the brief title entry (C0161).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/holdings.h"
#include "server/codecs/gen/iteminfo.h"
#include "server/codecs/gen/subsinfo.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/uti.h"
#include "server/interchange/report/xprt.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/format_lookup.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/requests/common/frame.h"
#include "server/requests/common/reqc.h"
#include "server/services/util/err.h"
#include "server/services/utl.h"

namespace {

// The request as it came (the readers lower counts to what their structures hold).
const char *requestRecord = nullptr;
int32_t requestLength = 0;

constexpr int MORE_THAN_99 = 100;       // also: no brief-entry form
constexpr int NOTHING_FOUND = 101;
constexpr int QUERY_TOO_LONG = 130;     // the "#" expansion passes the query limit
constexpr int TOO_MANY_BARCODES = 131;  // more barcodes than a request holds
constexpr int FORM_TOO_LONG = 132;      // more brief-entry form lines than rows
constexpr int MAX_IDS = 100;
constexpr int MAX_BARCODES = 100;
constexpr int MAX_KEYWORD_LINES = 99;
constexpr int MAX_GIVEN_LINES = 40;
constexpr int BRIEF_ROWS = 50;
constexpr int REQUIRED_VALUE = 107; // message of module "C04"
constexpr int NO_INDEX = -142;
constexpr int32_t BARCODE_COUNT_AT = IFC_HDR_LEN + 2 + 100 + 100;
constexpr int32_t BRIEF_COUNT_AT = IFC_HDR_LEN + 5 + 9 + 9 + 10;

// The count of width 4 that the request carries at offset; 0 when it is not there.
int32_t sentCount(int32_t offset) {
    if (requestRecord == nullptr || requestLength < offset + 4) return 0;
    return std::atoi(std::string(requestRecord + offset, 4).c_str());
}

// ---- C0136 barcode labels ----

int barcodeLabels(C0136Message &m, char *) {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    // The request holds 100 barcodes: a longer list is refused, never cut.
    if (m.no_barcodes > MAX_BARCODES || sentCount(BARCODE_COUNT_AT) > MAX_BARCODES)
        return TOO_MANY_BARCODES;
    char name[XPRT_NAME_MAX + 1] = "";
    rc = XPRT_Param(XPRT_OPT_FILE, name);
    if (rc != 0) return rc;
    // The client fetches the labels by the name answered: its real path, without "..".
    std::string fetchable = UTI_FetchablePath(name, sizeof m.prtfile - 1);
    if (fetchable.empty()) fetchable = name;
    // A name the reply cannot carry whole would send the client to another file.
    if (fetchable.size() >= sizeof m.prtfile) return XPRT_E_OPEN;
    std::memcpy(m.prtfile, fetchable.c_str(), fetchable.size() + 1);
    const char *index =
        COMM.current_pool != nullptr ? GEN_ADName(COMM.current_pool->names, "VERBN") : nullptr;
    if (index == nullptr) return NO_INDEX;
    OwnedSet print{OwnedSet::Prepared};
    if (print.rc != 0) return print.rc;
    for (int i = 0; i < m.no_barcodes && i < MAX_BARCODES; ++i) {
        const char *barcode = m.barcodes[i];
        // A barcode is one quoted term; one holding a quote could end it and finds nothing.
        if (barcode[0] == 0 || std::strchr(barcode, '"') != nullptr) continue;
        std::string query = std::string(index) + " = \"" + barcode + "\"";
        OwnedSet hits{OwnedSet::Prepared};
        if (hits.rc != 0) return hits.rc;
        rc = FND_Execute(query.c_str(), &hits.set);
        if (rc < 0) return rc;
        if (hits.set.ids.count > 0 && LST_Put(&print.set.ids, hits.set.ids.ids[0]) != 0)
            return SET_E_MEMORY;
    }
    return XPRT_List(&print.set, "BARCODE");
}

// ---- C0140 document search ----

int documentSearch(C0140Message &m, char *) {
    LST_Clear(&m.doc_number);
    // "#" joins terms: the expansion is built in a text of its own size, and a query that then
    // passes the search's limit is refused rather than cut.
    std::string query;
    for (const char *c = m.request; *c != 0; ++c) {
        if (*c == '#')
            query += " AND ";
        else
            query += *c;
    }
    size_t limit = COMM.max_qry_len > 0 ? COMM.max_qry_len : CTX_MAX_QRY_LEN;
    if (query.size() > limit) return QUERY_TOO_LONG;
    OwnedSet found{OwnedSet::Prepared};
    if (found.rc != 0) return found.rc;
    int rc = FND_Execute(query.c_str(), &found.set);
    if (rc < 0) return rc;
    uint32_t count = found.set.ids.count;
    for (uint32_t i = 0; i < count && i < MAX_IDS; ++i)
        if (LST_Put(&m.doc_number, found.set.ids.ids[i]) != 0) return SET_E_MEMORY;
    if (count == 0) return NOTHING_FOUND;
    return count > 99 ? MORE_THAN_99 : 0;
}

// ---- C0147 code list by keyword ----

struct KeywordList {
    const char *name;
    const char *type;
    const char *index;
    char kind;
    uint16_t sortKey;
};
const KeywordList KEYWORD_LISTS[] = {
    {"Z303", "USERS", "BEN", 'u', 0},
    {"Z70", "VENDR", "WRD", 'B', 1},
    {"Z76", "BUDGT", "WRD", 'E', 8},
};

int keywordList(C0147Message &m, char *) {
    m.no_lines = 0;
    MEM_DataClear(&m.dsp);
    const KeywordList *row = nullptr;
    for (const KeywordList &k : KEYWORD_LISTS)
        if (std::strcmp(k.name, m.key_type) == 0) row = &k;
    if (row == nullptr) return 0;
    int rc = UTL_SetFile(row->type);
    if (rc != 0) return rc;
    OwnedSet found{OwnedSet::Prepared};
    if (found.rc != 0) return found.rc;
    std::string text = m.search_text;
    if (text.empty()) {
        int lines = 0;
        return FRM_List(&found.set, nullptr, 1, &m.dsp, &lines, row->kind);
    }
    std::string query =
        text.size() > 4 && text[3] == '=' ? text : std::string(row->index) + "=" + text;
    rc = FND_Execute(query.c_str(), &found.set);
    if (rc < 0) return rc;
    if (found.set.ids.count == 0) return 0;
    if (row->sortKey != 0) {
        const uint16_t keys[] = {row->sortKey, 0};
        SRT_Set(&found.set, keys, 'A'); // an unsorted list is still a list
    }
    int lines = static_cast<int>(std::min<uint32_t>(found.set.ids.count, MAX_KEYWORD_LINES));
    rc = FRM_List(&found.set, nullptr, 1, &m.dsp, &lines, row->kind);
    m.no_lines = lines > 0 ? lines + 1 : 0;
    return rc;
}

// ---- C0154 list of given records ----

int givenRecords(C0154Message &m, char *) {
    OwnedSet given{OwnedSet::Prepared};
    if (given.rc != 0) return given.rc;
    const IdList &ids = m.doc_numbers;
    for (uint32_t i = 0; ids.ids != nullptr && i < ids.count; ++i)
        if (LST_Put(&given.set.ids, ids.ids[i]) != 0) return SET_E_MEMORY;
    m.total_no_lines = static_cast<int32_t>(given.set.ids.count);
    if (m.line_number == 0) m.line_number = 1;
    if (m.start == 0) m.start = 1;
    int lines = std::min(m.total_no_lines, MAX_GIVEN_LINES);
    MEM_DataClear(&m.listdsp);
    // Every given number has its line, an empty one for a number that names no stored record:
    // the caller's rows are the numbers it sent, in their order.
    int rc = FRM_List(&given.set, "ALTFORM", m.start, &m.listdsp, &lines, 'L', true);
    m.no_lines = rc == 0 ? lines : 0;
    return rc;
}

// ---- C0161 brief title entry ----

// A form line's field: its tag (three characters) and subfield code.
struct FormField {
    std::string tag;
    char code = 0;
};

FormField formField(const EditNode *n) {
    FormField f;
    if (n->field_ref == nullptr) return f;
    std::string ref = n->field_ref;
    f.tag = ref.substr(0, std::min<size_t>(3, ref.find_first_of("$.")));
    size_t dollar = ref.find('$');
    if (dollar != std::string::npos && dollar + 1 < ref.size()) f.code = ref[dollar + 1];
    return f;
}

// The brief-entry form of the bibliographic file and its line count.
int briefForm(ApplDictFormat **form, int *lines) {
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    *form = FRM_GetDisplayForm("BRIEFCAT");
    *lines = 0;
    for (EditNode *n = *form != nullptr ? (*form)->tags : nullptr; n != nullptr; n = n->next)
        ++*lines;
    if (*lines == 0) return MORE_THAN_99;
    // The request has 50 rows: a longer form is refused, never cut.
    return *lines > BRIEF_ROWS ? FORM_TOO_LONG : 0;
}

int briefGet(C0161Message &m) {
    ApplDictFormat *form = nullptr;
    int lines = 0;
    m.no_entries = 0;
    int rc = briefForm(&form, &lines);
    if (rc != 0) return rc;
    int i = 0;
    for (EditNode *n = form->tags; n != nullptr; n = n->next, ++i) {
        FormField f = formField(n);
        std::snprintf(m.entry_type[i], sizeof m.entry_type[i], "BIB");
        std::snprintf(m.optional[i], sizeof m.optional[i], "%s", n->noex ? "Y" : "N");
        std::snprintf(m.tag[i], sizeof m.tag[i], "%s", f.tag.c_str());
        m.subfield[i][0] = f.code;
        m.subfield[i][1] = 0;
        const char *label = GTX_Text("Tags", n->name_text);
        std::snprintf(m.label[i], sizeof m.label[i], "%.30s", label != nullptr ? label : "");
        m.value[i][0] = 0;
    }
    m.no_entries = i;
    return 0;
}

int briefWrite(C0161Message &m) {
    if (m.no_entries > BRIEF_ROWS || sentCount(BRIEF_COUNT_AT) > BRIEF_ROWS) return FORM_TOO_LONG;
    int rows = std::max(m.no_entries, 0);
    for (int i = 0; i < rows; ++i)
        if (m.optional[i][0] == 'N' && m.value[i][0] == 0) {
            UTL_Warning(&m.header, "C04", REQUIRED_VALUE, i + 1);
            return 0;
        }
    // The record always goes into the bibliographic file and takes only the fields that the
    // form offers, whatever the header's library or the rows name.
    ApplDictFormat *form = nullptr;
    int lines = 0;
    int rc = briefForm(&form, &lines);
    if (rc != 0) return rc;
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *file = COMM.current_file;
    if (pool == nullptr || file == nullptr || pool->dd_pool == nullptr || file->dd_file == nullptr)
        return UTL_E_NO_FILE;
    Record rec{};
    rc = REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    for (int i = 0; i < rows && rc >= 0; ++i) {
        if (m.value[i][0] == 0 || m.tag[i][0] == 0) continue;
        std::string tag(m.tag[i], std::min<size_t>(3, std::strlen(m.tag[i])));
        char code = m.subfield[i][0] == ' ' ? 0 : m.subfield[i][0];
        bool offered = false;
        for (EditNode *n = form->tags; n != nullptr && !offered; n = n->next) {
            FormField f = formField(n);
            offered = f.tag == tag && f.code == code;
        }
        if (!offered) continue;
        std::string ref = code != 0 ? tag + "$" + code : tag;
        rc = RCS_Put(&rec, ref.c_str(), m.value[i]);
    }
    if (rc >= 0) rc = REC_Prepare(pool->dd_pool, file->dd_file, &rec, 'N');
    if (rc >= 0) rc = REC_Insert(pool->dd_pool, file->dd_file, &rec);
    if (rc >= 0) {
        REC_ExpandLink(pool, file, &rec);
        m.bib_link = static_cast<int32_t>(rec.id);
        m.extra_3 = static_cast<int32_t>(rec.id);
        int count = 0;
        rc = FRM_Record(rec.id, "LENDERISBD", &m.reply, &count);
        m.no_lines = count;
    }
    REC_Free(&rec);
    return rc < 0 ? rc : 0;
}

int briefEntry(C0161Message &m, char *) {
    int rc = 0;
    if (std::strncmp(m.header.action, "GET", 3) == 0)
        rc = briefGet(m);
    else if (std::strncmp(m.header.action, "WRITE", 5) == 0)
        rc = briefWrite(m);
    return rc == UTL_WARNING ? 0 : rc;
}

} // namespace

int IFC_C0136(int32_t &length, char *record) {
    CodecOwned<C0136Message> labelMsg(CDC_DescC0136);
    requestRecord = record;
    requestLength = length;
    return REQC_Frame(length, record, labelMsg, IFC_IniC0136, IFC_GetC0136, IFC_PutC0136,
                      barcodeLabels);
}

int IFC_C0140(int32_t &length, char *record) {
    CodecOwned<C0140Message> searchMsg(CDC_DescC0140);
    return REQC_Frame(
        length, record, searchMsg, IFC_IniC0140,
        [](int32_t &r, char *&c, C0140Message *m) { return IFC_GetC0140(r, c, m, 0); },
        [](int32_t &l, char *&c, C0140Message *m) { return IFC_PutC0140(l, c, m, 0); },
        documentSearch);
}

int IFC_C0147(int32_t &length, char *record) {
    CodecOwned<C0147Message> keywordMsg(CDC_DescC0147);
    return REQC_Frame(length, record, keywordMsg, IFC_IniC0147, IFC_GetC0147, IFC_PutC0147,
                      keywordList);
}

int IFC_C0154(int32_t &length, char *record) {
    CodecOwned<C0154Message> givenMsg(CDC_DescC0154);
    return REQC_Frame(length, record, givenMsg, IFC_IniC0154, IFC_GetC0154, IFC_PutC0154,
                      givenRecords);
}

int IFC_C0161(int32_t &length, char *record) {
    requestRecord = record;
    requestLength = length;
    return REQC_Frame(length, record, *IFC_GetReqC0161(), IFC_IniC0161, IFC_GetC0161,
                      IFC_PutC0161, briefEntry);
}
