// Circulation lists and clean-ups: LOAN_OVER (the overdue loans up to a cut-off some opening
// days back), CASH_LIST and PAY_LIST (cash transactions with signed amounts and totals) and
// CASH_DEL (settled transactions older than some days).
//
// A list is written only when every step before it succeeded: a failed query, filter,
// sublibrary filter, hold test or sort ends the job with that failure and writes no list, so
// that a bad filter never yields the unfiltered list as a success.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_circ.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/dat.h"
#include "server/foundation/numeric_conversion.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/circulation/ciu.h"
#include "server/circulation/hold.h"
#include "server/services/utl.h"

using namespace batcirc;

namespace {

constexpr int RIGHT_CLI = 10; // lists
constexpr int RIGHT_CDL = 11; // clean-ups
constexpr int MSG_DELETED = 155;
constexpr int CLOSED_DAYS_MAX = 366; // a calendar closed all year ends the stepping back

std::string field(Record *rec, const char *ref, int size = 255) {
    return RCS_Text(rec, ref, size, RCS_KEEP);
}

std::string addDays(const std::string &date, int days) {
    char d[DAT_MAXTEXT] = "";
    DAT_AddDays(6, 6, date.c_str(), d, days);
    return d;
}

bool decimal(const std::string &text, long *value) {
    if (text.empty()) return false;
    size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (at >= text.size()) return false;
    for (size_t i = at; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    *value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

// The set steps of the lists: FILTER with INVERSE, then SORT; the set in *out. Each failure
// ends them with its result.
int filterAndSort(BatchParmList *command, BatchSet *found, BatchSet *filtered, ResultSet **out) {
    *out = &found->set;
    std::string filter = BAT_Param(command, "FILTER");
    if (!filter.empty()) {
        char inverse = BAT_Param(command, "INVERSE")[0];
        int rc = FND_Filter(filter.c_str(), &found->set, &filtered->set,
                            inverse == 'Y' || inverse == 'y' ? FLT_FAIL : FLT_PASS);
        if (rc != 0) return rc < 0 ? rc : BAT_E_PARAM;
        *out = &filtered->set;
    }
    return 0;
}

int sortSet(BatchParmList *command, ResultSet *set) {
    std::string sort = BAT_Param(command, "SORT");
    if (sort.empty()) return 0;
    long number = 0;
    if (!decimal(sort, &number) || number <= 0 || number > 999) return BAT_E_PARAM;
    const uint16_t keys[] = {static_cast<uint16_t>(number), 0};
    return SRT_Set(set, keys, 'A');
}

// The cut-off of LOAN_OVER: days opening days back from today, each step passing over the
// closing days of the current sublibrary; 0 is today.
std::string cutoff(long days) {
    std::string date = DAT_Today();
    for (long i = 0; i < days && !date.empty(); ++i) {
        date = addDays(date, -1);
        for (int n = 0; !date.empty() && CIU_CloseDay(date.c_str()) == 1; ++n) {
            if (n >= CLOSED_DAYS_MAX) return "";
            date = addDays(date, -1);
        }
    }
    return date;
}

// Keeps the loans whose item can fill a hold request today; the order of the rest is kept.
// A failure stops the test; the loans tested until then are already taken out.
int holdTest(ResultSet *set) {
    uint32_t kept = 0, at = 0;
    int rc = 0;
    for (; at < set->ids.count; ++at) {
        if (BAT_Yield() < 0) break;
        long item = set->ids.ids[at];
        rc = UTL_SetFile("ITEMS");
        OwnedRecord rec;
        if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(item), &rec.rec);
        if (rc > 0) rc = BAT_E_NO_RECORD;
        if (rc != 0) break;
        long title = 0, count = 0;
        if (RCS_GetLong(&rec.rec, "BIB$L", &title) != 0) title = 0;
        rc = HOLD_Present(title, item, 0, &count);
        if (rc < 0) break;
        rc = 0;
        if (count > 0) set->ids.ids[kept++] = static_cast<int32_t>(item);
    }
    for (; at < set->ids.count; ++at) set->ids.ids[kept++] = set->ids.ids[at];
    set->ids.count = kept;
    UTL_SetFile("LOANS");
    return rc;
}

int loanOver(BatchParmList *command, BatchReply *reply, const char *language) {
    std::string sublib = sublibParam(command);
    char mode[11];
    BAT_ParmCopy(command, "MODE", mode, nullptr, 10, 1);
    std::string select = BAT_Param(command, "SELECT");
    if (select.empty()) select = BAT_ParmDefault(command, "SELECT");
    long days = 0;
    if (!decimal(select, &days) || days < 0) return BAT_E_PARAM;
    std::string date = cutoff(days);
    if (date.size() != 8) return BAT_E_PARAM;
    std::string query = "DDT <= " + date;
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s SELECT=%s", COMM.current_pool->name, sublib.c_str(),
                          select.c_str())
                   .c_str(),
               0);
    BatchSet found, filtered;
    int rc = FND_Execute(query.c_str(), &found.set);
    if (rc != 0) return rc;
    ResultSet *set = nullptr;
    rc = filterAndSort(command, &found, &filtered, &set);
    if (rc != 0) return rc;
    rc = BAT_FilterSub(set, "SUB", sublib.c_str());
    if (rc < 0) return rc;
    char hold = BAT_Param(command, "HOLDREQ")[0];
    if (hold == 'Y' || hold == 'y') {
        rc = holdTest(set);
        if (rc != 0) return rc;
    }
    rc = sortSet(command, set);
    if (rc != 0) return rc;

