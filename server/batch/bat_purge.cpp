// The purge command (PURGE) and the single-record purges of a borrower and a budget.
//
// A purge rule per record type decides whether a record may go (its selection test) and
// removes the records that depend on it before the record itself (its delete routine). PURGE
// reads the whole file, selects, lists (TEST) or deletes (DIRECT), or deletes the records of a
// list written earlier after testing each again (LIST). The run state is process-wide: the
// server and Console run one command at a time.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_checks.h"
#include "server/records/record_prep.h"
#include "server/circulation/csh.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kRightPurge = 11;   // batch position of the purge right
constexpr int kRightUpdate = 3;   // its stand-in
constexpr int kNoRule = BAT_E_PURGE_NO_RULE;      // the file has no purge rule
constexpr int kListFile = BAT_E_PURGE_LIST;    // the list file cannot be created or opened
constexpr int kRefused = BAT_E_PURGE_REFUSED;    // a single-record purge refused by the rule's test

// Util messages.
constexpr int kMsgKept = 168, kMsgDeleted = 169, kMsgRead = 170, kMsgOnLoan = 171,
              kMsgLoans = 172, kMsgHolds = 173, kMsgBalance = 174, kMsgInvoiced = 175,
              kMsgOpenOrders = 176, kMsgUnpaid = 177, kMsgNoExpiry = 178, kMsgRouting = 179,
              kMsgNoDate = 180, kMsgSelected = 181, kMsgGone = 182, kMsgListed = 183,
              kMsgOtherFile = 185, kMsgOrders = 195;

enum class Func { Direct, List, Test };

// The state of one run.
struct PurgeRun {
    Func func = Func::Direct;
    bool verbose = false;
    std::string select; // up to 100 characters, upper case
    std::string mode;   // up to 10 characters, upper case
    std::vector<uint32_t> selected, left;
    long read = 0, chosen = 0, deleted = 0;
    uint32_t current = 0;     // the record last worked on
    uint32_t failed = 0;      // the record of the deletion pass's first failure
    ApplDictFile *file = nullptr;
} run;

using SelectionTest = int (*)(Record *rec, bool *selected);
using DeleteRoutine = int (*)(Record *rec);

struct PurgeRule {
    const char *type;
    SelectionTest test;
    DeleteRoutine remove;
    const char *ref1, *ref2; // the fields that name a record in messages
};

const PurgeRule *ruleOf(const char *type);

// ---- Record helpers ----

std::string value(Record *rec, const char *ref, int size = 100) {
    std::vector<char> buf(static_cast<size_t>(size) + 1);
    if (RCS_Get(rec, ref, buf.data(), size) != 0) return "";
    return buf.data();
}

bool hasValue(Record *rec, const char *ref) { return !value(rec, ref, 1).empty(); }

// A code of a fixed-width field without the blanks that pad it ("LC " of a three-character
// status is "LC").
std::string code(Record *rec, const char *ref, int size) {
    std::string v = value(rec, ref, size);
    v.erase(v.find_last_not_of(' ') + 1);
    return v;
}

int currentYear() { return std::atoi(DAT_Sysdate("YYYY")); }

// A number text (optionally signed); false for anything else.
bool number(const std::string &text, long *out) {
    if (text.empty()) return false;
    char *end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (end == nullptr || *end != '\0') return false;
    *out = n;
    return true;
}

// The rule's file becomes current again (reading other files changes it).
void ruleFile() {
    if (run.file != nullptr) COMM.current_file = run.file;
}

// The records that link of the current file reaches from id; a link the file does not
// define reaches none.
int linked(uint32_t id, const char *link, std::vector<uint32_t> &out) {
    out.clear();
    IdList list{};
    int rc = UTL_GetLinkList(id, link, nullptr, &list);
    if (rc == UTL_E_NO_LINK) rc = 0;
    if (rc == 0)
        for (uint32_t i = 0; i < list.count; ++i) out.push_back(static_cast<uint32_t>(list.ids[i]));
    LST_Free(&list);
    return rc;
}

// Reads record id of the file of that record type in external form.
int readIn(const char *type, uint32_t id, OwnedRecord &out) {
    int rc = UTL_SetFile(type);
    if (rc != 0) return rc;
    return UTL_ReadRecord(id, &out.rec);
}

