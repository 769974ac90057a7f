// STAT_GRP and PRV_METHOD: the units and the invoiced amounts that acquisitions received in a
// period, from the arrival and subscription records and the orders they link to.
//
// STAT_GRP groups the units of monograph orders by the status of the order's items and the
// subscriptions of serial orders by their code; PRV_METHOD puts them into five lines by the
// order's acquisition method and six columns by conditions on the order. An order's invoiced
// amount enters a report once, however many records link to it: STAT_GRP shares it over all
// the units of the order received in the period, PRV_METHOD adds it with the order's first
// record of the period. Dates are compared over the length of FROM and TO, so FROM=2024
// takes every date of that year.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_stat.h"
#include "server/batch/sum_list.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/lst.h"
#include "server/interchange/report/xprt.h"
#include "server/records/rec.h"
#include "server/services/utl.h"

namespace {

constexpr int ACQSTAT_RIGHT = 17;
constexpr int ACQSTAT_E_LIST = -12;

struct Period {
    std::string from, to;
    // date within FROM to TO, each compared over its own length
    bool holds(const std::string &date) const {
        if (date.empty()) return false;
        return date.compare(0, from.size(), from) >= 0 && date.compare(0, to.size(), to) <= 0;
    }
};

// What both jobs read before they count.
struct Setup {
    char name[31] = "", language[4] = "", sublib[9] = "", mode[11] = "", format[31] = "",
         sum[31] = "", output[40] = "";
    Period period;
    ApplDictPool *pool = nullptr;
    ApplDictFile *arrivals = nullptr;
};

int start(BatchParmList *command, const char *form, const char *sumForm, const char *outName,
          Setup *s) {
    BAT_ParmCopy(command, "NAME", s->name, nullptr, 30, 1);
    if (s->name[0] != '\0') BAT_StatParm(command, s->name);
    int rc = BAT_OpenGen(command, "ARRIV", s->language);
    if (rc < 0) return rc;
    rc = BAT_Permission(COMM.current_user, ACQSTAT_RIGHT);
    if (rc != 0) return rc;
    s->pool = COMM.current_pool;
    s->arrivals = COMM.current_file;
    BAT_ParmCopy(command, "SUBLIB", s->sublib, COMM.sublibrary, 8, 1);
    BAT_ParmCopy(command, "MODE", s->mode, nullptr, 10, 0);
    BAT_ParmCopy(command, "FORMAT", s->format, nullptr, 30, 0);
    BAT_ParmCopy(command, "SUM", s->sum, nullptr, 30, 0);
    if (s->format[0] == '\0') {
        std::snprintf(s->format, sizeof s->format, "%s", form);
        std::snprintf(s->sum, sizeof s->sum, "%s", sumForm);
    }
    char from[9], to[9];
    BAT_ParmCopy(command, "FROM", from, nullptr, 8, 0);
    BAT_ParmCopy(command, "TO", to, nullptr, 8, 0);
    s->period.from = from[0] != '\0' ? from : BAT_StatToday("%Y");
    s->period.to = to[0] != '\0' ? to : s->period.from;
    if (s->period.from > s->period.to) return BAT_E_PARAM;
    std::snprintf(s->output, sizeof s->output, "%s", outName);
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s NAME=%s", s->pool->name, s->sublib, s->name).c_str(), 0);
    return 0;
}

ApplDictFile *fileOf(ApplDictPool *pool, const char *name) {
    const char *code = GEN_ADName(pool->names, name);
    return code != nullptr ? GEN_ADFile(pool->files, code) : nullptr;
}

// A record of an application file by number: 0 read, else it is not there or unreadable.
int readOf(ApplDictPool *pool, const char *name, uint32_t id, Record *rec) {
    ApplDictFile *file = fileOf(pool, name);
    if (file == nullptr || id == 0) return 1;
    return BAT_StatRead(file, id, rec);
}

// The records that a link of the application file reaches from record id, in link order.
std::vector<uint32_t> links(ApplDictPool *pool, const char *name, uint32_t id, const char *link) {
    std::vector<uint32_t> out;
    ApplDictFile *file = fileOf(pool, name);
    if (file == nullptr) return out;
    ApplDictFile *keep = COMM.current_file;
    COMM.current_file = file;
    IdList list{};
    if (LST_Alloc(&list, 0) == 0) {
        if (UTL_GetLinkList(id, link, nullptr, &list) == 0)
            for (uint32_t i = 0; i < list.count; ++i) {
                int32_t v = 0;
                if (LST_Get(&list, i, &v) == 0 && v > 0) out.push_back(static_cast<uint32_t>(v));
            }
        LST_Free(&list);
    }
    COMM.current_file = keep;
    return out;
}

uint32_t linkOf(Record *rec, const char *ref) {
    return static_cast<uint32_t>(std::atol(BAT_StatField(rec, ref, 12).c_str()));
}

std::string amountText(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// An order that counts: read, and of the sublibrary asked for.
bool orderOf(const Setup &s, uint32_t id, Record *order) {
    if (readOf(s.pool, "ORDER", id, order) != 0) return false;
    return std::strcmp(s.sublib, "*") == 0 || BAT_TestSub(order, "SUB", s.sublib) == 0;
}

// The order's invoiced amount: the sum of its invoice lines' amounts with the sign inverted;
// paidOnly takes only lines whose invoice header is paid and dated within the period.
double orderAmount(const Setup &s, uint32_t orderId, bool paidOnly) {
    double sum = 0;
    OwnedRecord line, head;
    REC_Init(&line.rec, REC_MaxRecLen(), REC_EXTERNAL);
    REC_Init(&head.rec, REC_MaxRecLen(), REC_EXTERNAL);
    for (uint32_t id : links(s.pool, "ORDER", orderId, "INV")) {
        if (readOf(s.pool, "INVPY", id, &line.rec) != 0) continue;
        if (paidOnly) {
            if (readOf(s.pool, "INVHD", linkOf(&line.rec, "IVH$L"), &head.rec) != 0) continue;
            if (BAT_StatField(&head.rec, "119", 1) != "P" ||
                !s.period.holds(BAT_StatField(&head.rec, "116", 10)))
                continue;
        }
        sum -= std::atof(BAT_StatField(&line.rec, "206", 16).c_str());
    }
    return sum;
}

// The status of an item: its field STA, subfield a where the field has subfields.
std::string itemStatus(Record *item) {
    std::string v = BAT_StatField(item, "STA$a", 30);
    if (v.empty()) v = BAT_StatField(item, "STA", 30);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

int printout(BatchParmList *command, BatchReply *reply, const Setup &s,
             const std::function<int()> &lines) {
    char path[BAT_PATH_MAX];
    int rc = BAT_OutputFile(command, path, s.output);
    if (rc != 0) return rc;
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
    OwnedRecord head;
    if (REC_Init(&head.rec, 4000, REC_EXTERNAL) != 0) return BAT_E_MEMORY;
    BAT_StatPut(&head.rec, "010", s.name);
    BAT_StatPut(&head.rec, "011", s.pool->name);
    BAT_StatPut(&head.rec, "012", s.sublib);
    BAT_StatPut(&head.rec, "013", s.arrivals->name);
    BAT_StatPut(&head.rec, "015", s.period.from);
    BAT_StatPut(&head.rec, "016", s.period.to);
    BAT_StatPut(&head.rec, "017", BAT_StatHeader(command, ""));
    rc = BAT_StatPrintOpen(path, s.format, s.mode, s.language);
    if (rc != 0) return rc;
    XPRT_PageHead(s.format, &head.rec);
    XPRT_TagOpen("REPLIST");
    rc = lines();
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

// One line: field 100 (none when empty), the counts and the amounts of columns 1 to n.
int writeLine(const char *form, const std::string &label, const int32_t *counts,
              const double *amounts, int columns, const char *countForm) {
    OwnedRecord rec;
    if (REC_Init(&rec.rec, 2000, REC_EXTERNAL) != 0) return BAT_E_MEMORY;
    if (!label.empty()) BAT_StatPut(&rec.rec, "100", label);
    for (int c = 0; c < columns; ++c) {
        char tag[12], text[32];
        std::snprintf(tag, sizeof tag, "%03d", 101 + c);
        std::snprintf(text, sizeof text, countForm, static_cast<long>(counts[c]));
        BAT_StatPut(&rec.rec, tag, text);
        std::snprintf(tag, sizeof tag, "%03d", 201 + c);
        BAT_StatPut(&rec.rec, tag, amountText(amounts[c]));
    }
    return XPRT_VRecord(&rec.rec, form);
}

} // namespace

int BAT_StatGrp(BatchParmList *command, BatchReply *reply) {
    Setup s;
    int rc = start(command, BAT_ParmDefault(command, "FORMAT"), "PURVEYORSTGRSUM",
                   BAT_ParmDefault(command, "OUTPUT"), &s);
    if (rc != 0) return rc;
    OwnedAmounts amounts;
    if (SDLIST_Init(&amounts.list) != 0) return ACQSTAT_E_LIST;
    ApplDictFile *subscriptions = fileOf(s.pool, "ABONN");

    // The orders' units of the period first, so that each order's amount is shared out once.
    struct Taken {
        uint32_t order;
        long units;
        std::string code; // subscriptions: their code
    };
    std::vector<Taken> arrivals, subs;
    std::map<uint32_t, long> units; // order -> units of the period (arrivals and subscriptions)
    OwnedRecord order;
    REC_Init(&order.rec, REC_MaxRecLen(), REC_EXTERNAL);
    rc = BAT_StatWalk(s.arrivals, [&](Record *rec) {
        long u = std::atol(BAT_StatField(rec, "300", 8).c_str());
        uint32_t id = linkOf(rec, "ORD$L");
        if (!s.period.holds(BAT_StatField(rec, "301", 8)) || u == 0 || id == 0) return 0;
        if (!orderOf(s, id, &order.rec) || BAT_StatField(&order.rec, "100", 1) == "S") return 0;
        arrivals.push_back({id, u, ""});
        units[id] += u;
        return 0;
    });
    if (rc == 0 && subscriptions != nullptr)
        rc = BAT_StatWalk(subscriptions, [&](Record *rec) {
            uint32_t id = linkOf(rec, "ORD$L");
            if (!s.period.holds(BAT_StatField(rec, "002", 8)) || id == 0) return 0;
            if (!orderOf(s, id, &order.rec) || BAT_StatField(&order.rec, "100", 1) != "S") return 0;
            std::string code = BAT_StatField(rec, "125", 30);
            while (!code.empty() && code.back() == ' ') code.pop_back();
            subs.push_back({id, 1, code.empty() ? "---" : code});
            units[id] += 1;
            return 0;
        });
    if (rc != 0) return rc;

    std::map<uint32_t, double> perUnit; // order -> its amount per unit received
    for (const auto &[id, n] : units) {
        if (readOf(s.pool, "ORDER", id, &order.rec) != 0) continue;
        double a = BAT_StatField(&order.rec, "115", 1) == "D" ? orderAmount(s, id, false) : 0.0;
        perUnit[id] = n != 0 ? a / static_cast<double>(n) : 0.0;
    }
    std::map<uint32_t, size_t> nextItem; // order -> its first item not yet taken
    OwnedRecord item;
    REC_Init(&item.rec, REC_MaxRecLen(), REC_EXTERNAL);
    for (const Taken &t : arrivals) {
        std::vector<uint32_t> items = links(s.pool, "ORDER", t.order, "MEX");
        size_t &next = nextItem[t.order];
        long taken = 0;
        for (; taken < t.units && next < items.size(); ++taken, ++next) {
            std::string key = readOf(s.pool, "ITEMS", items[next], &item.rec) == 0
                                  ? itemStatus(&item.rec)
                                  : std::string();
            if (key.empty()) key = "---";
            for (int c : {0, 1})
                if (SDLIST_AddValue(&amounts.list, key.c_str(), c, 1, perUnit[t.order]) ==
                    SLIST_E_MEMORY)
                    return ACQSTAT_E_LIST;
        }
        long rest = t.units - taken;
        if (rest > 0)
            for (int c : {0, 1})
                if (SDLIST_AddValue(&amounts.list, "---", c, static_cast<int32_t>(rest),
                                    perUnit[t.order] * static_cast<double>(rest)) == SLIST_E_MEMORY)
                    return ACQSTAT_E_LIST;
    }
    for (const Taken &t : subs)
        for (int c : {0, 2})
            if (SDLIST_AddValue(&amounts.list, t.code.c_str(), c, 1, perUnit[t.order]) ==
                SLIST_E_MEMORY)
                return ACQSTAT_E_LIST;
    if (SDLIST_Sort(&amounts.list) != 0) return ACQSTAT_E_LIST;
    KeyAmountEntry total;
    SDLIST_Sum(&amounts.list, &total);

    return printout(command, reply, s, [&]() {
        char none[1] = "";
        int r = 0;
        for (int i = 0; r == 0 && i < amounts.list.count; ++i) {
            const KeyAmountEntry &e = amounts.list.entries[i];
            r = writeLine(s.format, e.key, e.counters, e.amounts, SLIST_COLUMNS, "%5ld");
            if (i == 0) XPRT_Param(XPRT_OPT_NO_COLUMNS, none);
        }
        if (r == 0 && s.sum[0] != '\0') {
            XPRT_TagOpen("REPSUM");
            r = writeLine(s.sum, "", total.counters, total.amounts, SLIST_COLUMNS, "%5ld");
        }
        return r;
    });
}

int BAT_PurveyorMethod(BatchParmList *command, BatchReply *reply) {
    Setup s;
    int rc = start(command, BAT_ParmDefault(command, "FORMAT"), "PURVEYORMETHSUM",
                   BAT_ParmDefault(command, "OUTPUT"), &s);
    if (rc != 0) return rc;
    constexpr int LINES = 5, COLUMNS = 6;
    static const char *const kLetters[LINES] = {"P", "E", "D", "G", "-"};
    int32_t counts[LINES][COLUMNS] = {};
    double money[LINES][COLUMNS] = {};
    std::map<uint32_t, bool> paid; // orders whose amount is in already

    OwnedRecord order, other, budget;
    REC_Init(&order.rec, REC_MaxRecLen(), REC_EXTERNAL);
    REC_Init(&other.rec, REC_MaxRecLen(), REC_EXTERNAL);
    REC_Init(&budget.rec, REC_MaxRecLen(), REC_EXTERNAL);
    // the budget type of a budget transaction's budget
    auto budgetType = [&](uint32_t transaction) {
        if (readOf(s.pool, "BUDTR", transaction, &other.rec) != 0) return std::string();
        if (readOf(s.pool, "BUDGT", linkOf(&other.rec, "BUD$L"), &budget.rec) != 0)
            return std::string();
        return BAT_StatField(&budget.rec, "104", 3);
    };
    // accounts u units of the order; inPeriod: the record lies in the period
    auto account = [&](uint32_t id, long u, bool inPeriod) {
        if (!orderOf(s, id, &order.rec)) return;
        std::string method = BAT_StatField(&order.rec, "111", 1);
        int line = LINES - 1;
        for (int i = 0; i < LINES - 1; ++i)
            if (method == kLetters[i]) line = i;
        std::string code = BAT_StatField(&order.rec, "110", 2);
        while (!code.empty() && code.back() == ' ') code.pop_back();
        bool columns[COLUMNS] = {true, false, false, code == "IS",
                                 code == "SE" || code == "MV" || code == "LL" || code == "PE",
                                 code == "AV"};
        std::vector<uint32_t> btr = links(s.pool, "ORDER", id, "BTR");
        if (btr.empty()) {
            std::vector<uint32_t> lines = links(s.pool, "ORDER", id, "INV");
            if (!lines.empty()) btr = links(s.pool, "INVPY", lines[0], "BTR");
        }
        columns[1] = !btr.empty() && budgetType(btr[0]) == "SPE";
        std::vector<uint32_t> items = links(s.pool, "ORDER", id, "MEX");
        columns[2] = !items.empty() && readOf(s.pool, "ITEMS", items[0], &other.rec) == 0 &&
                     BAT_StatField(&other.rec, "125", 2) == "am";
        double amount = 0;
        if (inPeriod && !paid[id]) {
            paid[id] = true;
            amount = orderAmount(s, id, true);
        }
        for (int c = 0; c < COLUMNS; ++c)
            if (columns[c]) {
                counts[line][c] += static_cast<int32_t>(u);
                money[line][c] += amount;
            }
    };
    rc = BAT_StatWalk(s.arrivals, [&](Record *rec) {
        uint32_t id = linkOf(rec, "ORD$L");
        if (id == 0) return 0;
        bool in = s.period.holds(BAT_StatField(rec, "301", 8));
        account(id, in ? std::atol(BAT_StatField(rec, "300", 8).c_str()) : 0, in);
        return 0;
    });
    ApplDictFile *subscriptions = fileOf(s.pool, "ABONN");
    if (rc == 0 && subscriptions != nullptr)
        rc = BAT_StatWalk(subscriptions, [&](Record *rec) {
            uint32_t id = linkOf(rec, "ORD$L");
            if (id == 0) return 0;
            long u = 0;
            OwnedRecord issue;
            REC_Init(&issue.rec, REC_MaxRecLen(), REC_EXTERNAL);
            for (uint32_t item : links(s.pool, "ABONN", rec->id, "MEX"))
                if (readOf(s.pool, "ITEMS", item, &issue.rec) == 0 &&
                    s.period.holds(BAT_StatField(&issue.rec, "A02$b", 10)))
                    ++u;
            account(id, u, u > 0);
            return 0;
        });
    if (rc != 0) return rc;

    return printout(command, reply, s, [&]() {
        char none[1] = "";
        int r = 0;
        for (int i = 0; r == 0 && i < LINES; ++i) {
            r = writeLine(s.format, kLetters[i], counts[i], money[i], COLUMNS, "%ld");
            if (i == 0) XPRT_Param(XPRT_OPT_NO_COLUMNS, none);
        }
        if (r == 0 && s.sum[0] != '\0') {
            int32_t sumCounts[COLUMNS] = {};
            double sumMoney[COLUMNS] = {};
            for (int i = 0; i < LINES; ++i)
                for (int c = 0; c < COLUMNS; ++c) {
                    sumCounts[c] += counts[i][c];
                    sumMoney[c] += money[i][c];
                }
            XPRT_TagOpen("REPSUM");
            r = writeLine(s.sum, "", sumCounts, sumMoney, COLUMNS, "%ld");
        }
        return r;
    });
}