    char path[BAT_PATH_MAX];
    rc = BAT_OutputFile(command, path, BAT_ParmDefault(command, "OUTPUT"));
    if (rc != 0) return rc;
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
    char format[BAT_VALUE_MAX + 1];
    BAT_ParmCopy(command, "FORMAT", format, BAT_ParmDefault(command, "FORMAT"), BAT_VALUE_MAX, 0);
    if (format[0] == '\0') std::snprintf(format, sizeof format, "OVERDUE");
    XPRT_Param(XPRT_OPT_FILE, path);
    if (mode[0] != '\0') XPRT_Param(XPRT_OPT_TYPE, mode);
    std::string lang = language;
    XPRT_Param(XPRT_OPT_LANGUAGE, lang.data());
    return XPRT_List(set, format);
}

// ---- Cash lists ----

struct CashList {
    bool paidOnly;           // PAY_LIST
    const char *index;       // "DAT=" or "PDT="
};

double signedAmount(Record *rec) {
    std::string text = field(rec, "202", 15);
    double value = 0;
    CON_NumToDob(text.c_str(), static_cast<int>(text.size()), &value);
    if (field(rec, "201", 1) == "C") value = -value;
    return value;
}

std::string amountText(double value) {
    char t[32] = "";
    CON_DobToNum(value, t, 20, 2);
    return t;
}

// VON: the first eight digits of the selection; BIS: the next up to eight.
void selectionDates(const std::string &select, std::string *von, std::string *bis) {
    for (char c : select) {
        if (!std::isdigit(static_cast<unsigned char>(c))) continue;
        if (von->size() < 8)
            von->push_back(c);
        else if (bis->size() < 8)
            bis->push_back(c);
    }
}

int cashList(BatchParmList *command, BatchReply *reply, const char *language, const CashList &kind) {
    std::string sublib = sublibParam(command);
    char mode[11];
    BAT_ParmCopy(command, "MODE", mode, nullptr, 10, 1);
    std::string select = BAT_Param(command, "SELECT");
    if (select.empty()) return BAT_E_PARAM;
    std::string query = kind.index + select;
    BAT_MsgLog(BAT_Format("POOL=%s SELECT=%s", COMM.current_pool->name, query.c_str()).c_str(), 0);
    std::string von, bis;
    selectionDates(select, &von, &bis);

    BatchSet found, filtered;
    int rc = FND_Execute(query.c_str(), &found.set);
    if (rc != 0) return rc;
    ResultSet *set = nullptr;
    rc = filterAndSort(command, &found, &filtered, &set);
    if (rc == 0) rc = sortSet(command, set);
    if (rc != 0) return rc;

    char path[BAT_PATH_MAX];
    rc = BAT_OutputFile(command, path, BAT_ParmDefault(command, "OUTPUT"));
    if (rc != 0) return rc;
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
    char format[BAT_VALUE_MAX + 1], sum[BAT_VALUE_MAX + 1];
    const char *form = BAT_ParmDefault(command, "FORMAT");
    const char *sumForm = BAT_ParmDefault(command, "SUM");
    BAT_ParmCopy(command, "FORMAT", format, form, BAT_VALUE_MAX, 0);
    BAT_ParmCopy(command, "SUM", sum, sumForm, BAT_VALUE_MAX, 0);
    if (format[0] == '\0') std::snprintf(format, sizeof format, "%s", form);
    if (sum[0] == '\0') std::snprintf(sum, sizeof sum, "%s", sumForm);
    if (set->ids.count == 0) return 0;

    rc = XPRT_Open(path, format);
    if (rc != 0) return rc;
    if (mode[0] != '\0') XPRT_Param(XPRT_OPT_TYPE, mode);
    std::string lang = language;
    XPRT_Param(XPRT_OPT_LANGUAGE, lang.data());
    OwnedRecord head;
    if (REC_Init(&head.rec, 1000, REC_EXTERNAL) != 0) {
        XPRT_Close();
        return BAT_E_MEMORY;
    }
    if (!von.empty()) RCS_Put(&head.rec, "VON", von.c_str());
    if (!bis.empty()) RCS_Put(&head.rec, "BIS", bis.c_str());
    XPRT_PageHead(format, &head.rec);
    XPRT_TagOpen("REPLIST");
    COMM.list_record_count = static_cast<int32_t>(set->ids.count);

    double totalC = 0, totalO = 0, totalW = 0;
    bool first = true;
    for (uint32_t i = 0; i < set->ids.count; ++i) {
        if (BAT_Yield() < 0) break;
        COMM.list_record_no = static_cast<int32_t>(i + 1);
        OwnedRecord rec;
        if (UTL_ReadRecord(static_cast<uint32_t>(set->ids.ids[i]), &rec.rec) != 0) continue;
        if (BAT_TestSub(&rec.rec, "SUB", sublib.c_str()) != 0) continue;
        std::string status = field(&rec.rec, "110", 1);
        double value = signedAmount(&rec.rec);
        if (kind.paidOnly && status != "C") continue;
        if (status == "C") {
            RCS_Put(&rec.rec, "SMC", amountText(value).c_str());
            totalC += value;
        } else if (status == "O") {
            RCS_Put(&rec.rec, "SMO", amountText(value).c_str());
            totalO += value;
        } else if (status == "W") {
            RCS_Put(&rec.rec, "SMW", amountText(value).c_str());
            totalW += value;
        }
        XPRT_Record(set->ids.ids[i], &rec.rec, format); // a failed record does not stop the list
        if (first) {
            char none[1] = "";
            XPRT_Param(XPRT_OPT_NO_COLUMNS, none);
            first = false;
        }
    }
    OwnedRecord totals;
    if (REC_Init(&totals.rec, 1000, REC_EXTERNAL) != 0) {
        XPRT_Close();
        return BAT_E_MEMORY;
    }
    RCS_Put(&totals.rec, "SMC", amountText(totalC).c_str());
    if (!kind.paidOnly) {
        RCS_Put(&totals.rec, "SMO", amountText(totalO).c_str());
        RCS_Put(&totals.rec, "SMW", amountText(totalW).c_str());
    }
    int written = XPRT_Record(0, &totals.rec, sum);
    int closed = XPRT_Close();
    return written != 0 ? written : closed;
}

