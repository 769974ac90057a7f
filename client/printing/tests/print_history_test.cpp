// The print history as its browser reads it: days and hours newest first, an hour's files by
// their times, the preview's first lines and address, the designer's scan of an XML printout,
// the re-print options' enabling rules and the re-print of one or several stored printouts
// (delivered through the recording browser and mail hooks).
#include "client/printing/print_history.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/printing/tests/printing_support.h"

namespace fs = std::filesystem;

namespace {

class History : public ::testing::Test {
protected:
    void SetUp() override {
        WriteText(GetSettingsFilePath(ProgramNumber(), 2),
                  "[Print]\nTempDir=" + roots.path() + "/tmp\n[PlainTextPrintout]\nCharsetL=utf-8\n");
        PrintHooks hooks;
        hooks.libraryAddress = [](const std::string &, std::string &a) {
            a = "127.0.0.1:1";
            return true;
        };
        utility = std::make_unique<PrintUtility>(hooks);
        folder = PrintHistoryFolder(*utility, "KVL01");
    }
    std::string Stored(const std::string &day, const std::string &hour, const std::string &name,
                       const std::string &text) {
        std::string path = folder + "/" + day + "/" + hour + "/" + name;
        WriteText(path, text);
        return path;
    }
    PrintRoots roots;
    std::unique_ptr<PrintUtility> utility;
    std::string folder;
};

std::string Lines(int n) {
    std::string text = "## - PLAIN\n";
    for (int i = 2; i <= n; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST_F(History, DaysAndHoursNewestFirstAndFilesByTheirTimes) {
    EXPECT_EQ(folder, roots.Data("files/kvl01/print/history"));  // the writer's own names
    EXPECT_TRUE(ReadHistoryDays(folder).empty());                // no history yet
    Stored("20261229", "17", "a.plain", "x\n");
    Stored("20261230", "09", "b.plain", "x\n");
    Stored("20261230", "14", "c.plain", "x\n");
    WriteText(folder + "/stray.txt", "not a day\n");
    std::vector<PrintHistoryDay> days = ReadHistoryDays(folder);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].name, "20261230");
    ASSERT_EQ(days[0].hours.size(), 2u);
    EXPECT_EQ(days[0].hours[0].name, "14");
    EXPECT_EQ(days[0].hours[1].name, "09");
    EXPECT_EQ(days[1].name, "20261229");
    EXPECT_TRUE(days[0].hours[0].files.empty());  // read on first use

    std::string hour = folder + "/20261230/14";
    Stored("20261230", "14", "d.plain", "12345\n");
    WriteText(hour + "/.hidden", "x");
    fs::create_directories(hour + "/sub");
    std::vector<PrintHistoryFile> files = ScanHistoryFiles(hour);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "d.plain");  // made last
    EXPECT_EQ(files[0].size, "6");
    EXPECT_EQ(files[1].name, "c.plain");
    EXPECT_TRUE(files[0].timeKnown);
    // A file added later is there on the next reading.
    Stored("20261230", "14", "e.plain", "x\n");
    EXPECT_EQ(ScanHistoryFiles(hour).front().name, "e.plain");
    EXPECT_TRUE(ScanHistoryFiles(folder + "/19990101/00").empty());
}

