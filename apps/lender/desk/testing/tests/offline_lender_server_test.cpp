// The offline desk and the trigger list dialog headless beside the real Server on the demo
// runtime, with items and a patron of the test's own: transactions recorded while Server is
// stopped (offlender.dat compared with a golden file by cmp), an upload in blocks that stops at
// block 2 and resumes without replaying block 1, an import of a Windows station's file, Send
// only for the connected library, the patron range, and the triggers of the demo library.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/offline_lender.h"
#include "apps/lender/desk/offline_store.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/desk/triggers_list_dialog.h"
#include "client/core/settings.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/request_base.h"
#include "client/shared/item_view_requests.h"
#include "client/shared/trigger_views.h"
#include "client/transport/server_connection.h"
#include "client/ui/test_driver.h"
#include "server/foundation/dat.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
ClientServerSetup g_setup;
const char *const kDesk = "L-PAT";
const char *const kPatron = "20009000000041";
constexpr int kVkF6 = 0x75;
constexpr int kVkReturn = 0x0D;

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int Shell(const std::string &command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Item(int n) { return "OL-" + std::to_string(n); }

// 5 March 2024, 14:07 local time.
time_t FixedMoment() {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class OfflineDesk : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("offline");
        ASSERT_TRUE(server.Make("kv_lender_offline_", true));
        DemoRuntime &demo = server.Runtime();
        AddDeskPatron(demo, {kPatron, 4, "Offline", "Olga", kFullRights});
        for (int i = 1; i <= 160; ++i) AddDeskItem(demo, Item(i), 5 + i % 12, "01");
        ASSERT_TRUE(demo.load());
        g_setup = LenderServerSetup(server);
        ASSERT_TRUE(server.Start(g_setup, 3)) << server.Errors();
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
        fs::create_directories(InstallRoot() + "/lender/tab");
        std::ofstream(InstallRoot() + "/lender/tab/lender.ini") << "[OfflineLender]\nBlockSize=100\n";
        std::ofstream(InstallRoot() + "/lender/tab/ZadIvi.ini")
            << "[Loan]\nLowerBoundary=20009000000000\nUpperBoundary=20009999999999\n";
        for (const char *library : {"L-BIB", "L-PAT"}) {
            std::string data, log;
            ASSERT_TRUE(OfflinePaths(library, &data, &log));
            fs::remove(data);
            fs::remove(log);
            fs::remove(fs::path(data).parent_path() / "offlender.resume");
            fs::remove(fs::path(data).parent_path() / "offlender.sent");
        }
    }
    void TearDown() override {
        DAT_SetClock(nullptr);
        LenderFrameTest::TearDown();
    }
    bool StartAtDesk() {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        return frame->Context().library == kDesk && frame->Context().connected;
    }
    static std::string DataOf(const std::string &library) {
        std::string data;
        OfflinePaths(library, &data, nullptr);
        return data;
    }
    static std::string LogOf(const std::string &library) {
        std::string log;
        OfflinePaths(library, nullptr, &log);
        return log;
    }
    // The combo's line of the library (L-BIB first, as library.ini names them).
    static int LineOf(const std::string &library) { return library == "L-BIB" ? 0 : 1; }
    std::string Golden(const std::string &name) {
        return std::string(KV_SOURCE_DIR) + "/apps/lender/desk/testing/tests/golden/" + name;
    }
    // Whether Server has the item on loan (C0461 through the desk's context).
    bool OnLoan(const std::string &barcode) {
        LenderContext &c = frame->Context();
        if (c.FindItem(frame.get(), kDesk, barcode) != 0) return false;
        return c.onLoan && c.loanLetter == 'A';
    }
};

