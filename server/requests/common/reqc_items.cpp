// The item record (C0138): read, number, create, replace, delete and bind items of a title,
// with the holdings step (call-number segments into the holdings record's 852) and the
// subscription step (the subscription named by its sequence).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "server/codecs/gen/holdings.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/usr.h"
#include "server/dictionary/usr_rights.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/records/field_references.h"
#include "server/records/linked_retrieval.h"
#include "server/records/numbering.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_checks.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/circulation/ciu.h"
#include "server/requests/common/frame.h"
#include "server/requests/common/reqc.h"
#include "server/requests/common/reqc_help.h"
#include "server/services/util/dsp.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kNotAllowed = -129;
constexpr int kNoHolding = -909;
constexpr int kOnLoan = 122;
constexpr int kNoSubscription = 113; // message of module "C03"
constexpr int kItemPermission = 3;

int permitted() {
    return USR_CheckPerm(COMM.current_user, kItemPermission);
}

// ---- The table with the pool's own link fields ----

// The rows of C0138 as the item file keeps them: the title link, its sequence and the
// holdings link under the pool's own fields.
struct ItemRows {
    std::vector<FixedField> rows;
    std::string title, sequence, holding;
    ItemRows() {
        title = REQC_LinkField("ITEMS", "BIBLS", "BIB$L");
        sequence = REQC_SequenceField("ITEMS", "BIBLS", "BIB$s");
        holding = REQC_LinkField("ITEMS", "HOLDG", "HOL$L");
        for (FixedField *r = IFC_GetFixC0138(); r->value != nullptr; ++r) {
            FixedField row = *r;
            if (row.ref != nullptr && std::strcmp(row.ref, "BIB$L") == 0) row.ref = title.c_str();
            else if (row.ref != nullptr && std::strcmp(row.ref, "HOL$L") == 0)
                row.ref = holding.c_str();
            else if (row.ref != nullptr && std::strcmp(row.ref, "BIB$s") == 0)
                row.ref = sequence.c_str();
            rows.push_back(row);
        }
        rows.push_back(FixedField{nullptr, 0, 0, 0, nullptr, 0});
    }
    FixedField *table() { return rows.data(); }
    ItemRows(const ItemRows &) = delete;
    ItemRows &operator=(const ItemRows &) = delete;
};

int controlOf(const char *ref) {
    FixedField *row = FIX_FindTag(IFC_GetFixC0138(), ref);
    return row != nullptr ? row->control_id : 0;
}

// The item sequence of stored item id (its link to the title), 0 when it has none.
long sequenceOf(long id) {
    if (UTL_SetFile("ITEMS") != 0) return 0;
    long title = 0, sequence = 0;
    ACC_GetSeq(COMM.current_file, "BIBLS", nullptr, static_cast<uint32_t>(id), &title, &sequence);
    return sequence;
}

// ---- Call-number segments ----

using Segments = std::vector<std::pair<char, std::string>>;

bool marked(const char *text) {
    return text[0] == '$' && text[1] == '$';
}

// The segments of a text that begins with "$$": each a marker "$$" and a code, then the text
// up to the next "$$" or the end.
Segments segmentsOf(const std::string &text) {
    Segments out;
    size_t at = 0;
    while (at + 2 < text.size() && text.compare(at, 2, "$$") == 0) {
        size_t begin = at + 3, next = text.find("$$", begin);
        out.emplace_back(text[at + 2], text.substr(begin, next == std::string::npos
                                                               ? std::string::npos
                                                               : next - begin));
        if (next == std::string::npos) break;
        at = next;
    }
    return out;
}

void stripMarkers(char *text, size_t size) {
    if (!marked(text)) return;
    std::string plain;
    for (const auto &s : segmentsOf(text))
        plain += s.second;
    REQC_SetText(text, size, plain);
}

std::string value(Record *rec, const std::string &ref) {
    char buf[256] = "";
    if (RCS_Get(rec, ref.c_str(), buf, 255) != 0) return "";
    return STR_Trim(buf);
}