// Deletes record id of the file of that record type, with the "DEL" event or without.
int deleteIn(const char *type, uint32_t id, bool event) {
    OwnedRecord rec;
    int rc = readIn(type, id, rec);
    if (rc == UTL_E_NOT_STORED) return 0; // gone already
    if (rc != 0) return rc;
    if (event) return UTL_DeleteRecord(&rec.rec);
    rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec.rec);
    return rc < 0 ? rc : 0;
}

// Deletes every record the link of the rule's file reaches from id, stopping at the first
// failure.
int deleteLinked(uint32_t id, const char *link, const char *type, bool event) {
    ruleFile();
    std::vector<uint32_t> ids;
    int rc = linked(id, link, ids);
    for (size_t i = 0; rc == 0 && i < ids.size(); ++i) rc = deleteIn(type, ids[i], event);
    ruleFile();
    return rc;
}

// The record's description: its number, then the values of the rule's fields in brackets.
std::string describe(const PurgeRule *rule, Record *rec) {
    std::string text = BAT_Format("%ld", static_cast<long>(rec->id));
    if (rule->ref1 == nullptr) return text;
    REC_ExpandLink(COMM.current_pool, run.file, rec);
    std::string a = value(rec, rule->ref1, 50);
    std::string b = rule->ref2 != nullptr ? value(rec, rule->ref2, 50) : "";
    if (!a.empty() && !b.empty())
        text += " (" + a + " / " + b + ")";
    else if (!a.empty() || !b.empty())
        text += " (" + a + b + ")";
    if (text.size() > 100) text.resize(100);
    return text;
}

// The remark text of the rule messages.
std::string remark(Record *rec) {
    const PurgeRule *rule = ruleOf(BAT_GetFilenam());
    const char *name = run.file != nullptr ? run.file->name : "";
    std::string code;
    if (rule != nullptr && rule->ref1 != nullptr) code = value(rec, rule->ref1, 50);
    if (code.empty() && rule != nullptr && rule->ref2 != nullptr) code = value(rec, rule->ref2, 50);
    if (!code.empty()) return BAT_Format("%s Code = %s ", name, code.c_str());
    return BAT_Format("%s Ident= %ld", name, static_cast<long>(rec->id));
}

// A rule message about the record (verbose only); the record is not selected.
int refuse(Record *rec, int message, bool *selected) {
    ruleFile();
    if (run.verbose) BAT_MsgText(remark(rec).c_str(), message);
    *selected = false;
    return 0;
}

// Removes the references to record id of file type from the records that point to it
// through the file's backward links; a record that lost a subfield is stored again.
int removeBackReferences(const char *type, uint32_t id) {
    int rc = UTL_SetFile(type);
    if (rc != 0) return rc;
    ApplDictFile *file = COMM.current_file;
    DataDictPool *pool = COMM.current_pool->dd_pool;
    const std::string number = BAT_Format("%09ld", static_cast<long>(id));
    for (ApplDictLink *l = file->links; l != nullptr; l = l->next) {
        if (l->direct != 'B') continue;
        COMM.current_file = file;
        std::vector<uint32_t> ids;
        rc = linked(id, l->name, ids);
        if (rc != 0) return rc;
        DataDictFile *source = GEN_DDFile(pool->files, l->dd_file_no);
        ApplDictFile *appl = nullptr;
        for (ApplDictFile *f = COMM.current_pool->files; f != nullptr; f = f->next)
            if (f->dd_file == source) appl = f;
        if (!ids.empty() && (source == nullptr || appl == nullptr)) return UTL_E_NO_FILE;
        if (!ids.empty() && l->dd_link == nullptr) return -144;
        for (uint32_t pointing : ids) {
            COMM.current_file = appl;
            OwnedRecord rec;
            rc = UTL_ReadRecord(pointing, &rec.rec);
            if (rc != 0) return rc == UTL_E_NOT_STORED ? BAT_E_NO_RECORD : rc;
            bool changed = false;
            for (DataDictLinkTag *lt = l->dd_link->link_tags; lt != nullptr; lt = lt->next) {
                if (lt->link_tag.tag_entry == nullptr) continue;
                for (bool again = true; again;) {
                    again = false;
                    FieldDesc fld, sub;
                    FLD_Init(&fld);
                    FLD_Init(&sub);
                    while (REC_GetSource(&rec.rec, &fld, &sub, &lt->link_tag) == 0) {
                        const bool plain = lt->link_tag.subfield_entry == nullptr;
                        const FieldDesc &v = plain ? fld : sub;
                        if (std::string(reinterpret_cast<const char *>(v.data), v.length) != number)
                            continue;
                        if (plain) {
                            REC_DeleteField(&rec.rec, &fld, nullptr);
                        } else {
                            REC_DeleteField(&rec.rec, &fld, &sub);
                            // The companion subfield of the link (its sequence) goes with it.
                            if (lt->seq_tag.subfield_entry != nullptr &&
                                lt->seq_tag.tag_entry == lt->link_tag.tag_entry) {
                                FieldDesc seq;
                                FLD_Init(&seq);
                                seq.tag[0] = lt->seq_tag.subfield_entry->tag[0];
                                seq.occurrence = 1;
                                if (FLD_GetSubfield(&rec.rec, &fld, &seq) == 0)
                                    REC_DeleteField(&rec.rec, &fld, &seq);
                            }
                        }
                        changed = again = true;
                        break;
                    }
                }
            }
            if (!changed) continue;
            rc = REC_Prepare(pool, appl->dd_file, &rec.rec, 'U');
            if (rc >= 0) rc = REC_Update(pool, appl->dd_file, &rec.rec, nullptr);
            if (rc < 0) return rc;
        }
    }
    COMM.current_file = file;
    return 0;
}

