// The station report: what happened at the circulation stations in a period. The desk picks
// the period, how stations are told apart (id or IP address) and the grouping (sublibrary or
// target); Server writes the report as a print file (C0709), which is fetched and printed.
// Settings, [StationReport] of lender.ini: FromDate (8 digits, default 19700101) and FromHour
// (4 digits, default 0000) open the period; ByIdIp ("ID", "IP", else neither) and
// BySubLibraryTarget ("S", else Target) are only read. The end of a printed period may become
// the next FromDate and FromHour.
#pragma once

#include "client/frame/base_dialog.h"

class StationReport : public ABaseDialog {
public:
    static constexpr int kTemplate = 5056;
    enum : int {
        kFromDateLabel = 6120, kFromDate = 6056, kFromHourLabel = 6140, kFromHour = 6054,
        kToDateLabel = 6174, kToDate = 6052, kToHourLabel = 6038, kToHour = 6034,
        kIdIpGroup = 6069, kById = 6047, kByIp = 6025,
        kGroupingGroup = 6044, kBySubLibrary = 6031, kByTarget = 6041,
    };
    static constexpr const char *kSection = "StationReport";

    explicit StationReport(UiWindow *owner);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

/// Runs the dialog modally over the owner; its end code.
int RunStationReport(UiWindow *owner);