TEST_F(History, PreviewShowsTenLinesAndTheHeadersAddress) {
    // The first letter of the key names the charset: L is UTF-8 here, the others not.
    PrintHistoryPreview p = ReadHistoryPreview(*utility, Stored("20261230", "14", "long.plain", Lines(25)));
    ASSERT_EQ(p.lines.size(), 11u);
    EXPECT_EQ(p.lines[9], "line 10");
    EXPECT_EQ(p.lines[10], "...........");
    p = ReadHistoryPreview(*utility, Stored("20261230", "14", "short.plain", Lines(3)));
    EXPECT_EQ(p.lines, (std::vector<std::string>{"## - PLAIN", "line 2", "line 3", ""}));
    EXPECT_EQ(p.email, "");
    p = ReadHistoryPreview(*utility, Stored("20261230", "14", "mail.plain",
                                            "## - PLAIN\n## - EMAIL_ADDRESS reader@example.org\nDear reader\n"));
    EXPECT_EQ(p.email, "reader@example.org");
    p = ReadHistoryPreview(*utility, Stored("20261230", "14", "utf8.plain", "## - PLAIN,L01\nJürgen Ødegård\n"));
    EXPECT_TRUE(p.utf8);
    EXPECT_EQ(p.lines[1], "Jürgen Ødegård");
    EXPECT_TRUE(ReadHistoryPreview(*utility, folder + "/none").lines.empty());
    EXPECT_TRUE(ReadHistoryPreview(*utility, "").lines.empty());
}

TEST_F(History, TheDesignersScanOfAPrintout) {
    PrintHistoryXslScan plain = ScanXslSample(Stored("20261230", "14", "p.plain", Lines(4)));
    EXPECT_TRUE(plain.opened);
    EXPECT_FALSE(plain.xmlXsl);
    PrintHistoryXslScan xml = ScanXslSample(Stored(
        "20261230", "14", "x.xmlxsl",
        "## - XML_XSL\n<printout>\n<section-01>\n<z302-address>Quay 4</z302-address>\n</section-01>\n"
        "<section-03>\n<sub-library-address>Main</sub-library-address>\n</section-03>\n<section-02>\n"
        "</section-02>\n</printout>\n"));
    EXPECT_TRUE(xml.xmlXsl);
    EXPECT_EQ(xml.sections, 3);
    EXPECT_TRUE(xml.sublib && xml.patron);
    EXPECT_FALSE(xml.vendor || xml.transfer);
    EXPECT_FALSE(ScanXslSample(folder + "/none").opened);
}

TEST(HistoryOptions, EnablingRules) {
    PrintHistoryOptions o(PRINT_CONF_NORMAL);
    EXPECT_TRUE(o.MailSetupEnabled() && o.AddressEnabled());
    EXPECT_TRUE(o.PrintSetup());
    EXPECT_EQ(o.MailSetup(), MAIL_SETUP_PRINT);
    o.SetSelectionCount(2);  // NORMAL with two files: the mail setup only
    EXPECT_TRUE(o.MailSetupEnabled());
    EXPECT_FALSE(o.AddressEnabled());
    o.SetSelectionCount(1);
    EXPECT_TRUE(o.AddressEnabled());
    o.ChooseConfiguration(PRINT_CONF_VIEW);
    EXPECT_FALSE(o.MailSetupEnabled() || o.AddressEnabled());
    o.ChooseConfiguration(PRINT_CONF_NORMAL);
    EXPECT_TRUE(o.MailSetupEnabled() && o.AddressEnabled());
    // Clearing the address selects print.
    o.EditAddress("reader@example.org");
    o.ChooseMailSetup(MAIL_SETUP_BOTH);
    o.EditAddress("");
    EXPECT_EQ(o.MailSetup(), MAIL_SETUP_PRINT);
    // The configuration the list does not offer: its first entry shown, 3 kept.
    PrintHistoryOptions browse(PRINT_CONF_BROWSE_XML);
    EXPECT_EQ(browse.Configuration(), PRINT_CONF_BROWSE_XML);
    EXPECT_EQ(browse.ShownConfiguration(), PRINT_CONF_NORMAL);
    EXPECT_FALSE(browse.MailSetupEnabled());
}