// ---- Selection tests ----

// Rules 0, 1, 2, 9: nothing links to the record.
int testFree(Record *rec, bool *selected) {
    ruleFile();
    int rc = CHK_Delete(nullptr, rec);
    if (rc == CHK_E_LINKED) return refuse(rec, kMsgKept, selected);
    if (rc < 0) return rc;
    *selected = true;
    return 0;
}

// Rule 3: withdrawn items ("04") that are not on loan.
int testItem(Record *rec, bool *selected) {
    *selected = false;
    if (value(rec, "A97", 2) != "04") return 0;
    OwnedRecord loan;
    int rc = readIn("LOANS", rec->id, loan);
    ruleFile();
    if (rc == 0 && value(&loan.rec, "100", 1) == "A") return refuse(rec, kMsgOnLoan, selected);
    if (rc != 0 && rc != UTL_E_NOT_STORED) return rc;
    *selected = true;
    return 0;
}

bool isDate(const std::string &d) { return d.size() == 8 && d != "00000000" && DAT_Check(6, d.c_str()) == 0; }

// Rule 4: borrowers without activity and without anything open.
int testBorrower(Record *rec, bool *selected) {
    *selected = false;
    const uint32_t id = rec->id;
    if (run.select != "-") {
        OwnedRecord full;
        long local = 0;
        int rc = UTL_ReadBenPrm(static_cast<long>(id), nullptr, &full.rec, &local, "HOME");
        ruleFile();
        if (rc != 0) return rc; // a failure, or 149: no local record can be made
        const std::string expiry = value(&full.rec, "202", 8);
        if (!isDate(expiry)) return refuse(rec, kMsgNoExpiry, selected);
        const std::string now = DAT_Today();
        bool old = expiry < now;
        if (!old) {
            std::string last = value(&full.rec, "212", 8);
            if (last.empty() || last == "00000000") last = value(&full.rec, "002", 8);
            long days = 0;
            if (!number(run.select, &days) || days == 0) days = 365;
            char until[DAT_MAXTEXT] = "";
            if (isDate(last) && DAT_AddDays(6, 6, last.c_str(), until, static_cast<int>(days)) == 0)
                old = std::string(until) < now;
        }
        if (!old) return 0;
    }
    ruleFile();
    struct Check {
        const char *link;
        int message;
    };
    for (const Check &c : {Check{"VBU", kMsgLoans}, Check{"VOR", kMsgHolds},
                           Check{"RTM", kMsgRouting}, Check{"RTL", kMsgHolds}}) {
        std::vector<uint32_t> ids;
        int rc = linked(id, c.link, ids);
        if (rc != 0) return rc;
        if (!ids.empty()) return refuse(rec, c.message, selected);
    }
    CshCents balance = 0;
    int rc = CSH_Balance(static_cast<long>(id), &balance, nullptr);
    ruleFile();
    if (rc < 0) return rc;
    if (balance > 0) return refuse(rec, kMsgBalance, selected);
    std::vector<uint32_t> orders;
    rc = linked(id, "ORD", orders);
    if (rc != 0) return rc;
    for (uint32_t o : orders) {
        OwnedRecord order;
        rc = readIn("ORDER", o, order);
        ruleFile();
        if (rc == UTL_E_NOT_STORED) continue;
        if (rc != 0) return rc;
        if (value(&order.rec, "103", 3).rfind("CLS", 0) != 0) return refuse(rec, kMsgOrders, selected);
    }
    *selected = true;
    return 0;
}

