// C0428: finds loans by item status and due-date range and, with "CHANGE", moves the due
// date of the loans on loan ("A") whose due hour lies in the window; any other action only
// counts. Dates are checked before anything is searched (137).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/foundation/dat.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

// Checks the request, builds a query from the status and date range, and counts the loans found.
// For "CHANGE" each loan is then read into the shared loan structure, tested against the hour
// window and status, and rewritten. The hour window is not part of the query, so no_found can be
// larger than no_changed.
constexpr int kBadDate = 137;

bool absentDate(const char *d) { return d[0] == 0 || std::strcmp(d, "00000000") == 0; }
bool absentHour(const char *h) { return h[0] == 0 || std::strcmp(h, "0000") == 0; }
// An absent date passes, since either end of the range may be left open.
bool validDate(const char *d) { return absentDate(d) || DAT_Check(6, d) == 0; }

// Query terms go in only as checked dates and a status of two letters or digits, so that no
// request text steers the query.
bool plainStatus(const char *s) {
    // The length is tested first, so the two character tests stay inside the string.
    return std::strlen(s) == 2 && std::isalnum(static_cast<unsigned char>(s[0])) &&
           std::isalnum(static_cast<unsigned char>(s[1]));
}

int loanChangeOne(C0428Message &changeMsg, long id) {
    // The structure is reused for each loan of the loop and is initialised before every read.
    LOAN_InitRec();
    Record rec{};
    int rc = UTL_ReadRecFix("LOANS", id, LOAN_GetFix(), &rec);
    if (rc != 0) {
        REC_Free(&rec);
        return rc;
    }
    LoanRecord *l = LOAN_GetRec();
    const char *from = changeMsg.due_hour_from, *to = changeMsg.due_hour_to;
    // Hours compare as text, which follows the clock when both have four digits. Both ends are
    // included: with "0900" to "1700", a loan due at "1230" or "1700" is in and "1730" is out. An
    // absent end sets no limit.
    bool inWindow = (absentHour(from) || std::strcmp(l->f104, from) >= 0) &&
                    (absentHour(to) || std::strcmp(l->f104, to) <= 0);
    // A loan outside the window or with another status is passed over with code 0, so the loop
    // continues.
    if (inWindow && std::strcmp(l->f100, "A") == 0) {
        std::snprintf(l->f103, sizeof l->f103, "%s", changeMsg.new_due_date);
        std::snprintf(l->f104, sizeof l->f104, "%s", changeMsg.new_due_hour);
        rc = FIX_UpdateRecord(&rec, LOAN_GetFix());
        if (rc == 0) ++changeMsg.no_changed;
    }
    REC_Free(&rec);
    return rc;
}

int loanChange(C0428Message &changeMsg) {
    // The new due date is required for every action, also when the loans are only counted.
    if (absentDate(changeMsg.new_due_date) || DAT_Check(6, changeMsg.new_due_date) != 0 ||
        !validDate(changeMsg.due_date_from) || !validDate(changeMsg.due_date_to))
        return kBadDate;
    std::string query;
    auto term = [&](const char *word, const char *value) {
        if (!query.empty()) query += " AND ";
        query += word;
        query += value;
    };
    const char *status = changeMsg.item_status;
    // "00" stands for no status criterion, just like an empty value.
    if (status[0] != 0 && std::strcmp(status, "00") != 0) {
        if (!plainStatus(status)) return kBadDate;
        term("IST=", status);
    }
    if (!absentDate(changeMsg.due_date_from)) term("DDT>=", changeMsg.due_date_from);
    if (!absentDate(changeMsg.due_date_to)) term("DDT<=", changeMsg.due_date_to);
    // Without criteria nothing is searched, so a request cannot move the due date of all loans.
    if (query.empty()) return 0;
    int rc = UTL_SetFile("LOANS");
    if (rc != 0) return rc;
    ResultSet set{};
    if ((rc = SET_Prepare(&set)) != 0) return rc;
    rc = FND_Execute(query.c_str(), &set);
    if (rc < 0) {
        SET_Free(&set);
        return rc;
    }
    // A positive code from the search would otherwise stop the loop below, which runs only while
    // rc is 0.
    rc = 0;
    changeMsg.no_found = static_cast<int32_t>(set.ids.count);
    // The first failing loan ends the loop, and no_changed then tells how many were rewritten
    // before it.
    if (std::strncmp(changeMsg.header.action, "CHANGE", 6) == 0)
        for (uint32_t i = 0; rc == 0 && i < set.ids.count; ++i)
            rc = loanChangeOne(changeMsg, set.ids.ids[i]);
    SET_Free(&set);
    return rc;
}

} // namespace

int IFC_C0428(int32_t &length, char *record) {
    CodecOwned<C0428Message> changeMsg(CDC_DescC0428);
    IFC_IniC0428(&changeMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0428(remaining, in, &changeMsg);
    if (result == 0) result = loanChange(changeMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &changeMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0428(written, out, &changeMsg);
    length = written;
    return result;
}
