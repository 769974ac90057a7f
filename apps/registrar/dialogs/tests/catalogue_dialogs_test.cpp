// The choice dialogs over table files of a library folder, driven through the headless back
// end: the fix routines of each mode, standard texts with "#" and "//", a denied tag refused,
// the level of SendDoc, the record format without Cancel, the form formats, the alphabets and
// the parts of a CAT line.
#include "apps/registrar/dialogs/catalogue_dialogs.h"

#include <string>
#include <vector>

#include "apps/registrar/dialogs/tests/dialogs_support.h"
#include "apps/registrar/record/record_document.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"

namespace {

// Reads the keys in display order. A control that is missing or of another kind makes the cast
// null and the result empty, so an expected empty list does not by itself prove that the list
// exists.
std::vector<std::string> Keys(UiTestDriver &d, int id) {
    std::vector<std::string> keys;
    auto *list = dynamic_cast<AListBox *>(d.Control(id));
    for (int i = 0; list != nullptr && i < list->Count(); ++i) {
        std::string key;
        list->GetLineKey(&key, i);
        keys.push_back(key);
    }
    return keys;
}

// A codes.ENG line: tag and indicators, open flag, attribute letter and description.
std::string CodesLine(const std::string &tag, char open, const std::string &description) {
    // Starting from 32 blanks fixes the columns: the tag from 0, the open flag in 6, the letter in
    // 30 and the description from 32. A five-character tag such as "10010" leaves column 5 blank,
    // and no replacement shifts what follows.
    std::string line(32, ' ');
    line.replace(0, tag.size(), tag);
    line[6] = open;
    line[30] = 'L';
    return line + description + "\n";
}

using CatalogueDialogs = DialogsTest;

// The second column decides who sees a routine. Mode 0 takes the N line whatever the record
// number. Mode 1 takes Y and y, and adds C once the number is not 0, so 42 gives three lines and 0
// gives two. The "!" line and SHORT, which has no kind, never become lines.
TEST_F(CatalogueDialogs, FixRoutinesOfEachMode) {
    WriteTab("L-BIB", "fix_doc.ENG",
             "! code kind attribute description\n"
             "FIXYY Y L New records\n"
             "FIXCC C L Stored records\n"
             "FIXNN N L Any time\n"
             "FIXLY y L New records, small kind\n"
             "SHORT\n");
    LoadLibrary("L-BIB");
    struct Case {
        int mode;
        int32_t number;
        std::vector<std::string> keys;
    } cases[] = {
        {0, 0, {"FIXNN"}},
        {0, 42, {"FIXNN"}},
        {1, 0, {"FIXYY", "FIXLY"}},
        {1, 42, {"FIXYY", "FIXCC", "FIXLY"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " number " << c.number);
        std::string out = "none";
        FixDoc dialog(nullptr, &out, c.mode, c.number);
        std::vector<std::string> keys;
        const int code = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            keys = Keys(d, CatalogueListDialog::kList);
            EXPECT_EQ(d.Selection(CatalogueListDialog::kList), 0);
            d.ClickListLine(CatalogueListDialog::kList, int(c.keys.size()) - 1);
            d.Press(IDOK);
        });
        EXPECT_EQ(code, IDOK);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(out, c.keys.back());
    }

