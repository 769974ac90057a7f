// The local record and template list over files of a temporary data root, driven through the
// headless back end: the orders of both lists, the preview's header (the highest CAT level),
// a file without library (NotValid), a file open in an editor (AlreadyEdited), the copy into a
// new local record and its failure, and Delete (the new last line, the read-only state, a key
// outside the folder refused).
#include "apps/registrar/dialogs/directory_listing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/registrar/dialogs/tests/dialogs_support.h"
#include "client/controls/list_box.h"

namespace fs = std::filesystem;

namespace {

// Returns the preview as displayed text, not as keys, because the tests check what the cataloguer
// reads. It is called inside a running dialog, since the control is looked up there.
std::vector<std::string> PreviewLines(UiTestDriver &d) {
    std::vector<std::string> out;
    auto *list = dynamic_cast<AListBox *>(d.Control(DirectoryListing::kPreview));
    for (int i = 0; list != nullptr && i < list->Count(); ++i) {
        std::string line;
        list->GetLine(&line, i);
        out.push_back(line);
    }
    return out;
}

// The CAT lines go in front of the DB line and must bring their own line ends; an empty argument
// gives a record without cataloguer. The number 42 and the two fields are what the preview and
// copy tests look for.
std::string Record(const std::string &cat) {
    return cat + "DB    L L-BIB\r\nSYSID L 42\r\nFMT   L BK\r\n24510 L $$aA title\r\n500   L $$aA note\r\n";
}

class DirectoryListingTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        settings->currentLibrary = "L-BIB";
        // The test for edited files is global and outlives a single test. One case installs a
        // lambda that refers to its own local string, so it is removed before and after each test.
        SetEditedFileTest(nullptr);
    }
    void TearDown() override {
        SetEditedFileTest(nullptr);
        DialogsTest::TearDown();
    }
    std::string Doc(const std::string &name) { return settings->documentFolder + name; }
};

TEST_F(DirectoryListingTest, RecordsDescendingTemplatesAscendingByPath) {
    // The zero padding makes text order equal number order: NEW010 sorts after NEW009, where NEW10
    // would sort before NEW9.
    for (int n = 1; n <= 10; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "NEW%03d.MRC", n);
        WriteText(Doc(name), Record(""));
    }
    fs::create_directories(Doc("folder"));
    std::string name;
    DirectoryListing records(nullptr, &name, 0);
    std::vector<std::string> paths;
    driver->RunModal(records, nullptr, [&](UiTestDriver &d) {
        paths = records.Paths();
        EXPECT_EQ(d.Selection(DirectoryListing::kFiles), 0);
        d.Press(IDCANCEL);
    });
    ASSERT_EQ(paths.size(), 10u) << "files only, never the folder";
    EXPECT_EQ(fs::path(paths.front()).filename(), "NEW010.MRC");
    EXPECT_EQ(fs::path(paths.back()).filename(), "NEW001.MRC");
    // Sorted when read backwards means descending over the whole list, not just at the two ends
    // checked above.
    EXPECT_TRUE(std::is_sorted(paths.rbegin(), paths.rend()));

    // Templates come from two folders. The library's tab folder gives only files ending in .mrc,
    // in either case, so codes.ENG is passed over. The template folder also gives local.txt. That
    // makes 2 + 2 = 4 paths.
    WriteTab("L-BIB", "B.mrc", Record(""));
    WriteTab("L-BIB", "A.MRC", Record(""));
    WriteTab("L-BIB", "codes.ENG", "not a template\n");
    WriteText(settings->templateFolder + "local.txt", Record(""));
    WriteText(settings->templateFolder + "C.mrc", Record(""));
    DirectoryListing templates(nullptr, &name, 1);
    std::vector<std::string> texts;
    driver->RunModal(templates, nullptr, [&](UiTestDriver &d) {
        paths = templates.Paths();
        EXPECT_FALSE(d.Control(DirectoryListing::kNew)->Visible());
        EXPECT_FALSE(d.Control(DirectoryListing::kDelete)->Visible());
        EXPECT_EQ(d.Text(DirectoryListing::kEdit), "Open");
        d.Press(IDCANCEL);
    });
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
    // Counts the paths that begin with the template folder; the other two must then be the
    // library's.
    EXPECT_EQ(std::count_if(paths.begin(), paths.end(), [&](const std::string &p) {
                  return p.rfind(settings->templateFolder, 0) == 0;
              }),
              2);
}

