// Spooler's print cycle against two real Servers on demo runtimes, one library each (L-BIB
// moves the files it gives away into its Scratch folder, M-BIB deletes them): the files of each
// target are listed (their names' prefix in any case), fetched, taken out of the print
// directory and printed with the target's print.ini row, and their text reaches the target's
// queue of a CUPS scheduler of the test's own (pdftotext reads it back); the log holds the
// steps in order from cycle 0, and the next cycle a sleep time later finds nothing. Then the
// failures: an unknown library, a fetch that fails, a log that cannot be opened, printouts that
// do not print; and the sibling commands that arrive while a cycle runs.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <regex>

#include "apps/spooler/spooler_app.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/startup/siblings.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/screen_audit.h"
#include "client/ui/ui.h"
#include "server/foundation/dat.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture first, second; // L-BIB (Print and Scratch), M-BIB (Print only)

std::string PrintDir(ClientServerFixture &f) {
    return f.Runtime().dir() + "/run/print";
}
std::string ScratchDir() {
    return first.Runtime().dir() + "/run/scratch";
}

// A print.ini row: name, number, method P, its local file and DEVICE-<device>.
std::string Row(const std::string &name, const char *number, int device) {
    std::string row(171, ' ');
    row.replace(0, name.size(), name);
    row.replace(41, 2, number);
    row[46] = 'P';
    row.replace(48, 9, "spool.prn");
    std::string d = "DEVICE-" + std::to_string(device);
    row.replace(61, d.size(), d);
    return row + "\n";
}