bool modeIs(const char *a, const char *b = "ALL") { return run.mode == a || run.mode == b; }

long yearsBack() {
    long years = 0;
    if (!number(run.select, &years) || years < 0) years = 0;
    return years;
}

// Rule 5: cancelled orders without dependants, old closed orders without invoices.
int testOrder(Record *rec, bool *selected) {
    *selected = false;
    const std::string status = code(rec, "103", 3);
    if (modeIs("CANCELLED") && (status == "LC" || status == "VC")) {
        for (const char *link : {"MEX", "INV", "ABO", "BTR", "ARR"}) {
            std::vector<uint32_t> ids;
            int rc = linked(rec->id, link, ids);
            if (rc != 0) return rc;
            if (!ids.empty()) return refuse(rec, kMsgKept, selected);
        }
        *selected = true;
        return 0;
    }
    if (modeIs("CLOSED") && status == "CLS") {
        const std::string year = value(rec, "105", 4);
        long y = 0;
        if (year.size() == 4 && number(year, &y) && y <= currentYear() - yearsBack()) {
            std::vector<uint32_t> ids;
            int rc = linked(rec->id, "INV", ids);
            if (rc != 0) return rc;
            if (!ids.empty()) return refuse(rec, kMsgInvoiced, selected);
            *selected = true;
        }
    }
    return 0;
}

bool openOrderStatus(const std::string &s) { return s == "NEW" || s == "RSV" || s == "SV"; }

bool paid(Record *invoice) { return value(invoice, "119", 1) == "P"; }

// Rule 6: inactive or expired budgets whose transactions are all settled.
int testBudget(Record *rec, bool *selected) {
    *selected = false;
    bool candidate = false;
    if (modeIs("NOTACTIVE") && value(rec, "105", 4) == "NA" &&
        value(rec, "114", 4) != std::to_string(currentYear()))
        candidate = true;
    if (!candidate && modeIs("EXPIRED")) {
        const std::string until = value(rec, "107", 8);
        if (!until.empty() && until != "00000000" && until <= DAT_Today()) candidate = true;
    }
    if (!candidate) return 0;
    std::vector<uint32_t> transactions;
    int rc = linked(rec->id, "BTR", transactions);
    if (rc != 0) return rc;
    for (uint32_t t : transactions) {
        if ((rc = UTL_SetFile("BUDTR")) != 0) return rc;
        std::vector<uint32_t> orders, payments;
        if ((rc = linked(t, "ORD", orders)) != 0) return rc;
        for (uint32_t o : orders) {
            OwnedRecord order;
            rc = readIn("ORDER", o, order);
            if (rc == UTL_E_NOT_STORED) continue;
            if (rc != 0) return rc;
            if (openOrderStatus(code(&order.rec, "103", 3))) return refuse(rec, kMsgOpenOrders, selected);
        }
        if ((rc = UTL_SetFile("BUDTR")) != 0) return rc;
        if ((rc = linked(t, "IVP", payments)) != 0) return rc;
        if (payments.empty()) continue;
        if ((rc = UTL_SetFile("INVPY")) != 0) return rc;
        std::vector<uint32_t> headers;
        if ((rc = linked(payments[0], "IVH", headers)) != 0) return rc;
        if (headers.empty()) continue;
        OwnedRecord invoice;
        rc = readIn("INVHD", headers[0], invoice);
        if (rc == UTL_E_NOT_STORED) continue;
        if (rc != 0) return rc;
        if (!paid(&invoice.rec)) return refuse(rec, kMsgUnpaid, selected);
    }
    ruleFile();
    *selected = true;
    return 0;
}

// Rule 7: inactive vendors without open orders or unpaid invoices.
int testVendor(Record *rec, bool *selected) {
    *selected = false;
    if (value(rec, "104", 2) != "NA") return 0;
    std::vector<uint32_t> orders, invoices;
    int rc = linked(rec->id, "ORD", orders);
    if (rc == 0) rc = linked(rec->id, "INV", invoices);
    if (rc != 0) return rc;
    for (uint32_t o : orders) {
        OwnedRecord order;
        rc = readIn("ORDER", o, order);
        if (rc == UTL_E_NOT_STORED) continue;
        if (rc != 0) return rc;
        if (openOrderStatus(code(&order.rec, "103", 3))) return refuse(rec, kMsgOpenOrders, selected);
    }
    for (uint32_t i : invoices) {
        OwnedRecord invoice;
        rc = readIn("INVHD", i, invoice);
        if (rc == UTL_E_NOT_STORED) continue;
        if (rc != 0) return rc;
        if (!paid(&invoice.rec)) return refuse(rec, kMsgUnpaid, selected);
    }
    ruleFile();
    *selected = true;
    return 0;
}

