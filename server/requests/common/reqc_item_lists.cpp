// Item lists, lookups and tree texts: the items of a title, subscription or order (C0122), one
// item's list line (C0139), a title's tree display (C0141), shelf marks (C0142), an item's
// loan history (C0146) and holds (C0148), the tree texts of an item (C0149, C0152), of a
// subscription (C0153) and of a record (C0169), the item tree node (C0170), one item by key
// (C0174) and the item summary (C0182).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/holdings.h"
#include "server/codecs/gen/iteminfo.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/interchange/xml/xslt.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/index_entries.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/records/xml_print.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/circulation/ciu.h"
#include "server/circulation/loan.h"
#include "server/requests/common/frame.h"
#include "server/requests/common/reqc.h"
#include "server/requests/common/reqc_help.h"
#include "server/services/util/dsp.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kPage = 40;            // list lines of a page
constexpr int kShelfPage = 200;      // shelf marks of a page
constexpr int32_t kShelfBrowse = 201; // entries a shelf-mark browse reads
constexpr int kNoIndex = -507;


std::string value(Record *rec, const char *ref) {
    char buf[256] = "";
    if (RCS_Get(rec, ref, buf, 255) != 0) return "";
    return STR_Trim(buf);
}

// The links of record id of file name; a link the pool does not define links nothing.
int linksOf(const char *name, long id, const char *link, IdList *list) {
    int rc = UTL_SetFile(name);
    if (rc != 0) return rc;
    rc = UTL_GetLinkList(static_cast<uint32_t>(id), link, nullptr, list);
    if (rc == UTL_E_NO_LINK) {
        list->count = 0;
        return 0;
    }
    return rc;
}

// Reads record id of file name (external form); 0, -457 when not stored, or the read's error.
int readOf(const char *name, long id, Record *rec) {
    int rc = UTL_SetFile(name);
    if (rc != 0) return rc;
    return UTL_ReadRecord(static_cast<uint32_t>(id), rec);
}

// The loan record of item id (loans are numbered like their items): 0 read, 1 none.
int loanOf(long id, Record *rec) {
    if (UTL_SetFile("LOANS") != 0) return 1;
    int rc = REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file,
                      static_cast<uint32_t>(id), rec, REC_MaxRecLen(), REC_EXTERNAL);
    return rc == 0 ? 0 : rc < 0 ? rc : 1;
}

// A record's "TREEINFO" text after its label line, appended to out.
int treeText(DataBuffer *out, const char *label, const char *file, long id) {
    int rc = UTL_SetFile(file);
    if (rc != 0) return rc;
    if (label != nullptr) XML_Labelit(out, label);
    return XFRM_RecOut(static_cast<uint32_t>(id), nullptr, "TREEINFO", out);
}

// ---- C0122 items of a title, a subscription or an order ----

int itemList(C0122Message &m, char *) {
    const char *a = m.header.action;
    bool subscription = REQC_IsAction(a, "SUBSC"), order = REQC_IsAction(a, "ORDER");
    REQC_Ids ids;
    int rc = 0;
    if (subscription) {
        uint32_t abo = 0;
        if ((rc = UTL_GetId("BIBLS", "ABONN", static_cast<uint32_t>(m.doc_number), m.copy_sequence,
                            &abo)) != 0)
            return rc;
        rc = linksOf("ABONN", abo, "MEX", &ids.list);
    } else if (order) {
        int32_t id = 0;
        if ((rc = PURVEYOR_GetOrderByNum(STR_Trim(m.order_number).c_str(), &id)) != 0)
            return rc;
        rc = linksOf("ORDER", id, "MEX", &ids.list);
    } else {
        rc = linksOf("BIBLS", m.doc_number, "MEX", &ids.list);
    }
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    OwnedSet set{OwnedSet::Prepared};
    if ((rc = set.fill(ids.list)) != 0) return rc;
    m.total_no_lines = set.count();
    int lines = std::min<int32_t>(set.count(), kPage);
    int sortKey = std::atoi(m.sort_type);
    if (sortKey != 0) {
        uint16_t keys[2] = {static_cast<uint16_t>(sortKey), 0};
        if ((rc = SRT_Set(&set.set, keys, 0)) != 0) return rc;
        if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    }
    // The named item's place in the whole list; start 0 asks for the page that holds it.
    int line = 1;
    UTL_SetLineNumber(m.doc_number, m.item_sequence, "BIBLS", "ITEMS", &set.set.ids, &line);
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    if (m.start <= 0) m.start = (line - 1) / kPage * kPage + 1;
    rc = FRM_List(&set.set, subscription || order ? "MEXPURVEYOR" : "IT_LIST", m.start, &m.reply,
                  &lines, 'S');
    if (rc != 0) return rc;
    m.no_lines = lines;
    m.line_number = line;
    return 0;
}