// Recording needs no Server: with Server stopped a loan (patron and barcode with their blanks
// collapsed) and a return are written as 113-character lines, byte for byte the golden file.
TEST_F(OfflineDesk, RecordsLoansAndReturnsWithServerStopped) {
    ASSERT_TRUE(StartAtDesk());
    DAT_SetClock([] { return FixedMoment(); });
    server.Stop();
    OfflineLender dialog(nullptr);
    driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        d.ClickListLine(OfflineLender::kLibrary, LineOf(kDesk));
        EXPECT_EQ(dialog.Library(), kDesk);
        EXPECT_TRUE(dialog.LoanMode());
        d.TypeInto(OfflineLender::kPatron, "  2000 9000  000041 ");
        d.FocusOn(OfflineLender::kPatron);
        d.PressKey(kVkReturn);
        EXPECT_EQ(d.FocusedId(), int(OfflineLender::kItem));
        d.TypeInto(OfflineLender::kItem, " OL-1   copy ");
        d.PressKey(kVkReturn);
        EXPECT_EQ(d.Text(OfflineLender::kItem), "");
        d.PressKey(kVkF6);
        EXPECT_FALSE(dialog.LoanMode());
        EXPECT_FALSE(d.Control(OfflineLender::kPatron)->Visible());
        d.TypeInto(OfflineLender::kItem, "OL-2");
        d.Press(OfflineLender::kOk);
        d.Press(IDCANCEL);
    });
    std::string data = DataOf(kDesk);
    EXPECT_EQ(Shell("cmp '" + data + "' '" + Golden("offline_two.dat") + "'"), 0) << ReadAll(data);
    struct stat st {};
    EXPECT_EQ(::stat(data.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A new start writes the client's roots afresh.
    ASSERT_TRUE(server.Start(g_setup, 3)) << server.Errors();
    AddLibraryLine("Demo patrons", kDesk, server.Address());
    InstallLenderClientFiles();
}

// The 250 lines of the upload: loans of OL-1 to OL-150 (line 50 an unknown barcode), then the
// returns of OL-51 to OL-150 (line 201 an unknown barcode, so OL-101 stays on loan).
std::vector<std::string> UploadLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 150; ++i)
        lines.push_back(OfflineLenderRecord::Build("20240305", "0900", 'L', i == 49 ? "OL-UNKNOWN-A" : Item(i + 1), kPatron));
    for (int i = 150; i < 250; ++i)
        lines.push_back(OfflineLenderRecord::Build("20240305", "1000", 'R', i == 200 ? "OL-UNKNOWN-B" : Item(i - 99), ""));
    return lines;
}

std::string Joined(const std::vector<std::string> &lines, size_t from, const char *end = "\n") {
    std::string text;
    for (size_t i = from; i < lines.size(); ++i) text += lines[i] + end;
    return text;
}

// The log's barcodes, in order.
std::vector<std::string> LoggedBarcodes(const std::string &library) {
    std::vector<std::string> barcodes;
    std::string log;
    OfflinePaths(library, nullptr, &log);
    for (const std::string &line : Lines(ReadAll(log))) {
        std::string b = line.substr(0, 80);
        while (!b.empty() && b.back() == ' ') b.pop_back();
        barcodes.push_back(b);
    }
    return barcodes;
}

// Block 1 is booked, then Server refuses block 2 (the desk's login no longer valid): the 150
// lines not accepted stay in offlender.dat. The next Send, from the dialog, books them without
// replaying block 1 (Server would answer each of its loans "was on loan"), and the log keeps
// the answers of both runs.
TEST_F(OfflineDesk, UploadRefusedAtBlock2ResumesAtTheFirstBlockNotAccepted) {
    ASSERT_TRUE(StartAtDesk());
    const std::vector<std::string> lines = UploadLines();
    fs::create_directories(fs::path(DataOf(kDesk)).parent_path());
    std::ofstream(DataOf(kDesk), std::ios::binary) << Joined(lines, 0);
    std::ofstream(LogOf(kDesk), std::ios::binary) << "an answer of an earlier upload, long enough to be listed as one "
                                                     "of the entries of the log file, so it must go\n";
    {
        OfflineStore store(DataOf(kDesk), LogOf(kDesk), kDesk);
        ASSERT_EQ(store.PrepareUpload(100).error_code, 0);
        EXPECT_EQ(store.BlockLines(), (std::vector<int>{100, 100, 50}));
        ASSERT_EQ(store.SendNextBlock(kDesk).error_code, 0);
        EXPECT_TRUE(store.Sending());
        LoginState login = CurrentLogin(), wrong = login;
        wrong.password = "NOT-THE-PASSWORD";
        SetLoginState(wrong);
        RequestResult refused = store.SendNextBlock(kDesk);
        SetLoginState(login);
        EXPECT_GT(refused.error_code, 0) << refused.error_text;
        EXPECT_FALSE(store.Sending());
        EXPECT_TRUE(store.ResumePending());
    }
    EXPECT_EQ(ReadAll(DataOf(kDesk)), Joined(lines, 100));
    EXPECT_EQ(LoggedBarcodes(kDesk), (std::vector<std::string>{"OL-UNKNOWN-A"}));
    EXPECT_TRUE(OnLoan(Item(1)));
    EXPECT_FALSE(OnLoan(Item(120)));

    OfflineLender dialog(nullptr);
    driver->ExpectBox("", IDNO);  // the data file is not emptied
    driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        d.ClickListLine(OfflineLender::kLibrary, LineOf(kDesk));
        EXPECT_EQ(d.ListLines(OfflineLender::kLogList).size(), 1u);
        ASSERT_TRUE(d.Enabled(OfflineLender::kSend));
        d.Press(OfflineLender::kSend);
        EXPECT_FALSE(d.Enabled(OfflineLender::kSend));
        EXPECT_EQ(d.ListLines(OfflineLender::kLogList).size(), 2u);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(ReadAll(DataOf(kDesk)), "");
    EXPECT_FALSE(fs::exists(fs::path(DataOf(kDesk)).parent_path() / "offlender.resume"));
    EXPECT_EQ(LoggedBarcodes(kDesk), (std::vector<std::string>{"OL-UNKNOWN-A", "OL-UNKNOWN-B"}));
    for (int n : {1, 49, 101}) EXPECT_TRUE(OnLoan(Item(n))) << n;
    for (int n : {50, 51, 100, 150}) EXPECT_FALSE(OnLoan(Item(n))) << n;
}