// The holdings record's change waiting to be stored once the caller's checks have passed.
struct HoldingChange {
    REQC_Record holding;
    bool pending = false;
    int store() {
        if (!pending) return 0;
        pending = false;
        if (int rc = UTL_SetFile("HOLDG"); rc != 0) return rc;
        return UTL_UpdateRecord(&holding.rec);
    }
};

// The holdings step: the call number from the holdings record's 852, and a new 852 from the
// call number's segments when the record has no 852$h. The new field is kept in change.
int holdingsStep(C0138Message &m, HoldingChange &change) {
    if (m.hol_link == 0) {
        stripMarkers(m.f100_a, sizeof m.f100_a);
        stripMarkers(m.f107_a, sizeof m.f107_a);
        return 0;
    }
    if (UTL_SetFile("HOLDG") != 0) return kNoHolding;
    Record &h = change.holding.rec;
    if (UTL_ReadRecord(static_cast<uint32_t>(m.hol_link), &h) != 0) return kNoHolding;

    // The first 852 that has a $h, else a new one from the segments.
    int occurrence = 0, count = 0;
    for (int occ = 1; occ < 100; ++occ) {
        char probe[16];
        std::snprintf(probe, sizeof probe, "852.%d", occ);
        char buf[4];
        if (RCS_Get(&h, probe, buf, 1) != 0) break;
        count = occ;
        std::snprintf(probe, sizeof probe, "852.%d$h", occ);
        if (occurrence == 0 && RCS_Get(&h, probe, buf, 1) == 0) occurrence = occ;
    }
    if (occurrence == 0) {
        const char *source = marked(m.f100_a) ? m.f100_a : marked(m.f107_a) ? m.f107_a : nullptr;
        if (source == nullptr) return 0;
        Segments segments = segmentsOf(source);
        if (segments.empty()) return 0;
        occurrence = count + 1;
        for (size_t i = 0; i < segments.size(); ++i) {
            char ref[24];
            std::snprintf(ref, sizeof ref, "852.%d$%c", occurrence, segments[i].first);
            int rc = i == 0 ? RCS_Add(&h, ref, segments[i].second.c_str())
                            : RCS_Insert(&h, ref, segments[i].second.c_str());
            if (rc < 0) return rc;
        }
        change.pending = true;
    }
    std::string base = "852." + std::to_string(occurrence) + "$";
    std::string callNumber = value(&h, base + "k") + value(&h, base + "h") + value(&h, base + "i") +
                             value(&h, base + "m");
    if (m.extra_63[0] != 'Y') {
        REQC_SetText(m.f100_a, sizeof m.f100_a, callNumber);
        if (marked(m.f107_a)) REQC_SetText(m.f107_a, sizeof m.f107_a, callNumber);
    }
    if (STR_Trim(m.f105).empty()) REQC_SetText(m.f105, sizeof m.f105, value(&h, base + "c"));
    if (STR_Trim(m.sub_library).empty())
        REQC_SetText(m.sub_library, sizeof m.sub_library, value(&h, base + "b"));
    return 0;
}

// The subscription step: ABO$L from the title's subscription of sequence A83; a missing one is
// the warning 113 of "C03" and 20.
int subscriptionStep(C0138Message &m) {
    int rc = 0;
    if (m.a83 == 0) {
        m.abo_link = 0;
    } else {
        if ((rc = UTL_SetFile("ABONN")) != 0) return rc;
        REQC_Ids ids;
        ACC_GetIdn(COMM.current_file, "BIBLS", static_cast<uint32_t>(m.bib_link), m.a83, &ids.list);
        if (ids.list.count == 0) {
            UTL_Warning(&m.header, "C03", kNoSubscription, controlOf("A83"));
            return UTL_WARNING;
        }
        m.abo_link = ids.list.ids[0];
    }
    m.a63 = m.a83;
    return 0;
}

// ---- Operations ----