// Rule 8: old paid invoices.
int testInvoice(Record *rec, bool *selected) {
    *selected = false;
    const std::string year = value(rec, "111", 4);
    long y = 0;
    if (paid(rec) && year.size() == 4 && number(year, &y) && y <= currentYear() - yearsBack())
        *selected = true;
    return 0;
}

bool queried(Record *rec) {
    if (hasValue(rec, "QUE$L")) return true;
    for (int i = 0; i <= 9; ++i)
        if (hasValue(rec, BAT_Format("59%d", i).c_str())) return true;
    return false;
}

bool noDateWritten = false; // message 180 once per run

// Rule 10: bibliographic records that nothing points to.
int testTitle(Record *rec, bool *selected) {
    *selected = false;
    if (!run.select.empty()) {
        if (DAT_Check(6, run.select.c_str()) != 0 || run.select.size() != 8) {
            if (run.verbose && !noDateWritten) BAT_MsgText(run.select.c_str(), kMsgNoDate);
            noDateWritten = true;
            run.selected.clear();
            return 1; // ends the selection pass: nothing selected
        }
        if (value(rec, "002$a", 9) > run.select) return 0;
    }
    if (queried(rec)) return 0;
    ApplDictFile *file = run.file;
    for (ApplDictLink *l = file->links; l != nullptr; l = l->next) {
        if (l->direct != 'B') continue;
        COMM.current_file = file;
        std::vector<uint32_t> ids;
        int rc = linked(rec->id, l->name, ids);
        if (rc != 0) return rc;
        if (ids.empty()) continue;
        if (l->dd_file_no != file->dd_file->number) return 0; // another file points here
        for (uint32_t p : ids) {
            OwnedRecord pointing;
            COMM.current_file = file;
            rc = UTL_ReadRecord(p, &pointing.rec);
            if (rc != 0) return rc;
            if (CHK_Delete(nullptr, &pointing.rec) != 0 || queried(&pointing.rec)) {
                ruleFile();
                return 0;
            }
        }
    }
    ruleFile();
    *selected = true;
    return 0;
}

// ---- Delete routines ----

// The deletion step of a purged record.
int deleteRecord(Record *rec, bool event) {
    ruleFile();
    int rc = event ? UTL_DeleteRecord(rec)
                   : REC_Delete(COMM.current_pool->dd_pool, run.file->dd_file, rec);
    if (rc < 0) return rc;
    ++run.deleted;
    return 0;
}

int removeFree(Record *rec) { return deleteRecord(rec, false); }

int removeItem(Record *rec) {
    int rc = deleteLinked(rec->id, "VBU", "LOANS", false);
    if (rc == 0) rc = deleteLinked(rec->id, "LNH", "LOANH", false);
    if (rc == 0) rc = deleteLinked(rec->id, "VOR", "HOLDS", false);
    return rc != 0 ? rc : deleteRecord(rec, true);
}

int removeBorrower(Record *rec) {
    int rc = deleteLinked(rec->id, "PRM", "PERMS", true);
    if (rc == 0) rc = deleteLinked(rec->id, "ADR", "ADDRS", true);
    if (rc == 0) rc = deleteLinked(rec->id, "GEB", "CASHT", false);
    std::vector<uint32_t> orders;
    ruleFile();
    if (rc == 0) rc = linked(rec->id, "ORD", orders);
    for (size_t i = 0; rc == 0 && i < orders.size(); ++i) {
        OwnedRecord order;
        rc = readIn("ORDER", orders[i], order);
        if (rc == UTL_E_NOT_STORED) {
            rc = 0;
            continue;
        }
        if (rc != 0) break;
        // BOR$L is the order's link to the borrower; BEN$L, 112 and 113 the rest of him.
        for (const char *ref : {"BOR$L", "BEN$L", "112", "113"})
            for (int n = 0; n < 100 && hasValue(&order.rec, ref); ++n)
                if (RCS_Delete(&order.rec, ref) != 0) break;
        rc = UTL_UpdateRecord(&order.rec);
    }
    return rc != 0 ? rc : deleteRecord(rec, true);
}