// ---- C0139 one item's list line ----

int oneItem(C0139Message &m, char *) {
    long id = 0;
    int rc = UTL_GetMexId(m.doc_number, m.item_sequence, &id);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    OwnedSet set{OwnedSet::Prepared};
    REQC_Ids one;
    LST_Put(&one.list, static_cast<int32_t>(id));
    if ((rc = set.fill(one.list)) != 0) return rc;
    int lines = std::min<int32_t>(m.no_lines > 0 ? m.no_lines : kPage, kPage);
    if (m.line_number == 0) m.line_number = 1;
    if (m.start == 0) m.start = 1;
    rc = FRM_List(&set.set, "IT_LIST", m.start, &m.listdsp, &lines, 0);
    m.total_no_lines = lines;
    m.no_lines = lines;
    MEM_DataMove(&m.listdsp, 1, "");
    return rc;
}

// ---- C0141 tree display of a title ----

int titleTree(C0141Message &m, char *) {
    int lines = 0;
    int rc = FRM_Record(static_cast<uint32_t>(m.doc_number), "TREEINFO", &m.tree, &lines);
    m.no_lines = lines;
    return rc;
}

// ---- C0142 shelf marks ----

int shelfMarks(C0142Message &m, char *) {
    REQC_SetText(m.have_more, sizeof m.have_more, "N");
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    const char *index = GEN_ADName(COMM.current_pool->names, "SIGNA");
    if (index == nullptr) return kNoIndex;
    // The browse fills what its list holds: 201 entries at most.
    IdList browse{};
    if (LST_Alloc(&browse, kShelfBrowse) != 0) return SET_E_MEMORY;
    REQC_Ids keep;
    std::swap(keep.list, browse);
    std::string from = m.list_start;
    from.erase(0, std::min(from.size(), from.find_first_not_of(' ')));
    rc = IDX_GetListSeq(COMM.current_file, index, from.c_str(), m.cont_doc_number, &keep.list,
                        nullptr, 0);
    if (rc != 0) return rc;
    if (keep.list.count > static_cast<uint32_t>(kShelfBrowse)) keep.list.count = kShelfBrowse;
    OwnedSet set{OwnedSet::Prepared};
    if ((rc = set.fill(keep.list)) != 0) return rc;
    int32_t found = set.count();
    if (found == 0) return 0;
    int lines = found;
    if (lines > kShelfPage) {
        lines = kShelfPage;
        REQC_SetText(m.have_more, sizeof m.have_more, "Y");
    }
    if ((rc = FRM_List(&set.set, "SIGLIST", 1, &m.reply, &lines, 'e')) != 0) return rc;
    m.no_lines = lines + 1;
    return 0;
}

// ---- C0146 loan history, C0148 holds ----

// The list of file from start, at most a page, without line kind; total_no_lines every entry
// of the list (so that a list longer than a page pages in) and the text ended with a zero byte.
template <class Message> int pageOf(Message &m, const char *file, const IdList &ids, const char *form) {
    int rc = UTL_SetFile(file);
    if (rc != 0) return rc;
    OwnedSet set{OwnedSet::Prepared};
    if ((rc = set.fill(ids)) != 0) return rc;
    int lines = std::min<int32_t>(set.count(), kPage);
    if (m.line_number == 0) m.line_number = 1;
    if (m.start == 0) m.start = 1;
    if (lines > 0 && (rc = FRM_List(&set.set, form, m.start, &m.listdsp, &lines, 0)) != 0) return rc;
    m.no_lines = lines;
    m.total_no_lines = set.count();
    MEM_DataMove(&m.listdsp, 1, "");
    return 0;
}

