// The job manager's batch-log page in the headless interface against the real Server on the
// demo runtime: the condensed log of the jobs that built the demo pool, one line per job with
// its detail lines in the user's date and time styles, the target filter from [General]
// Targets, and the error line after a failed fetch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/controls/masked_edit.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/sheets.h"
#include "client/jobmgr/batch_log_page.h"
#include "client/jobmgr/testing/tests/jobmgr_server_support.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

// Checks the batch-log page against a running server whose log already holds jobs. The server, the
// library directory, the connection and the app are built once for the suite and shared by the
// tests, while each test opens its own page and sheet through Open. Settings written by one test
// stay on disk for the next, so the tests set or remove the keys they depend on. Expected jobs are
// read from the server's own log file and compared with what the page shows.
ClientServerFixture fixture;
std::unique_ptr<LibraryDirectory> directory;
std::unique_ptr<UiApp> app;
std::unique_ptr<UiTestDriver> driver;
int g_sheet;

// The job numbers of the server's batch log, one per run of lines of one job, in order.
std::vector<std::string> JobRuns(const std::string &log) {
    std::vector<std::string> runs;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        // The number is the six characters after "JOB ", so a line needs at least ten characters
        // to hold one.
        if (line.compare(0, 4, "JOB ") != 0 || line.size() < 10) continue;
        std::string number = line.substr(4, 6);
        // Only neighbouring lines are merged: the numbers 000001, 000001, 000002 give two entries,
        // but a number that comes back after another job is listed again.
        if (runs.empty() || runs.back() != number) runs.push_back(number);
    }
    return runs;
}

class BatchLogPage : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_jobmgr_batch_"));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 3)) << fixture.Errors();
        ConnectStaffClient([] {
            // The connection is made before the app exists, so this callback has to cope with a
            // null app.
            if (app) app->RunUntilIdle();
        });
        directory = std::make_unique<LibraryDirectory>();
        SetRequestDirectory(directory.get());
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
    }
    static void TearDownTestSuite() {
        // Requests and the directory go before the connection they work over, and the server is
        // stopped only after the client side is gone.
        RequestRegistry::DeleteAll();
        SetRequestDirectory(nullptr);
        directory.reset();
        DestroyServerConnection();
        driver.reset();
        app.reset();
        fixture.Stop();
        fixture.Remove();
        SetDataRoot("");
        SetInstallRoot("");
    }

protected:
    void TearDown() override {
        ExpectScriptedBoxes(*driver);
        // The sheet was given a plain pointer to the page, so its windows are destroyed and the
        // sheet released before the page.
        if (sheet) sheet->Destroy();
        sheet.reset();
        page.reset();
        // The old driver goes first: its destructor gives back the box answerer it found.
        driver.reset();
        driver = std::make_unique<UiTestDriver>(*app);
    }
    void Open(const std::string &library = "L-BIB") {
        page = std::make_unique<JobMgrBatchLog>(&g_sheet, library);
        sheet = std::make_unique<CResizablePropertySheet>("Job manager");
        sheet->AddSheetPage(page.get());
        ASSERT_TRUE(sheet->Setup(nullptr, {0, 0, 900, 700}));
        driver->ActIn(*page);
    }
    AListBox &List(int id) { return *page->GetAListBox(id); }
    std::vector<std::string> Lines(int id) {
        std::vector<std::string> lines;
        for (int i = 0; i < List(id).Count(); ++i) {
            std::string line;
            List(id).GetLine(&line, i);
            lines.push_back(line);
        }
        return lines;
    }
    // Sets the selection and then sends the notice a user's choice would cause, since the page
    // acts on the notice.
    void Choose(int combo, int index) {
        VembaComboBox *c = page->GetComboBox(combo);
        c->SetSelection(index);
        app->Send(page.get(), UI_COMMAND, MakeCommandParam(combo, UI_CBN_SELCHANGE), c->Handle());
        app->RunUntilIdle();
    }
    void SelectJob(int index) {
        List(JobMgrBatchLog::kJobList).SetSelection(index);
        app->Send(page.get(), UI_COMMAND, MakeCommandParam(JobMgrBatchLog::kJobList, UI_LBN_SELCHANGE),
                  List(JobMgrBatchLog::kJobList).Handle());
        app->RunUntilIdle();
    }

    std::unique_ptr<JobMgrBatchLog> page;
    std::unique_ptr<CResizablePropertySheet> sheet;
};