// Server accepts block 1 but the rewrite of the data file fails (-91): the accepted lines are
// noted as sent, so the next upload sends only block 2 and Server answers block 1 once.
TEST_F(OfflineDesk, ARewriteThatFailsAfterServerAcceptedNeverSendsTheBlockAgain) {
    ASSERT_TRUE(StartAtDesk());
    const std::vector<std::string> lines = {
        OfflineLenderRecord::Build("20240305", "0900", 'L', Item(151), kPatron),
        OfflineLenderRecord::Build("20240305", "0901", 'L', "OL-UNKNOWN-C", kPatron),
        OfflineLenderRecord::Build("20240305", "0902", 'L', Item(152), kPatron),
        OfflineLenderRecord::Build("20240305", "0903", 'L', Item(153), kPatron)};
    const fs::path folder = fs::path(DataOf(kDesk)).parent_path();
    fs::create_directories(folder);
    std::ofstream(DataOf(kDesk), std::ios::binary) << Joined(lines, 0);
    // The rewrite's temporary file cannot be made: a folder that is not empty holds its name.
    const fs::path blocker = DataOf(kDesk) + ".tmp";
    fs::create_directories(blocker / "in-the-way");
    {
        OfflineStore store(DataOf(kDesk), LogOf(kDesk), kDesk);
        ASSERT_EQ(store.PrepareUpload(2).error_code, 0);
        EXPECT_EQ(store.SendNextBlock(kDesk).error_code, kOfflineFileError);
        EXPECT_FALSE(store.Sending());
    }
    EXPECT_EQ(ReadAll(DataOf(kDesk)), Joined(lines, 0)); // the rewrite did not happen
    EXPECT_TRUE(OnLoan(Item(151)));
    fs::remove_all(blocker);
    {
        OfflineStore store(DataOf(kDesk), LogOf(kDesk), kDesk);
        EXPECT_TRUE(store.HasData());
        ASSERT_EQ(store.PrepareUpload(2).error_code, 0);
        EXPECT_EQ(store.BlockLines(), (std::vector<int>{2})); // block 2 only
        ASSERT_EQ(store.SendNextBlock(kDesk).error_code, 0);
        ASSERT_EQ(store.SendNextBlock(kDesk).error_code, 0);
        EXPECT_FALSE(store.Sending());
    }
    EXPECT_EQ(ReadAll(DataOf(kDesk)), "");
    EXPECT_FALSE(fs::exists(folder / "offlender.sent"));
    EXPECT_EQ(LoggedBarcodes(kDesk), (std::vector<std::string>{"OL-UNKNOWN-C"}));
    for (int n : {151, 152, 153}) EXPECT_TRUE(OnLoan(Item(n))) << n;
}