TEST_F(DirectoryListingTest, PreviewShowsTheHighestLevelsCataloguer) {
    // The first case lets level 20 win over a later line with level 10. In the second both have 20
    // and the later line wins. In the third a line without a level loses to 20 despite its date,
    // and the winner has no date to show.
    struct Case {
        std::string cat;
        std::string cataloguer;
    } cases[] = {
        {"CAT   L $$aANNA$$b20$$c20240101\r\nCAT   L $$aBOB$$b10$$c20240202\r\n", "ANNA - 20240101"},
        {"CAT   L $$aANNA$$b20\r\nCAT   L $$aCARL$$b20$$c20240303\r\n", "CARL - 20240303"},
        {"CAT   L $$aANNA$$b20\r\nCAT   L $$aNOLEVEL$$c20249999\r\n", "ANNA"},
    };
    for (const Case &c : cases) {
        // The same file is rewritten for each case, so every dialog has to read it anew when it
        // opens.
        WriteText(Doc("NEW001.MRC"), Record(c.cat));
        std::string name;
        DirectoryListing dialog(nullptr, &name, 0);
        std::vector<std::string> lines;
        driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            lines = PreviewLines(d);
            EXPECT_TRUE(d.Enabled(DirectoryListing::kEdit));
            EXPECT_TRUE(d.Enabled(DirectoryListing::kNew));
            EXPECT_TRUE(d.Enabled(DirectoryListing::kDelete));
            d.Press(IDCANCEL);
        });
        ASSERT_EQ(lines.size(), 7u) << "four header lines, the separator, two fields";
        EXPECT_NE(lines[0].find("L-BIB"), std::string::npos);
        // The SYSID 42 is shown filled up with zeros to nine digits.
        EXPECT_NE(lines[1].find("000000042"), std::string::npos);
        EXPECT_NE(lines[3].find(c.cataloguer), std::string::npos) << lines[3];
        EXPECT_EQ(lines[4], "001L0018100LI0CI0 ##  ");
        EXPECT_NE(lines[5].find("24510"), std::string::npos);
    }
}