// Frame of the jobs: pool and file, right, then the job; the pool is closed after it.
template <typename Job> int circJob(BatchParmList *command, const char *type, int right, Job job) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, type, language);
    if (rc < 0) return rc;
    rc = BAT_Permission(COMM.current_user, right);
    if (rc == 0) rc = job(language);
    BAT_PoolClose();
    return rc;
}

} // namespace

int BAT_LoanOver(BatchParmList *command, BatchReply *reply) {
    return circJob(command, "LOANS", RIGHT_CLI,
                   [&](const char *language) { return loanOver(command, reply, language); });
}

int BAT_CashList(BatchParmList *command, BatchReply *reply) {
    return circJob(command, "CASHT", RIGHT_CLI, [&](const char *language) {
        return cashList(command, reply, language,
                        CashList{false, "DAT="});
    });
}

int BAT_CashPaid(BatchParmList *command, BatchReply *reply) {
    return circJob(command, "CASHT", RIGHT_CLI, [&](const char *language) {
        return cashList(command, reply, language,
                        CashList{true, "PDT="});
    });
}

// CASH_DEL: the settled transactions (a status other than open) booked before today minus
// SELECT days; open ones and those without a status stay, whatever their age.
int BAT_CashDel(BatchParmList *command, BatchReply *) {
    return circJob(command, "CASHT", RIGHT_CDL, [&](const char *) {
        std::string sublib = sublibParam(command);
        std::string select = BAT_Param(command, "SELECT");
        if (select.empty()) return BAT_E_PARAM;
        long days = 0;
        if (!decimal(select, &days) || days < 0) return BAT_E_PARAM;
        BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s SELECT=%s", COMM.current_pool->name,
                              sublib.c_str(), select.c_str())
                       .c_str(),
                   0);
        ApplDictIndex *index = listIndex("DAT");
        if (index == nullptr) return BAT_E_PARAM;
        std::string until = addDays(DAT_Today(), static_cast<int>(-days));
        std::vector<uint8_t> start, end;
        int rc = indexKey(index, "00000000", &start);
        if (rc == 0) rc = indexKey(index, until.c_str(), &end);
        if (rc != 0) return rc;
        std::vector<uint32_t> settled;
        rc = walkIndex(index, start, &end, [&](uint32_t id, Record *rec) {
            if (BAT_TestSub(rec, "SUB", sublib.c_str()) != 0) return 0;
            std::string status = field(rec, "110", 1);
            if (!status.empty() && status != "O") settled.push_back(id);
            return 0;
        });
        // Deleted after the walk, so that the walk never reads an index changed under it.
        long deleted = 0;
        for (uint32_t id : settled) {
            if (BAT_Yield() < 0) break;
            if (rc != 0) break;
            OwnedRecord rec;
            int r = UTL_ReadRecord(id, &rec.rec);
            if (r > 0) continue;
            if (r == 0) r = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec.rec);
            if (r < 0) rc = r;
            else ++deleted;
        }
        BAT_MsgLog(BAT_Format("%ld", deleted).c_str(), MSG_DELETED);
        return rc;
    });
}