// A file of another station (CR LF) is copied, never moved: a copy that fails keeps the old
// lines; a good one replaces them, answer 1 to "OfflineImportClear" deletes the source, and the
// import is sent at once.
TEST_F(OfflineDesk, ImportCopiesAWindowsStationsFileAndSendsIt) {
    ASSERT_TRUE(StartAtDesk());
    const std::string old = OfflineLenderRecord::Build("20240305", "0800", 'R', Item(160), "") + "\n";
    fs::create_directories(fs::path(DataOf(kDesk)).parent_path());
    std::ofstream(DataOf(kDesk), std::ios::binary) << old;
    const std::string source = fs::temp_directory_path() / ("kv-offline-import-" + std::to_string(::getpid()));
    fs::create_directories(source);
    const std::string file = source + "/offlender.dat";
    std::ofstream(file, std::ios::binary) << OfflineLenderRecord::Build("20240304", "1600", 'L', Item(155), kPatron) << "\r\n"
                                          << OfflineLenderRecord::Build("20240304", "1601", 'L', Item(156), kPatron) << "\r\n";
    OfflineLender dialog(nullptr);
    driver->ExpectBox("", IDNO);  // keep the old line
    driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        d.ClickListLine(OfflineLender::kLibrary, LineOf(kDesk));
        // A source that cannot be read: the old line stays.
        app->QueueChooserAnswer(source + "/missing.dat");
        d.ExpectBox("", IDYES);  // replace the lines not sent
        d.ExpectBox("missing.dat", IDOK);
        d.Press(OfflineLender::kImport);
        EXPECT_EQ(ReadAll(DataOf(kDesk)), old);
        app->QueueChooserAnswer(file);
        d.ExpectBox("", IDYES);  // replace
        d.ExpectBox("", IDYES);  // delete the source
        d.ExpectBox("", IDYES);  // send now
        d.Press(OfflineLender::kImport);
        d.Press(IDCANCEL);
    });
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(ReadAll(DataOf(kDesk)), "");
    EXPECT_TRUE(OnLoan(Item(155)));
    EXPECT_TRUE(OnLoan(Item(156)));
    fs::remove_all(source);
}

// Send only for the library the client is connected to; in loan mode a code of the patron
// range replaces the patron and records nothing.
TEST_F(OfflineDesk, SendOnlyForTheConnectedLibraryAndPatronCodesRecordNothing) {
    ASSERT_TRUE(StartAtDesk());
    for (const char *library : {"L-BIB", "L-PAT"}) {
        fs::create_directories(fs::path(DataOf(library)).parent_path());
        std::ofstream(DataOf(library), std::ios::binary)
            << OfflineLenderRecord::Build("20240305", "0800", 'R', Item(159), "") << "\n";
    }
    OfflineLender dialog(nullptr);
    driver->ExpectBox("", IDNO);  // L-BIB's line kept
    driver->ExpectBox("", IDNO);  // L-PAT's line kept
    driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(dialog.Library(), "L-BIB");
        EXPECT_TRUE(d.Enabled(OfflineLender::kClear));
        EXPECT_FALSE(d.Enabled(OfflineLender::kSend));
        d.ClickListLine(OfflineLender::kLibrary, LineOf(kDesk));
        EXPECT_TRUE(d.Enabled(OfflineLender::kSend));
        d.TypeInto(OfflineLender::kPatron, "P-1");
        d.PressKey(kVkReturn);
        d.TypeInto(OfflineLender::kItem, "20009000000041");
        d.PressKey(kVkReturn);
        EXPECT_EQ(d.Text(OfflineLender::kPatron), "20009000000041");
        EXPECT_EQ(d.Text(OfflineLender::kItem), "");
        EXPECT_EQ(d.FocusedId(), int(OfflineLender::kItem));
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(Lines(ReadAll(DataOf(kDesk))).size(), 1u);
}

// The triggers of the demo library in the form dialog; the view's Cancel closes it.
TEST_F(OfflineDesk, TriggersListDialogOpensOnTheDemoTriggersAndCancelCloses) {
    // The demo's triggers are the department TRIG's.
    WriteCommonZadIviSetting("TriggersList", "Department", "TRIG");
    ASSERT_TRUE(StartFrame());
    // A trigger of record 1 due today (Server's day): the demo has none of its own.
    RequestC0134 &trigger = *RequestC0134::Instance();
    RequestResult out;
    trigger.Record().Blank();
    std::snprintf(trigger.Trigger().dtm, sizeof trigger.Trigger().dtm, "%s", "20200101");
    std::snprintf(trigger.Trigger().dep, sizeof trigger.Trigger().dep, "%s", "TRIG");
    std::snprintf(trigger.Trigger().txt, sizeof trigger.Trigger().txt, "%s", "Due today");
    trigger.New(out, "L-BIB", 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    int32_t made = trigger.Trigger().sequence;
    trigger.Get(out, "L-BIB", 1, made);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::string today = trigger.Trigger().dtn;
    std::snprintf(trigger.Trigger().dtm, sizeof trigger.Trigger().dtm, "%s", today.c_str());
    trigger.Replace(out, "L-BIB", 1, made);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    TriggersListDialog dialog(frame.get(), frame->Context().library);
    int code = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        ASSERT_NE(dialog.ListView(), nullptr);
        EXPECT_EQ(dialog.ListView()->DialogMode(), 1);
        UiWindow *cancel = dialog.ListView()->Item(IDCANCEL);
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(cancel->Visible());
        EXPECT_FALSE(d.ListLines(TriggersList::kList).empty());
        app->AdvanceClock(1000);
        app->RunUntilIdle();
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(code, IDCANCEL);
}

}  // namespace