int readItem(C0138Message &m, ItemRows &rows) {
    long sequence = m.bib_s != 0 ? m.bib_s
                    : m.item_numbers.count > 0 ? m.item_numbers.ids[0]
                                               : 0;
    long bib = m.bib_link, id = 0;
    int rc = CIU_ReadMexFix(bib, sequence, &id, rows.table());
    if (rc != 0) return rc;
    m.bib_link = static_cast<int32_t>(bib);
    m.bib_s = static_cast<int32_t>(sequence);
    if (m.a63 == 0) m.a63 = m.a83;
    if (m.a83 == 0 && m.abo_link != 0 && UTL_SetFile("ABONN") == 0) {
        long title = 0, copy = 0;
        ACC_GetSeq(COMM.current_file, "BIBLS", nullptr, static_cast<uint32_t>(m.abo_link), &title,
                   &copy);
        if (title == m.bib_link) m.a83 = static_cast<int32_t>(copy);
    }
    return 0;
}

int correctItem(C0138Message &m) {
    REQC_NumberRow rows[] = {{m.f120, sizeof m.f120, "120"},
                             {m.f100_a, sizeof m.f100_a, "100$a"},
                             {m.f107_a, sizeof m.f107_a, "107$a"},
                             {m.f115, sizeof m.f115, "115"}};
    return REQC_NumberItemFields(rows, sizeof rows / sizeof rows[0]);
}

int newItem(C0138Message &m, ItemRows &rows) {
    int rc = permitted();
    if (rc != 0) return rc;
    HoldingChange change;
    if ((rc = holdingsStep(m, change)) < 0) return rc;
    if ((rc = subscriptionStep(m)) != 0) return rc;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    if (UTL_CheckSubPerm(STR_Trim(m.sub_library).c_str()) != 0) return kNotAllowed;
    // The holdings record changes only once the item may be made.
    if ((rc = change.store()) != 0) return rc;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    REQC_SetText(m.a02_a, sizeof m.a02_a, DAT_Sysdate("YYYYMMDD"));
    m.bib_s = 0; // the title link's counter gives the new item its sequence
    FIX_SetCurlen(rows.table());
    REQC_Record item;
    rc = FIX_CSInsertRecord(&item.rec, rows.table(), &m.header, "NEW");
    if (rc != 0) return rc;
    if (m.header.error_code == FIX_WARNING || item.rec.id == 0) return 0; // refused by its check
    // The stored record goes back: numbers given on insert travel to the client.
    long id = static_cast<long>(item.rec.id);
    REQC_Record stored;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    if (UTL_ReadRecord(static_cast<uint32_t>(id), &stored.rec) == 0)
        FIX_ReadRecord(&stored.rec, rows.table());
    m.bib_s = static_cast<int32_t>(sequenceOf(id));
    return 0;
}

int replaceItem(C0138Message &m, ItemRows &rows) {
    int rc = permitted();
    if (rc != 0) return rc;
    REQC_Record item;
    long id = 0;
    if ((rc = CIU_ReadMexRec(m.bib_link, m.bib_s, &id, &item.rec)) != 0) return rc;
    if (UTL_CheckSubPerm(value(&item.rec, "SUB").c_str()) != 0) return kNotAllowed;
    HoldingChange change;
    if ((rc = holdingsStep(m, change)) != 0) return rc;
    if ((rc = change.store()) != 0) return rc;
    if ((rc = subscriptionStep(m)) != 0) return rc;
    m.ord_link = 0;
    if (!STR_Trim(m.ord_a).empty()) {
        int32_t order = 0;
        if ((rc = PURVEYOR_GetOrderByNum(STR_Trim(m.ord_a).c_str(), &order)) != 0) return rc;
        m.ord_link = order;
    }
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    REQC_Record stored;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(id), &stored.rec)) != 0) return rc;
    FIX_SetCurlen(rows.table());
    return FIX_CSUpdateRecord(&stored.rec, rows.table(), &m.header, "UPD");
}

// The ids of item id's records linked through link; a link the pool does not define links
// nothing.
int linkedTo(long id, const char *link, IdList *list) {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    rc = UTL_GetLinkList(static_cast<uint32_t>(id), link, nullptr, list);
    if (rc == UTL_E_NO_LINK) {
        list->count = 0;
        return 0;
    }
    return rc;
}

