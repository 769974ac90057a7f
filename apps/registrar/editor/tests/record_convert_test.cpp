// The conversion pane without Server: the procedure lines, a kind that does not convert, the
// output names of conversions in one second, the record list and the expand pane of a converted
// file, EditFile's limit and copies, RemoveFile and the Delete key.
#include "apps/registrar/editor/record_convert.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "apps/registrar/dialogs/tests/dialogs_support.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"

namespace fs = std::filesystem;

namespace {

// A converted file: records of a title line and field lines.
std::string Record(const std::string &title, const std::vector<std::string> &lines) {
    // The title follows the marks with no blank between, because a blank there is read as part of
    // the title, as " First" in the flat-file test shows.
    std::string text = "###" + title + "\n";
    for (const std::string &l : lines) text += l + "\n";
    return text;
}

// A control that is absent or of another class gives an empty vector, just as an empty list does.
// Ids are looked up in the window the driver last acted in, so ActIn has to precede a call for the
// other pane.
std::vector<std::string> Lines(UiTestDriver &d, int id) {
    std::vector<std::string> out;
    auto *list = dynamic_cast<AListBox *>(d.Control(id));
    for (int i = 0; list && i < list->Count(); ++i) {
        std::string line;
        list->GetLine(&line, i);
        out.push_back(line);
    }
    return out;
}

// SetUp prepares the settings and the output folder but does not create the panes. Each test first
// writes its files and further settings and then calls Make(), so that the panes open on the
// finished state.
class RecordConversion : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        output = dir.File("out");
        fs::create_directories(output);
        WriteProgramSetting("ConvertFile", "DefaultOutputDir", output.c_str());
        WriteProgramSetting("ConvertFile", "Convert1", "R,MARC 21,REMOTE,MARC-IN more");
        WriteProgramSetting("ConvertFile", "Convert2", "L,On this client,LOCAL MARC-IN");
        parent.Create(nullptr, 0, {0, 0, 900, 700}, "parent");
    }
    void TearDown() override {
        // The opener set by a test captures that test's local variables by reference, so it must
        // be removed before the next test runs.
        SetConvertedRecordOpener(nullptr);
        // Tests that do not call Make() leave both panes uncreated, hence the checks. The panes
        // are children of parent and are destroyed before it.
        if (view.Exists()) view.Destroy();
        if (expand.Exists()) expand.Destroy();
        parent.Destroy();
        DialogsTest::TearDown();
    }
    void Make() {
        ASSERT_TRUE(view.CreateForm(&parent, {0, 0, 660, 480}));
        ASSERT_TRUE(expand.CreateForm(&parent, {0, 480, 660, 680}));
        // Both panes must exist before they are linked, since the selection in view decides what
        // expand shows. ActIn then makes view the window in which the driver looks up control ids.
        view.SetExpandPane(&expand);
        driver->ActIn(view);
    }
    void Select(int id, const std::vector<int> &lines) {
        UiWindow *list = driver->Control(id);
        // The old selection is cleared first, so the result is exactly the given lines. The change
        // notice goes out once, after the last line is set, so that the view reacts to the
        // complete selection.
        for (int i = 0; i < int(list->Items().size()); ++i) list->SetSelected(i, false);
        for (int i : lines) list->SetSelected(i, true);
        CurrentUi()->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_LBN_SELCHANGE), list->Handle());
    }
    std::string output;
    UiFrameWindow parent;
    RecordConvert view;
    RecordConvertExpand expand;
};

