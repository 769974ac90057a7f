// The HTML view: navigations and their events, history, the ready state of a document that
// never loads, texts shown through private temporary files, and print and save: the PDF read
// back by pdftotext and the print command's arguments recorded by a script.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/core/settings.h"
#include "client/ui/html_view.h"
#include "client/ui/picture.h"
#include "client/ui/tests/ui_support.h"

namespace fs = std::filesystem;

namespace {

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, so a missing
// log or copy shows up as a failed comparison.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a root folder of its own with settings and a print script, and a view created
// last, once the settings it may read are in place. The roots and the program number are global,
// so TearDown clears the roots before it removes the folder.
class HtmlView : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "kv-html-XXXXXX").string();
        // mkdtemp writes the final name into the buffer of pattern, which must therefore be
        // writable.
        root = ::mkdtemp(pattern.data());
        fs::create_directories(root + "/data");
        fs::create_directories(root + "/install");
        SetDataRoot(root + "/data");
        SetInstallRoot(root + "/install");
        SetProgramNumber(3);
        // The folder is named here but not made: ShowText has to create it when it first needs it.
        temp = root + "/tmp";
        // The print command: a script that records its arguments.
        log = root + "/lp.log";
        std::string script = root + "/lp.sh";
        // Each argument goes on a line of its own, and the quoted "$@" keeps one with spaces
        // whole. The log is overwritten on each run, so it holds the last print job alone. The
        // stream is a temporary, so the script is closed and complete before it can be run.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << log << "\n";
        fs::permissions(script, fs::perms::owner_all);
        WriteCommon("[Main]\nTempDir=" + temp + "\n[Print]\nLpCommand=" + script + "\n");
        view.Create(nullptr, 6509, {0, 0, 400, 300});
    }
    void TearDown() override {
        // The hold belongs to the class and not to one view, so it would carry over into the next
        // test.
        AWebBrowser2::HoldLoading(false);
        view.Destroy();
        UiTest::TearDown();
        SetDataRoot("");
        SetInstallRoot("");
        std::error_code ignored;
        // The error code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(root, ignored);
    }
    void WriteCommon(const std::string &text) {
        // The path depends on the program number, so that has to be set before this is called.
        std::string path = GetSettingsFilePath(ProgramNumber(), 2);
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }
    std::string Page(const std::string &name, const std::string &html) {
        std::string path = root + "/" + name;
        std::ofstream(path) << html;
        return path;
    }
    std::string root, temp, log;
    AWebBrowser2 view;
};

TEST_F(HtmlView, NavigationsLoadLocalFilesAndTellTheirEvents) {
    std::vector<std::string> events;
    view.on_download_begin = [&] { events.push_back("begin"); };
    // The ready state is taken inside the callback: "complete:4" proves that it is already
    // COMPLETE when the event comes.
    view.on_download_complete = [&] { events.push_back("complete:" + std::to_string(view.ReadyState())); };
    view.on_command_state_change = [&](int command, bool on) {
        events.push_back("state:" + std::to_string(command) + (on ? "+" : "-"));
    };
    std::string a = Page("a.html", "<html><head><title>First page</title></head><body>A</body></html>");
    std::string b = Page("b.html", "<html><body>B</body></html>");
    view.Navigate("file://" + a);
    EXPECT_EQ(view.ReadyState(), AWebBrowser2::READYSTATE_COMPLETE);
    EXPECT_EQ(view.LocationName(), "First page");
    EXPECT_EQ(view.LocationURL(), "file://" + a);
    EXPECT_EQ(view.DocumentPath(), a);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "state:1-", "state:2-", "complete:4"}));

    events.clear();
    view.Navigate(b);
    EXPECT_EQ(view.LocationName(), "b.html");  // no title: the file name
    // Command 1 is forward and 2 is back: the second page turns back on, and GoBack then turns it
    // off and forward on.
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "state:1-", "state:2+", "complete:4"}));
    events.clear();
    view.GoBack();
    EXPECT_EQ(view.DocumentPath(), a);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "state:1+", "state:2-", "complete:4"}));
    view.GoForward();
    EXPECT_EQ(view.DocumentPath(), b);
    view.Refresh();
    EXPECT_EQ(view.Navigations(), (std::vector<std::string>{"file://" + a, b, "file://" + a, b, b}));

    // Anything but a readable local file never loads: no engine fetches it.
    for (std::string url : {std::string("http://127.0.0.1:1/never"), root + "/missing.html", std::string("")}) {
        SCOPED_TRACE(url);
        view.Navigate(url);
        EXPECT_EQ(view.ReadyState(), AWebBrowser2::READYSTATE_LOADING);
        EXPECT_EQ(view.LocationName(), "Cannot find server");
        EXPECT_EQ(view.DocumentPath(), "");
        // Without a loaded document there is nothing to print, so the command fails before the
        // printer is involved.
        EXPECT_FALSE(view.ExecWB(AWebBrowser2::OLECMDID_PRINT, AWebBrowser2::OLECMDEXECOPT_DONTPROMPTUSER));
    }
}