// Deletes each record of list in file name (plain deletes: the records go with the item).
int deleteAll(const char *name, const IdList &list) {
    int rc = UTL_SetFile(name);
    if (rc != 0) return rc;
    ApplDictFile *file = COMM.current_file;
    for (uint32_t i = 0; i < list.count; ++i) {
        COMM.current_file = file;
        REQC_Record r;
        int read = REC_Read(COMM.current_pool->dd_pool, file->dd_file,
                            static_cast<uint32_t>(list.ids[i]), &r.rec, REC_MaxRecLen(), REC_EXTERNAL);
        if (read > 0) continue;
        if (read < 0) return read;
        COMM.current_file = file;
        if ((rc = REC_Delete(COMM.current_pool->dd_pool, file->dd_file, &r.rec)) != 0) return rc;
    }
    return 0;
}

// 0 when the user's group may delete records of file name (or when touched is false), else
// the refusal.
int mayDelete(const char *name, bool touched) {
    if (!touched) return 0;
    int rc = UTL_SetFile(name);
    if (rc != 0) return rc;
    return REC_CheckPerm(COMM.current_pool->dd_pool, COMM.current_file->dd_file, REC_DELETE);
}

// The delete check before anything is removed: only the loan record and the loan history,
// which go with the item, and with holdsGo its holds may still point to item id. 0 or the
// refusal (-905).
int deleteCheckFirst(long id, bool holdsGo) {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *items = COMM.current_file;
    ApplDictFile *loans = UTL_FindFile("LOANS"), *history = UTL_FindFile("LOANH");
    ApplDictFile *holds = holdsGo ? UTL_FindFile("HOLDS") : nullptr;
    for (ApplDictLink *link = items->links; link != nullptr; link = link->next) {
        if (link->direct != 'B' || link->dd_link == nullptr) continue;
        DataDictFile *owner = GEN_DDFile(pool->dd_pool->files, link->dd_file_no);
        if (owner == nullptr) owner = items->dd_file;
        if ((loans != nullptr && owner == loans->dd_file) ||
            (history != nullptr && owner == history->dd_file) ||
            (holds != nullptr && owner == holds->dd_file))
            continue;
        IdList ids{};
        rc = RET_GetLinkList(pool, owner, link->dd_link, static_cast<int32_t>(id), &ids, 'B');
        bool linked = rc == 0 && ids.count > 0;
        LST_Free(&ids);
        if (rc < 0) return rc;
        if (linked) return CHK_E_LINKED;
    }
    return 0;
}

// The delete check of stored item id; -905 when other records still point to it.
int deleteCheck(long id, Record *item) {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    (void)id;
    DataBuffer messages{};
    rc = CHK_Delete(&messages, item);
    bool refused = rc == 0 && messages.length > 0;
    MEM_DataFree(&messages);
    if (rc != 0) return rc;
    return refused ? CHK_E_LINKED : 0;
}

// The result flags of a DELETE after the confirmation (extra_1): loans, holds, photos, claims,
// short-term loans and full slot. The pool keeps active loans, holds and claims of these.
char *resultFlag(C0138Message &m, int k) {
    char *flags[] = {m.extra_2, m.extra_3, m.extra_4, m.extra_5, m.extra_6, m.extra_7};
    return flags[k];
}

