// The vendor letters of acquisitions: ORDER sends the orders ready to be sent ("RSV", code
// "LI") and sets them to "SV"; CLAIM claims the sent orders whose claim date (index "CLD") lies
// before the claim date of the run. Both collect their orders in a table sorted by vendor and
// write one letter per vendor: on paper into the letter file "L" and, only after the paper
// pass succeeded, by e-mail into "M".
//
// Selection tables (big-endian numbers, sorted as bytes with a shell sort):
//   ORDER  28 bytes: vendor code (118, blank-padded) 20, vendor 4, order 4; key: the first 20
//   CLAIM  10 bytes: vendor 4, claims recorded 2, order 4; key: the first 6
//
// An order whose vendor record is not stored gets no letter and keeps its status; a protocol
// line names it. An order is changed and logged only after it is in its letter.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_circ.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/sorting.h"
#include "server/services/bud.h"
#include "server/services/utl.h"

namespace {

using batcirc::indexKey;
using batcirc::listIndex;
using batcirc::sublibParam;
using batcirc::SublibScope;

constexpr int RIGHT_ORDER = 23, RIGHT_CLAIM = 22;
constexpr int MSG_SELECT = 160, MSG_PAPER = 161, MSG_MAIL = 162;
constexpr int MSG_NO_BUDGET = 163, MSG_NOT_COVERED = 164, MSG_TEN_CLAIMS = 167;
constexpr int MAX_CLAIMS = 10;
constexpr uint32_t LIST_PIECE = 10000;
constexpr size_t ORDER_WIDTH = 28, CLAIM_WIDTH = 10;
constexpr const char *ORDER_SELECTION = "103 = RSV and 120 = LI";

std::string field(Record *rec, const char *ref, int size = 256) {
    return RCS_Text(rec, ref, size, RCS_KEEP);
}

long fieldLong(Record *rec, const char *ref) {
    long n = 0;
    if (RCS_GetLong(rec, ref, &n) != 0) return 0;
    return n;
}

void putBE(std::vector<uint8_t> &t, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) t.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t getBE(const uint8_t *p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

void logCount(long value, int number) {
    char t[32];
    std::snprintf(t, sizeof t, "%ld", value);
    BAT_MsgLog(t, number);
}

// A text of section "Text" with "&1" replaced.
std::string guiText(const char *key, const std::string &p1) {
    const char *text = GTX_Text("Text", key);
    std::string t = text != nullptr ? text : "";
    size_t at = t.find("&1");
    if (at != std::string::npos) t.replace(at, 2, p1);
    return t;
}

std::string textParam(BatchParmList *command, const char *name, int max, int upper = 0) {
    std::vector<char> t(static_cast<size_t>(max) + 1, '\0');
    BAT_ParmCopy(command, name, t.data(), "", max, upper);
    return t.data();
}

bool acqServices() {
    const BatchAcqServices &s = BAT_AcqServices;
    return s.set_order_stat != nullptr && s.set_new_eda != nullptr && s.order_log != nullptr;
}

// Reads record id of the file named; 0, 1 when it is not stored, or a read error.
int readOf(const char *file, uint32_t id, OwnedRecord *rec) {
    int rc = UTL_SetFile(file);
    if (rc != 0) return rc;
    rec->release();
    if (id == 0) return 1;
    rc = UTL_ReadRecord(id, &rec->rec);
    return rc == BAT_E_NO_RECORD ? 1 : rc;
}

int storeOrder(Record *order) {
    int rc = UTL_SetFile("ORDER");
    return rc != 0 ? rc : UTL_UpdateRecord(order);
}

// ---- Letters ----

// One vendor's letter data: the vendor with his address record, his language and, for an
// e-mail vendor, his address.
struct Vendor {
    OwnedRecord rec;
    std::string language, email;
};

// Reads the vendor and merges his address record; 1 when the vendor is not stored.
int readVendor(uint32_t id, bool claim, Vendor *v) {
    int rc = readOf("VENDR", id, &v->rec);
    if (rc != 0) return rc;
    OwnedRecord address;
    if (readOf("VENAD", id, &address) == 0) REC_Include(&v->rec.rec, &address.rec);
    UTL_SetFile("VENDR");
    v->language = field(&v->rec.rec, "106", 3);
    std::string address1 = field(&v->rec.rec, "311$h", 50);
    std::string address2 = claim ? field(&v->rec.rec, "312$h", 50) : "";
    std::string mail = !address2.empty() ? address2 : address1;
    if (field(&v->rec.rec, "213$b", 20) == "EMAIL" && !mail.empty()) v->email = mail;
    return 0;
}

// The letter file of a pass: the first letter opens it with the form, each further letter
// adds a printout to it.
class LetterFile {
public:
    LetterFile(std::string path, const char *form) : path_(std::move(path)), form_(form) {}
    ~LetterFile() { close(); }
    LetterFile(const LetterFile &) = delete;
    LetterFile &operator=(const LetterFile &) = delete;

    int begin(Vendor &v, uint32_t vendorId) {
        int rc = open_ ? XPRT_Reopen(form_) : XPRT_Open(path_.c_str(), form_);
        if (rc != 0) return rc;
        open_ = true;
        std::string lang = v.language;
        if (!lang.empty()) XPRT_Param(XPRT_OPT_LANGUAGE, lang.data());
        std::string mail = v.email;
        if (!mail.empty()) XPRT_Param(XPRT_OPT_EMAIL, mail.data());
        rc = UTL_SetFile("VENDR");
        if (rc == 0) rc = XPRT_Record(static_cast<int32_t>(vendorId), &v.rec.rec, form_);
        if (rc == 0) XPRT_TagOpen("REPLIST");
        return rc;
    }
    int close() {
        if (!open_) return 0;
        open_ = false;
        return XPRT_Close();
    }

private:
    std::string path_;
    const char *form_;
    bool open_ = false;
};

struct LetterJob {
    BatchParmList *command;
    const char *name; // of the letter file
    const char *form;
    bool claim;
    std::vector<uint8_t> table;
    size_t width;
    int vendorAt; // offset of the vendor record number in an entry
    int orderAt;
    // Writes one order of the letter and updates it.
    std::function<int(const uint8_t *entry, uint32_t order)> order;
};

void noVendorLine(uint32_t order, uint32_t vendor) {
    OwnedRecord rec;
    std::string number;
    if (readOf("ORDER", order, &rec) == 0) number = field(&rec.rec, "102.1", 30);
    BAT_MsgProt(BAT_Format("Order %s (%lu) not sent: vendor record %lu is not stored",
                           number.c_str(), static_cast<unsigned long>(order),
                           static_cast<unsigned long>(vendor))
                    .c_str(),
                0);
}

int letterPass(LetterJob &job, char pass, long *letters) {
    *letters = 0;
    if (UTL_FindFile("VENDR") == nullptr || UTL_FindFile("ORDER") == nullptr)
        return BAT_E_NO_FILE;
    int error = 0;
    const char *p = BAT_LetterFile(job.command, job.name, pass, &error);
    if (p == nullptr) return error != 0 ? error : BAT_E_PARAM;
    LetterFile file(p, job.form);
    int rc = 0;
    bool skip = true;
    for (size_t at = 0; rc == 0 && at < job.table.size(); at += job.width) {
        if (BAT_Yield() < 0) break;
        const uint8_t *e = &job.table[at];
        uint32_t vendor = getBE(e + job.vendorAt, 4);
        uint32_t order = getBE(e + job.orderAt, 4);
        if (at == 0 || vendor != getBE(e - job.width + job.vendorAt, 4)) {
            Vendor v;
            rc = readVendor(vendor, job.claim, &v);
            if (rc < 0) break;
            if (rc == 1) { // reported once, in the paper pass
                rc = 0;
                skip = true;
                for (size_t o = at; o < job.table.size() &&
                                    getBE(&job.table[o] + job.vendorAt, 4) == vendor;
                     o += job.width)
                    if (pass == 'L') noVendorLine(getBE(&job.table[o] + job.orderAt, 4), vendor);
                continue;
            }
            skip = v.email.empty() == (pass == 'M');
            if (skip) continue;
            rc = file.begin(v, vendor);
            if (rc != 0) break;
            ++*letters;
        }
        if (skip) continue;
        rc = job.order(e, order);
        if (rc > 0) rc = 0;
    }
    int closed = file.close();
    return rc < 0 ? rc : closed;
}

// The paper pass, then, when it succeeded, the mail pass; each logs its count of letters.
int paperThenMail(LetterJob &job) {
    long paper = 0, mail = 0;
    int rc = letterPass(job, 'L', &paper);
    logCount(paper, MSG_PAPER);
    if (rc == 0) {
        rc = letterPass(job, 'M', &mail);
        logCount(mail, MSG_MAIL);
    }
    return rc;
}

int sortTable(std::vector<uint8_t> &table, size_t width, uint32_t keyLength) {
    if (table.empty()) return 0;
    return SRT_Table(table.data(), static_cast<uint32_t>(table.size() / width),
                     static_cast<uint32_t>(width), 0, keyLength, 1, 2);
}

// ---- ORDER ----

// 0 when every budget transaction of the order is covered by its budget as an encumbrance,
// else the message of the reason (163 none, 164 one not covered or not readable).
int budgetReason(uint32_t order) {
    IdList links{};
    LST_Alloc(&links, 0);
    int rc = UTL_SetFile("ORDER");
    if (rc == 0) rc = UTL_GetLinkList(order, "BTR", nullptr, &links);
    int reason = 0;
    if (rc != 0 || links.count == 0) reason = MSG_NO_BUDGET;
    for (uint32_t i = 0; reason == 0 && i < links.count; ++i) {
        OwnedRecord tr;
        if (readOf("BUDTR", static_cast<uint32_t>(links.ids[i]), &tr) != 0) {
            reason = MSG_NOT_COVERED;
            break;
        }
        std::string amount = field(&tr.rec, "222", 14);
        for (char &c : amount)
            if (c == ',') c = '.';
        int32_t budget = static_cast<int32_t>(fieldLong(&tr.rec, "BUD$L"));
        if (BUD_Check(budget, nullptr, "ENC", std::strtod(amount.c_str(), nullptr)) != 0)
            reason = MSG_NOT_COVERED;
    }
    LST_Free(&links);
    UTL_SetFile("ORDER");
    return reason;
}

int orderLetter(uint32_t id) {
    OwnedRecord rec;
    int rc = readOf("ORDER", id, &rec);
    if (rc != 0) return rc;
    rc = XPRT_Record(static_cast<int32_t>(id), &rec.rec, "ORDBATCH");
    if (rc != 0) return rc;
    rc = BAT_AcqServices.set_order_stat(&rec.rec, "SV");
    if (rc == 0) rc = storeOrder(&rec.rec);
    if (rc == 0)
        rc = BAT_AcqServices.order_log(static_cast<int32_t>(id), "01",
                                       guiText("OL101", "SV").c_str(), nullptr);
    return rc;
}

int orderJob(BatchParmList *command) {
    std::string sublib = sublibParam(command);
    int rc = BAT_Permission(COMM.current_user, RIGHT_ORDER);
    if (rc != 0) return rc;
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s", COMM.current_pool->name, sublib.c_str()).c_str(),
               0);
    const char *check = PAR_GetString(COMM.config_set, "Acquisition", "CheckBudget");
    bool checkBudget = check != nullptr && check[0] == 'Y';
    std::string filter = textParam(command, "FILTER", 500);
    filter = filter.empty() ? ORDER_SELECTION : filter + " and " + ORDER_SELECTION;

    rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    ApplDictFile *orders = COMM.current_file;
    int32_t last = 0;
    DBM_LastId(COMM.current_pool->dd_pool->name, orders->dd_file->number, &last);
    LetterJob job{command, "order", "ORDBATCH", false, {}, ORDER_WIDTH, 20, 24, nullptr};
    for (int32_t id = 1; id <= last; ++id) {
        if (BAT_Yield() < 0) break;
        if (FND_FiltRec(orders, filter.c_str(), static_cast<uint32_t>(id)) != FLT_PASS) continue;
        OwnedRecord rec;
        if (readOf("ORDER", static_cast<uint32_t>(id), &rec) != 0) continue;
        if (BAT_TestSub(&rec.rec, "SUB", sublib.c_str()) != 0) continue;
        std::string number = field(&rec.rec, "102.1", 30);
        int reason = checkBudget ? budgetReason(static_cast<uint32_t>(id)) : 0;
        if (reason != 0) {
            rc = BAT_AcqServices.set_order_stat(&rec.rec, "IP");
            if (rc == 0) rc = storeOrder(&rec.rec);
            if (rc != 0) return rc;
            BAT_MsgProt(number.c_str(), reason);
            continue;
        }
        std::string code = field(&rec.rec, "118", 20);
        code.resize(20, ' ');
        job.table.insert(job.table.end(), code.begin(), code.end());
        putBE(job.table, static_cast<uint32_t>(fieldLong(&rec.rec, "VDR$L")), 4);
        putBE(job.table, static_cast<uint32_t>(id), 4);
    }
    rc = sortTable(job.table, ORDER_WIDTH, 20);
    if (rc != 0) return rc;
    job.order = [](const uint8_t *, uint32_t order) { return orderLetter(order); };
    SublibScope scope(sublib.c_str());
    return paperThenMail(job);
}

// ---- CLAIM ----

int claimTest(std::vector<uint8_t> &table, const std::string &sublib, const std::string &filter,
              uint32_t id) {
    OwnedRecord rec;
    int rc = readOf("ORDER", id, &rec);
    if (rc != 0) return rc;
    Record *o = &rec.rec;
    if (BAT_TestSub(o, "SUB", sublib.c_str()) != 0) return 0;
    if (field(o, "103", 2) != "SV" || field(o, "100", 1) == "O" || field(o, "128", 1) != "Y" ||
        field(o, "116", 1) == "C")
        return 0;
    if (!filter.empty() && FND_FiltRec(COMM.current_file, filter.c_str(), id) != FLT_PASS)
        return 0;
    int claims = 0;
    while (claims < MAX_CLAIMS) {
        char ref[24];
        std::snprintf(ref, sizeof ref, "150.%d$c", claims + 1);
        if (field(o, ref, 8).empty()) break;
        ++claims;
    }
    if (claims >= MAX_CLAIMS) {
        BAT_MsgProt(field(o, "102.1", 30).c_str(), MSG_TEN_CLAIMS);
        return 0;
    }
    uint32_t vendor = static_cast<uint32_t>(fieldLong(o, "VDR$L"));
    if (vendor == 0) return 0;
    putBE(table, vendor, 4);
    putBE(table, static_cast<uint32_t>(claims), 2);
    putBE(table, id, 4);
    return 0;
}

int claimLetter(uint32_t id, int claims, const std::string &select) {
    OwnedRecord rec;
    int rc = readOf("ORDER", id, &rec);
    if (rc != 0) return rc;
    Record *o = &rec.rec;
    std::string n = std::to_string(claims + 1);
    char date[24], text[24];
    std::snprintf(date, sizeof date, "150.%d$c", claims + 1);
    std::snprintf(text, sizeof text, "150.%d$C", claims + 1);
    rc = RCS_Put(o, "CLF", n.c_str());
    if (rc == 0) rc = RCS_Put(o, date, select.c_str());
    if (rc == 0) rc = RCS_Put(o, text, "Batch");
    if (rc == 0) rc = XPRT_Record(static_cast<int32_t>(id), o, "CLMLIST");
    if (rc != 0) return rc;
    RCS_Delete(o, "CLF");
    rc = RCS_Put(o, "139", n.c_str());
    if (rc == 0) rc = BAT_AcqServices.set_new_eda(o);
    if (rc == 0) rc = RCS_Put(o, "149", field(o, "127", 8).c_str());
    if (rc == 0) rc = storeOrder(o);
    if (rc == 0)
        rc = BAT_AcqServices.order_log(
            static_cast<int32_t>(id), "07",
            guiText("OL106", DAT_Format(select.c_str(), COMM.date_template)).c_str(), nullptr);
    return rc;
}

int claimJob(BatchParmList *command) {
    int rc = BAT_Permission(COMM.current_user, RIGHT_CLAIM);
    if (rc != 0) return rc;
    std::string sublib = sublibParam(command);
    std::string select = textParam(command, "SELECT", 8);
    if (select.empty()) select = DAT_Sysdate("YYYYMMDD");
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s SELECT=%s", COMM.current_pool->name,
                          sublib.c_str(), select.c_str())
                   .c_str(),
               0);
    std::string filter = textParam(command, "FILTER", 500);
    rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    ApplDictIndex *index = listIndex("CLD");
    if (index == nullptr) return BAT_E_PARAM;
    std::vector<uint8_t> end;
    rc = indexKey(index, select.c_str(), &end);
    if (rc != 0) return rc;
    LetterJob job{command, "claims", "CLMLIST", true, {}, CLAIM_WIDTH, 0, 6, nullptr};
    rc = batcirc::walkIndex(index, std::vector<uint8_t>(end.size(), 0), &end, [&](uint32_t id, Record *) {
        int r = claimTest(job.table, sublib, filter, id);
        UTL_SetFile("ORDER");
        return r;
    });
    if (rc != 0) return rc;
    rc = sortTable(job.table, CLAIM_WIDTH, 6);
    if (rc != 0) return rc;
    job.order = [&select](const uint8_t *e, uint32_t order) {
        return claimLetter(order, static_cast<int>(getBE(e + 4, 2)), select);
    };
    SublibScope scope(sublib.c_str());
    BAT_MsgLog(select.c_str(), MSG_SELECT);
    return paperThenMail(job);
}

template <typename Job> int orderFrame(BatchParmList *command, Job job) {
    if (!acqServices()) return BAT_NotThere(command);
    char language[4] = "";
    int rc = BAT_OpenGen(command, "ORDER", language);
    if (rc < 0) return rc;
    BatchPoolGuard guard;
    guard.open = true;
    return job(command);
}

} // namespace

int BAT_Order(BatchParmList *command, BatchReply *) { return orderFrame(command, orderJob); }

int BAT_Claim(BatchParmList *command, BatchReply *) { return orderFrame(command, claimJob); }
