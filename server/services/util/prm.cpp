// Circulation parameters (prm.h).
#include "server/services/util/prm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/dictionary/cir.h"
#include "server/foundation/numeric_conversion.h"
#include "server/foundation/dat.h"

namespace {
// Backs the pointer that PRM_GetExpiryDate returns, so the next call overwrites the text; copy it
// to keep two dates.
char expiry[DAT_MAXTEXT + 1];
PrmDefault defaults[PRM_DEFAULTS] = {
    {"204", "LOAN", "N"},     {"209", "RENEW", "N"}, {"207", "HOLD", "N"},
    {"208", "MHOLD", "N"},    {"205", "SLOAN", "N"}, {"210", "SRETURN", "N"},
    {"206", "OVERRIDE", "N"}, {"211", "LATE", "N"},  {"213", "CPYCHARGE", "N"},
    {"214", "RROOM", "N"},    {"219", "RESERVE", "N"},
};
} // namespace

const char *PRM_GetExpiryDate(const char *status, const char *sublibrary) {
    const char *value = LENDER_GetStatusValue("BorrPeriod", sublibrary, status, "EXPIRE");
    // Set before the checks, so that an empty value and a failed DAT_AddDays both answer the zero
    // date.
    std::strcpy(expiry, "00000000");
    if (value == nullptr || value[0] == 0) return expiry;
    // With today 1 March 2024, "+30" gives "20240331"; value + 1 steps over the sign.
    if (value[0] == '+') {
        char out[DAT_MAXTEXT] = "";
        if (DAT_AddDays(0, 6, "", out, std::atoi(value + 1)) == 0)
            std::snprintf(expiry, sizeof expiry, "%.8s", out);
        return expiry;
    }
    std::snprintf(expiry, sizeof expiry, "%.8s", value);
    return expiry;
}

double PRM_GetCashLimit(const char *status, const char *sublibrary) {
    char key[8];
    // Status "01" looks up "##01"; a null status looks up "##" alone.
    std::snprintf(key, sizeof key, "##%.2s", status != nullptr ? status : "");
    const char *value = LENDER_GetStatusValue("Limit", sublibrary, key, "FINE");
    if (value == nullptr || value[0] == 0) return 0;
    double v = 0;
    CON_NumToDob(value, static_cast<int>(std::strlen(value)), &v);
    return v;
}

PrmDefault *PRM_GetDefaults(const char *status, const char *sublibrary) {
    // The table is shared by all calls, so each flag goes back to "N" first; otherwise the flags
    // of the status asked before would show through.
    for (PrmDefault &d : defaults) {
        d.flag[0] = 'N';
        d.flag[1] = 0;
        const char *value = LENDER_GetStatusValue("BorrPermission", sublibrary, status, d.column);
        // Only the first character counts and its case stays: "yes" gives "y".
        if (value != nullptr && value[0] != 0) d.flag[0] = value[0];
    }
    return defaults;
}