TEST(ConvertProcedures, LinesAndTheirKinds) {
    // The text before the first comma is dropped, the name runs to the second comma and the rest
    // is the spec. "x,Name,remote   USMARC" gives the name "Name", the kind "remote" with its case
    // kept, and the procedure "USMARC" after a run of blanks. An empty name or an empty spec
    // refuses the line, while a missing procedure does not.
    struct Case { const char *line; bool ok; const char *name, *kind, *procedure; } cases[] = {
        {"R,MARC 21,REMOTE,MARC-IN more", true, "MARC 21", "REMOTE", "MARC-IN"},
        {"x,Name,remote   USMARC", true, "Name", "remote", "USMARC"},
        {"x,Name,LOCAL", true, "Name", "LOCAL", ""},
        {"xName,REMOTE A", false, "", "", ""},
        {"x,Name REMOTE A", false, "", "", ""},
        {"x,,REMOTE A", false, "", "", ""},
        {"x,Name,", false, "", "", ""},
        {",", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case &c : cases) {
        ConvertProcedure p;
        ASSERT_EQ(ParseConvertProcedure(c.line, &p), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(p.name, c.name);
        std::string kind, procedure;
        SplitConvertSpec(p.spec, &kind, &procedure);
        EXPECT_EQ(kind, c.kind) << c.line;
        EXPECT_EQ(procedure, c.procedure) << c.line;
    }
}

TEST_F(RecordConversion, ServersFlatFieldsBecomeFieldLines) {
    const std::string file = output + "/flat.mrc.1";
    // The flat fields have no line ends between them, so the four leading digits alone tell where
    // each one stops. 0030 covers five characters of tag and indicators, one of script and 24 of
    // text. 0021 covers 5 + 1 + 15, after which "### Second" follows directly.
    WriteText(file, "### First\nDB    L L-BIB\nSYSID L 0\n"
                    "0030LDR  L00366nam a22001698a 4500" "002110010L$$aJack Collins"
                    "### Second\nDB    L L-BIB\n0011CAT  L$$b30\n"
                    "kept as it is\n");
    ASSERT_EQ(NormaliseConvertedFile(file), 1);
    // Each flat field becomes five characters of tag and indicators, a blank, the script, a blank
    // and the text. Lines without a length prefix, such as DB and the last one, pass through
    // unchanged.
    EXPECT_EQ(ReadText(file), "### First\nDB    L L-BIB\nSYSID L 0\n"
                              "LDR   L 00366nam a22001698a 4500\n10010 L $$aJack Collins\n"
                              "### Second\nDB    L L-BIB\nCAT   L $$b30\nkept as it is\n");
    EXPECT_EQ(ConvertedRecordTitles(file), (std::vector<std::string>{" First", " Second"}));
    // No file with the added suffix may be left beside the converted one.
    EXPECT_FALSE(fs::exists(file + ".new"));
}

TEST_F(RecordConversion, AMalformedThirdLineHidesItAndTheRest) {
    // This line has one comma where two are needed, so it does not parse. Reading ends there, and
    // the well-formed Convert4 is not reached.
    WriteProgramSetting("ConvertFile", "Convert3", "XNo comma,REMOTE A");
    WriteProgramSetting("ConvertFile", "Convert4", "x,Fourth,REMOTE B");
    std::vector<std::string> names;
    for (const ConvertProcedure &p : ReadConvertProcedures()) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"MARC 21", "On this client"}));

    Make();
    EXPECT_EQ(driver->ListLines(RecordConvert::kProcedures), names);
    EXPECT_EQ(driver->Selection(RecordConvert::kProcedures), 0);
    // Convert only while the input names a file; a kind other than REMOTE converts nothing.
    EXPECT_FALSE(driver->Enabled(RecordConvert::kConvert));
    driver->TypeInto(RecordConvert::kInput, dir.File("in.mrc"));
    EXPECT_TRUE(driver->Enabled(RecordConvert::kConvert));
    driver->ClickListLine(RecordConvert::kProcedures, 1);
    // The expected box is registered before the press, because the box comes up while Press is
    // still running.
    driver->ExpectBox("REMOTE", IDOK);
    driver->Press(RecordConvert::kConvert);
    // An empty folder shows that the refusal comes before an output name is reserved.
    EXPECT_TRUE(fs::is_empty(output));
}