class SpoolerCycle : public testing::Test {
public:
    static void SetUpTestSuite() {
        ClientServerSetup withScratch;
        withScratch.serverKeys = {{"Print", "../run/print\nScratch           = ../run/scratch"}};
        ASSERT_TRUE(first.Make("kv_spooler_a_"));
        ASSERT_TRUE(first.Start(withScratch, 5)) << first.Errors();
        fs::create_directories(ScratchDir());
        ASSERT_TRUE(second.Make("kv_spooler_b_"));
        // The client's roots are the second runtime's; its library.ini names both Servers.
        ASSERT_TRUE(second.Start(ClientServerSetup(), 5)) << second.Errors();
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        // The siblings' sockets in a folder of the test's own.
        std::string run = second.Runtime().dir() + "/sockets";
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        std::string a = "Demo library", b = "Second library";
        a.resize(31, ' ');
        b.resize(31, ' ');
        WriteText(InstallRoot() + "/vembacom/tab/library.ini",
                  a + "L-BIB " + first.Address() + "\n" + b + "M-BIB " + second.Address() + "\n");
        LoginState login;
        login.program = 5;
        login.userName = "SYS";
        login.password = "DEMO-ADMIN";
        SetLoginState(login);
    }
    static void TearDownTestSuite() {
        SetLoginState(LoginState{});
        for (ClientServerFixture *f : {&first, &second}) {
            f->Stop();
            f->Remove();
        }
        SetDataRoot("");
        SetInstallRoot("");
    }

protected:
    void SetUp() override {
        ui_ = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        for (ClientServerFixture *f : {&first, &second})
            for (const auto &e : fs::directory_iterator(PrintDir(*f)))
                fs::remove_all(e.path());
        fs::remove(SpoolerDialog::LogPath());
        std::string common = GetRootFolder(5, 1);
        WriteText(common + "/tab/print.ini", Row("LASER", "01", 1) + Row("DESK", "02", 2));
        WriteCommonSetting("PrinterDeviceList", "Device01", "laser");
        WriteCommonSetting("PrinterDeviceList", "Device02", "desk");
        WriteCommonSetting("Print", "TempDir", (common + "/tmp").c_str());
        Settings("L-BIB,M-BIB", "LASER,DESK");
        WriteCommonSetting("PrintDaemon", "SleepTime", "5");
        WriteCommonSetting("PrintDaemon", "LogFile", "Y");
        WriteCommonSetting("PrintDaemon", "Position", nullptr);
    }
    void TearDown() override {
        app_.reset();
        receiver_.reset();
        ui_.reset();
        DAT_SetClock(nullptr);
    }
    // Every printout printed, its HTML text kept in printed.
    static void RecordPrintouts(std::vector<std::string> &printed) {
        HtmlOutputHooks output;
        output.replacePrintBrowser = [](const std::string &) { return true; };
        output.printFile = [&printed](const std::string &html, bool, int, const std::string &) {
            printed.push_back(ReadText(html));
            return true;
        };
        SetHtmlOutputHooks(output);
    }
    // The text of the window's status line.
    std::string Status(int id) {
        UiWindow *item = app_->Frame().Dialog().Item(id);
        return item ? item->Text() : "(no control)";
    }
    static void Settings(const char *libraries, const char *targets) {
        WriteCommonSetting("PrintDaemon", "Libraries", libraries);
        WriteCommonSetting("PrintDaemon", "Targets", targets);
    }
    static void PrintFile(ClientServerFixture &f, const std::string &name,
                          const std::string &text) {
        WriteText(PrintDir(f) + "/" + name, "## - PLAIN,L01\n" + text + "\n");
    }
    // The program's objects and its window; the first cycle is due 1 ms later.
    void Open() {
        app_ = std::make_unique<SpoolerApp>(nullptr);
        ASSERT_TRUE(app_->Frame().Create());
    }
    // The log's lines, and the keys' order among them as their first words tell.
    static std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        std::string text = ReadText(SpoolerDialog::LogPath()), line;
        for (char c : text) {
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (!line.empty()) lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return lines;
    }
    static bool Has(const std::vector<std::string> &lines, const std::string &part) {
        for (const auto &l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::unique_ptr<UiApp> ui_;
    std::unique_ptr<SiblingReceiver> receiver_; // outlives the program that answers through it
    std::unique_ptr<SpoolerApp> app_;
};

TEST_F(SpoolerCycle, FilesOfEachTargetReachTheirQueues) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("laser")) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("desk")) << cups.Errors();
    // The print command keeps a copy of each PDF it sends, with its queue, before lp sends it.
    std::string common = GetRootFolder(5, 1), kept = common + "/sent";
    fs::create_directories(kept);
    std::string lp = common + "/lp-recorder";
    WriteText(lp, "#!/bin/sh\nn=$(ls '" + kept +
                      "' | wc -l)\nfor a; do last=\"$a\"; done\n"
                      "cp \"$last\" '" +
                      kept + "'/$n-$2.pdf\nexec lp \"$@\"\n");
    chmod(lp.c_str(), 0755);
    WriteCommonSetting("Print", "LpCommand", lp.c_str());

    PrintFile(first, "laser1.prt", "BIB LASER ONE");
    PrintFile(first, "LASER2.PRT", "BIB LASER TWO");
    PrintFile(first, "desk1.prt", "BIB DESK ONE");
    PrintFile(first, "other.prt", "NOT A TARGET");
    PrintFile(second, "Laser-b.prt", "TWO LASER");
    PrintFile(second, "desk-b.prt", "TWO DESK");
    DAT_SetClock([] { return static_cast<time_t>(1720991109); });
    std::tm tm{};
    time_t at = 1720991109;
    localtime_r(&at, &tm);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &tm);
    Open();
    ASSERT_EQ(app_->Frame().Dialog().CycleCount(), 0);
    EXPECT_EQ(Status(SpoolerDialog::kCycleStatus), "The first print cycle starts.");
    EXPECT_EQ(Status(SpoolerDialog::kLastPrintout), "No printout yet");
    // The window as the user sees it: words, room, no control over another.
    for (const auto &f : AuditScreenUnlisted("spooler", app_->Frame().Dialog(), "Spooler window",
                                             std::string(KV_SOURCE_DIR) + "/cmake/screen_exceptions.txt"))
        ADD_FAILURE() << FormatAuditFinding("spooler", f);
    // While a file is fetched, the window names it with its library and cycle.
    std::vector<std::string> during;
    app_->Frame().Dialog().SetPump([&] { during.push_back(Status(SpoolerDialog::kCycleStatus)); });
    // "Center" (the default) centres the window on the work area.
    UiRect work = ui_->Backend().WorkArea(), r = app_->Frame().Dialog().Rect();
    EXPECT_EQ(r.left, work.left + (work.Width() - r.Width()) / 2);
    EXPECT_EQ(r.top, work.top + (work.Height() - r.Height()) / 2);
    ui_->AdvanceClock(1);
    ASSERT_EQ(app_->Frame().Dialog().CycleCount(), 1);
    ASSERT_EQ(during.size(), 5u);
    EXPECT_EQ(during.back(), "Cycle 0: library M-BIB, file desk-b.prt");
    EXPECT_EQ(Status(SpoolerDialog::kCycleStatus),
              "Cycle 0 ended at " + std::string(clock) + "; the next in 5 s");
    EXPECT_EQ(Status(SpoolerDialog::kLastPrintout),
              "Printed desk-b.prt of M-BIB at " + std::string(clock));

    // Taken out: moved to Scratch for L-BIB, deleted for M-BIB; the other file stays.
    EXPECT_TRUE(fs::exists(ScratchDir() + "/laser1.prt"));
    EXPECT_TRUE(fs::exists(ScratchDir() + "/LASER2.PRT"));
    EXPECT_TRUE(fs::exists(ScratchDir() + "/desk1.prt"));
    EXPECT_TRUE(fs::exists(PrintDir(first) + "/other.prt"));
    EXPECT_FALSE(fs::exists(PrintDir(first) + "/laser1.prt"));
    EXPECT_TRUE(fs::is_empty(PrintDir(second))) << ReadText(SpoolerDialog::LogPath());

    // Each file's text went to its target's queue.
    std::map<std::string, std::string> queueOf; // text -> queue
    for (int i = 0; i < 5; ++i) {
        std::string pdf;
        for (const auto &e : fs::directory_iterator(kept))
            if (e.path().filename().string().rfind(std::to_string(i) + "-", 0) == 0) pdf = e.path();
        ASSERT_FALSE(pdf.empty()) << "print job " << i << " missing";
        ASSERT_EQ(RunTool({"pdftotext", pdf, pdf + ".txt"}, kept + "/pdftotext.log"), 0);
        std::string text = ReadText(pdf + ".txt");
        std::string queue = fs::path(pdf).stem().string().substr(std::to_string(i).size() + 1);
        for (const char *t :
             {"BIB LASER ONE", "BIB LASER TWO", "BIB DESK ONE", "TWO LASER", "TWO DESK"})
            if (text.find(t) != std::string::npos) queueOf[t] = queue;
    }
    EXPECT_EQ(queueOf, (std::map<std::string, std::string>{{"BIB LASER ONE", "laser"},
                                                           {"BIB LASER TWO", "laser"},
                                                           {"BIB DESK ONE", "desk"},
                                                           {"TWO LASER", "laser"},
                                                           {"TWO DESK", "desk"}}));
    // The scheduler printed them: the last job of each queue is in its output.
    for (const auto &[queue, last] :
         {std::pair<std::string, std::string>{"laser", "TWO LASER"}, {"desk", "TWO DESK"}}) {
        std::string text, out = cups.QueueOutput(queue), scratch = kept + "/" + queue + ".txt";
        for (int i = 0; i < 1200 && text.find(last) == std::string::npos; ++i) {
            if (fs::exists(out) && RunTool({"pdftotext", out, scratch}, scratch + ".log") == 0)
                text = ReadText(scratch);
            else
                poll(nullptr, 0, 50);
        }
        EXPECT_NE(text.find(last), std::string::npos) << queue << cups.Errors();
    }

    // The log: the six steps in order, cycle 0 first; both targets of a library before the next.
    std::vector<std::string> lines = LogLines();
    std::vector<std::string> keys;
    std::regex steps("^(Print cycle 0|Library L-BIB, target LASER: the print files were listed|"
                     "Library L-BIB, target DESK: the print files were listed|"
                     "Library M-BIB, target LASER: the print files were listed|"
                     "Library M-BIB, target DESK: the print files were listed)");
    for (const auto &l : lines) {
        std::smatch m;
        if (std::regex_search(l, m, steps)) keys.push_back(m[1]);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "Print cycle 0", "Library L-BIB, target LASER: the print files were listed",
                        "Library L-BIB, target DESK: the print files were listed",
                        "Library M-BIB, target LASER: the print files were listed",
                        "Library M-BIB, target DESK: the print files were listed"}));
    EXPECT_TRUE(Has(lines, "File 0: " + GetRootFolder(5, 1) + "/files/l-bib/print/spooler"))
        << ReadText(SpoolerDialog::LogPath());
    EXPECT_TRUE(Has(lines, "File 1: "));
    EXPECT_TRUE(Has(lines, "The print file holds 1 printouts."));
    EXPECT_FALSE(Has(lines, "could not"));
    EXPECT_FALSE(Has(lines, "NOT A TARGET"));

    // A sleep time later the next cycle finds nothing.
    size_t before = lines.size();
    ui_->AdvanceClock(4999);
    EXPECT_EQ(app_->Frame().Dialog().CycleCount(), 1);
    ui_->AdvanceClock(1);
    EXPECT_EQ(app_->Frame().Dialog().CycleCount(), 2);
    lines = LogLines();
    std::vector<std::string> next(lines.begin() + static_cast<long>(before), lines.end());
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next[0].rfind("Print cycle 1 started", 0), 0u) << next[0];
    EXPECT_FALSE(Has(next, "File "));
    EXPECT_EQ(std::count_if(
                  next.begin(), next.end(),
                  [](const std::string &l) { return l.find("were listed") != std::string::npos; }),
              4);
    // Closing the window ends the program.
    ui_->Send(&app_->Frame().Dialog(), UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED));
    EXPECT_FALSE(app_->Frame().IsOpen());
}