TEST_F(History, ReprintByConfigurationMailSetupFilesAndAddress) {
    RecordingOutput output;
    std::string mailed = Stored("20261230", "14", "m.plain",
                                "## - PLAIN\n## - EMAIL_ADDRESS header@example.org\nDear reader\n");
    std::string plain = Stored("20261230", "14", "p.plain", "## - PLAIN\nFor the desk\n");
    auto whats = [&] {
        std::vector<std::string> out;
        for (const auto &c : output.calls) out.push_back(c.what + (c.what == "mail" ? ":" + c.arg : ""));
        output.calls.clear();
        return out;
    };
    int asked = 0;
    auto answer = [&](int a) {
        return [&asked, a] {
            ++asked;
            return a;
        };
    };

    // Configuration 1: a preview, nothing mailed.
    PrintHistoryOptions view(PRINT_CONF_VIEW);
    view.ChooseMailSetup(MAIL_SETUP_BOTH);
    view.SetMailAddress("typed@example.org");
    EXPECT_EQ(ReprintHistoryFiles(*utility, "KVL01", {mailed}, view, answer(1)), 1);
    EXPECT_EQ(whats(), (std::vector<std::string>{"preview"}));

    // Two files, mail setup 1, no address: each by its own header.
    PrintHistoryOptions two(PRINT_CONF_NORMAL);
    two.SetSelectionCount(2);
    two.ChooseMailSetup(MAIL_SETUP_MAIL);
    EXPECT_EQ(ReprintHistoryFiles(*utility, "KVL01", {mailed, plain}, two, answer(1)), 2);
    std::vector<std::string> calls = whats();
    EXPECT_EQ(calls.size(), 3u);  // the print browser made for the second, and its print
    EXPECT_EQ(calls[0], "mail:header@example.org");
    EXPECT_EQ(calls.back(), "print");

    // One file, mail setup 2, a typed address: printed and mailed to the typed address.
    PrintHistoryOptions both(PRINT_CONF_NORMAL);
    both.SetSelectionCount(1);
    both.EditAddress("typed@example.org");
    both.ChooseMailSetup(MAIL_SETUP_BOTH);
    EXPECT_EQ(ReprintHistoryFiles(*utility, "KVL01", {mailed}, both, answer(1)), 1);
    calls = whats();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "mail:typed@example.org");
    EXPECT_EQ(calls.back(), "print");
    EXPECT_EQ(asked, 0);

    // One file, mail setup 1, no address: asked; 1 prints, another answer does nothing.
    PrintHistoryOptions none(PRINT_CONF_NORMAL);
    none.SetSelectionCount(1);
    none.ChooseMailSetup(MAIL_SETUP_MAIL);
    EXPECT_EQ(ReprintHistoryFiles(*utility, "KVL01", {plain}, none, answer(2)), 0);
    EXPECT_TRUE(whats().empty());
    EXPECT_EQ(ReprintHistoryFiles(*utility, "KVL01", {plain}, none, answer(1)), 1);
    EXPECT_EQ(whats().back(), "print");
    EXPECT_EQ(asked, 2);
}

} // namespace

namespace {

// fribidi's visual order of one line with the given base direction.
std::string Fribidi(const std::string &line, bool rtl, const std::string &scratch) {
    WriteText(scratch + "/bidi.in", line + "\n");
    std::string cmd = std::string("fribidi --nopad --nobreak --charset UTF-8 ") + (rtl ? "--rtl" : "--ltr") +
                      " < '" + scratch + "/bidi.in' > '" + scratch + "/bidi.out'";
    if (std::system(cmd.c_str()) != 0) return "(fribidi failed)";
    std::string out = ReadText(scratch + "/bidi.out");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

TEST_F(History, ArabicAndHebrewLinesInTheOrderOfFribidi) {
    struct Case {
        const char *line;
        bool rtl;
    } cases[] = {
        {"שלום לקורא 12 abc", true},
        {"כתובת: רחוב הנמל 4", true},
        {"مكتبة المدينة 2026", true},
        {"Reader: כהן, due 2026-12-31", false},
        {"Overdue: كتاب", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(PreviewVisualLine(c.line, true), Fribidi(c.line, c.rtl, roots.path()));
    }
    // A printout in the code page: its letters decoded from 1252.
    EXPECT_EQ(PreviewVisualLine("J\xFCrgen", false), "Jürgen");
}

} // namespace
