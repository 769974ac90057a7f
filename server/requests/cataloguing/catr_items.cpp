// Item requests: the item list of a title (C0901), item fields read and changed through the
// C0902 fixed-field table, an item's label (C0903), the binding check (C0905), a new holdings
// record for an item (C0910), linking (C0911) and unlinking (C0913) an item and a holdings
// record, and the holdings list of a title (C0912).
//
// A title is a record of BIBLS, its items records of ITEMS reached through the access link
// BIBLS and numbered within the title by their sequence; a holdings record is one of HOLDG.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/item.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/foundation/str.h"
#include "server/foundation/uti.h"
#include "server/interchange/report/xprt.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/cataloguing/catr_items.h"
#include "server/requests/cataloguing/frame.h"
#include "server/circulation/ciu.h"
#include "server/services/util/dsp.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int32_t PAGE_LINES = 40; // item list lines of one C0901 page

struct ItemRecord {
    Record rec{};
    ~ItemRecord() { REC_Free(&rec); }
};

struct ItemIds {
    IdList l{};
    ItemIds() { LST_Alloc(&l, 0); }
    ~ItemIds() { LST_Free(&l); }
};

struct ItemSet {
    ResultSet set{};
    int rc = 0;
    ItemSet() { rc = SET_Prepare(&set); }
    ~ItemSet() {
        if (rc == 0) SET_Free(&set);
    }
};

// The item's field of its holdings link: the link field of the items' link into the holdings
// file as the dictionary defines it, "HOL$L" when it defines none.
const char *holdingsField() {
    static std::string ref;
    ref = UTL_LinkField("ITEMS", "HOLDG", "HOL$L");
    return ref.c_str();
}

// The title must be a stored record of BIBLS; ITEMS is current afterwards.
int checkTitle(long title) {
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    ItemRecord rec;
    rc = UTL_ReadRecord(static_cast<uint32_t>(title), &rec.rec);
    if (rc != 0) return rc;
    return UTL_SetFile("ITEMS");
}

// The item of (title, sequence) read for an update: 0 with ITEMS current, or the look-up's
// negative result.
int readItem(long title, long sequence, Record *rec) {
    long id = 0;
    int rc = UTL_GetMexId(title, sequence, &id);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    return UTL_ReadRecord(static_cast<uint32_t>(id), rec);
}

// The keys of a binding screen's page (action "BIND", sort text "ITEM-BIND"): each line's
// key, the item's record number, becomes the six-digit item sequence, a blank and a
// four-digit sort number (the line's place in the list, from start), by which the screen
// orders its bind list. Lines that would leave the data's 50000 characters are dropped;
// *lines counts those kept.
int bindKeys(DataBuffer *data, int32_t start, int *lines) {
    if (data->data == nullptr) return 0;
    const std::string in(data->data, data->length);
    std::string out;
    size_t at = 0;
    int entry = 0, kept = 0;
    while (at + 4 <= in.size()) {
        const std::string digits = in.substr(at, 4);
        if (digits.find_first_not_of("0123456789") != std::string::npos) break;
        size_t n = static_cast<size_t>(std::atoi(digits.c_str()));
        if (n < 4 || at + n > in.size()) break;
        std::string text = in.substr(at + 4, n - 4);
        at += n;
        if (entry++ > 0 && text.size() >= 9 &&
            text.find_first_not_of("0123456789", text.size() - 9) == std::string::npos) {
            long title = 0, sequence = 0;
            uint32_t id = static_cast<uint32_t>(std::strtoul(text.c_str() + text.size() - 9, nullptr, 10));
            ACC_GetSeq(COMM.current_file, "BIBLS", nullptr, id, &title, &sequence);
            char key[16];
            std::snprintf(key, sizeof key, "%06ld %04d", sequence % 1000000,
                          (start + entry - 2) % 10000);
            text = text.substr(0, text.size() - 9) + key;
        }
        char length[8];
        std::snprintf(length, sizeof length, "%04zu", text.size() + 4);
        if (text.size() + 4 > 9999 || out.size() + text.size() + 4 > 50000) break;
        out += length + text;
        if (entry > 1) ++kept;
    }
    *lines = kept;
    MEM_DataClear(data);
    if (MEM_DataMove(data, static_cast<uint32_t>(out.size() + 1), out.c_str()) != 0)
        return SET_E_MEMORY;
    data->length -= 1; // the terminator stays behind the text
    return 0;
}

} // namespace

// ---- C0901 item list of a title ----

