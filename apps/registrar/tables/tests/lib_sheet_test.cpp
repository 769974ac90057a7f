// The library settings sheet on the headless interface over a client tree whose installation
// and data roots share the common folder: a scripted run of its pages with every file read
// back by the client core's readers, the line layouts, the address boxes, failed saves, the
// read-only view of separate roots, the Enter key and the tab captions.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/registrar/tables/lib_sheet.h"
#include "apps/registrar/tables/tests/tables_ui_support.h"
#include "client/search/base_list.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"

namespace fs = std::filesystem;

namespace {

// The templates go to disk with bare LF, while the expected files pass through Crlf. A save that
// copied the template's bytes unchanged would therefore fail the comparisons.
const std::string kLibraryHdr = "!Library.ini: name (30), code (5), host:port\n!-----------------------------+-----+\n";
const std::string kBaseHdr = "!Bases: description (26), base (20), code\n!!!!!!!!!!!!!!!!!!!!!!!!!!+!!!!!!!!!!!!!!!!!!!!+!!!!!\n";
const std::string kPerLibHdr = "!Libraries this program offers, one code a line\n";

// Puts a CR before each LF. The input must hold bare LF only, since a CR already there would be
// doubled.
std::string Crlf(const std::string &lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Goes through the sheet's own formatter, so the expected files here follow any change of the
// layout. The columns themselves are pinned in LineLayouts alone. The result has no line end;
// callers add "\n".
std::string Lib(const std::string &name, const std::string &code, const std::string &address) {
    LibraryRow row;
    row.name = name;
    row.code = code;
    row.address = address;
    return FormatLibraryLine(row);
}

// Takes its arguments in the order of the file's columns, while BaseRow is initialised as base,
// code, description. That second order is also the order of the list's cells: 0 base, 1 code, 2
// description.
std::string Base(const std::string &description, const std::string &base, const std::string &code) {
    return FormatBaseLine({base, code, description});
}

// CTableUtil is one instance for the whole process, so its lists and flags outlast a test. SetUp
// and TearDown both reset them, or one test's libraries would turn up in the next.
class LibSheetTest : public TablesUiTest {
protected:
    void SetUp() override {
        TablesUiTest::SetUp();
        CTableUtil::Instance().allColumnsInList = 0;
        CTableUtil::Instance().ClearLists();
        CTableUtil::Instance().LibrarySettingsEditable = 1;
        // One common folder for both roots: the settings may change.
        SetDataRoot(tree->Path("install"));
        // ExpectBox calls give only the start of a filled-in text, such as "Delete" for "Delete %s
        // from %s?". When a text here changes, the tests that quote its beginning must change with
        // it.
        tree->Common("eng", "message.dat",
                     MessageLine("IDS_SURE_TO_DELETE", "Libraries", "YN", '2', 'Q', "Delete the library?") +
                         MessageLine("IDS_BASE_DELETE", "Bases", "YN", '2', 'Q', "Delete %s from %s?") +
                         MessageLine("IDS_NOT_VALID_PORT", "Libraries", "O", ' ', 'W', "Not a valid address") +
                         MessageLine("IDE_KEY_ALREADY_EXIST", "Libraries", "O", ' ', 'W', "%s exists already%s") +
                         MessageLine("IDE_NOT_EXIST", "Bases", "O", ' ', 'W', "%s is no library%s") +
                         MessageLine("IDE_FAILED_TO_OPEN_FOR_WRITING", "File", "O", ' ', 'W', "Cannot write %s: %s") +
                         MessageLine("IDE_FAILED_TO_SAVE_CHANGES", "File", "O", ' ', 'W', "Not saved %s: %s") +
                         MessageLine("IDE_FAILED_TO_OPEN_FILE", "File", "O", ' ', 'W', "Cannot open %s: %s") +
                         MessageLine("SaveDefCanNotOpenFile", "File", "O", ' ', 'W', "No template %s") +
                         MessageLine("IDS_SAVE_CHANGES_FOR_FILE", "File", "YN", '1', 'Q', "Save %s?") +
                         MessageLine("IDE_FILE_NOT_EXIST", "File", "O", ' ', 'W', "Missing %s: %s") +
                         MessageLine("IDS_CREATE_FILE", "File", "YN", '1', 'Q', "Create %s?") +
                         MessageLine("IDS_INSERT_HOST_NAME", "Libraries", "YN", '1', 'Q', "Enter the address?") +
                         MessageLine("IDS_DELETE_ITEM", "Libraries", "YN", '2', 'Q', "Delete the library instead?"));
        tree->Common("eng", "window.dat",
                     IdLine("LibSheet.Tab.PerLib", "Permitted") + IdLine("LibSheet.Tab.Libraries", "Libraries") +
                         IdLine("LibSheet.Tab.Bases", "Locate") + IdLine("LibSheet.Tab.OPACBases", "Search bases"));
        // Created once message.dat and window.dat are in the tree. Only a bare pointer is
        // registered, so the fixture has to keep the object alive while the sheet uses it.
        texts = std::make_unique<TextResources>();
        SetCurrentTextResources(texts.get());
        tree->Write("install/vembacom/tab/app_root.dat",
                    "registrar Cataloguing\nlender Circulation\nvembacom Common\nextras Other tools\n");
        for (const char *folder : {"registrar/tab", "lender/tab", "vembacom/tab"})
            fs::create_directories(tree->Path(std::string("install/") + folder));
        // Gives rows 0 L-BIB, 1 L-PAT and 2 UNI01, the indices used throughout the tests. One
        // comment stands before the first row and one between rows: a save replaces the first by
        // the template and moves the second behind the rows.
        tree->Write("install/vembacom/tab/library.ini",
                    Crlf("! the header of the old file\n" + Lib("Demo library", "L-BIB", "127.0.0.1:2100") + "\n" +
                         Lib("Patrons", "L-PAT", "127.0.0.1:2101") + "\n! the libraries of the demo\n" +
                         Lib("Union catalogue", "UNI01", "10.0.0.5:2200") + "\n"));
        // Registrar is column 1 of the permissions grid and applications[0]; lender is column 2
        // and applications[1]. Column 0 belongs to no application.
        tree->Write("install/registrar/tab/per_lib.ini", "L-BIB\nUNI01\n");
        // Holds a comment, text after a code and an empty line. The loaded codes are just UNI01,
        // L-PAT, L-BIB in file order, and a save writes the codes alone under the template.
        tree->Write("install/lender/tab/per_lib.ini", "! lender\nUNI01 union\n\nL-PAT\nL-BIB\n");
        // The comment above the rows gives way to the template on a save, while the one below them
        // is kept.
        tree->Write("install/vembacom/tab/locate.dat",
                    Crlf("! header of the old file\n" + Base("Demo catalogue", "DEMO", "L-BIB") + "\n" +
                         Base("Union", "UNION", "UNI01") + "\n! kept after the rows\n"));
        // Has neither header nor comments, so a header in the saved file can only have come from
        // SearBase.hdr.
        tree->Write("install/vembacom/tab/SearBase.dat",
                    Crlf(Base("Demo search", "CAT", "L-BIB") + "\n" + Base("Union search", "UCAT", "UNI01") + "\n"));
        tree->Write("install/vembacom/Hdr/library.hdr", kLibraryHdr);
        tree->Write("install/vembacom/Hdr/locate.hdr", kBaseHdr);
        tree->Write("install/vembacom/Hdr/SearBase.hdr", kBaseHdr);
        tree->Write("install/vembacom/Hdr/per_lib.hdr", kPerLibHdr);
    }
    // The sheet goes first because its pages work on the lists that ClearLists empties. The
    // editable flag is set again because opening a sheet over separate roots leaves it at 0.
    void TearDown() override {
        sheet.reset();
        CTableUtil::Instance().ClearLists();
        CTableUtil::Instance().LibrarySettingsEditable = 1;
        TablesUiTest::TearDown();
    }
    // Opening loads the files and may raise message boxes, so a test changes files and queues
    // expected boxes before calling this. A failed ASSERT here leaves only this helper, not the
    // test. To reopen, reset sheet first: the assignment builds the new sheet before it destroys
    // the old one.
    void OpenSheet() {
        sheet = std::make_unique<CLibSheet>("Library settings", nullptr, 0);
        ASSERT_TRUE(sheet->Open(nullptr, {0, 0, 760, 560}));
        sheet->Show(true);
    }
    std::string Read(const std::string &relative) { return tree->Read("install/" + relative); }

    std::unique_ptr<TextResources> texts;
    // Declared after texts and so destroyed before it, which keeps the texts alive for as long as
    // the sheet exists.
    std::unique_ptr<CLibSheet> sheet;
};

// One scripted run: add a library, delete another, apply, compare the files byte for byte, reopen
// and apply again, then load the result through LibraryDirectory and BaseListFile. Later steps
// depend on the rows the earlier ones leave.
TEST_F(LibSheetTest, NewEditDeleteAndApplyWriteEveryFileTheClientReadsBack) {
    OpenSheet();
    // Refers into the sheet, as libs does below. Both dangle once the sheet is reset for
    // reopening, so the code after that goes through sheet-> again.
    CPerLibPg &perLib = sheet->perLibPage;
    // "extras" maps to the common folder and is no application of the page.
    EXPECT_EQ(perLib.applicationNames, (std::vector<std::string>{"registrar", "lender"}));
    EXPECT_TRUE(perLib.Shaded(2, 1));  // registrar offers UNI01
    EXPECT_FALSE(perLib.Shaded(1, 1));
    // The base rows are loaded when the sheet opens, before their page is first shown. That is
    // what lets a deleted library take its rows out of hidden pages.
    ASSERT_EQ(sheet->basesPage.rows.size(), 2u);
    EXPECT_EQ(sheet->basesPage.trailingComments, (std::vector<std::string>{"! kept after the rows"}));

    ASSERT_TRUE(sheet->SetActivePage(1));
    CLibrariesPg &libs = sheet->librariesPage;
    ASSERT_EQ(libs.list.RowCount(), 3);
    // New: code NEW with the last address, edited in place to a code of its own.
    libs.OnNew();
    ASSERT_TRUE(libs.floatEdit.Visible());
    // The new row is appended at index 3 and copies the address of the row that was last, UNI01.
    EXPECT_EQ(libs.list.CellText(3, 1), "10.0.0.5:2200");
    libs.floatEdit.SetText("L-NEW");
    // Taking the focus from the floating edit is what commits its text to the table and hides it.
    app->SetFocus(&libs.list);
    EXPECT_FALSE(libs.floatEdit.Visible());
    EXPECT_EQ(CTableUtil::Instance().LibraryTable[3].code, "L-NEW");
    EXPECT_EQ(libs.list.CellText(3, 2), "L-NEW");  // the empty name takes the code
    EXPECT_TRUE(libs.StoreCell(3, 2, "Bibliothèque"));
    // The cell is given UTF-8, in which è takes two bytes, and the table holds the single byte E8.
    // The escape ends before "q" because that is no hexadecimal digit.
    EXPECT_EQ(CTableUtil::Instance().LibraryTable[3].name, "Biblioth\xe8que");  // the file's code page
    EXPECT_TRUE(libs.StoreCell(3, 2, "New branch"));
    EXPECT_TRUE(libs.StoreCell(3, 1, "branch.example:2300"));
    // A code another row has is refused.
    driver->ExpectBox("L-BIB exists already", IDOK);
    // The refusal must leave the row as it was, so the code is checked again after the box.
    EXPECT_FALSE(libs.StoreCell(3, 0, "L-BIB"));
    EXPECT_EQ(CTableUtil::Instance().LibraryTable[3].code, "L-NEW");

    // Delete UNI01: its codes and base rows go from every page, shown or not.
    libs.list.SelectLine(2);
    // The answer has to be queued before OnDelete, because the box is raised and answered inside
    // that call.
    driver->ExpectBox("Delete the library?", IDYES);
    libs.OnDelete();
    ASSERT_EQ(libs.list.RowCount(), 3);
    EXPECT_EQ(perLib.applications[0].codes, (std::vector<std::string>{"L-BIB"}));
    // Lender loses its first code, and the other two keep their order: UNI01, L-PAT, L-BIB becomes
    // L-PAT, L-BIB.
    EXPECT_EQ(perLib.applications[1].codes, (std::vector<std::string>{"L-PAT", "L-BIB"}));
    // A value of 0 means changes are waiting to be written. This page keeps that state in saved,
    // the list pages in unchanged.
    EXPECT_EQ(perLib.saved, 0);
    EXPECT_FALSE(sheet->basesPage.shown);
    EXPECT_EQ(sheet->basesPage.rows.size(), 1u);
    EXPECT_EQ(sheet->opacBasesPage.rows.size(), 1u);
    EXPECT_EQ(sheet->basesPage.unchanged, 0);
    EXPECT_TRUE(sheet->FindChild(CLibSheet::kApplyButton)->Enabled());

    ASSERT_TRUE(sheet->OnApplyNow());
    EXPECT_FALSE(sheet->FindChild(CLibSheet::kApplyButton)->Enabled());
    // The file is the template, an empty line, the rows and then the kept comments. The comment
    // that stood between L-PAT and UNI01 now follows L-NEW, and the old header line is gone.
    const std::string libraryIni =
        Crlf(kLibraryHdr + "\n" + Lib("Demo library", "L-BIB", "127.0.0.1:2100") + "\n" +
             Lib("Patrons", "L-PAT", "127.0.0.1:2101") + "\n" + Lib("New branch", "L-NEW", "branch.example:2300") +
             "\n! the libraries of the demo\n");
    EXPECT_EQ(Read("vembacom/tab/library.ini"), libraryIni);
    EXPECT_EQ(Read("vembacom/tab/locate.dat"),
              Crlf(kBaseHdr + "\n" + Base("Demo catalogue", "DEMO", "L-BIB") + "\n! kept after the rows\n"));
    EXPECT_EQ(Read("vembacom/tab/SearBase.dat"), Crlf(kBaseHdr + "\n" + Base("Demo search", "CAT", "L-BIB") + "\n"));
    EXPECT_EQ(Read("registrar/tab/per_lib.ini"), Crlf(kPerLibHdr + "\nL-BIB\n"));
    EXPECT_EQ(Read("lender/tab/per_lib.ini"), Crlf(kPerLibHdr + "\nL-PAT\nL-BIB\n"));
    // Every line ends with CR LF, as od shows it.
    FILE *od = ::popen(("od -c " + tree->Path("install/vembacom/tab/library.ini") + " | grep -c '\\\\r  \\\\n'").c_str(), "r");
    ASSERT_NE(od, nullptr);
    char count[16] = {};
    ASSERT_NE(std::fgets(count, sizeof count, od), nullptr);
    ::pclose(od);
    // od prints 16 bytes a line, so a CR LF pair split over two lines of the dump is not matched
    // and the count can be below the number of lines. The exact bytes were compared above, so one
    // match is enough here.
    EXPECT_GE(std::atoi(count), 1);

    // Opened again and saved again, the file stays as it is: its header is the template's.
    sheet.reset();
    // The lists outlive the sheet. Once they are emptied, the rows of the second sheet can only
    // come from the saved file.
    CTableUtil::Instance().ClearLists();
    OpenSheet();
    ASSERT_TRUE(sheet->SetActivePage(1));
    // Storing another name and then the old one marks the page changed while the content stays the
    // same, so Apply really rewrites the file. A header added to the old one instead of replacing
    // it would show up here.
    ASSERT_TRUE(sheet->librariesPage.StoreCell(0, 2, "Demo"));
    ASSERT_TRUE(sheet->librariesPage.StoreCell(0, 2, "Demo library"));
    ASSERT_TRUE(sheet->OnApplyNow());
    EXPECT_EQ(Read("vembacom/tab/library.ini"), libraryIni);
    // A name beyond ASCII goes in the code page the client core reads it in.
    ASSERT_TRUE(sheet->librariesPage.StoreCell(2, 2, "Zweigstelle Süd"));
    ASSERT_TRUE(sheet->OnApplyNow());

    // The client core reads back exactly what was edited.
    SetProgramNumber(2);
    // Created after the last save and after the program number is set, so it reads the finished
    // files. The program's list is then L-BIB alone, which is what registrar's per_lib.ini holds;
    // lender's would also have L-PAT.
    LibraryDirectory directory;
    ASSERT_EQ(directory.Libraries().size(), 3u);
    EXPECT_EQ(directory.Libraries()[2].code, "L-NEW");
    // The reader turns the file's code page back into UTF-8, so the name equals the literal typed
    // into the cell.
    EXPECT_EQ(directory.Libraries()[2].name, "Zweigstelle Süd");
    EXPECT_EQ(directory.Libraries()[2].host, "branch.example");
    EXPECT_EQ(directory.Libraries()[2].port, "2300");
    EXPECT_EQ(directory.FindLibrary("UNI01"), -1);
    EXPECT_EQ(directory.ProgramLibraries(), (std::vector<std::string>{"L-BIB"}));
    for (const auto &[file, base, name] : {std::tuple{"locate.dat", "DEMO", "Demo catalogue"},
                                           std::tuple{"SearBase.dat", "CAT", "Demo search"}}) {
        BaseListFile list(file, 0);
        ASSERT_EQ(list.Load(), 0) << file;
        ASSERT_EQ(list.count, 1) << file;
        // The reader's field names differ from BaseRow's: code is the base, name the description
        // and shortCode the library's code.
        EXPECT_STREQ(list.rows[0].code, base);
        EXPECT_STREQ(list.rows[0].name, name);
        EXPECT_STREQ(list.rows[0].shortCode, "L-BIB");
    }
}

// Only the libraries page is shown. Deleting L-BIB changes both base lists behind it, and OK has
// to write them without an Apply before it.
TEST_F(LibSheetTest, OkRunsTheSavesOfApplyForPagesNeverShown) {
    OpenSheet();
    ASSERT_TRUE(sheet->SetActivePage(1));
    sheet->librariesPage.list.SelectLine(0);
    driver->ExpectBox("Delete the library?", IDYES);
    sheet->librariesPage.OnDelete();
    sheet->OnOK();
    EXPECT_TRUE(sheet->Ended());
    EXPECT_EQ(Read("vembacom/tab/locate.dat"), Crlf(kBaseHdr + "\n" + Base("Union", "UNION", "UNI01") + "\n! kept after the rows\n"));
    EXPECT_EQ(Read("vembacom/tab/SearBase.dat"), Crlf(kBaseHdr + "\n" + Base("Union search", "UCAT", "UNI01") + "\n"));
}

TEST_F(LibSheetTest, LineLayouts) {
    // A name of 30 characters: one blank, the code at column 31, the address at 37.
    std::string line = Lib(std::string(30, 'N'), "L-BIB", "host:2100   ");
    EXPECT_EQ(line.substr(30, 1), " ");
    EXPECT_EQ(line.substr(31, 5), "L-BIB");
    // Column 37 is 30 for the name, a blank, 5 for the code and a blank. The blanks after the
    // address are dropped.
    EXPECT_EQ(line.substr(37), "host:2100");
    std::string base = Base("Description", "BASE", "L-BIB");
    // 26 + 1 + 20 + 1 + 5 = 53: description, blank, base, blank, code. The base thus starts at 27
    // and the code at 48, and a short description is padded to keep them there.
    EXPECT_EQ(base.size(), 53u);
    EXPECT_EQ(base.substr(27, 4), "BASE");
    EXPECT_EQ(base.substr(48), "L-BIB");

    // A line is kept only if it reaches beyond column 48 and its base is not blank. An empty
    // description is allowed, and blanks after the code are cut, so "X" followed by two blanks
    // gives "X".
    struct Case { std::string line; bool kept; std::string base, code, description; } cases[] = {
        {base, true, "BASE", "L-BIB", "Description"},
        {base.substr(0, 48), false, "", "", ""},                     // 48 characters: no code
        {std::string(27, ' ') + std::string(21, ' ') + "L-BIB", false, "", "", ""},  // blank base
        {"Short", false, "", "", ""},
        {Base("", "B", "X") + "  ", true, "B", "X", ""},
    };
    for (const Case &c : cases) {
        BaseRow row;
        EXPECT_EQ(ParseBaseLine(c.line, &row), c.kept) << c.line;
        // For a refused line only the return value counts; what the row holds then is not checked.
        if (!c.kept) continue;
        EXPECT_EQ(row.base, c.base);
        EXPECT_EQ(row.code, c.code);
        EXPECT_EQ(row.description, c.description);
    }
    // Six lines give two rows. "!head" stands before the first row and is not collected, the
    // 48-character line is skipped, and "!tail" is collected although another row follows it. Both
    // rows have the base BASE, so loading does not drop duplicates.
    tree->Write("install/t.dat", "!head\n\n" + base + "\n" + base.substr(0, 48) + "\n!tail\n" + base + "\n");
    std::vector<BaseRow> rows;
    std::vector<std::string> comments;
    ASSERT_TRUE(LoadBaseTable(tree->Path("install/t.dat"), &rows, &comments, nullptr));
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(comments, (std::vector<std::string>{"!tail"}));

    // Covers both ends of the port range, 1 and 65535, and the values just outside, 0 and 65536.
    // An empty host, an empty port, a blank in the host and a letter in the port are refused too.
    struct Address { const char *text; bool valid; } addresses[] = {
        {"host:2100", true}, {"10.0.0.1:1", true}, {"h:65535", true}, {"h:65536", false}, {"h:0", false},
        {"host:", false}, {":2100", false}, {"two words:2100", false}, {"host", false}, {"h:21a", false}};
    for (const Address &a : addresses) EXPECT_EQ(ValidServerAddress(a.text), a.valid) << a.text;
}

// Each box works as a switch: its handler reads the check state, writes host:port when checked and
// puts the replaced addresses back when cleared. The test therefore sets the state first and then
// calls the handler.
TEST_F(LibSheetTest, ApplyToAllAndToTheSelectedRestoreEveryAddress) {
    OpenSheet();
    ASSERT_TRUE(sheet->SetActivePage(1));
    CLibrariesPg &libs = sheet->librariesPage;
    // Returns copies, so before keeps its values while the table changes.
    auto addresses = [] {
        std::vector<std::string> out;
        for (const LibraryRow &row : CTableUtil::Instance().LibraryTable) out.push_back(row.address);
        return out;
    };
    const std::vector<std::string> before = addresses();
    UiWindow *all = libs.Item(CLibrariesPg::kApplyAll), *selected = libs.Item(CLibrariesPg::kApplySelected);
    libs.Item(CLibrariesPg::kHost)->SetText("new.host");
    libs.Item(CLibrariesPg::kPort)->SetText("2999");
    all->SetCheck(1);
    libs.OnApplyToAll();
    EXPECT_EQ(addresses(), std::vector<std::string>(3, "new.host:2999"));
    EXPECT_EQ(libs.list.CellText(2, 1), "new.host:2999");
    all->SetCheck(0);
    libs.OnApplyToAll();
    EXPECT_EQ(addresses(), before);

    libs.list.SetRowChecked(0, true);
    libs.list.SetRowChecked(2, true);
    selected->SetCheck(1);
    libs.OnApplyToSelected();
    // The box goes by the rows' check marks, 0 and 2, not by the selected line; row 1 keeps its
    // address.
    EXPECT_EQ(addresses(), (std::vector<std::string>{"new.host:2999", before[1], "new.host:2999"}));
    selected->SetCheck(0);
    libs.OnApplyToSelected();
    EXPECT_EQ(addresses(), before);

    // Moving the selection in between forgets what the box replaced.
    all->SetCheck(1);
    libs.OnApplyToAll();
    libs.list.SelectLine(1);
    // Selecting a line clears the box and drops the remembered addresses. The call below then runs
    // with the box cleared but finds nothing to restore, so the new addresses stay.
    EXPECT_EQ(all->Check(), 0);
    EXPECT_TRUE(libs.applyAllSaved.empty());
    libs.OnApplyToAll();
    EXPECT_EQ(addresses(), std::vector<std::string>(3, "new.host:2999"));
}

// Apply fails for a missing template, a locked folder and a bad address in turn. After each
// failure the file on disk must be the old one, and the rename made at the start must still be
// waiting for the save that succeeds.
TEST_F(LibSheetTest, AFailedSaveKeepsTheOldFileAndThePageChanged) {
    const std::string oldLibraries = Read("vembacom/tab/library.ini");
    OpenSheet();
    ASSERT_TRUE(sheet->SetActivePage(1));
    CLibrariesPg &libs = sheet->librariesPage;
    ASSERT_TRUE(libs.StoreCell(0, 2, "Renamed"));

    // The template missing: nothing written.
    fs::remove(tree->Path("install/vembacom/Hdr/library.hdr"));
    driver->ExpectBox("No template", IDOK);
    // The second box names the template that could not be read, not library.ini.
    driver->ExpectBox("Not saved " + tree->Path("install/vembacom/Hdr/library.hdr"), IDOK);
    EXPECT_FALSE(sheet->OnApplyNow());
    EXPECT_EQ(Read("vembacom/tab/library.ini"), oldLibraries);
    EXPECT_EQ(libs.unchanged, 0);
    EXPECT_TRUE(libs.Modified());

    // A folder the installation's mode keeps from the user.
    tree->Write("install/vembacom/Hdr/library.hdr", kLibraryHdr);
    const std::string tab = tree->Path("install/vembacom/tab");
    ::chmod(tab.c_str(), 0555);
    // The mode is taken from the folder, not from library.ini, which stops new files but not
    // writing into an existing one. The failure shows that a save needs to create a file beside
    // the old one. Root ignores these modes, so the test needs an ordinary user.
    driver->ExpectBox("Cannot write " + tab + "/library.ini", IDOK);
    EXPECT_FALSE(sheet->OnApplyNow());
    ::chmod(tab.c_str(), 0755);
    EXPECT_EQ(Read("vembacom/tab/library.ini"), oldLibraries);
    EXPECT_EQ(libs.unchanged, 0);

    // An address that is not host:port with a port of 1 to 65535 is written nowhere.
    ASSERT_TRUE(libs.StoreCell(1, 1, "patrons:99999"));
    // StoreCell took the port 99999 without complaint; the address is checked when the page is
    // saved.
    driver->ExpectBox("Not a valid address", IDOK);
    EXPECT_FALSE(sheet->OnApplyNow());
    EXPECT_EQ(Read("vembacom/tab/library.ini"), oldLibraries);
    ASSERT_TRUE(libs.StoreCell(1, 1, "patrons:2101"));
    EXPECT_TRUE(sheet->OnApplyNow());
    EXPECT_NE(Read("vembacom/tab/library.ini").find("Renamed"), std::string::npos);

    // One per_lib.ini that cannot be written keeps the page unsaved and is named.
    CPerLibPg &perLib = sheet->perLibPage;
    ASSERT_TRUE(sheet->SetActivePage(0));
    // Row 1 is L-PAT. Registrar lacks it, so the toggle appends it; lender has it, so the toggle
    // removes it. Both files then need saving, and only lender's folder is locked.
    perLib.grid.SetFocusedRow(1);
    perLib.grid.SetCurrentColumn(1);
    perLib.OnToggleCell();
    perLib.grid.SetCurrentColumn(2);
    perLib.OnToggleCell();
    const std::string lenderTab = tree->Path("install/lender/tab");
    ::chmod(lenderTab.c_str(), 0555);
    driver->ExpectBox("Cannot write " + lenderTab + "/per_lib.ini", IDOK);
    driver->ExpectBox("Not saved " + lenderTab + "/per_lib.ini", IDOK);
    EXPECT_FALSE(perLib.SaveAll());
    ::chmod(lenderTab.c_str(), 0755);
    // Registrar's file has been written, yet one failed file is enough to keep the whole page
    // unsaved.
    EXPECT_EQ(perLib.saved, 0);
    EXPECT_EQ(perLib.failedFiles, (std::vector<std::string>{lenderTab + "/per_lib.ini"}));
    EXPECT_EQ(Read("registrar/tab/per_lib.ini"), Crlf(kPerLibHdr + "\nL-BIB\nUNI01\nL-PAT\n"));
    EXPECT_EQ(Read("lender/tab/per_lib.ini"), "! lender\nUNI01 union\n\nL-PAT\nL-BIB\n");
}

TEST_F(LibSheetTest, NewBaseTakesTheSelectedLibraryAndDeletingEveryBaseWritesTheTemplate) {
    OpenSheet();
    ASSERT_TRUE(sheet->SetActivePage(2));
    CBasesPg &bases = sheet->basesPage;
    ASSERT_EQ(bases.list.RowCount(), 2);
    bases.list.SelectLine(1);
    bases.OnNew();
    EXPECT_EQ(bases.rows.back().code, "UNI01");
    app->SetFocus(&bases.list);  // the edit of "NEW" ends as it was
    // A lower-case typed base is stored upper; another row's name is refused.
    driver->ExpectBox("DEMO exists already", IDOK);
    // "demo" is put in upper case before the comparison, which is why it collides with DEMO in row
    // 0 and the box shows DEMO.
    EXPECT_FALSE(bases.StoreCell(2, 0, "demo"));
    for (int i = 0; i < 3; ++i) {
        bases.list.SelectLine(0);
        driver->ExpectBox("Delete", IDYES);
        bases.OnDelete();
    }
    EXPECT_TRUE(bases.rows.empty());
    // Without rows New takes the first library.
    bases.OnNew();
    EXPECT_EQ(bases.rows.back().code, "L-BIB");
    app->SetFocus(&bases.list);
    bases.list.SelectLine(0);
    driver->ExpectBox("Delete", IDYES);
    bases.OnDelete();
    sheet->OnOK();
    EXPECT_TRUE(sheet->Ended());
    // With no rows left the file is still written: template, empty line and the comment that had
    // followed the rows.
    EXPECT_EQ(Read("vembacom/tab/locate.dat"), Crlf(kBaseHdr + "\n! kept after the rows\n"));
}

TEST_F(LibSheetTest, SeparateRootsMakeEveryPageReadOnly) {
    // Must come before OpenSheet, which compares the roots: SetUp leaves the editable flag at 1,
    // and opening turns it to 0.
    SetDataRoot(tree->Path("data"));
    fs::create_directories(tree->Path("data/vembacom/tab"));
    fs::copy_file(tree->Path("install/vembacom/tab/locate.dat"), tree->Path("data/vembacom/tab/locate.dat"));
    fs::copy_file(tree->Path("install/vembacom/tab/SearBase.dat"), tree->Path("data/vembacom/tab/SearBase.dat"));
    const std::string libraries = Read("vembacom/tab/library.ini"), perLib = Read("registrar/tab/per_lib.ini");
    OpenSheet();
    EXPECT_EQ(CTableUtil::Instance().LibrarySettingsEditable, 0);
    CPerLibPg &page = sheet->perLibPage;
    page.grid.SetFocusedRow(0);
    page.grid.SetCurrentColumn(2);
    // Lender offers L-BIB, so in an editable sheet this toggle would remove it and set saved to 0.
    page.OnToggleCell();
    EXPECT_EQ(page.saved, 1);
    for (int tab = 1; tab < 4; ++tab) ASSERT_TRUE(sheet->SetActivePage(tab));
    CLibrariesPg &libs = sheet->librariesPage;
    EXPECT_FALSE(libs.toolBar.FindChild(CListPage::kCmdNew)->Enabled());
    libs.list.SelectLine(1);
    for (int command : {CListPage::kCmdDelete, CListPage::kCmdUp, CListPage::kCmdDown})
        EXPECT_FALSE(libs.toolBar.FindChild(command)->Enabled()) << command;
    EXPECT_FALSE(libs.Item(CLibrariesPg::kHost)->Enabled());
    // The handlers are called directly, past the disabled buttons, to show that they refuse by
    // themselves.
    libs.OnNew();
    libs.OnDelete();
    EXPECT_EQ(CTableUtil::Instance().LibraryTable.size(), 3u);
    sheet->basesPage.OnNew();
    EXPECT_EQ(sheet->basesPage.rows.size(), 2u);
    sheet->OnOK();
    EXPECT_TRUE(sheet->Ended());
    EXPECT_EQ(Read("vembacom/tab/library.ini"), libraries);
    EXPECT_EQ(Read("registrar/tab/per_lib.ini"), perLib);
    EXPECT_FALSE(fs::exists(tree->Path("install/vembacom/tab/library.ini.tmp")));
}

// Enter goes from the description to the code box and on to the list, and on the libraries page
// from the port to the list. The stored cell leaves a change pending, and Enter must not end the
// sheet with it.
TEST_F(LibSheetTest, EnterMovesTheFocusAndNeverClosesTheSheet) {
    OpenSheet();
    ASSERT_TRUE(sheet->SetActivePage(2));
    CBasesPg &bases = sheet->basesPage;
    ASSERT_TRUE(bases.StoreCell(0, 2, "Other text"));
    app->SetFocus(bases.Item(CBasesPg::kDescription));
    Key(VK_RETURN);
    EXPECT_EQ(app->Focus(), bases.Item(CBasesPg::kCodeCombo));
    EXPECT_FALSE(sheet->Ended());
    Key(VK_RETURN);
    EXPECT_EQ(app->Focus(), &bases.list);
    EXPECT_FALSE(sheet->Ended());

    ASSERT_TRUE(sheet->SetActivePage(1));
    CLibrariesPg &libs = sheet->librariesPage;
    app->SetFocus(libs.Item(CLibrariesPg::kPort));
    Key(VK_RETURN);
    EXPECT_EQ(app->Focus(), &libs.list);
    EXPECT_FALSE(sheet->Ended());
}

TEST_F(LibSheetTest, TabCaptionsShareOneWidth) {
    EXPECT_EQ(CLibSheet::PadTabTexts({"P", "Libraries", "Bases", "OPAC"}),
              (std::vector<std::string>{"P        ", "Libraries", "Bases    ", "OPAC     "}));
    // The width is the larger of the first caption's length plus 5 and the longest caption. Here
    // 12 + 5 = 17; in the case above "P" gives 6, so the 9 of "Libraries" decides.
    for (const std::string &t : CLibSheet::PadTabTexts({"Twelve chars", "Short", "Shorter", "Tiny"}))
        EXPECT_EQ(t.size(), 17u) << t;
    OpenSheet();
    UiWindow *tabs = sheet->FindChild(CResizablePropertySheet::kTabStrip);
    ASSERT_NE(tabs, nullptr);
    // "Permitted" (9) + 5 is longer than "Search bases" (12).
    EXPECT_EQ(tabs->Items(), (std::vector<std::string>{"Permitted     ", "Libraries     ", "Locate        ",
                                                       "Search bases  "}));
}

TEST_F(LibSheetTest, TheCodeComboTakesTheFirstCodeItsTypedTextBegins) {
    OpenSheet();
    ASSERT_TRUE(sheet->SetActivePage(2));
    CBasesPg &bases = sheet->basesPage;
    UiWindow *combo = bases.Item(CBasesPg::kCodeCombo);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->Items(), (std::vector<std::string>{"L-BIB", "L-PAT", "UNI01"}));
    bases.list.SelectLine(0);
    // Clears the choice in the list so that the typed text is what the handler has to resolve.
    combo->SetSelection(-1);
    // Matches both L-BIB and L-PAT whatever the case; the order of library.ini decides, so L-BIB
    // wins.
    combo->SetText("l-");
    bases.OnCodeComboLeft();
    EXPECT_EQ(bases.rows[0].code, "L-BIB");  // the first code that begins with it
    combo->SetSelection(-1);
    combo->SetText("un");
    bases.OnCodeComboLeft();
    EXPECT_EQ(bases.rows[0].code, "UNI01");
    EXPECT_EQ(bases.list.CellText(0, 1), "UNI01");
    combo->SetSelection(-1);
    combo->SetText("zz");
    driver->ExpectBox("zz is no library", IDOK);
    bases.OnCodeComboLeft();
    EXPECT_EQ(bases.rows[0].code, "UNI01");
    // After a refusal the box shows the row's code again, so text and table agree.
    EXPECT_EQ(combo->Text(), "UNI01");
    // In the list's cell the code must be one of library.ini's.
    driver->ExpectBox("GONE is no library", IDOK);
    EXPECT_FALSE(bases.StoreCell(0, 1, "gone"));
    EXPECT_TRUE(bases.StoreCell(0, 1, "l-pat"));
    EXPECT_EQ(bases.rows[0].code, "L-PAT");
}

// OLD01 is in no line of library.ini. Its row is loaded on opening and dropped when the page is
// first shown, because only then are the rows held against the libraries.
TEST_F(LibSheetTest, RowsOfUnknownLibrariesGoAtTheFirstShowAndWithTheNextSave) {
    tree->Write("install/vembacom/tab/SearBase.dat",
                Crlf(Base("Gone", "GONE", "OLD01") + "\n" + Base("Demo search", "CAT", "L-BIB") + "\n"));
    OpenSheet();
    ASSERT_EQ(sheet->opacBasesPage.rows.size(), 2u);
    ASSERT_TRUE(sheet->SetActivePage(3));
    EXPECT_EQ(sheet->opacBasesPage.rows.size(), 1u);
    EXPECT_EQ(sheet->opacBasesPage.list.RowCount(), 1);
    EXPECT_EQ(sheet->opacBasesPage.unchanged, 0);
    // The dropped row marks the page as changed but does not enable Apply. OK still writes the
    // page, since it goes by unchanged and not by the button.
    EXPECT_FALSE(sheet->FindChild(CLibSheet::kApplyButton)->Enabled());
    sheet->OnOK();
    EXPECT_TRUE(sheet->Ended());
    EXPECT_EQ(Read("vembacom/tab/SearBase.dat"), Crlf(kBaseHdr + "\n" + Base("Demo search", "CAT", "L-BIB") + "\n"));
}

TEST_F(LibSheetTest, CancelAsksToSaveTheChangedFile) {
    OpenSheet();
    ASSERT_TRUE(sheet->SetActivePage(1));
    ASSERT_TRUE(sheet->librariesPage.StoreCell(1, 2, "Readers"));
    // The box names the changed file, and Yes saves it before the sheet ends. The other files are
    // unchanged and raise no box.
    driver->ExpectBox("Save " + tree->Path("install/vembacom/tab/library.ini"), IDYES);
    sheet->OnCancel();
    EXPECT_TRUE(sheet->Ended());
    EXPECT_NE(Read("vembacom/tab/library.ini").find("Readers"), std::string::npos);
}

TEST_F(LibSheetTest, AMissingPerLibIsCreatedOnAskingOrItsApplicationLeft) {
    fs::remove(tree->Path("install/registrar/tab/per_lib.ini"));
    fs::remove(tree->Path("install/lender/tab/per_lib.ini"));
    // The boxes come in the order of app_root.dat, two for each application. Yes creates
    // registrar's file without codes; No leaves lender out of the page, so applications has one
    // entry.
    driver->ExpectBox("Missing " + tree->Path("install/registrar/tab/per_lib.ini"), IDOK);
    driver->ExpectBox("Create", IDYES);
    driver->ExpectBox("Missing " + tree->Path("install/lender/tab/per_lib.ini"), IDOK);
    driver->ExpectBox("Create", IDNO);
    OpenSheet();
    CPerLibPg &page = sheet->perLibPage;
    EXPECT_EQ(page.applicationNames, (std::vector<std::string>{"registrar"}));
    ASSERT_EQ(page.applications.size(), 1u);
    EXPECT_TRUE(page.applications[0].codes.empty());
    EXPECT_TRUE(tree->Has("install/registrar/tab/per_lib.ini"));
    // Toggling an empty cell appends its code; toggling it again takes the first one away.
    page.grid.SetFocusedRow(2);
    page.grid.SetCurrentColumn(1);
    page.OnToggleCell();
    page.grid.SetFocusedRow(0);
    page.OnToggleCell();
    // Codes stand in the order they were added, not in that of library.ini: row 2 was toggled
    // before row 0.
    EXPECT_EQ(page.applications[0].codes, (std::vector<std::string>{"UNI01", "L-BIB"}));
    EXPECT_TRUE(page.Shaded(0, 1));
    page.OnToggleCell();
    EXPECT_EQ(page.applications[0].codes, (std::vector<std::string>{"UNI01"}));
    EXPECT_FALSE(page.Shaded(0, 1));
    EXPECT_EQ(page.grid.CellText(0, 1), "");
}

TEST_F(LibSheetTest, ARightClickOnAnApplicationsHeadingReordersItsCodes) {
    OpenSheet();
    CPerLibPg &page = sheet->perLibPage;
    int x = 0, width = 0;
    page.grid.ColumnSpan(2, &x, &width);
    // Has to be set before the click, because the dialog runs inside OnGridMouseDown and nothing
    // after that call could operate it.
    driver->OnNextModal([](UiTestDriver &d) {
        d.ClickListLine(ChangeOrderDlg::kListId, 0);
        d.Press(ChangeOrderDlg::kCmdDown);
        d.Press(IDOK);
    });
    page.OnGridMouseDown(2, x + 2, 5);
    EXPECT_EQ(page.applications[1].codes, (std::vector<std::string>{"L-PAT", "UNI01", "L-BIB"}));
    EXPECT_EQ(page.saved, 0);
    ASSERT_TRUE(sheet->OnApplyNow());
    EXPECT_EQ(Read("lender/tab/per_lib.ini"), Crlf(kPerLibHdr + "\nL-PAT\nUNI01\nL-BIB\n"));
}

TEST_F(LibSheetTest, TheHostAndPortEditsSetTheAddressOrAskForIt) {
    OpenSheet();
    ASSERT_TRUE(sheet->SetActivePage(1));
    CLibrariesPg &libs = sheet->librariesPage;
    UiWindow *host = libs.Item(CLibrariesPg::kHost), *port = libs.Item(CLibrariesPg::kPort);
    app->SetFocus(host);
    host->SetText("catalogue.example");
    app->SetFocus(port);
    // Leaving the host field joins the new host with the port already shown, 2100, and updates
    // both table and list.
    EXPECT_EQ(CTableUtil::Instance().LibraryTable[0].address, "catalogue.example:2100");
    EXPECT_EQ(libs.list.CellText(0, 1), "catalogue.example:2100");
    // An emptied port: asked for, and the focus goes back to it.
    port->SetText("");
    driver->ExpectBox("Enter the address?", IDYES);
    app->SetFocus(&libs.list);
    // The focus is looked at only after the pending messages have run, because its return to the
    // port is not complete when SetFocus comes back.
    app->RunUntilIdle();
    EXPECT_EQ(app->Focus(), port);
    EXPECT_EQ(CTableUtil::Instance().LibraryTable[0].address, "catalogue.example:2100");
    // Not entered: the library may go instead.
    driver->ExpectBox("Enter the address?", IDNO);
    driver->ExpectBox("Delete the library instead?", IDYES);
    // The third box is the usual confirmation of a deletion, so giving up an address takes three
    // answers. Row 0 then goes and L-PAT moves up to index 0.
    driver->ExpectBox("Delete the library?", IDYES);
    app->SetFocus(&libs.list);
    EXPECT_EQ(CTableUtil::Instance().LibraryTable.size(), 2u);
    EXPECT_EQ(CTableUtil::Instance().LibraryTable[0].code, "L-PAT");
}

} // namespace