int loanHistory(C0146Message &m, char *) {
    REQC_Ids items;
    int rc = 0;
    if (m.item_sequence != 0) {
        long id = 0;
        if ((rc = UTL_GetMexId(m.doc_number, m.item_sequence, &id)) != 0) return rc;
        LST_Put(&items.list, static_cast<int32_t>(id));
    } else if ((rc = linksOf("BIBLS", m.doc_number, "MEX", &items.list)) != 0) {
        return rc;
    }
    // Each item's history, newest (the highest number) first, items in set order.
    REQC_Ids history;
    for (uint32_t i = 0; i < items.list.count; ++i) {
        REQC_Ids own;
        if ((rc = linksOf("ITEMS", items.list.ids[i], "LNH", &own.list)) != 0) return rc;
        std::vector<int32_t> newestFirst(own.list.ids, own.list.ids + own.list.count);
        std::sort(newestFirst.rbegin(), newestFirst.rend());
        for (int32_t h : newestFirst)
            if (LST_Put(&history.list, h) != 0) return SET_E_MEMORY;
    }
    return pageOf(m, "LOANH", history.list, "LOANHIST");
}

int itemHolds(C0148Message &m, char *) {
    long id = 0;
    int rc = UTL_GetMexId(m.doc_number, m.item_sequence, &id);
    if (rc != 0) return rc;
    REQC_Ids holds;
    if ((rc = linksOf("ITEMS", id, "VOR", &holds.list)) != 0) return rc;
    return pageOf(m, "HOLDS", holds.list, "VORMLSTE");
}

// ---- C0149, C0152 item tree texts; C0153 subscription; C0169 record ----

int itemTreeText(long bib, long sequence, bool latestHistory, DataBuffer *out) {
    long id = 0;
    int rc = UTL_GetMexId(bib, sequence, &id);
    if (rc != 0) return rc;
    if ((rc = treeText(out, "MEXINFO", "ITEMS", id)) != 0) return rc;
    REQC_Record loan;
    if (loanOf(id, &loan.rec) != 0) return rc;
    rc = treeText(out, "VBUINFO", "LOANS", id);
    long history = 0;
    if (latestHistory) {
        if (LOAN_LatestHistory(id, &history) != 0) return rc;
    } else {
        // A history record that bears the item's link: the first of its history list.
        REQC_Ids own;
        if (linksOf("ITEMS", id, "LNH", &own.list) != 0 || own.list.count == 0) return rc;
        history = own.list.ids[0];
    }
    REQC_Record past;
    if (readOf("LOANH", history, &past.rec) != 0) return rc;
    return treeText(out, "VBUHIST", "LOANH", history);
}

int itemTree(C0149Message &m, char *) {
    return itemTreeText(m.doc_number, m.item_sequence, false, &m.infodsp);
}

int itemHistoryTree(C0152Message &m, char *) {
    return itemTreeText(m.doc_number, m.item_sequence, true, &m.infodsp);
}

int subscriptionTree(C0153Message &m, char *) {
    uint32_t id = 0;
    int rc = UTL_GetId("BIBLS", "ABONN", static_cast<uint32_t>(m.doc_number), m.copy_sequence, &id);
    if (rc != 0) return rc;
    return treeText(&m.infodsp, nullptr, "ABONN", id);
}

int recordTree(C0169Message &m, char *) {
    return XFRM_RecOut(static_cast<uint32_t>(m.doc_number), nullptr, "TREEINFO", &m.infodsp);
}

// ---- C0170 item tree node ----