int REQ_C0901(C0901Message &m, char *) {
    int rc = checkTitle(m.doc_number);
    if (rc != 0) return rc;
    ItemSet items;
    if (items.rc != 0) return items.rc;
    rc = ACC_GetIdn(COMM.current_file, "BIBLS", static_cast<uint32_t>(m.doc_number), 0,
                    &items.set.ids);
    if (rc != 0) return rc;

    // A serial title whose pattern groups by volume ("V") or year ("Y") lists only the items
    // of the requested item's volume or year.
    ItemRecord pattern;
    if (m.item_sequence != 0 && SER_ReadPubl(m.doc_number, &pattern.rec) == 0) {
        char kind[8] = "";
        RCS_Get(&pattern.rec, "200", kind, sizeof kind);
        const char *code = kind[0] == 'V' ? "A82" : kind[0] == 'Y' ? "A85" : nullptr;
        ItemRecord item;
        if (code != nullptr &&
            CIU_ReadMexRec(m.doc_number, m.item_sequence, nullptr, &item.rec) == 0) {
            char value[21] = "";
            RCS_Get(&item.rec, code, value, sizeof value);
            if (UTL_SetFile("ITEMS") == 0 && value[0] != 0) UTL_Filter(value, code, &items.set);
        }
    }
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;

    uint32_t held = 0;
    SET_Count(&items.set, &held);
    int32_t count = static_cast<int32_t>(held);
    m.total_no_lines = count;
    m.no_lines = std::min(count, PAGE_LINES);
    if (m.start == 0) m.start = 1;
    if (m.line_number == 0) m.line_number = 1;

    const uint16_t code = static_cast<uint16_t>(std::atol(m.sort_key));
    if (code != 0) {
        const uint16_t keys[SRT_MAX_KEYS] = {code, 0, 0, 0};
        SRT_Set(&items.set, keys, 'A');
    }
    std::string form = STR_TrimEnd(m.header.action);
    int lines = m.no_lines;
    rc = FRM_List(&items.set, form.empty() ? "ALTFORM" : form.c_str(), m.start, &m.data, &lines,
                  'L');
    if (rc == 0 && form == "BIND" && STR_TrimEnd(m.sort_key) == "ITEM-BIND" &&
        (rc = UTL_SetFile("ITEMS")) == 0)
        rc = bindKeys(&m.data, m.start, &lines);
    m.no_lines = lines;
    if (m.item_sequence != 0) {
        int line = m.line_number;
        UTL_SetLineNumber(m.doc_number, m.item_sequence, "BIBLS", "ITEMS", &items.set.ids, &line);
        m.line_number = line;
    }
    return rc;
}

// ---- C0902 item fields ----
//
// Rows of the request table (IFC_GetFixC0902): 0 BIB$L and 1 BIB$s name the item of "GET"
// and the title of "CHANGE"; 2 to 12 the old values that select the items to change; 13 to
// 22 the new values; 23 a flag without field; 24 the count of the item sequences that follow.