// A DELETE confirmed with "Y" deletes despite the warnings, the item's holds with it (an
// active loan is still refused, 122); any other confirmation deletes only an item without
// dependents, and with dependents (an active loan, holds, claims) answers them in the flags
// and deletes nothing.
//
// The serials right stands in for the item right on an item of a subscription (a serial
// issue, as the issue-group deletion of C0307 deletes them): the check-in deletes what it
// received, never another item.
int deleteItem(C0138Message &m) {
    int rc = permitted();
    const bool itemRight = rc == 0;
    if (!itemRight && USR_CheckPerm(COMM.current_user, USR_RIGHT_SERIALS) != 0) return rc;
    REQC_Record item;
    long id = 0;
    if ((rc = CIU_ReadMexRec(m.bib_link, m.bib_s, &id, &item.rec)) != 0) return rc;
    if (!itemRight && std::atol(value(&item.rec, "ABO$L").c_str()) == 0) return kNotAllowed;
    if (UTL_CheckSubPerm(value(&item.rec, "SUB").c_str()) != 0) return kNotAllowed;
    const bool confirmed = m.extra_1[0] == 'Y';
    for (int k = 0; k < 6; ++k)
        REQC_SetText(resultFlag(m, k), 2, "");

    // Every check comes first, so that a refusal removes nothing.
    if ((rc = UTL_SetFile("LOANS")) != 0) return rc;
    REQC_Record loan;
    int read = REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file,
                        static_cast<uint32_t>(id), &loan.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (read < 0) return read;
    bool hasLoan = read == 0;
    const bool onLoan = hasLoan && value(&loan.rec, "100").rfind('A', 0) == 0;
    // A loan goes on whatever the answer: it is said in the flags first, refused when
    // confirmed all the same.
    if (onLoan && confirmed) return kOnLoan;
    REQC_Ids history;
    if ((rc = linkedTo(id, "LNH", &history.list)) != 0) return rc;
    REQC_Ids holds;
    if ((rc = linkedTo(id, "VOR", &holds.list)) != 0) return rc;
    if (!confirmed) {
        bool claimed = false; // the item's claims to the vendor, A50.1 to A50.10
        for (int n = 1; n <= 10 && !claimed; ++n)
            claimed = !value(&item.rec, "A50." + std::to_string(n) + "$c").empty();
        const bool dependents[6] = {onLoan, holds.list.count > 0, false, claimed, false, false};
        bool any = false;
        for (int k = 0; k < 6; ++k) {
            if (!dependents[k]) continue;
            REQC_SetText(resultFlag(m, k), 2, "Y");
            any = true;
        }
        if (any) return 0;
    }
    REQC_Record stored;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(id), &stored.rec)) != 0) return rc;
    if ((rc = deleteCheckFirst(id, confirmed)) != 0) return rc;
    // The user's group may delete in every file the deletion touches, or nothing goes.
    if ((rc = mayDelete("ITEMS", true)) != 0 || (rc = mayDelete("LOANS", hasLoan)) != 0 ||
        (rc = mayDelete("LOANH", history.list.count > 0)) != 0 ||
        (rc = mayDelete("HOLDS", confirmed && holds.list.count > 0)) != 0)
        return rc;

    if (confirmed && (rc = deleteAll("HOLDS", holds.list)) != 0) return rc;
    if (hasLoan) {
        REQC_Ids one;
        LST_Put(&one.list, static_cast<int32_t>(id));
        if ((rc = deleteAll("LOANS", one.list)) != 0) return rc;
    }
    if ((rc = deleteAll("LOANH", history.list)) != 0) return rc;
    if ((rc = deleteCheck(id, &stored.rec)) != 0) return rc;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    return UTL_DeleteRecord(&stored.rec);
}

// Removes the one loan-history entry of the item named by its record number (extra_10, the
// history sequence); an entry the item does not link answers "not found".
int deleteHistory(C0138Message &m) {
    int rc = permitted();
    if (rc != 0) return rc;
    REQC_Record item;
    long id = 0;
    if ((rc = CIU_ReadMexRec(m.bib_link, m.bib_s, &id, &item.rec)) != 0) return rc;
    if (UTL_CheckSubPerm(value(&item.rec, "SUB").c_str()) != 0) return kNotAllowed;
    REQC_Ids history;
    if ((rc = linkedTo(id, "LNH", &history.list)) != 0) return rc;
    for (uint32_t i = 0; i < history.list.count; ++i) {
        if (history.list.ids[i] != m.extra_10 || m.extra_10 <= 0) continue;
        REQC_Ids one;
        LST_Put(&one.list, m.extra_10);
        return deleteAll("LOANH", one.list);
    }
    return UTL_E_NOT_FOUND;
}

