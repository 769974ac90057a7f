// Printout parameters: print.ini lines at their columns, the selection with its device
// references and fallback, the temporary files and counters, and the history cleaning.
#include "client/printing/print_utility.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"
#include "server/foundation/dat.h"

namespace {

namespace fs = std::filesystem;

/// A print.ini line with the fields at their columns, cut to width.
std::string Line(const std::string &name, const std::string &number, char setup, char method,
                 const std::string &local, std::vector<std::string> devices = {},
                 size_t width = 171) {
    // The blank buffer has the full 171 columns whatever width is asked for, so the fields can be
    // laid in place before the cut. Device j starts at 61 + 11 * j: the tenth starts at column 160
    // and its 11 columns end at 170, the last one.
    std::string l(171, ' ');
    l.replace(0, name.size(), name);
    l.replace(41, number.size(), number);
    l[44] = setup;
    l[46] = method;
    l.replace(48, local.size(), local);
    for (size_t j = 0; j < devices.size(); ++j)
        l.replace(61 + 11 * j, devices[j].size(), devices[j]);
    // The cut comes last, so a short width drops whole fields from the right. Width 47 keeps the
    // method letter at column 46 as the last character, and width 46 loses it.
    l.resize(width);
    return l;
}

// Stands in for the scheduler's queue lookup. The set is captured by value, but asked is a bare
// pointer, so the caller's vector has to outlive the hooks and the PrintUtility that uses them.
PrintHooks QueueHooks(std::set<std::string> queues, std::vector<std::string> *asked = nullptr) {
    PrintHooks h;
    h.queueExists = [queues, asked](const std::string &q) {
        if (asked)
            asked->push_back(q);
        return queues.count(q) > 0;
    };
    return h;
}

// The path depends on the program number, which PrintRoots sets, so the roots have to exist before
// this is called.
void WriteCommon(const std::string &text) { WriteText(GetSettingsFilePath(ProgramNumber(), 2), text); }

TEST(PrintIniLine, ColumnsAndLengths) {
    struct Case {
        const char *what;
        std::string line;
        bool taken;
        int number;
        std::string local;
        int method;
        bool setup;
    } cases[] = {
        {"46 characters skipped", Line("Short", "01", 'Y', 'P', "", {}, 46), false, 0, "", 0,
         false},
        {"47 characters: no file, no devices", Line("Edge", "02", 'y', 'b', "", {}, 47), true, 2,
         "", PRINT_METHOD_BOTH, true},
        {"171 characters whole", Line("Full", "42", 'N', 'p', "full.prn", {"A", "B"}), true, 42,
         "full.prn", PRINT_METHOD_PRINT, false},
        {"a digit and a blank", Line("Digit", "5 ", 'N', 'M', "d.prn"), true, 5, "d.prn",
         PRINT_METHOD_MAIL, false},
        {"two letters", Line("Letters", "AB", 'N', 'x', "l.prn"), true, 0, "l.prn",
         PRINT_METHOD_MAIL, false},
        {"comment", "!" + Line("Note", "01", 'N', 'P', "n.prn").substr(1), false, 0, "", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PrintoutParams row;
        // The line end must not count towards the length: the 46-character case is 48 characters
        // long with it and still has to be refused.
        ASSERT_EQ(ParsePrintIniLine(c.line + "\r\n", row), c.taken);
        if (!c.taken)
            continue;
        EXPECT_EQ(row.number, c.number);
        EXPECT_EQ(row.localFile, c.local);
        EXPECT_EQ(row.method, c.method);
        EXPECT_EQ(row.printSetup, c.setup);
    }
    // TAIL starts at column 171, right behind the tenth device field, so a reader without an upper
    // bound would put it into devices[9].
    PrintoutParams row;
    ASSERT_TRUE(ParsePrintIniLine(Line("Full", "42", 'N', 'p', "full.prn", {"A", "B"}) + "TAIL",
                                  row));
    EXPECT_EQ(row.name, "Full");
    EXPECT_EQ(row.devices[0], "A");
    EXPECT_EQ(row.devices[1], "B");
    EXPECT_EQ(row.devices[9], ""); // what lies beyond column 170 is not read
}

TEST(PrintUtilityParams, DeviceReferencesAndFallback) {
    PrintRoots roots;
    WriteCommon("[PrinterDeviceList]\nDevice01=lp1\nDevice03=office\nDevice04=ab\n"
                "Device10=far\n");
    // The row mixes a plain name with references that resolve and some that don't. Numbers 0 and
    // 11 lie outside the list, 4 points to the entry dropped as too short, device-3 shows that
    // case does not matter, and DEVICE-10 that two digits are read.
    WriteText(roots.Install("tab/print.ini"),
              Line("Notices", "07", 'Y', 'B', "notice.prn",
                   {"SRV1", "DEVICE-0", "device-3", "DEVICE-11", "DEVICE-4", "DEVICE-10",
                    "DEVICE-1"}) +
                  "\n" + Line("default", "09", 'N', 'P', "other.prn") + "\n");
    std::vector<std::string> asked;
    PrintUtility pu(QueueHooks({"office", "far"}, &asked));
    EXPECT_TRUE(fs::exists(roots.Data("tab/print.ini"))); // copied from the installation
    EXPECT_EQ(pu.DeviceList()[2], "office");
    EXPECT_EQ(pu.DeviceList()[3], ""); // shorter than 3 characters

    // Drops the queue queries made while the object was constructed, so that the later comparison
    // sees just those of the selection.
    asked.clear();
    ASSERT_EQ(pu.SelectPrintoutParams("Notices"), 1);
    EXPECT_EQ(pu.ParamNumber(), 7);
    EXPECT_EQ(pu.LocalFileName(), "notice.prn");
    EXPECT_TRUE(pu.PrintSetup());
    EXPECT_EQ(pu.ParamMethod(), PRINT_METHOD_BOTH);
    // The remaining nine elements are empty strings: SRV1 is kept as a short name, while the
    // DEVICE references leave their slots blank.
    std::array<std::string, 10> shortNames{"SRV1"};
    std::array<std::string, 10> printers{"", "", "office", "", "", "far", ""};
    EXPECT_EQ(pu.ShortDevices(), shortNames);
    EXPECT_EQ(pu.Printers(), printers);       // lp1 is no queue of this scheduler
    // A queue is looked up only for references that gave a printer name, in the order of the row:
    // slot 2 office, slot 5 far, slot 6 lp1. Being asked about is not enough, as lp1 is refused
    // and its slot stays empty.
    EXPECT_EQ(asked, (std::vector<std::string>{"office", "far", "lp1"}));

    struct Case {
        const char *name;
        int answer;
        std::string local;
    } cases[] = {
        {"NoSuchRow", 2, "default.prn"},
        {"default", 1, "default.prn"}, // the built-in row comes first
        {"DEFAULT", 1, "default.prn"},
        {"notices", 2, "default.prn"}, // other names compare exactly
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Selecting Notices again fills in number 7 and the printer office, so values left over
        // from an earlier selection would show up in the checks below.
        pu.SelectPrintoutParams("Notices");
        // 1 means the row was found and 2 that the default took its place. The file's own default
        // row has number 09 and other.prn, so number 0 with default.prn proves that the built-in
        // row won.
        EXPECT_EQ(pu.SelectPrintoutParams(c.name), c.answer);
        EXPECT_EQ(pu.LocalFileName(), c.local);
        EXPECT_EQ(pu.ParamNumber(), 0);
        EXPECT_EQ(pu.Printers()[2], "");
    }
}

TEST(PrintUtilityFiles, TempNamesCounterAndFolders) {
    PrintRoots roots;
    std::string temp = roots.path() + "/one/two/three";
    WriteCommon("[Print]\nTempDir=" + temp + "\n");
    // Starts the counter at its wrap-around point: after 1000 the next name gets 1, and that value
    // is written back to the file.
    WriteText(roots.Common("tab/ZadIvi.ini"), "[Print]\nTempFileCounter=1000\n");
    PrintUtility pu(QueueHooks({}));
    EXPECT_EQ(pu.TempDirectory(), temp);
    EXPECT_TRUE(fs::is_directory(roots.path() + "/one/two/three"));

    std::string a = pu.MakeTempHtmlName();
    ASSERT_FALSE(a.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the name is left open.
    EXPECT_EQ(fs::path(a).filename().string().rfind("~Nuv1-", 0), 0u) << a;
    EXPECT_EQ(fs::path(a).extension(), ".html");
    EXPECT_NE(ReadText(roots.Common("tab/ZadIvi.ini")).find("TempFileCounter=1\n"),
              std::string::npos);
    // The file already exists when its name is returned. Folder and file are open to their owner
    // alone, since printouts hold readers' data.
    struct stat st;
    ASSERT_EQ(stat(fs::path(a).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Both name functions draw on the same counter, so this one continues with 2.
    std::string b = pu.MakeTempFileName();
    EXPECT_EQ(fs::path(b).filename().string().rfind("~Nuv2-", 0), 0u) << b;

    // Printout numbers are counted separately: they start at 1 although the temporary file counter
    // already stands at 2.
    EXPECT_EQ(pu.NextPrintoutNumber(), 1);
    EXPECT_EQ(pu.NextPrintoutNumber(), 2);
}

TEST(PrintUtilityFiles, TempDirWithoutFoldersFallsBack) {
    PrintRoots roots;
    // Neither value contains a forward slash. The second is a path with backslashes, which are
    // ordinary file name characters here.
    for (const char *temp : {"nofolder", "c:\\temp\\Korvella"}) {
        SCOPED_TRACE(temp);
        WriteCommon(std::string("[Print]\nTempDir=") + temp + "\n");
        PrintUtility pu(QueueHooks({}));
        EXPECT_EQ(pu.TempDirectory(), "/tmp");
        // The fallback must not leave a folder named after the drive in the working directory.
        EXPECT_FALSE(fs::exists("c:"));
    }
}

// A fixed local time for the cleaning. Months count from 0, so 2 is March; tm_isdst -1 lets mktime
// work out daylight saving, and ten o'clock keeps the date well away from midnight.
time_t March20() {
    struct tm tm {};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 20;
    tm.tm_hour = 10;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

TEST(PrintUtilityFiles, CleanPrintHistoryKeepsTheDaysAsked) {
    PrintRoots roots;
    WriteCommon("[Print]\nSaveHistoryNumberOfDays=7\n");
    // With 7 days kept on 20 March, 20 - 7 = 13 is the oldest day that stays and the 12th goes.
    // The December folder has the highest month and day but an earlier year, so the whole date has
    // to be compared.
    for (const char *day : {"20260312", "20260313", "20260320", "20251231"})
        WriteText(roots.Data(std::string("files/kvl01/print/history/") + day + "/10/a.prn"), "x");
    // A second library's folder: the cleaning covers the libraries found in the data root, without
    // one being named.
    WriteText(roots.Data("files/kvl02/print/history/20260301/09/b.prn"), "y");
    // The clock has to be set before the PrintUtility is made, because the cleaning happens within
    // that object's short life and no method is called for it.
    DAT_SetClock(March20);
    { PrintUtility pu(QueueHooks({})); }
    // Taken back before the checks, so that the fixed date does not reach other tests even if one
    // of them fails.
    DAT_SetClock(nullptr);
    std::string h = roots.Data("files/kvl01/print/history/");
    EXPECT_FALSE(fs::exists(h + "20260312"));
    EXPECT_FALSE(fs::exists(h + "20251231"));
    EXPECT_TRUE(fs::exists(h + "20260313/10/a.prn"));
    EXPECT_TRUE(fs::exists(h + "20260320/10/a.prn"));
    EXPECT_FALSE(fs::exists(roots.Data("files/kvl02/print/history/20260301")));
}

} // namespace