TEST_F(HtmlView, AHeldLoadCompletesOnCommandAndStopEndsIt) {
    std::string a = Page("a.html", "<html><body>A</body></html>");
    int completes = 0;
    view.on_download_complete = [&] { ++completes; };
    // Without the hold a local file completes inside Navigate, and the loading state could not be
    // observed.
    AWebBrowser2::HoldLoading(true);
    view.Navigate(a);
    EXPECT_EQ(view.ReadyState(), AWebBrowser2::READYSTATE_LOADING);
    EXPECT_EQ(completes, 0);
    view.CompleteLoading();
    EXPECT_EQ(view.ReadyState(), AWebBrowser2::READYSTATE_COMPLETE);
    EXPECT_EQ(completes, 1);
    view.Navigate(a);
    view.Stop();
    // Stop tells the completion event as well, though the ready state stays LOADING. A handler
    // therefore cannot take the event alone as proof of a loaded document.
    EXPECT_EQ(completes, 2);
    view.CompleteLoading();  // stopped: nothing more comes
    EXPECT_EQ(completes, 2);
    EXPECT_EQ(view.ReadyState(), AWebBrowser2::READYSTATE_LOADING);
}

// The extension depends on whether "xml" occurs within the first 100 characters. After 90 spaces
// and "<x>" it starts at offset 93 and counts; after 100 spaces it starts at offset 100 and does
// not.
TEST_F(HtmlView, TextsGoToPrivateFilesThatGoWhenReplaced) {
    struct Case {
        std::string text;
        const char *extension;
    } cases[] = {
        {"<?xml version=\"1.0\"?><record/>", ".xml"},
        {std::string(90, ' ') + "<x>xml</x>", ".xml"},
        {std::string(100, ' ') + "xml", ".html"},  // past the first 100 characters
        {"<html><body>Short record</body></html>", ".html"},
    };
    std::string previous;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(view.ShowText(c.text));
        std::string shown = view.ShownFile();
        EXPECT_EQ(fs::path(shown).extension(), c.extension);
        EXPECT_EQ(fs::path(shown).parent_path(), fs::path(temp));
        EXPECT_EQ(fs::path(shown).filename().string().substr(0, 4), "~Nuv");
        struct stat st{};
        ASSERT_EQ(::stat(shown.c_str(), &st), 0);
        // The file may hold a private record, so its owner alone can read and write it.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(ReadAll(shown), c.text);
        EXPECT_EQ(view.DocumentPath(), shown);
        // Showing a new text removes the file of the one before, so a view keeps at most one.
        if (!previous.empty()) EXPECT_FALSE(fs::exists(previous));
        previous = shown;
    }
    {
        // This view is never given a window: ShowText works without one, and its destructor
        // removes the file.
        AWebBrowser2 other;
        ASSERT_TRUE(other.ShowText("<p>x</p>"));
        previous = other.ShownFile();
    }
    EXPECT_FALSE(fs::exists(previous));  // gone with its view
}