int orderItem(C0138Message &m, ItemRows &rows) {
    int32_t order = 0;
    int rc = PURVEYOR_GetOrderByNum(STR_Trim(m.ord_a).c_str(), &order);
    if (rc != 0) return rc;
    REQC_Record r;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(order), &r.rec)) != 0) return rc;
    REQC_SetText(m.sub_library, sizeof m.sub_library, value(&r.rec, "SUB"));
    REQC_SetText(m.a86, sizeof m.a86, value(&r.rec, "130"));
    std::string status = value(&r.rec, "103");
    if (status == "NEW" || status == "IP")
        REQC_SetText(m.a97, sizeof m.a97, "01");
    else if (status == "SV" || status == "RSV")
        REQC_SetText(m.a97, sizeof m.a97, "02");
    else if (status == "CLS")
        REQC_SetText(m.a97, sizeof m.a97, "03");
    FIX_SetCurlen(rows.table());
    return 0;
}

// Removes bound item `sequence` of the title with its loans, loan history and holds.
int removeBound(long bib, long sequence) {
    REQC_Record item;
    long id = 0;
    int rc = CIU_ReadMexRec(bib, sequence, &id, &item.rec);
    if (rc != 0) return rc;
    struct Step {
        const char *link;
        const char *file;
    };
    for (const Step &step : {Step{"VBU", "LOANS"}, Step{"LNH", "LOANH"}, Step{"VOR", "HOLDS"}}) {
        REQC_Ids linked;
        if ((rc = linkedTo(id, step.link, &linked.list)) != 0) return rc;
        if ((rc = deleteAll(step.file, linked.list)) != 0) return rc;
    }
    REQC_Record stored;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(id), &stored.rec)) != 0) return rc;
    if ((rc = deleteCheck(id, &stored.rec)) != 0) return rc;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    return UTL_DeleteRecord(&stored.rec);
}

int bindItems(C0138Message &m, ItemRows &rows) {
    m.a83 = 0;
    m.a63 = 0;
    FIX_SetCurlen(rows.table());
    // The bound sequences: no more than the request carried.
    std::vector<long> bound(m.item_numbers.ids, m.item_numbers.ids + m.item_numbers.count);
    long bib = m.bib_link;
    int rc = newItem(m, rows);
    if (rc != 0 || m.header.error_code == FIX_WARNING) return rc;
    for (long sequence : bound)
        if ((rc = removeBound(bib, sequence)) != 0) return rc;
    return 0;
}

int itemRecord(C0138Message &m, char *) {
    ItemRows rows;
    m.ord_link = 0;
    const char *a = m.header.action;
    if (REQC_IsAction(a, "GET")) return readItem(m, rows);
    if (REQC_IsAction(a, "CORRECT")) return correctItem(m);
    if (REQC_IsAction(a, "NEW")) return newItem(m, rows);
    if (REQC_IsAction(a, "REPLACE")) return replaceItem(m, rows);
    // The item history's delete of one history entry is no delete of the item.
    if (REQC_IsAction(a, "DELETE-HIS")) return deleteHistory(m);
    if (REQC_IsAction(a, "DELETE")) return deleteItem(m);
    if (REQC_IsAction(a, "G-O-ITEM")) return orderItem(m, rows);
    if (REQC_IsAction(a, "BIND-INFO")) return readItem(m, rows);
    if (REQC_IsAction(a, "BIND")) return bindItems(m, rows);
    return 0;
}

} // namespace

int IFC_C0138(int32_t &length, char *record) {
    return REQC_Frame(
        length, record, *IFC_GetReqC0138(), IFC_IniC0138,
        [](int32_t &r, char *&c, C0138Message *m) { return IFC_GetC0138(r, c, m, 0); },
        [](int32_t &l, char *&c, C0138Message *m) { return IFC_PutC0138(l, c, m, 0); },
        itemRecord);
}