int itemNode(C0170Message &m, char *) {
    long count = 0;
    int rc = CIU_CountLinked("BIBLS", "MEX", m.doc_number, nullptr, &count);
    if (rc != 0 && rc != UTL_E_NO_LINK) return rc;
    if (count > 0) std::snprintf(m.item_list_root, sizeof m.item_list_root, "(%ld)", count);
    if (m.item_sequence == 0) return 0;
    REQC_Record item;
    if ((rc = CIU_ReadMexRec(m.doc_number, m.item_sequence, nullptr, &item.rec)) != 0) return rc;
    return UTL_NodeInfo(&item.rec, m.item_root, sizeof m.item_root - 1);
}

// ---- C0174 one item by key ----

int itemByKey(C0174Message &m, char *) {
    const char *a = m.header.action;
    long id = 0;
    int rc = 0;
    if (REQC_IsAction(a, "BY-RECKEY")) {
        rc = UTL_GetMexId(m.doc_number, m.item_sequence, &id);
    } else if (REQC_IsAction(a, "BY-DOCNO")) {
        rc = UTL_GetMexId(m.doc_number, m.item_sequence, &id);
        if (rc != 0) {
            // No such item: the title's information, and no failure.
            UTL_TitInfo(m.doc_number, "BARINFO", m.bar_text, sizeof m.bar_text - 1);
            return 0;
        }
    } else if (REQC_IsAction(a, "BY-CALLNO") || REQC_IsAction(a, "BY-BARCODE")) {
        long bib = 0, sequence = 0;
        std::string key = STR_Trim(REQC_IsAction(a, "BY-CALLNO") ? m.call_no : m.barcode);
        rc = CIU_FindMexFix(key.c_str(), &bib, &sequence, &id, nullptr);
        // The barcode answered is the item's own (a record-number key comes back in the
        // form the look-up takes).
        if (REQC_IsAction(a, "BY-BARCODE")) m.barcode[0] = '\0';
        if (rc == 0) {
            m.doc_number = static_cast<int32_t>(bib);
            m.item_sequence = static_cast<int32_t>(sequence);
        }
    }
    if (rc != 0) return rc;
    REQC_Record item;
    if ((rc = readOf("ITEMS", id, &item.rec)) != 0) return rc;
    UTL_BarInfo(&item.rec, m.bar_text, sizeof m.bar_text - 1);
    if (STR_Trim(m.barcode).empty()) {
        std::string barcode = value(&item.rec, "120");
        if (barcode.empty()) {
            char key[16];
            std::snprintf(key, sizeof key, "%011ld!", id);
            barcode = key;
        }
        REQC_SetText(m.barcode, sizeof m.barcode, barcode);
    }
    if (STR_Trim(m.call_no).empty())
        REQC_SetText(m.call_no, sizeof m.call_no, value(&item.rec, "105"));
    if (m.item_sequence == 0) {
        if (UTL_SetFile("ITEMS") == 0) {
            long title = 0, sequence = 0;
            ACC_GetSeq(COMM.current_file, "BIBLS", nullptr, static_cast<uint32_t>(id), &title,
                       &sequence);
            m.item_sequence = static_cast<int32_t>(sequence);
        }
    }
    return 0;
}

// ---- C0182 item summary ----