// Removes the back references to the record, then deletes the dependants of the link. The
// dependants point to the record through a backward link themselves, so they are listed
// before the back references go; else they would be left behind unlinked.
int removeReferencedAndDependants(Record *rec, const char *type, const char *link,
                                  const char *dependants) {
    ruleFile();
    std::vector<uint32_t> ids;
    int rc = linked(rec->id, link, ids);
    if (rc == 0) rc = removeBackReferences(type, rec->id);
    for (size_t i = 0; rc == 0 && i < ids.size(); ++i) rc = deleteIn(dependants, ids[i], false);
    ruleFile();
    return rc != 0 ? rc : deleteRecord(rec, false);
}

int removeOrder(Record *rec) { return removeReferencedAndDependants(rec, "ORDER", "ORL", "ORDLG"); }

int removeBudget(Record *rec) {
    int rc = deleteLinked(rec->id, "BTR", "BUDTR", false);
    return rc != 0 ? rc : deleteRecord(rec, false);
}

int removeVendor(Record *rec) { return removeReferencedAndDependants(rec, "VENDR", "VAD", "VENAD"); }

int removeInvoice(Record *rec) {
    ruleFile();
    std::vector<uint32_t> payments;
    int rc = linked(rec->id, "IVP", payments);
    for (size_t i = 0; rc == 0 && i < payments.size(); ++i)
        rc = removeBackReferences("INVPY", payments[i]);
    if (rc == 0) rc = deleteLinked(rec->id, "IVP", "INVPY", false);
    return rc != 0 ? rc : deleteRecord(rec, false);
}

int removeTitle(Record *rec) {
    ruleFile();
    int rc = CHK_Delete(nullptr, rec);
    if (rc == CHK_E_LINKED) return 1; // kept: picked up by the retry
    if (rc < 0) return rc;
    return deleteRecord(rec, false);
}

const PurgeRule kRules[] = {
    {"AUTHS", testFree, removeFree, nullptr, nullptr},
    {"CORPS", testFree, removeFree, nullptr, nullptr},
    {"SUBJS", testFree, removeFree, nullptr, nullptr},
    {"ITEMS", testItem, removeItem, "120", "100$a"},
    {"USERS", testBorrower, removeBorrower, "100", nullptr},
    {"ORDER", testOrder, removeOrder, "102", nullptr},
    {"BUDGT", testBudget, removeBudget, "100", nullptr},
    {"VENDR", testVendor, removeVendor, "100", nullptr},
    {"INVHD", testInvoice, removeInvoice, "VDR$a", "100"},
    {"NOTAT", testFree, removeFree, nullptr, nullptr},
    {"BIBLS", testTitle, removeTitle, nullptr, nullptr},
};

const PurgeRule *ruleOf(const char *type) {
    if (type == nullptr) return nullptr;
    for (const PurgeRule &r : kRules)
        if (std::strcmp(r.type, type) == 0) return &r;
    return nullptr;
}

// The common pattern of every delete routine: test again outside DIRECT, delete the
// dependants and the record, keep a record that could not go. 0, or the failure.
int purgeOne(const PurgeRule *rule, uint32_t id) {
    run.current = id;
    ruleFile();
    OwnedRecord rec;
    int rc = UTL_ReadRecord(id, &rec.rec);
    if (rc == UTL_E_NOT_STORED) return 0; // gone already
    if (rc != 0) return rc;
    bool selected = true;
    if (run.func != Func::Direct) {
        rc = rule->test(&rec.rec, &selected);
        if (rc < 0) {
            run.left.push_back(id);
            return rc;
        }
        if (rc > 0) selected = false;
    }
    if (!selected) {
        run.left.push_back(id);
        return 0;
    }
    ruleFile();
    rc = rule->remove(&rec.rec);
    ruleFile();
    if (rc != 0) {
        // A dependant that could not go keeps the record.
        if (run.verbose) BAT_MsgText(remark(&rec.rec).c_str(), kMsgKept);
        run.left.push_back(id);
        return rc < 0 ? rc : 0;
    }
    return 0;
}

// The deletion pass: every record of the selected list, without stopping; the first failure
// is the pass's result.
int deletionPass(const PurgeRule *rule) {
    int first = 0;
    for (uint32_t id : run.selected) {
        if (int stop = BAT_Yield(); stop < 0) return stop;
        int rc = purgeOne(rule, id);
        if (rc < 0 && first == 0) {
            first = rc;
            run.failed = id;
        }
    }
    return first;
}