TEST_F(SpoolerCycle, Failures) {
    // Printouts are handed to a print that fails for the text "FAILS".
    std::vector<std::string> printed;
    auto record = [&] {
        HtmlOutputHooks output;
        output.replacePrintBrowser = [](const std::string &) { return true; };
        output.printFile = [&](const std::string &html, bool, int, const std::string &) {
            std::string text = ReadText(html);
            printed.push_back(text);
            return text.find("FAILS") == std::string::npos;
        };
        SetHtmlOutputHooks(output);
    };
    Settings("L-NO,, L-BIB", "");
    WriteCommonSetting("PrintDaemon", "Position", "10,20");
    PrintFile(first, "plain.prt", "PRINTS FINE");
    PrintFile(first, "broken.prt", "FAILS TO PRINT");
    PrintFile(first, "late.prt", "FETCHED NEXT TIME");
    Open();
    record();
    // The first file's fetch fails: it is out of the print directory just then, and back after.
    SpoolerDialog &dialog = app_->Frame().Dialog();
    int pumps = 0;
    std::string away = first.Runtime().dir() + "/run/late.prt";
    dialog.SetPump([&] {
        if (pumps++ == 0) fs::rename(PrintDir(first) + "/late.prt", away);
    });
    WriteCommonZadIviSetting("PrintDaemon", "LocalFileNumber", "7");
    // "x,y" places the window at that offset of the work area.
    UiRect work = ui_->Backend().WorkArea(), r = dialog.Rect();
    EXPECT_EQ(r.left, work.left + 10);
    EXPECT_EQ(r.top, work.top + 20);
    ui_->AdvanceClock(1);
    fs::rename(away, PrintDir(first) + "/late.prt");
    std::vector<std::string> lines = LogLines();
    std::string log = ReadText(SpoolerDialog::LogPath());
    // The unknown library and the empty code: the library directory's -11.
    EXPECT_TRUE(Has(lines, "Library L-NO, target : the print files could not be listed (-11)."))
        << log;
    EXPECT_TRUE(Has(lines, "Library , target : the print files could not be listed (-11).")) << log;
    EXPECT_TRUE(Has(lines, "The print file could not be fetched")) << log;
    // The printout that did not print is kept as the failed- copy; the other stays as it is.
    std::string folder = GetRootFolder(5, 1) + "/files/l-bib/print";
    std::vector<std::string> failed;
    for (const auto &e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("failed-", 0) == 0) failed.push_back(e.path());
    ASSERT_EQ(failed.size(), 1u) << log;
    EXPECT_NE(ReadText(failed[0]).find("FAILS TO PRINT"), std::string::npos);
    EXPECT_TRUE(std::regex_search(failed[0], std::regex("/failed-[0-9]{8}-1\\.prn$"))) << failed[0];
    EXPECT_TRUE(Has(lines, "did not print; it is kept as " + failed[0])) << log;
    EXPECT_EQ(printed.size(), 2u);
    EXPECT_TRUE(fs::exists(PrintDir(first) + "/late.prt"));

    // The next cycle fetches the file that stayed; with a log that cannot be opened the cycle
    // runs without one and the print utility is told.
    fs::remove(SpoolerDialog::LogPath());
    fs::create_directories(SpoolerDialog::LogPath());
    printed.clear();
    ui_->AdvanceClock(5000);
    EXPECT_EQ(dialog.CycleCount(), 2);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_NE(printed[0].find("FETCHED NEXT TIME"), std::string::npos);
    EXPECT_EQ(app_->Print().LogFile(), nullptr);
    EXPECT_FALSE(fs::exists(PrintDir(first) + "/late.prt"));
    fs::remove_all(SpoolerDialog::LogPath());
}