int itemSummary(C0182Message &m, char *) {
    REQC_Record item;
    long id = 0;
    int rc = CIU_ReadMexRec(m.doc_number, m.item_sequence, &id, &item.rec);
    if (rc != 0) return rc;
    REQC_SetText(m.barcode, sizeof m.barcode, value(&item.rec, "120"));
    REQC_SetText(m.field_100a, sizeof m.field_100a, value(&item.rec, "100$a"));
    std::string status = value(&item.rec, "A95");
    REQC_SetText(m.item_status, sizeof m.item_status, status);
    std::string sub = value(&item.rec, "SUB"), collection = value(&item.rec, "105");
    std::string location = sub + (!sub.empty() && !collection.empty() ? "/" : "") + collection;
    REQC_SetText(m.location, sizeof m.location, location);
    // The circulation status is kept per sublibrary: the item's, else the user's.
    const char *permission = LENDER_GetStatusValue(
        "ItemPermission", sub.empty() ? COMM.sublibrary : sub.c_str(), status.c_str(), "LOAN");
    m.loan_allowed = permission == nullptr || permission[0] == '\0' || permission[0] == 'Y' ? 1 : 0;

    long bib = m.doc_number;
    if (bib != 0) {
        REQC_Record title;
        if (readOf("BIBLS", bib, &title.rec) == 0) {
            REC_ExpandLink(COMM.current_pool, COMM.current_file, &title.rec);
            UTL_WinDecoration(&title.rec, "PURVEYORTIT", m.title, sizeof m.title - 1);
            UTL_WinDecoration(&title.rec, "PURVEYORISBN", m.isbn, sizeof m.isbn - 1);
            UTL_WinDecoration(&title.rec, "PURVEYORAUTH", m.author, sizeof m.author - 1);
            std::string isbn = m.isbn;
            isbn.erase(std::remove(isbn.begin(), isbn.end(), '-'), isbn.end());
            REQC_SetText(m.isbn, sizeof m.isbn, isbn);
        }
    }
    REQC_Record loan;
    rc = loanOf(id, &loan.rec);
    if (rc != 0) return rc < 0 ? rc : 0;
    m.on_loan = value(&loan.rec, "100").rfind('A', 0) == 0 ? 1 : 0;
    std::string due = value(&loan.rec, "103");
    char shown[DAT_MAXTEXT] = "";
    if (!due.empty() && DAT_Convert(6, 2, due.c_str(), shown) == 0)
        REQC_SetText(m.loan_date, sizeof m.loan_date, shown);
    long patron = 0;
    if (RCS_GetLong(&loan.rec, "BOR$L", &patron) == 0 && patron != 0)
        std::snprintf(m.patron_key, sizeof m.patron_key, "%011ld!", patron);
    return 0;
}

} // namespace

// Each handler's message is its own, made for the request.
#define REQC_PLAIN(code, fn)                                                                       \
    int IFC_##code(int32_t &length, char *record) {                                                \
        CodecOwned<code##Message> msg(CDC_Desc##code);                                             \
        return REQC_Frame(length, record, msg, IFC_Ini##code, IFC_Get##code, IFC_Put##code, fn);   \
    }
#define REQC_FLAG(code, fn)                                                                        \
    int IFC_##code(int32_t &length, char *record) {                                                \
        CodecOwned<code##Message> msg(CDC_Desc##code);                                             \
        return REQC_Frame(                                                                         \
            length, record, msg, IFC_Ini##code,                                                    \
            [](int32_t &r, char *&c, code##Message *x) { return IFC_Get##code(r, c, x, 0); },      \
            [](int32_t &l, char *&c, code##Message *x) { return IFC_Put##code(l, c, x, 0); }, fn); \
    }

REQC_FLAG(C0122, itemList)
REQC_PLAIN(C0139, oneItem)
REQC_PLAIN(C0141, titleTree)
REQC_PLAIN(C0142, shelfMarks)
REQC_PLAIN(C0146, loanHistory)
REQC_PLAIN(C0148, itemHolds)
REQC_PLAIN(C0149, itemTree)
REQC_PLAIN(C0152, itemHistoryTree)
REQC_PLAIN(C0153, subscriptionTree)
REQC_PLAIN(C0169, recordTree)
REQC_FLAG(C0170, itemNode)
REQC_FLAG(C0174, itemByKey)
REQC_PLAIN(C0182, itemSummary)

void REQC_InstallItems() {
    struct Row {
        const char *code;
        ServiceHandler handler;
    };
    static const Row rows[] = {
        {"C0122", IFC_C0122}, {"C0138", IFC_C0138}, {"C0139", IFC_C0139}, {"C0141", IFC_C0141},
        {"C0142", IFC_C0142}, {"C0146", IFC_C0146}, {"C0148", IFC_C0148}, {"C0149", IFC_C0149},
        {"C0152", IFC_C0152}, {"C0153", IFC_C0153}, {"C0169", IFC_C0169}, {"C0170", IFC_C0170},
        {"C0174", IFC_C0174}, {"C0182", IFC_C0182},
    };
    for (const Row &r : rows)
        REQ_Register(r.code, r.handler);
}