// The record numbers of the file, in order.
int fileIds(std::vector<uint32_t> &ids) {
    const char *pool = COMM.current_pool->dd_pool->name;
    const int file = run.file->dd_file->number;
    uint8_t key[4] = {};
    std::vector<uint8_t> data(4096);
    DbmCursor cursor{};
    DbmDatum k{4, key};
    DbmDatum d{static_cast<uint32_t>(data.size()), data.data()};
    DbmContinuation cont{};
    int rc = DBM_Set(pool, file, &k, &cursor, &d, &cont);
    while (rc == DBM_OK || rc == DBM_MORE) {
        ids.push_back(static_cast<uint32_t>(MEM_GetFW(key)));
        while (rc == DBM_MORE) {
            d = {static_cast<uint32_t>(data.size()), data.data()};
            rc = DBM_Next(pool, file, &d, &cont);
            if (rc < 0) return rc;
        }
        d = {static_cast<uint32_t>(data.size()), data.data()};
        rc = DBM_Get(pool, file, &k, &cursor, &d, &cont);
    }
    return rc < 0 ? rc : 0;
}

// The selection pass over the whole file.
int selectionPass(const PurgeRule *rule) {
    std::vector<uint32_t> ids;
    int rc = fileIds(ids);
    if (rc != 0) return rc;
    for (uint32_t id : ids) {
        if ((rc = BAT_Yield()) < 0) return rc;
        run.current = id;
        ruleFile();
        OwnedRecord rec;
        rc = UTL_ReadRecord(id, &rec.rec);
        if (rc != 0) return rc;
        ++run.read;
        bool selected = false;
        rc = rule->test(&rec.rec, &selected);
        ruleFile();
        if (rc < 0) return rc;
        if (rc > 0) return 0;
        if (selected) run.selected.push_back(id);
    }
    return 0;
}

// The listing pass: the list file (TEST) and the verbose lines.
int listingPass(const PurgeRule *rule, const char *path) {
    FILE *out = nullptr;
    if (run.func == Func::Test) {
        out = std::fopen(path, "w");
        if (out == nullptr) return kListFile;
        std::fprintf(out, "FILE=%s\n", run.file->name);
    }
    int rc = 0;
    const bool always = rule->ref1 == nullptr;
    for (uint32_t id : run.selected) {
        ruleFile();
        OwnedRecord rec;
        rc = UTL_ReadRecord(id, &rec.rec);
        if (rc != 0) break;
        std::string text = describe(rule, &rec.rec);
        if (out != nullptr) {
            std::string line = MSG_Text("Util", kMsgListed);
            size_t at = line.find("%s");
            line = at == std::string::npos ? text : line.replace(at, 2, text);
            if (line.size() > 100) line.resize(100);
            std::fprintf(out, "%s\n", line.c_str());
        }
        if (run.verbose || always)
            BAT_MsgText(text.c_str(), run.func == Func::Test ? kMsgListed : kMsgGone);
    }
    ruleFile();
    if (out != nullptr && std::fclose(out) != 0 && rc == 0) rc = kListFile;
    return rc;
}

// LIST: the records of the list file, for the current file only.
int readList(const char *path) {
    FILE *in = std::fopen(path, "r");
    if (in == nullptr) return kListFile;
    char line[102];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        const size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] != '\n') { // a longer line: the rest is passed over
            int c;
            while ((c = std::fgetc(in)) != EOF && c != '\n') {
            }
        }
        if (std::strncmp(line, "FILE=", 5) == 0) {
            std::string listed(line + 5, strnlen(line + 5, 3));
            while (!listed.empty() && (listed.back() == '\n' || listed.back() == '\r')) listed.pop_back();
            if (listed != std::string(run.file->name).substr(0, 3)) {
                // Names the file the list was written for and the current file.
                BAT_MsgText(
                    BAT_Format("%s (current file %s)", listed.c_str(), run.file->name).c_str(),
                    kMsgOtherFile);
                run.selected.clear();
                break;
            }
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        run.selected.push_back(static_cast<uint32_t>(std::strtoul(line, nullptr, 10)));
    }
    std::fclose(in);
    run.read = static_cast<long>(run.selected.size());
    return 0;
}

void resetRun() {
    run = PurgeRun{};
    run.file = COMM.current_file;
    noDateWritten = false;
}