TEST_F(BatchLogPage, TheDemoPoolsJobsOneLineEachWithTheirDetails) {
    // A null value removes the key, so the test starts without configured targets whatever ran
    // before.
    ASSERT_EQ(WriteCommonSetting("General", "Targets", nullptr), 1);
    std::string log = ReadFile(fixture.Runtime().dir() + "/run/util.log");
    std::vector<std::string> runs = JobRuns(log);
    ASSERT_GE(runs.size(), 1u) << log;
    Open();
    ASSERT_NE(page->Log(), nullptr);
    EXPECT_EQ(page->Log()->Path(), DataRoot() + "/lender/logs/L-BIB/batch.log");
    EXPECT_TRUE(fs::exists(page->Log()->Path()));
    // Missing [General] Targets: "All" and one empty target.
    EXPECT_EQ(page->GetComboBox(JobMgrBatchLog::kFilter)->Entries().size(), 2u);
    ASSERT_EQ(page->Log()->Jobs().size(), runs.size());
    EXPECT_EQ(List(JobMgrBatchLog::kJobList).Count(), static_cast<int>(runs.size()));
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(page->Log()->Jobs()[i].number, runs[i]) << i;
        EXPECT_EQ(page->Log()->Jobs()[i].target, "");
        std::string line;
        List(JobMgrBatchLog::kJobList).GetLine(&line, static_cast<int>(i));
        EXPECT_NE(line.find(runs[i]), std::string::npos) << line;
    }
    // The last job's detail lines: its date and time in the user's styles and its text.
    int last = static_cast<int>(runs.size()) - 1;
    SelectJob(last);
    const BatchLogJob &job = page->Log()->Jobs()[static_cast<size_t>(last)];
    std::vector<std::string> details = Lines(JobMgrBatchLog::kDetailList);
    ASSERT_FALSE(details.empty());
    size_t shown = 0;
    for (const std::string &d : job.details) {
        // A detail holds eight characters of date, four of time and then the text:
        // "201901011230start" splits into 20190101, 1230 and "start". Entries of twelve characters
        // or fewer have no text and are expected to have no line.
        if (d.size() <= 12) continue;
        ASSERT_LT(shown, details.size());
        const std::string &line = details[shown++];
        EXPECT_NE(line.find(ControlDates().FormatDate(d.substr(0, 8).c_str())), std::string::npos) << line;
        EXPECT_NE(line.find(ControlDates().FormatTime(d.substr(8, 4).c_str())), std::string::npos) << line;
        EXPECT_NE(line.find(d.substr(12, 10)), std::string::npos) << line;
    }
    // All shown lines must have been matched, so an extra line on the page fails as well.
    EXPECT_EQ(shown, details.size());
    EXPECT_NE(details.front().find("start"), std::string::npos) << details.front();

    // The empty target shows every job (Server leaves the target blank); LASER none.
    ASSERT_EQ(WriteCommonSetting("General", "Targets", "LASER,"), 1);
    // Activating the page again makes it read the changed target list.
    page->OnSetActive();
    ASSERT_EQ(page->GetComboBox(JobMgrBatchLog::kFilter)->Entries().size(), 3u);
    Choose(JobMgrBatchLog::kFilter, 1);
    EXPECT_EQ(page->Filter(), 1);
    EXPECT_EQ(List(JobMgrBatchLog::kJobList).Count(), 0);
    EXPECT_EQ(List(JobMgrBatchLog::kDetailList).Count(), 0);
    Choose(JobMgrBatchLog::kFilter, 2);
    EXPECT_EQ(List(JobMgrBatchLog::kJobList).Count(), static_cast<int>(runs.size()));
}

TEST_F(BatchLogPage, ThirtyOneTargetsOfferThirty) {
    std::string many;
    // The inner parentheses build a std::string first; without them two plain character pointers
    // would be added, which does not compile.
    for (int i = 1; i <= 31; ++i) many += (i > 1 ? "," : "") + ("P" + std::to_string(i));
    ASSERT_EQ(WriteCommonSetting("General", "Targets", many.c_str()), 1);
    ASSERT_EQ(WriteProgramSetting("JobMgrBatchLog", "MaxBatchLogSize", "-5"), 1);
    Open();
    // A negative size is not used; the page falls back to 30000.
    EXPECT_EQ(page->MaxLogSize(), 30000);
    // Thirty targets plus the entry for all jobs; P31 is dropped.
    EXPECT_EQ(page->GetComboBox(JobMgrBatchLog::kFilter)->Entries().size(), 31u);
    // Both keys are removed again, because the settings outlive this test.
    ASSERT_EQ(WriteProgramSetting("JobMgrBatchLog", "MaxBatchLogSize", nullptr), 1);
    ASSERT_EQ(WriteCommonSetting("General", "Targets", nullptr), 1);
}

TEST_F(BatchLogPage, AFailedFetchShowsTheErrorLineDisabled) {
    // A library no server of the directory serves: the request fails and is shown.
    driver->ExpectBox("not in the library directory", IDOK);
    Open("L-NOPE");
    // The error takes the place of the jobs as a single line, and the list is disabled so that it
    // cannot be selected as a job.
    ASSERT_EQ(List(JobMgrBatchLog::kJobList).Count(), 1);
    EXPECT_FALSE(List(JobMgrBatchLog::kJobList).Enabled());
    EXPECT_NE(Lines(JobMgrBatchLog::kJobList)[0].find("could not be fetched"), std::string::npos);
    EXPECT_EQ(List(JobMgrBatchLog::kDetailList).Count(), 0);
}

} // namespace