TEST_F(RecordConversion, ConversionsInOneSecondKeepEveryOutput) {
    const std::time_t when = 1798761600; // one moment for all three
    // Nothing is converted between the three calls, so each call must itself mark its name as
    // taken for the next one to move on to "-1" and "-2".
    const std::string first = ReserveConvertOutput(output, "/data/in/books.mrc", when);
    // The base name is cut at backslashes as well as slashes, so this path competes for the same
    // "books.mrc" name.
    const std::string second = ReserveConvertOutput(output, "C:\\in\\books.mrc", when);
    const std::string third = ReserveConvertOutput(output, "books.mrc", when);
    std::tm local{};
    // The stamp is in local time, so the expected text is computed here and the test holds in any
    // time zone.
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    EXPECT_EQ(first, output + "/books.mrc." + stamp);
    EXPECT_EQ(second, first + "-1");
    EXPECT_EQ(third, first + "-2");
    // A path that ends in a slash has no file name, and ".." is not accepted as one. Both give an
    // empty result instead of a path.
    EXPECT_EQ(ReserveConvertOutput(output, "/data/in/", when), "");
    EXPECT_EQ(ReserveConvertOutput(output, "..", when), "");
}

TEST_F(RecordConversion, RecordsOfAFileAndOneRecordShown) {
    const std::string file = output + "/books.mrc.20270101120000";
    // The CAT lines try the choice of cataloguer: ANNA at 30 gives way to BERT at 40, CARL
    // replaces him at the same level, and neither DORA without a level nor EVA at 05 displaces
    // CARL. The second record leaves out its DB line.
    WriteText(file,
              Record("First title", {"DB    L L-BIB", "SYSID L 42", "FMT   L BK",
                                     "CAT   L $$aANNA$$b30$$c20261201", "CAT   L $$aBERT$$b40$$c20261202",
                                     "CAT   L $$aCARL$$b40", "CAT   L $$aDORA", "CAT   L $$aEVA$$b05",
                                     "24510 L $$aThe first title", "650 0 H $$aשלום"}) +
                  Record("No library", {"SYSID L 43", "24510 L $$aSecond"}));
    Make();
    EXPECT_EQ(Lines(*driver, RecordConvert::kOutputList).size(), 1u);
    ASSERT_EQ(Lines(*driver, RecordConvert::kRecordList).size(), 2u);
    EXPECT_NE(Lines(*driver, RecordConvert::kRecordList)[1].find("No library"), std::string::npos);

    // The first record is selected: four header lines, the separator, its two field lines.
    driver->ActIn(expand);
    std::vector<std::string> shown = Lines(*driver, RecordConvertExpand::kList);
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_NE(shown[0].find("L-BIB"), std::string::npos);
    // The number 42 from the SYSID line is shown padded with zeros to nine digits.
    EXPECT_NE(shown[1].find("000000042"), std::string::npos);
    EXPECT_NE(shown[2].find("BK"), std::string::npos);
    // The highest level wins, the later of two: CARL without a date.
    EXPECT_NE(shown[3].find("CARL"), std::string::npos);
    EXPECT_EQ(shown[3].find("CARL - "), std::string::npos);
    EXPECT_EQ(shown[4], RecordConvertExpand::kSeparatorLine);
    EXPECT_NE(shown[5].find("The first title"), std::string::npos);
    const ConvertedRecord r = ReadConvertedRecord(file, 1);
    // DB, SYSID, FMT and CAT feed the header values and are not among the fields, which leaves
    // 24510 and 650.
    ASSERT_EQ(r.fields.size(), 2u);
    // The tag keeps its five positions, including the blank first indicator.
    EXPECT_EQ(r.fields[1].tag, "650 0");
    EXPECT_EQ(r.fields[1].script, 'H');
    EXPECT_EQ(r.cataloguer, "CARL");
    EXPECT_EQ(ReadConvertedRecord(file, 2).hasLibrary, false);

    // A record without DB (or SYSID) shows nothing, nor do several selected.
    driver->ActIn(view);
    Select(RecordConvert::kRecordList, {1});
    driver->ActIn(expand);
    EXPECT_TRUE(Lines(*driver, RecordConvertExpand::kList).empty());
    driver->ActIn(view);
    Select(RecordConvert::kRecordList, {0, 1});
    driver->ActIn(expand);
    EXPECT_TRUE(Lines(*driver, RecordConvertExpand::kList).empty());
}