// The single-record purge of one borrower or budget.
int purgeSingle(const char *type, Record *rec, const char *select, const char *mode) {
    if (rec == nullptr) return BAT_E_PARAM;
    int rc = UTL_SetFile(type);
    if (rc != 0) return kNoRule;
    const PurgeRule *rule = ruleOf(type);
    if (rule == nullptr) return kNoRule;
    ApplDictFile *callerFile = COMM.current_file;
    resetRun();
    run.func = Func::Test;
    run.verbose = true;
    run.select = select;
    run.mode = mode;
    rc = purgeOne(rule, rec->id);
    COMM.current_file = callerFile;
    if (rc == 0 && !run.left.empty()) rc = kRefused;
    return rc;
}

} // namespace

int BAT_Purge(BatchParmList *command, BatchReply *reply) {
    int rc = BAT_OpenGen(command, nullptr, nullptr);
    if (rc < 0) return rc;
    if (COMM.current_file == nullptr) return BAT_E_NO_FILE;
    if (BAT_Permission(COMM.current_user, kRightPurge) != 0 &&
        BAT_Permission(COMM.current_user, kRightUpdate) != 0)
        return BAT_E_PERMISSION;

    char func[11], select[101], mode[11], verbose[2];
    BAT_ParmCopy(command, "FUNC", func, "DIRECT", 10, 1);
    BAT_ParmCopy(command, "SELECT", select, nullptr, 100, 1);
    BAT_ParmCopy(command, "MODE", mode, nullptr, 10, 1);
    BAT_ParmCopy(command, "VERBOSE", verbose, nullptr, 1, 1);
    BAT_MsgLog(BAT_Format("POOL=%s FILE=%s FUNC=%s MODE=%s SELECT=%s", BAT_Param(command, "POOL"),
                          BAT_Param(command, "FILE"), BAT_Param(command, "FUNC"),
                          BAT_Param(command, "MODE"), BAT_Param(command, "SELECT"))
                   .c_str(),
               0);
    char output[BAT_PATH_MAX];
    rc = BAT_OutputFile(command, output, "purgelist");
    if (rc != 0) return rc;
    if (reply != nullptr) std::snprintf(reply->filename, sizeof reply->filename, "%s", output);
    // The list file lies in the data folder, where its default "purgelist" lies.
    const char *data = BAT_Param(command, "DATA");
    char path[BAT_PATH_MAX];
    rc = BAT_SafePath(BAT_PATH_DATA, data[0] != '\0' ? data : "purgelist", path);
    if (rc != 0) return rc;

    resetRun();
    const PurgeRule *rule = ruleOf(BAT_GetFilenam());
    if (rule == nullptr) return kNoRule;
    run.func = std::strcmp(func, "LIST") == 0   ? Func::List
               : std::strcmp(func, "TEST") == 0 ? Func::Test
                                                : Func::Direct;
    run.verbose = verbose[0] == 'Y' || verbose[0] == 'J' || run.func == Func::List;
    run.select = select;
    run.mode = mode;

    if (run.func == Func::List) {
        rc = readList(path);
        if (rc == 0) rc = deletionPass(rule);
    } else {
        rc = selectionPass(rule);
        if (rc == 0 && (run.func == Func::Test || run.verbose)) rc = listingPass(rule, path);
        if (rc == 0 && run.func == Func::Direct) rc = deletionPass(rule);
    }
    run.chosen = static_cast<long>(run.selected.size());
    if (run.func != Func::Test && !run.left.empty() && std::strcmp(rule->type, "BIBLS") == 0) {
        // Records freed by the first pass (their linking records went) go now.
        run.selected = run.left;
        run.left.clear();
        BAT_TxtLog(BAT_Format("=== Retry for %ld record(s) left ===",
                              static_cast<long>(run.selected.size()))
                       .c_str(),
                   0);
        int again = deletionPass(rule);
        if (rc == 0) rc = again;
    }
    BAT_MsgLog(BAT_Format("%ld", run.read).c_str(), kMsgRead);
    BAT_MsgLog(BAT_Format("%ld", run.chosen).c_str(), kMsgSelected);
    if (run.func != Func::Test) BAT_MsgLog(BAT_Format("%ld", run.deleted).c_str(), kMsgDeleted);
    if (rc < 0) {
        const uint32_t named = run.failed != 0 ? run.failed : run.current;
        BAT_MsgText(BAT_Format("FILE=%s IDN=%ld ERROR=%d %s", run.file->name,
                               static_cast<long>(named), rc, MSG_Text("Common", -rc))
                        .c_str(),
                    0);
        return rc;
    }
    return 0;
}

int BAT_DelUser(Record *rec) { return purgeSingle("USERS", rec, "-", ""); }

int BAT_DelBudget(Record *rec) { return purgeSingle("BUDGT", rec, "", "ALL"); }
