// Circulation parameters of a borrower status in a sublibrary, read from the circulation
// parameter lines: expiry date, cash limit and default permission flags.
#pragma once

/// One default permission: the local record's field, the column of "BorrPermission" and the
/// flag ("Y" or "N" and a terminator).
struct PrmDefault {
    const char *tag;
    const char *column;
    char flag[2];
};
constexpr int PRM_DEFAULTS = 11;

/// "EXPIRE" of "BorrPeriod": "00000000" when empty, today plus n days for "+n", else the value
/// as a date YYYYMMDD. A static text of 8 digits.
const char *PRM_GetExpiryDate(const char *status, const char *sublibrary);
/// "FINE" of "Limit" under "##" and the status's first two characters; 0 when empty.
double PRM_GetCashLimit(const char *status, const char *sublibrary);
/// The default permission flags of the status (PRM_DEFAULTS rows, "N" unless the table says).
PrmDefault *PRM_GetDefaults(const char *status, const char *sublibrary);