    // A library without the file: no line, OK disabled and doing nothing.
    LoadLibrary("L-NONE");
    // The preset value must survive, because Cancel leaves the caller's string as it was.
    std::string out = "kept";
    FixDoc empty(nullptr, &out, 0, 0);
    const int code = driver->RunModal(empty, nullptr, [&](UiTestDriver &d) {
        EXPECT_TRUE(Keys(d, CatalogueListDialog::kList).empty());
        EXPECT_FALSE(d.Enabled(IDOK));
        // Were Enter to act on the disabled OK, the dialog would end with IDOK and the check of
        // the code below would fail.
        d.PressKey(VK_RETURN);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(code, IDCANCEL);
    EXPECT_EQ(out, "kept");
}

TEST_F(CatalogueDialogs, StandardTextsMatchWithWildcardsAndSplitAtTheComment) {
    // One line per reason to match or fail against tag 245, indicators 10, subfield a and the
    // beginning "Th". "##" accepts the indicators 10 and "###" accepts the tag. The others drop
    // out by subfield b, by tag 100 and by a text that begins with "Other".
    WriteTab("L-BIB", "tag_text.dat",
             "245 ## L a The first title\n"
             "245 10 L a The second title\n"
             "245 10 L b The other subfield\n"
             "100 ## L a The name\n"
             "### ## # a The any-tag text\n"
             "245 10 L a Other beginning\n");
    WriteTab("L-TWO", "tag_text.dat",
             "245 ## L a Thesis//a comment\n"
             "245 ## L a The plain one\n");
    LoadLibrary("L-BIB");
    std::u16string out = u"unchanged";
    // The probe is one string: alphabet letter, tag, indicators, subfield code, then the text
    // typed so far. The blanks after "Th" do not count, or "The first title" would not match.
    TagText one(nullptr, u"L24510aTh  ", &out);
    std::vector<std::string> keys;
    int code = driver->RunModal(one, nullptr, [&](UiTestDriver &d) {
        keys = Keys(d, CatalogueListDialog::kList);
        d.ClickListLine(CatalogueListDialog::kList, 1);
        d.Press(IDOK);
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_FALSE(one.TwoColumns());
    EXPECT_EQ(keys, (std::vector<std::string>{"The first title", "The second title",
                                               "The any-tag text"}));
    EXPECT_EQ(out, u"The second title");

    // One text with "//": every line in two columns; the key is the part before it.
    LoadLibrary("L-TWO");
    // The output still holds "The second title" from the first dialog, so finding "Thesis" at the
    // end proves a fresh write.
    TagText two(nullptr, u"L24510aThe", &out);
    std::vector<std::string> lines;
    code = driver->RunModal(two, nullptr, [&](UiTestDriver &d) {
        keys = Keys(d, CatalogueListDialog::kList);
        auto *list = dynamic_cast<AListBox *>(d.Control(CatalogueListDialog::kList));
        for (int i = 0; i < list->Count(); ++i) {
            std::string line;
            list->GetLine(&line, i);
            lines.push_back(line);
        }
        // No press of OK follows: the double click alone has to choose the line and close with
        // IDOK.
        d.DoubleClickListLine(CatalogueListDialog::kList, 0);
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_TRUE(two.TwoColumns());
    EXPECT_EQ(keys, (std::vector<std::string>{"Thesis", "The plain one"}));
    // Fatal on purpose, since the next checks index both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 3), "002");
    EXPECT_EQ(lines[1].substr(0, 3), "002") << "an empty second column";
    EXPECT_NE(lines[0].find("a comment"), std::string::npos);
    EXPECT_EQ(out, u"Thesis");
}

TEST_F(CatalogueDialogs, OpenTagRefusesADeniedTagAndStaysOpen) {
    WriteTab("L-BIB", "codes.ENG",
             CodesLine("10010", 'Y', "Main entry") + CodesLine("24510", 'Y', "Title") +
                 CodesLine("999  ", 'N', "Never offered"));
    LoadLibrary("L-BIB");
    // With the permissions taken from these lines, only tag 245 is granted, with any indicators.
    // 10010 is therefore listed but refused when chosen, while the 999 line is left out of the
    // list by its open flag N.
    settings->Current().permissionSource = PermissionSource::Lines;
    settings->Current().permissions = {{"245##", 'Y'}};
    settings->alphabets = {{'L', 'L', "Latin"}, {'C', 'C', "Cyrillic"}};
    // The index counts from 0, so 1 means Cyrillic. That is where the C at the front of the
    // expected "C24510 " comes from; the blank at its end stands in the subfield position.
    settings->currentAlphabet = 1;
    std::string head = "none";
    OpenTag dialog(nullptr, &head);
    std::vector<std::string> keys;
    bool stayed = false;
    const int code = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        keys = Keys(d, OpenTag::kList);
        // The box has to be announced before the press that raises it. TearDown fails the test
        // both for a box nobody expected and for an expected one that never came.
        d.ExpectBox("10010", IDOK);
        d.Press(IDOK);
        // Looked at between the two presses, while the dialog is still running: the list must
        // exist and the output must be untouched by the refused choice.
        stayed = d.Control(OpenTag::kList) != nullptr && head == "none";
        d.ClickListLine(OpenTag::kList, 1);
        d.Press(IDOK);
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(keys, (std::vector<std::string>{"10010", "24510"}));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(head, "C24510 ");
}

TEST_F(CatalogueDialogs, SendDocLevelAndDocumentFormatWithoutCancel) {
    struct Case {
        // An empty field means level -1, not 0. The output starts at 99, a value no case expects,
        // so a dialog that wrote nothing would be noticed.
        std::string typed;
        int32_t level;
    } cases[] = {{"", -1}, {"7", 7}, {"42", 42}};
    for (const Case &c : cases) {
        int32_t level = 99;
        SendDoc dialog(nullptr, 12, "L-BIB", &level);
        std::string text;
        const int code = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            text = d.Text(SendDoc::kText);
            if (!c.typed.empty()) d.TypeInto(SendDoc::kEdit, c.typed);
            d.Press(IDOK);
        });
        EXPECT_EQ(code, IDOK);
        EXPECT_EQ(level, c.level) << "typed \"" << c.typed << "\"";
        EXPECT_EQ(text, "Record L-BIB 12");
    }
    int32_t level = 0;
    // Number 0 stands for a record not yet on the server, and the text then names the library
    // without a number.
    SendDoc fresh(nullptr, 0, "L-BIB", &level);
    std::string text;
    driver->RunModal(fresh, nullptr, [&](UiTestDriver &d) {
        text = d.Text(SendDoc::kText);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(text, "New record of L-BIB");

    // The XX line has neither letter nor description and must not be offered.
    WriteTab("L-BIB", "formats.ENG", "BK L Books\nSE L Serials\nXX\n");
    LoadLibrary("L-BIB");
    std::string format = "none";
    DocumentFormat formats(nullptr, &format, false);
    const int code = driver->RunModal(formats, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(Keys(d, CatalogueListDialog::kList), (std::vector<std::string>{"BK", "SE"}));
        EXPECT_FALSE(d.Control(IDCANCEL)->Visible());
        // If Escape closed the dialog, the click and the OK after it would come too late and
        // neither IDOK nor "SE" would result.
        d.PressKey(VK_ESCAPE); // no way out but a format
        d.ClickListLine(CatalogueListDialog::kList, 1);
        d.Press(IDOK);
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(format, "SE");
}

TEST_F(CatalogueDialogs, FormFormatAndAlphabet) {
    // The file is named after the first three characters of the form only: "ABCD" below reads
    // scr_ABC.ENG. The library is handed to the dialog, so this test does not load one first.
    WriteTab("L-BIB", "scr_ABC.ENG", "! the formats of form ABC\nA L Alpha form\nB L Beta form\n");
    char code = '?';
    FormFormat form(nullptr, "L-BIB", "ABCD", &code);
    int answer = driver->RunModal(form, nullptr, [&](UiTestDriver &d) {
        d.ClickListLine(CatalogueListDialog::kList, 1);
        d.Press(IDOK);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(code, 'B');

    settings->alphabets = {{'L', 'L', "Latin"}, {'C', 'C', "Cyrillic"}, {'G', 'G', "Greek"}};
    settings->currentAlphabet = 1;
    // This dialog has no output argument. It preselects settings->currentAlphabet and writes the
    // chosen index back there, here from 1 to 2.
    CharacterSet alphabets(nullptr);
    answer = driver->RunModal(alphabets, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(Keys(d, CatalogueListDialog::kList), (std::vector<std::string>{"L", "C", "G"}));
        EXPECT_EQ(d.Selection(CatalogueListDialog::kList), 1) << "the current alphabet";
        d.ClickListLine(CatalogueListDialog::kList, 2);
        d.Press(IDOK);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(settings->currentAlphabet, 2);
}

TEST_F(CatalogueDialogs, CatLinePartsAndTheCataloguerList) {
    // The parts are found by their subfield codes and not by position, as the second case with b
    // before a shows. Blanks after a value are dropped ("ANNA  " gives "ANNA"), and a code that is
    // absent leaves its part empty.
    struct Case {
        std::string line;
        CatParts parts;
    } cases[] = {
        {"CAT   L $$aANNA  $$b20$$c20240105$$h1230", {"ANNA", "20", "20240105", "1230"}},
        {"CAT   L $$b10$$aBOB", {"BOB", "10", "", ""}},
        {"CAT   L no subfields", {"", "", "", ""}},
    };
    for (const Case &c : cases) {
        CatParts p = ParseCatLine(c.line);
        EXPECT_EQ(p.cataloguer, c.parts.cataloguer) << c.line;
        EXPECT_EQ(p.level, c.parts.level) << c.line;
        EXPECT_EQ(p.date, c.parts.date) << c.line;
        EXPECT_EQ(p.time, c.parts.time) << c.line;
    }
    // The same three lines now go through a document, and the one without subfields still gets its
    // own list line, hence the count of 3 below.
    RecordDocument doc;
    for (const Case &c : cases) doc.AddCatLine(c.line);
    CatalogerInformation dialog(nullptr, doc);
    std::vector<std::string> lines;
    const int answer = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        EXPECT_FALSE(d.Control(IDOK)->Visible());
        auto *list = dynamic_cast<AListBox *>(d.Control(CatalogueListDialog::kList));
        for (int i = 0; i < list->Count(); ++i) {
            std::string line;
            list->GetLine(&line, i);
            lines.push_back(line);
        }
        // A double click elsewhere counts as OK; here the dialog must stay open so that Cancel
        // gives the final code.
        d.DoubleClickListLine(CatalogueListDialog::kList, 0); // view only
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(answer, IDCANCEL);
    ASSERT_EQ(lines.size(), 3u);
    // The expected date comes from the fixture's own DateFormat, the one the controls use, so the
    // check does not depend on how a date is displayed.
    EXPECT_NE(lines[0].find(dates->FormatDate("20240105")), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("ANNA"), std::string::npos);
}

} // namespace
