// The station report headless against the real Server on the demo runtime, as the desk user
// DESK at the patron library, the report printed to a CUPS queue of the test's own and read
// back with pdftotext; the settings it writes read back with crudini. The clock seam puts the
// end of the period at 7:05.
#include <gtest/gtest.h>

#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/station_report.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/circulation/cash_requests.h"
#include "client/requests/request_base.h"
#include "client/ui/test_driver.h"
#include "server/foundation/dat.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
const char *const kDesk = "L-PAT";

// Today at 7:05 local time.
time_t FiveAfterSeven() {
    time_t now = std::time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    tm.tm_hour = 7;
    tm.tm_min = 5;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::string Crudini(const std::string &file, const std::string &key) {
    const std::string out = file + ".crudini";
    std::string command = "crudini --get '" + file + "' StationReport " + key + " > '" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return "<missing>";
    std::ifstream in(out);
    std::string value;
    std::getline(in, value);
    return value;
}

class StationReportTest : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("station");
        ASSERT_TRUE(server.Make("kv_lender_station_", true));
        ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
        AddLibraryLine("Demo patrons", kDesk, server.Address());
        InstallLenderClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemoveLenderClientFiles();
    }

protected:
    void SetUp() override {
        LenderFrameTest::SetUp();
        DAT_SetClock([] { return FiveAfterSeven(); });
        ini = DataRoot() + "/" + "lender/tab/" + GetProgramIniName(3);
        for (const char *key : {"FromDate", "FromHour", "ByIdIp", "BySubLibraryTarget"})
            WriteProgramSetting(StationReport::kSection, key, nullptr);
    }
    void TearDown() override {
        DAT_SetClock(nullptr);
        LenderFrameTest::TearDown();
    }
    bool StartAtDesk() {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        return frame->Context().library == kDesk;
    }
    // The print file's transfer window runs its transfer on a timer of 1 ms.
    void FetchOnTheTimer(UiTestDriver &d) {
        d.OnNextModal([this](UiTestDriver &) { app->AdvanceClock(1); });
    }
    std::string SentWord() {
        std::string word = RequestC0709::Instance()->Record().Msg().header.action;
        size_t end = word.find_last_not_of(' ');
        return end == std::string::npos ? "" : word.substr(0, end + 1);
    }
    std::string ini;
};

// Without settings: 1 January 1970, 00:00 to now, neither Id nor Ip, grouped by sublibrary; OK
// sends a blank sub-function, the report reaches the queue, and answer 2 to the question
// leaves the settings as they were.
TEST_F(StationReportTest, WithoutSettingsReportsFrom1970AndKeepsTheSettingsOnNo) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("station")) << cups.Errors();
    CupsDeskPrinting desk(cups, "station", "StationReport");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(StartAtDesk());
    StationReport dialog(frame.get());
    driver->ExpectBox("next station report", IDNO);
    int end = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        EXPECT_EQ(dialog.GetDateEdit(StationReport::kFromDate)->GetDateValue(), 19700101);
        EXPECT_EQ(dialog.GetTimeEdit(StationReport::kFromHour)->GetTimeValue(), 0);
        EXPECT_EQ(dialog.GetDateEdit(StationReport::kToDate)->GetDateValue(), ControlDates().TodayNumber());
        EXPECT_EQ(dialog.GetTimeEdit(StationReport::kToHour)->GetTimeValue(), 705);
        EXPECT_EQ(d.Checked(StationReport::kById), 0);
        EXPECT_EQ(d.Checked(StationReport::kByIp), 0);
        EXPECT_EQ(d.Checked(StationReport::kBySubLibrary), 1);
        EXPECT_EQ(d.Checked(StationReport::kByTarget), 0);
        FetchOnTheTimer(d);
        d.Press(IDOK);
    });
    EXPECT_EQ(end, IDOK);
    EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
    EXPECT_EQ(SentWord(), "");
    EXPECT_EQ(RequestC0709::Instance()->Record().Msg().sort_flag, std::string("N"));
    EXPECT_NE(desk.LpRecord().find("station"), std::string::npos) << cups.Errors();
    // The report of all stations: the period's start, and no user named as a filter.
    const std::string text = desk.PdfText("1970");
    EXPECT_NE(text.find("1970"), std::string::npos) << text << cups.Errors();
    EXPECT_EQ(text.find("DESK"), std::string::npos) << text;
    EXPECT_EQ(Crudini(ini, "FromDate"), "<missing>");
    EXPECT_EQ(Crudini(ini, "FromHour"), "<missing>");
}

// ByIdIp "ID" with Target: the request says "ID" and target Y, the report names the desk
// user, and answer 1 stores the end of the period as the next start ("0705" for 7:05).
TEST_F(StationReportTest, ByIdStoresTheEndAsTheNextStartOnYes) {
    ASSERT_EQ(WriteProgramSetting(StationReport::kSection, "ByIdIp", "ID"), 1);
    ASSERT_EQ(WriteProgramSetting(StationReport::kSection, "BySubLibraryTarget", "T"), 1);
    ASSERT_EQ(WriteProgramSetting(StationReport::kSection, "FromDate", "20240102"), 1);
    ASSERT_EQ(WriteProgramSetting(StationReport::kSection, "FromHour", "0930"), 1);
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("station")) << cups.Errors();
    CupsDeskPrinting desk(cups, "station", "StationReport");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(StartAtDesk());
    StationReport dialog(frame.get());
    driver->ExpectBox("next station report", IDYES);
    int end = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        EXPECT_EQ(dialog.GetDateEdit(StationReport::kFromDate)->GetDateValue(), 20240102);
        EXPECT_EQ(dialog.GetTimeEdit(StationReport::kFromHour)->GetTimeValue(), 930);
        EXPECT_EQ(d.Checked(StationReport::kById), 1);
        EXPECT_EQ(d.Checked(StationReport::kByIp), 0);
        EXPECT_EQ(d.Checked(StationReport::kByTarget), 1);
        FetchOnTheTimer(d);
        d.Press(IDOK);
    });
    EXPECT_EQ(end, IDOK);
    EXPECT_EQ(SentWord(), "ID");
    EXPECT_EQ(RequestC0709::Instance()->Record().Msg().sort_flag, std::string("Y"));
    const std::string text = desk.PdfText("DESK");
    EXPECT_NE(text.find("DESK"), std::string::npos) << text << cups.Errors();
    char today[16];
    std::snprintf(today, sizeof today, "%08ld", ControlDates().TodayNumber());
    EXPECT_EQ(Crudini(ini, "FromDate"), today);
    EXPECT_EQ(Crudini(ini, "FromHour"), "0705");
    // Only the start is written.
    EXPECT_EQ(Crudini(ini, "ByIdIp"), "ID");
    EXPECT_EQ(Crudini(ini, "BySubLibraryTarget"), "T");
}

// The menu's command 34036 runs the dialog over the frame.
TEST_F(StationReportTest, TheMenuCommandOpensTheDialog) {
    ASSERT_TRUE(StartAtDesk());
    bool shown = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        shown = d.Control(StationReport::kFromDate) != nullptr && d.Control(StationReport::kById) != nullptr;
        d.Press(IDCANCEL);
    });
    Send(LenderMainFrame::kCmdStationReport);
    EXPECT_TRUE(shown);
}

}  // namespace