TEST_F(SpoolerCycle, SiblingCommandsDuringACycle) {
    Settings("L-BIB", "");
    WriteCommonSetting("PrintDaemon", "Position", "5000"); // kept inside the work area
    for (int i = 0; i < 3; ++i)
        PrintFile(first, "job" + std::to_string(i) + ".prt", "JOB " + std::to_string(i));
    receiver_ = std::make_unique<SiblingReceiver>(5);
    ASSERT_TRUE(receiver_->Listening());
    app_ = std::make_unique<SpoolerApp>(receiver_.get());
    ASSERT_TRUE(app_->Frame().Create());
    UiRect work = ui_->Backend().WorkArea(), r = app_->Frame().Dialog().Rect();
    EXPECT_EQ(r.right, work.right);
    EXPECT_EQ(r.top, work.top);
    std::vector<std::string> printed;
    RecordPrintouts(printed);
    SpoolerDialog &dialog = app_->Frame().Dialog();
    auto *list = static_cast<AListBox *>(dialog.GetControl(SpoolerDialog::kList, BDLG_ALISTBOX));
    ASSERT_NE(list, nullptr);
    auto lines = [&] { return list->Count(); };
    int before = static_cast<int>(lines());
    // While the cycle runs: 1 answers 0, 31 waits for the cycle's end, another command -3.
    int pumps = 0;
    std::vector<int> answers;
    dialog.SetPump([&] {
        if (pumps++ != 0) return;
        answers.push_back(SendToSibling(5, 1));
        Settings("L-BIB,M-BIB", "");
        answers.push_back(SendToSibling(5, 31));
        answers.push_back(SendToSibling(5, 7));
        EXPECT_EQ(dialog.Settings().Libraries().size(), 1u); // this cycle keeps its lists
    });
    ui_->AdvanceClock(1);
    EXPECT_EQ(answers, (std::vector<int>{0, 1, -3}));
    EXPECT_EQ(printed.size(), 3u);
    EXPECT_EQ(dialog.Settings().Libraries().size(), 2u);
    EXPECT_EQ(static_cast<int>(lines()), before + 1);
    // 32 during a cycle: the file being printed is the last one.
    for (int i = 0; i < 3; ++i)
        PrintFile(first, "late" + std::to_string(i) + ".prt", "LATE");
    printed.clear();
    pumps = 0;
    dialog.SetPump([&] {
        if (pumps++ == 1) EXPECT_EQ(SendToSibling(5, 32), 1);
    });
    ui_->AdvanceClock(5000);
    EXPECT_EQ(printed.size(), 1u);
    EXPECT_FALSE(app_->Frame().IsOpen());
    EXPECT_FALSE(dialog.Exists());
}

// A stop asked by SIGTERM (the handler's RequestStop) while a cycle runs: the cycle ends after
// the file in hand, the window closes, and nothing more is fetched.
TEST_F(SpoolerCycle, StopBySignalDuringACycle) {
    Settings("L-BIB", "");
    for (int i = 0; i < 3; ++i)
        PrintFile(first, "job" + std::to_string(i) + ".prt", "JOB " + std::to_string(i));
    Open();
    std::vector<std::string> printed;
    RecordPrintouts(printed);
    int pumps = 0;
    app_->Frame().Dialog().SetPump([&] {
        if (pumps++ != 1) return;
        SpoolerApp::RequestStop();
        app_->Pump();
    });
    ui_->AdvanceClock(1);
    EXPECT_EQ(printed.size(), 1u);
    EXPECT_FALSE(app_->Frame().IsOpen());
    size_t left = 0;
    for (const auto &e : fs::directory_iterator(PrintDir(first)))
        left += e.path().filename().string().rfind("job", 0) == 0;
    EXPECT_EQ(left, 2u);
}

} // namespace