TEST_F(HtmlView, PrintRendersThePdfAndPassesThePrinterWithTheJob) {
    std::string rows;
    // The B after the number keeps "Cell 1B" from matching "Cell 10B" or "Cell 100B". The blank in
    // "Row 1 " below does the same for the rows.
    for (int i = 1; i <= 100; ++i)
        rows += "<tr><td>Row " + std::to_string(i) + "</td><td>Cell " + std::to_string(i) + "B</td></tr>\n";
    std::string page = Page("list.html", "<html><head><style>td{color:red}</style>"
                                         "<script>document.write('SCRIPTTEXT')</script></head><body>"
                                         "<table border=1>" + rows + "</table></body></html>");
    view.Navigate(page);
    view.SetPrinter("LASER");
    ASSERT_TRUE(view.ExecWB(AWebBrowser2::OLECMDID_PRINT, AWebBrowser2::OLECMDEXECOPT_DONTPROMPTUSER));
    std::string pdf = view.LastPdf();
    // The log is read straight after the call, so ExecWB must not return before the print command
    // has ended.
    EXPECT_EQ(ReadAll(log), "-d\nLASER\n" + pdf + "\n");
    std::string text_path = root + "/list.txt";
    ASSERT_EQ(std::system(("pdftotext -layout " + pdf + " " + text_path).c_str()), 0);
    std::string text = ReadAll(text_path);
    for (const char *cell : {"Row 1 ", "Cell 1B", "Row 57", "Cell 100B"})
        EXPECT_NE(text.find(cell), std::string::npos) << cell;
    // The script is neither run nor printed as text, and the style rules do not leak into the
    // page.
    EXPECT_EQ(text.find("SCRIPTTEXT"), std::string::npos);
    EXPECT_EQ(text.find("color"), std::string::npos);

    // No printer: the default queue; a name lp would read as an option never reaches it.
    view.SetPrinter("");
    ASSERT_TRUE(view.ExecWB(AWebBrowser2::OLECMDID_PRINT, AWebBrowser2::OLECMDEXECOPT_DONTPROMPTUSER));
    EXPECT_EQ(ReadAll(log), view.LastPdf() + "\n");
    // Removed so that a log found later can come just from a new run of the command. The cancelled
    // print below relies on this as well.
    fs::remove(log);
    view.SetPrinter("-oraw");
    EXPECT_FALSE(view.ExecWB(AWebBrowser2::OLECMDID_PRINT, AWebBrowser2::OLECMDEXECOPT_DONTPROMPTUSER));
    EXPECT_FALSE(fs::exists(log));

    // Asked first: a cancel prints nothing.
    view.SetPrinter("LASER");
    driver->ExpectBox("Print the document on LASER?", IDCANCEL);
    EXPECT_FALSE(view.ExecWB(AWebBrowser2::OLECMDID_PRINT, AWebBrowser2::OLECMDEXECOPT_PROMPTUSER));
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(HtmlView, SaveAsCopiesTheDocumentWhereTheUserChose) {
    std::string page = Page("a.html", "<html><body>Saved</body></html>");
    view.Navigate(page);
    std::string target = root + "/copy.html";
    // The answer is queued first, because the chooser opens and is answered inside ExecWB.
    app->QueueChooserAnswer(target);
    ASSERT_TRUE(view.ExecWB(AWebBrowser2::OLECMDID_SAVEAS, AWebBrowser2::OLECMDEXECOPT_PROMPTUSER));
    EXPECT_EQ(ReadAll(target), "<html><body>Saved</body></html>");
    app->QueueChooserAnswer("");  // cancelled
    EXPECT_FALSE(view.ExecWB(AWebBrowser2::OLECMDID_SAVEAS, AWebBrowser2::OLECMDEXECOPT_PROMPTUSER));
}

TEST_F(HtmlView, PicturesOfEveryFormatLoad) {
    // convert (imagemagick) writes the same 3 x 2 red picture in each format.
    for (const char *format : {"bmp", "ico", "png", "jpg", "gif"}) {
        SCOPED_TRACE(format);
        std::string path = root + "/red." + format;
        ASSERT_EQ(std::system(("convert -size 3x2 xc:red " + path).c_str()), 0);
        UiImage image;
        ASSERT_TRUE(UiLoadPicture(path, &image));
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        // The lowest byte is red and the next one green. The limits leave some room because jpg is
        // lossy and need not give back exactly 255 and 0.
        uint32_t p = image.Pixel(1, 1);
        EXPECT_GT(p & 0xFF, 0xF0u);
        EXPECT_LT((p >> 8) & 0xFF, 0x10u);
    }
    // One image serves both failures: its width still being 0 shows that a failed load leaves the
    // target as it was.
    UiImage untouched;
    EXPECT_FALSE(UiLoadPicture(Page("not.png", "not a picture"), &untouched));
    EXPECT_FALSE(UiLoadPicture(root + "/missing.png", &untouched));
    EXPECT_EQ(untouched.width, 0);
}

}  // namespace