namespace {

constexpr int OLD_FIRST = 2, OLD_ROWS = 11, NEW_FIRST = 13, NEW_ROWS = 10;

// An item's current values, row by row against the old values of the request (the last row
// compares A41 with the request's old A41).
struct MatchTable {
    int32_t hol = 0, a63 = 0;
    char f105[6]{}, sub[6]{}, a95[3]{}, a97[3]{}, a85[21]{}, a82[21]{}, f100t[2]{}, f100a[81]{},
        a41[6]{};
    FixedField rows[OLD_ROWS + 1] = {
        {&hol, 'N', 9, 0, "HOL$L", 0},   {&a63, 'N', 5, 0, "A63", 0},
        {f105, 'X', 5, 0, "105", 0},     {sub, 'X', 5, 0, "SUB", 0},
        {a95, 'X', 2, 0, "A95", 0},      {a97, 'X', 2, 0, "A97", 0},
        {a85, 'X', 20, 0, "A85", 0},     {a82, 'X', 20, 0, "A82", 0},
        {f100t, 'X', 1, 0, "100$t", 0},  {f100a, 'X', 80, 0, "100$a", 0},
        {a41, 'X', 5, 0, "A41", 0},      {nullptr, 0, 0, 0, nullptr, 0},
    };
};

// A text row's value without the blanks that pad it: those of the wire, or those that pad a
// fixed-length field of the record to its length.
std::string textOf(const FixedField &row) {
    std::string s(static_cast<const char *>(row.value),
                  static_cast<size_t>(std::max(row.length, 0)));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// An old value that is set must be set on the item and equal; an empty one matches anything.
// Texts are compared without their trailing blanks.
bool rowMatches(const FixedField &old, const FixedField &item) {
    if (old.length <= 0) return true;
    if (item.length <= 0) return false;
    if (old.kind == 'N')
        return *static_cast<const int32_t *>(old.value) == *static_cast<const int32_t *>(item.value);
    const std::string wanted = textOf(old);
    return wanted.empty() || wanted == textOf(item);
}

bool onlyZ(const char *text, int length) {
    for (int i = 0; i < length; ++i)
        if (text[i] != 'Z') return false;
    return true;
}

// Applies the new values that count to the item; the number of changes made, or a negative
// result of the record layer.
int applyNewValues(Record *rec, FixedField *table) {
    int changed = 0;
    for (int i = NEW_FIRST; i < NEW_FIRST + NEW_ROWS; ++i) {
        FixedField *row = &table[i];
        bool remove = false;
        if (row->kind == 'N') {
            int32_t value = *static_cast<int32_t *>(row->value);
            if (value == 0) continue;
            remove = value < 0;
        } else {
            const char *text = static_cast<const char *>(row->value);
            int length = static_cast<int>(std::strlen(text));
            while (length > 0 && text[length - 1] == ' ')
                --length;
            if (length == 0 || onlyZ(text, length)) continue;
            remove = text[0] == '-';
            row->length = length;
        }
        FixedField *present = FIX_DupField(row);
        bool has = FIX_GetField(rec, present) == 0 && present->length > 0;
        int rc = 0;
        if (remove) {
            if (!has) continue;
            rc = FIX_DeleteField(rec, row);
        } else {
            if (row->kind == 'N') row->length = row->width;
            rc = has ? FIX_WriteField(rec, row) : FIX_InsertField(rec, row);
        }
        if (rc < 0) return rc;
        ++changed;
    }
    return changed;
}

// Items of a CHANGE that matched the selection and that were stored changed.
struct ChangeCounts {
    int matched = 0, changed = 0;
};

// One collected item of a CHANGE: left alone unless it matches and its sublibrary is the
// user's to act for. 0, or the failed update's result.
int changeItem(uint32_t id, FixedField *table, ChangeCounts &counts) {
    ItemRecord item;
    if (UTL_SetFile("ITEMS") != 0 || UTL_ReadRecord(id, &item.rec) != 0) return 0;
    MatchTable match;
    match.rows[0].ref = table[OLD_FIRST].ref;
    if (FIX_ReadRecord(&item.rec, match.rows) < 0) return 0;
    if (UTL_CheckSubPerm(STR_TrimEnd(match.sub).c_str()) != 0) return 0;
    for (int i = 0; i < OLD_ROWS; ++i)
        if (!rowMatches(table[OLD_FIRST + i], match.rows[i])) return 0;
    ++counts.matched;
    int changed = applyNewValues(&item.rec, table);
    if (changed < 0) return changed;
    if (changed == 0) return 0;
    int rc = UTL_UpdateRecord(&item.rec);
    if (rc == 0) ++counts.changed;
    return rc;
}

int changeItems(C0902Message &m, FixedField *table) {
    if (m.no_items < 0 || static_cast<uint32_t>(m.no_items) > m.item_sequences.count)
        return CATR_ITEM_COUNT_TOO_HIGH;
    int rc = checkTitle(m.bib_link);
    if (rc != 0) return rc;
    ItemIds ids;
    if (m.no_items > 0) {
        // Every listed item must exist before anything is changed.
        for (int32_t k = 0; k < m.no_items; ++k) {
            long id = 0;
            rc = UTL_GetMexId(m.bib_link, m.item_sequences.ids[k], &id);
            if (rc != 0) return rc;
            LST_Put(&ids.l, static_cast<int32_t>(id));
        }
        if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    } else {
        rc = ACC_GetIdn(COMM.current_file, "BIBLS", static_cast<uint32_t>(m.bib_link), 0, &ids.l);
        if (rc != 0) return rc;
    }
    // Every item is tried; the result is the first update that failed. A success answers the
    // items matched and the items changed as two five-digit numbers in the error text.
    int first = 0;
    ChangeCounts counts;
    for (uint32_t k = 0; k < ids.l.count; ++k) {
        int one = changeItem(static_cast<uint32_t>(ids.l.ids[k]), table, counts);
        if (one != 0 && first == 0) first = one;
    }
    if (first == 0)
        std::snprintf(m.header.error_text, sizeof m.header.error_text, "%05d%05d",
                      std::min(counts.matched, 99999), std::min(counts.changed, 99999));
    return first;
}

} // namespace

int REQ_C0902(C0902Message &m, char *) {
    FixedField *table = IFC_GetFixC0902();
    // The holdings rows name the dictionary's link field for the request's length.
    struct Rows {
        FixedField *table;
        const char *saved[2];
        explicit Rows(FixedField *t) : table(t), saved{t[OLD_FIRST].ref, t[NEW_FIRST].ref} {
            t[OLD_FIRST].ref = t[NEW_FIRST].ref = holdingsField();
        }
        ~Rows() {
            table[OLD_FIRST].ref = saved[0];
            table[NEW_FIRST].ref = saved[1];
        }
    } rows(table);
    if (std::strncmp(m.header.action, "GET", 3) == 0) {
        int32_t title = m.bib_link, sequence = m.bib_s;
        int rc = CIU_ReadMexFix(title, sequence, nullptr, table);
        if (m.bib_link == 0) m.bib_link = title;
        if (m.bib_s == 0) m.bib_s = sequence;
        return rc;
    }
    if (std::strncmp(m.header.action, "CHANGE", 6) == 0) return changeItems(m, table);
    return 0;
}

// ---- C0903 item label ----

int REQ_C0903(C0903Message &m, char *) {
    long id = 0;
    int rc = UTL_GetMexId(m.doc_number, m.item_sequence, &id);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    char name[XPRT_NAME_MAX + 1] = "";
    if ((rc = XPRT_Param(XPRT_OPT_FILE, name)) != 0) return rc;
    // The client fetches the label by the name answered: its real path, without "..".
    std::string fetchable = UTI_FetchablePath(name, sizeof m.prtfile - 1);
    if (fetchable.empty()) fetchable = name;
    // A name the reply cannot carry whole would send the client to another file.
    if (fetchable.size() >= sizeof m.prtfile) return XPRT_E_OPEN;
    std::memcpy(m.prtfile, fetchable.c_str(), fetchable.size() + 1);
    return XPRT_Record(static_cast<int32_t>(id), nullptr, "ETIKETT");
}

// ---- C0905 binding check ----

int REQ_C0905(C0905Message &m, char *) {
    if (m.no_items <= 1) return CATR_BIND_TOO_FEW;
    for (int32_t k = 0; k < m.no_items; ++k) {
        ItemRecord item;
        int rc = CIU_ReadMexRec(m.doc_number, m.item_sequence[k], nullptr, &item.rec);
        if (rc == 0) rc = SER_ItemForBinding(&item.rec);
        if (rc == 0 || rc == CATR_BIND_PASSED) continue;
        char place[16];
        std::snprintf(place, sizeof place, "%d", k + 1);
        IFC_AddMesgParm(&m.header, 0, place);
        return rc;
    }
    return 0;
}

// ---- C0910 new holdings record, C0911 link, C0913 unlink ----

int REQ_C0910(C0910Message &m, char *) {
    m.bib_doc_number = m.doc_number;
    std::snprintf(m.library, sizeof m.library, "%s", m.header.library);
    // The item and its link are checked first, so that a refusal leaves no holdings behind.
    ItemRecord item;
    int rc = readItem(m.doc_number, m.item_sequence, &item.rec);
    if (rc != 0) return rc;
    long linked = 0;
    RCS_GetLong(&item.rec, holdingsField(), &linked);
    if (linked != 0) return CATR_ITEM_HAS_LINK;

    if ((rc = UTL_SetFile("HOLDG")) != 0) return rc;
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *file = COMM.current_file;
    std::snprintf(m.hol_base, sizeof m.hol_base, "%.1s-%.3s", pool->name, file->name);
    ItemRecord holding;
    if ((rc = REC_Init(&holding.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
    // The title link under the pool's own field, so that the title lists the new holdings.
    RCS_PutLong(&holding.rec, UTL_LinkField("HOLDG", "BIBLS", "BIB$L").c_str(), m.doc_number);
    RCS_Put(&holding.rec, "SUB", COMM.sublibrary);
    rc = REC_Prepare(pool->dd_pool, file->dd_file, &holding.rec, 'N');
    if (rc >= 0) rc = REC_Insert(pool->dd_pool, file->dd_file, &holding.rec);
    if (rc < 0) return rc;
    m.hol_doc_number = static_cast<int32_t>(holding.rec.id);

    if ((rc = UTL_SetFile("ITEMS")) == 0 &&
        (rc = RCS_PutLong(&item.rec, holdingsField(), m.hol_doc_number)) >= 0)
        rc = UTL_UpdateRecord(&item.rec);
    if (rc < 0) {
        // The item keeps no link: the holdings record made for it goes again.
        if (UTL_SetFile("HOLDG") == 0) UTL_DeleteRecord(&holding.rec);
        m.hol_doc_number = 0;
        return rc;
    }
    return 0;
}

int REQ_C0911(C0911Message &m, char *) {
    ItemRecord item;
    int rc = readItem(m.doc_number, m.item_sequence, &item.rec);
    if (rc != 0) return rc;
    long linked = 0;
    RCS_GetLong(&item.rec, holdingsField(), &linked);
    if (linked != 0) return CATR_ITEM_HAS_LINK;
    if ((rc = RCS_PutLong(&item.rec, holdingsField(), m.hol_doc_number)) < 0) return rc;
    return UTL_UpdateRecord(&item.rec);
}

int REQ_C0913(C0913Message &m, char *) {
    ItemRecord item;
    int rc = readItem(m.doc_number, m.item_sequence, &item.rec);
    if (rc != 0) return rc;
    long linked = 0;
    RCS_GetLong(&item.rec, holdingsField(), &linked);
    if (linked == 0) return CATR_ITEM_NO_LINK;
    if ((rc = RCS_Delete(&item.rec, holdingsField())) < 0) return rc;
    return UTL_UpdateRecord(&item.rec);
}

// ---- C0912 holdings list of a title ----

int REQ_C0912(C0912Message &m, char *) {
    ItemIds holdings;
    int rc = UTL_GetLinkList(static_cast<uint32_t>(m.doc_number), "HOL", nullptr, &holdings.l);
    if (rc != 0 && holdings.l.count == 0) return rc;
    std::reverse(holdings.l.ids, holdings.l.ids + holdings.l.count);

    m.no_lines = static_cast<int32_t>(holdings.l.count);
    if ((rc = UTL_SetFile("HOLDG")) != 0) return rc;
    m.hol_line = 1;
    std::snprintf(m.library, sizeof m.library, "%s", m.header.library);
    m.bib_doc_number = m.doc_number;

    ItemSet set;
    if (set.rc != 0) return set.rc;
    for (uint32_t k = 0; k < holdings.l.count; ++k)
        LST_Put(&set.set.ids, holdings.l.ids[k]);
    int lines = m.no_lines;
    rc = FRM_List(&set.set, "LOKLIST", 1, &m.hol_list, &lines, 'L');
    if (rc != 0) return rc;
    m.no_lines += 1;

    ItemRecord item;
    if ((rc = CIU_ReadMexRec(m.doc_number, m.item_sequence, nullptr, &item.rec)) != 0) return rc;
    long linked = 0;
    RCS_GetLong(&item.rec, holdingsField(), &linked);
    for (uint32_t k = 0; linked != 0 && k < holdings.l.count; ++k)
        if (holdings.l.ids[k] == linked) {
            m.hol_line = static_cast<int32_t>(k) + 1;
            break;
        }
    return 0;
}

// ---- Handlers ----

#define CATR_ITEM_HANDLER(CODE)                                                                  \
    int IFC_##CODE(int32_t &length, char *record) {                                              \
        return CATR_Frame<CODE##Message>(length, record, IFC_Ini##CODE, IFC_Get##CODE,            \
                                         IFC_Put##CODE, REQ_##CODE);                             \
    }

CATR_ITEM_HANDLER(C0901)
CATR_ITEM_HANDLER(C0903)
CATR_ITEM_HANDLER(C0905)
CATR_ITEM_HANDLER(C0910)
CATR_ITEM_HANDLER(C0911)
CATR_ITEM_HANDLER(C0912)
CATR_ITEM_HANDLER(C0913)

// C0902 works on the codec's one process-wide structure, which its fixed-field table points
// into; otherwise it is the same frame.
int IFC_C0902(int32_t &length, char *record) {
    C0902Message &msg = *IFC_GetReqC0902();
    IFC_IniC0902(&msg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0902(remaining, in, &msg);
    if (result >= 0) result = REQ_C0902(msg, record);
    if (result != 0) {
        char group[4];
        std::snprintf(group, sizeof group, "%.3s", msg.header.service);
        put_hdrmessage(result < 0 ? "Common" : group, &msg.header, result);
    }
    int32_t written = 0;
    char *out = record;
    IFC_PutC0902(written, out, &msg);
    length = written;
    return result;
}

void CATR_InstallItems() {
    struct Row {
        const char *code;
        ServiceHandler handler;
    };
    static const Row rows[] = {
        {"C0901", IFC_C0901}, {"C0902", IFC_C0902}, {"C0903", IFC_C0903}, {"C0905", IFC_C0905},
        {"C0910", IFC_C0910}, {"C0911", IFC_C0911}, {"C0912", IFC_C0912}, {"C0913", IFC_C0913},
    };
    for (const Row &r : rows)
        REQ_Register(r.code, r.handler);
}
