// The station report dialog (station_report.h).
#include "apps/lender/desk/station_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_print.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/dialogs/server_call.h"
#include "client/requests/circulation/cash_requests.h"
#include "client/text/messages.h"

namespace {

// A number of the setting's digits; 0 when the value holds anything else.
long SettingNumber(const char *key, const char *fallback, int length) {
    char value[16] = "";
    ReadProgramSetting(StationReport::kSection, key, fallback, value, sizeof value, length, true);
    // One character that is no digit rejects the whole value: "1970-1-1" gives 0 rather than 1970.
    // An empty value gives 0 too.
    for (const char *c = value; *c; ++c)
        if (*c < '0' || *c > '9') return 0;
    // Base 10 is given explicitly because hours carry leading zeros: "0830" must be read as 830,
    // not as octal.
    return std::strtol(value, nullptr, 10);
}

}  // namespace

StationReport::StationReport(UiWindow *owner) : ABaseDialog(owner, "StationReport", kTemplate) {
    ControlTable &c = Controls();
    for (int id : {int(kFromDateLabel), int(kFromHourLabel), int(kToDateLabel), int(kToHourLabel)})
        c.AddStatic(id, 0);
    c.AddDateEdit(kFromDate);
    c.AddTimeEdit(kFromHour);
    c.AddDateEdit(kToDate);
    c.AddTimeEdit(kToHour);
    c.AddGroup(kIdIpGroup);
    c.AddGroup(kGroupingGroup);
    for (int id : {int(kById), int(kByIp), int(kBySubLibrary), int(kByTarget)}) c.AddRadio(id);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) c.AddButton(id);
}

// The range offered runs from the kept start, or 1970 when none was kept, up to the present
// moment. OnOK can store the end of a printed range as that start.
bool StationReport::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    DateFormat &dates = ControlDates();
    if (ADateEdit *e = GetDateEdit(kFromDate)) e->SetDateValue(SettingNumber("FromDate", "19700101", 8));
    if (ATimeEdit *e = GetTimeEdit(kFromHour)) e->SetTimeValue(SettingNumber("FromHour", "0000", 4));
    if (ADateEdit *e = GetDateEdit(kToDate)) e->SetDateValue(dates.TodayNumber());
    if (ATimeEdit *e = GetTimeEdit(kToHour)) e->SetTimeValue(dates.NowTimeNumber());
    char by[8] = "";
    // The fallback of two blanks matches neither "ID" nor "IP", so without a setting both buttons
    // stay unchecked and OnOK sends mode 0.
    ReadProgramSetting(kSection, "ByIdIp", "  ", by, sizeof by, 2, true);
    if (UiWindow *id = Item(kById)) id->SetCheck(std::strcmp(by, "ID") == 0 ? 1 : 0);
    if (UiWindow *ip = Item(kByIp)) ip->SetCheck(std::strcmp(by, "IP") == 0 ? 1 : 0);
    char grouping[8] = "";
    ReadProgramSetting(kSection, "BySubLibraryTarget", "S", grouping, sizeof grouping, 1, true);
    // Any value other than "S" selects the target, so exactly one of the two groupings is checked.
    const bool sub = std::strcmp(grouping, "S") == 0;
    if (UiWindow *s = Item(kBySubLibrary)) s->SetCheck(sub ? 1 : 0);
    if (UiWindow *t = Item(kByTarget)) t->SetCheck(sub ? 0 : 1);
    return true;
}

void StationReport::OnOK() {
    UiWindow *ok = Item(IDOK);
    // OnOK does its own check of the button, so a call while OK is disabled or hidden does
    // nothing.
    if (!ok || !ok->Enabled() || !ok->Visible()) return;
    ADateEdit *fromDate = GetDateEdit(kFromDate), *toDate = GetDateEdit(kToDate);
    ATimeEdit *fromHour = GetTimeEdit(kFromHour), *toHour = GetTimeEdit(kToHour);
    if (!fromDate || !toDate || !fromHour || !toHour) return;
    const long from = fromDate->GetDateValue(), fromTime = fromHour->GetTimeValue();
    const long to = toDate->GetDateValue(), toTime = toHour->GetTimeValue();
    UiWindow *id = Item(kById), *ip = Item(kByIp), *target = Item(kByTarget);
    // ID gives 1, IP gives 2 and neither gives 0; if both were checked, ID would win.
    const int mode = id && id->Check() ? 1 : ip && ip->Check() ? 2 : 0;
    const bool byTarget = target && target->Check();
    PrintUtility *print = LenderPrintUtility();
    LenderContext *context = CurrentLenderContext();
    if (!print || !context) {
        // Server would write a report that nobody fetches.
        std::fprintf(stderr, "lender: StationReport without a print utility or context, nothing asked for\n");
        return;
    }
    // Must come before the request is sent, since the print parameters passed to it are read from
    // this utility.
    print->SelectPrintoutParams("StationReport");
    // The request is a shared instance, and the name of the print file is read from it after the
    // call.
    RequestC0709 &report = *RequestC0709::Instance();
    // On any result but 0 the dialog stays open with its entries, and neither printing nor the
    // settings are touched.
    if (CallServer(this, [&](RequestResult &out) {
            report.Send(out, context->library, mode, int32_t(from), int32_t(fromTime), int32_t(to),
                        int32_t(toTime), byTarget, LenderPrintParams(*print));
        }) != 0)
        return;
    print->FetchAndPrint(context->library, report.PrintFile(), true);
    // On answer 1 the end of this range becomes the next start: a report up to 20240315, 1730
    // makes the next one begin there. With any other answer the old start stays; the dialog closes
    // either way.
    if (::ShowMessage(this, "StationReportUpdateDefault", "") == 1) {
        char date[16], hour[16];
        std::snprintf(date, sizeof date, "%08ld", to);
        // Zero-padded to the four digits SettingNumber reads: five past midnight is 5 and is
        // stored as "0005".
        std::snprintf(hour, sizeof hour, "%04ld", toTime);
        WriteProgramSetting(kSection, "FromDate", date);
        WriteProgramSetting(kSection, "FromHour", hour);
    }
    EndDialog(IDOK);
}

// The dialog lives on the stack for the length of the modal run, so nothing may keep a pointer to
// it afterwards.
int RunStationReport(UiWindow *owner) {
    StationReport dialog(owner);
    return dialog.DoModal(owner);
}