TEST_F(RecordConversion, EditFileOpensAtMostFiftyCopiesOutsideTheWorkingFolder) {
    std::string text;
    // 51 records are one more than EditFile accepts, and the number in each title lets the order
    // of the copies be checked.
    for (int i = 1; i <= 51; ++i)
        text += Record("Title " + std::to_string(i), {"24510 L $$aTitle " + std::to_string(i), "100   L $$aName"});
    const std::string file = output + "/many.mrc.20270101120000";
    WriteText(file, text);
    std::vector<std::string> paths, contents;
    // The content is read inside the callback, because the copy no longer exists once Press
    // returns.
    SetConvertedRecordOpener([&](const std::string &path) {
        paths.push_back(path);
        contents.push_back(ReadText(path));
        return 1;
    });
    Make();
    std::vector<int> all(51);
    for (int i = 0; i < 51; ++i) all[size_t(i)] = i;
    Select(RecordConvert::kRecordList, all);
    driver->ExpectBox("50", IDOK);
    driver->Press(RecordConvert::kEditFile);
    // Over the limit nothing is opened at all, not even the first fifty.
    EXPECT_TRUE(paths.empty());

    all.pop_back();
    Select(RecordConvert::kRecordList, all);
    const fs::path here = fs::current_path();
    driver->Press(RecordConvert::kEditFile);
    ASSERT_EQ(paths.size(), 50u);
    // Adjacent records each copied whole, in order; the copies are gone afterwards.
    EXPECT_EQ(contents[0], "24510 L $$aTitle 1\n100   L $$aName\n");
    EXPECT_EQ(contents[1], "24510 L $$aTitle 2\n100   L $$aName\n");
    EXPECT_EQ(contents[49], "24510 L $$aTitle 50\n100   L $$aName\n");
    for (const std::string &p : paths) {
        EXPECT_NE(fs::path(p).parent_path(), here) << p;
        EXPECT_FALSE(fs::exists(p)) << p;
    }
    EXPECT_FALSE(fs::exists(here / "convert.0"));
}

TEST_F(RecordConversion, NewestFirstAndRemovedByButtonOrDeleteKey) {
    const std::string old = output + "/a.mrc.1", mid = output + "/b.mrc.2", fresh = output + "/c.mrc.3";
    for (const std::string &f : {old, mid, fresh}) WriteText(f, Record("x", {}));
    // Both the access and the modification time are set. Files written in quick succession could
    // otherwise carry equal times and have no certain order.
    const auto stamp = [](const std::string &f, long seconds) {
        struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, f.c_str(), t, 0);
    };
    stamp(old, 1700000000);
    stamp(mid, 1750000000);
    stamp(fresh, 1790000000);
    // The times must be in place before the panes are created, since the list is expected in order
    // straight away.
    Make();
    std::vector<std::string> lines = Lines(*driver, RecordConvert::kOutputList);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("c.mrc.3"), std::string::npos);
    EXPECT_NE(lines[2].find("a.mrc.1"), std::string::npos);
    EXPECT_TRUE(driver->Enabled(RecordConvert::kRemoveFile));

    driver->ClickListLine(RecordConvert::kOutputList, 1);
    driver->Press(RecordConvert::kRemoveFile);
    EXPECT_FALSE(fs::exists(mid));
    // The selection moves to a remaining line after a removal. The two Delete messages below
    // depend on this, as they select nothing themselves.
    EXPECT_EQ(driver->Selection(RecordConvert::kOutputList), 0);
    CurrentUi()->Send(&view, RecordConvert::kDeleteKeyMessage, RecordConvert::kOutputList, 46);
    EXPECT_FALSE(fs::exists(fresh));
    CurrentUi()->Send(&view, RecordConvert::kDeleteKeyMessage, RecordConvert::kOutputList, 46);
    EXPECT_FALSE(fs::exists(old));
    // With the last file gone there is nothing left to remove, and the record list is emptied with
    // it.
    EXPECT_FALSE(driver->Enabled(RecordConvert::kRemoveFile));
    EXPECT_TRUE(Lines(*driver, RecordConvert::kRecordList).empty());
}

} // namespace