TEST_F(DirectoryListingTest, NotValidAndAlreadyEditedFiles) {
    // Without a DB line the record has no library, so it can be neither edited nor copied. Delete
    // stays enabled, which lets the cataloguer get rid of such a file.
    WriteText(Doc("NEW001.MRC"), "24510 L $$aNo library line\r\n");
    std::string name = "before";
    DirectoryListing invalid(nullptr, &name, 0);
    driver->RunModal(invalid, nullptr, [&](UiTestDriver &d) {
        std::vector<std::string> lines = PreviewLines(d);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("not a valid record file"), std::string::npos) << lines[0];
        EXPECT_FALSE(d.Enabled(DirectoryListing::kEdit));
        EXPECT_FALSE(d.Enabled(DirectoryListing::kNew));
        EXPECT_TRUE(d.Enabled(DirectoryListing::kDelete));
        d.DoubleClickListLine(DirectoryListing::kFiles, 0); // Edit disabled: nothing
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(name, "before");

    WriteText(Doc("NEW001.MRC"), Record(""));
    const std::string open = Doc("NEW001.MRC");
    // Compares the full path, so exactly this file counts as open in an editor.
    SetEditedFileTest([&](const std::string &path) { return path == open; });
    DirectoryListing edited(nullptr, &name, 0);
    const int code = driver->RunModal(edited, nullptr, [&](UiTestDriver &d) {
        std::vector<std::string> lines = PreviewLines(d);
        // The notice comes on top of the usual seven lines. Edit and Delete would touch the open
        // file and are disabled, while New only reads it.
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_NE(lines[0].find("open in an editor"), std::string::npos) << lines[0];
        EXPECT_FALSE(d.Enabled(DirectoryListing::kEdit));
        EXPECT_FALSE(d.Enabled(DirectoryListing::kDelete));
        EXPECT_TRUE(d.Enabled(DirectoryListing::kNew));
        d.Press(DirectoryListing::kNew);
    });
    EXPECT_EQ(code, IDOK);
    // Fatal, because the name is used next to build the path of the copy.
    ASSERT_NE(name, "before");
    EXPECT_NE(name, "NEW001.MRC") << "a copy under a new name";
    const std::string copy = ReadText(Doc(name));
    // The copy must begin with these lines: library and format are kept, but the number 42 becomes
    // 0, so the copy is a new record and cannot be taken for the one on the server.
    EXPECT_EQ(copy.rfind("DB    L L-BIB\r\nSYSID L 0\r\nFMT   L BK\r\n", 0), 0u) << copy;
    EXPECT_NE(copy.find("24510 L $$aA title"), std::string::npos);
    EXPECT_EQ(copy.find("SYSID L 42"), std::string::npos);
}

// The copy's source gone before New: the message, and the dialog stays without a new name.
TEST_F(DirectoryListingTest, AFailingCopyStaysOpen) {
    WriteText(settings->templateFolder + "T.mrc", Record(""));
    std::string name = "before";
    DirectoryListing dialog(nullptr, &name, 1);
    bool stayed = false;
    const int code = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        // Removed only now, after the list has been filled, so the template still has a selected
        // line when Edit tries to copy it.
        fs::remove(settings->templateFolder + "T.mrc");
        d.ExpectBox("T.mrc", IDOK);
        d.Press(DirectoryListing::kEdit);
        stayed = d.Control(DirectoryListing::kFiles) != nullptr;
        d.Press(IDCANCEL);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(code, IDCANCEL);
    EXPECT_EQ(name, "before");
}

TEST_F(DirectoryListingTest, DeleteSelectsTheNewLastLineAndKeepsOtherFolders) {
    for (const char *n : {"NEW001.MRC", "NEW002.MRC", "NEW003.MRC"})
        WriteText(Doc(n), Record(""));
    fs::permissions(Doc("NEW001.MRC"), fs::perms::owner_read | fs::perms::group_read);
    std::string name;
    DirectoryListing dialog(nullptr, &name, 0);
    driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        // NEW001 (read-only) is the last line: deleted, NEW002 becomes the last and selected.
        d.ClickListLine(DirectoryListing::kFiles, 2);
        d.ExpectBox("NEW001.MRC", IDYES);
        d.Press(DirectoryListing::kDelete);
        EXPECT_EQ(dialog.Paths().size(), 2u);
        EXPECT_EQ(d.Selection(DirectoryListing::kFiles), 1);
        EXPECT_EQ(PreviewLines(d).size(), 7u);
        // No: nothing deleted.
        d.ExpectBox("NEW002.MRC", IDNO);
        d.Press(DirectoryListing::kDelete);
        EXPECT_EQ(dialog.Paths().size(), 2u);
        d.Press(IDCANCEL);
    });
    EXPECT_FALSE(fs::exists(Doc("NEW001.MRC")));
    EXPECT_TRUE(fs::exists(Doc("NEW002.MRC")));

    // A name in the folder that leads elsewhere is not deleted there.
    const std::string outside = dir.File("outside.MRC");
    WriteText(outside, Record(""));
    // Clearing the folder leaves the link as its only entry, so it is the selected line without a
    // click.
    for (const char *n : {"NEW002.MRC", "NEW003.MRC"}) fs::remove(Doc(n));
    fs::create_symlink(outside, Doc("LINK.MRC"));
    DirectoryListing linked(nullptr, &name, 0);
    driver->RunModal(linked, nullptr, [&](UiTestDriver &d) {
        d.ExpectBox("LINK.MRC", IDYES);
        d.Press(DirectoryListing::kDelete);
        // Even after Yes the line stays, for the key resolves to a file outside the document
        // folder. Both the target and the link itself must remain.
        EXPECT_EQ(linked.Paths().size(), 1u);
        d.Press(IDCANCEL);
    });
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::is_symlink(Doc("LINK.MRC")));
}

} // namespace
