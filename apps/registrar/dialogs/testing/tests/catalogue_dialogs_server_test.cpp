// The catalogue dialogs against the real Server on the demo runtime, as the demo cataloguer:
// the library choice over library.ini, the deletion check and the record's check messages over
// check numbers Server turns into lines (C0209), the check dialog the record document makes,
// and the print formats of code table CATALOG-PRINT (C0104).
#include "apps/registrar/dialogs/catalogue_dialogs.h"

#include <string>
#include <vector>

#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"
#include "apps/registrar/record/record_document.h"
#include "client/controls/list_box.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"

namespace {

// One started runtime serves every test of the suite: SetUpTestSuite starts it and
// TearDownTestSuite closes it, while the screen and settings are rebuilt for each test.
ClientServerFixture fixture;
const char *kLibrary = "L-BIB";
// Of the demo's check messages 141 is an error (mandatory), 2502 a warning.
constexpr int32_t kError = 141, kWarning = 2502;

// A control that is missing or is no AListBox gives an empty result, the same as a list without
// lines; use Count where the two must be told apart.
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

// Returns -1 when the control is missing or of another type, so an expected count of 0 proves that
// the list exists and is empty.
int Count(UiTestDriver &d, int id) {
    auto *list = dynamic_cast<AListBox *>(d.Control(id));
    return list != nullptr ? list->Count() : -1;
}

class CatalogueDialogsServer : public DialogsServerTest {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(StartDialogsServer(fixture, "kv_registrar_dialogs_"));
    }
    static void TearDownTestSuite() { fixture.Close(); }
};

// The expected keys for a blank list come from the request directory itself. At least two
// libraries are required, since with one only "every library" could not be told from a single
// listed one.
TEST_F(CatalogueDialogsServer, ConnectOffersTheListedLibraries) {
    std::vector<std::string> every;
    for (const LibraryEntry &entry : RequestDirectory()->Libraries()) every.push_back(entry.code);
    ASSERT_GE(every.size(), 2u);
    struct Case {
        std::string list;
        std::vector<std::string> keys;
        std::vector<std::string> unknown;
    } cases[] = {
        {"L-ITM,L-BIB", {"L-ITM", "L-BIB"}, {}},
        {"L-BIB", {"L-BIB"}, {}},
        {"   ", every, {}},
        {"", every, {}},
        {"NO-1, NO-2,", {}, {"NO-1", "NO-2"}},
    };
    // Listed codes must appear in the order given, so "L-ITM,L-BIB" selects and returns L-ITM. In
    // "NO-1, NO-2," the blank after the first comma and the trailing comma add no code: exactly
    // two boxes are expected.
    for (const Case &c : cases) {
        SCOPED_TRACE("list \"" + c.list + "\"");
        // The start value "none" shows whether the dialog wrote its result; after a cancel it must
        // still be there.
        std::string chosen = "none";
        Connect dialog(nullptr, &chosen, c.list);
        std::vector<std::string> keys;
        bool okEnabled = true;
        // The expected boxes are registered before the dialog runs. One that never appears is
        // reported by TearDown as unmet.
        for (const std::string &code : c.unknown) driver->ExpectBox(code, IDOK);
        const int answer = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            keys = Keys(d, Connect::kList);
            okEnabled = d.Enabled(IDOK);
            if (!keys.empty()) EXPECT_EQ(d.Selection(Connect::kList), 0);
            d.Press(IDOK);
            // With no known library OK is disabled and pressing it must not end the dialog, so
            // Cancel is needed to leave the modal loop.
            if (!okEnabled) d.Press(IDCANCEL);
        });
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(okEnabled, !c.keys.empty());
        EXPECT_EQ(answer, c.keys.empty() ? IDCANCEL : IDOK);
        EXPECT_EQ(chosen, c.keys.empty() ? "none" : c.keys.front());
    }
}

// One error among the messages is enough to hide OK, even beside a warning. The dialog can then
// still end with IDOK, but through "ViewRelated" and not through the Return key.
TEST_F(CatalogueDialogsServer, DeletionCheckWithMandatoryMessagesHasNoOk) {
    const int32_t numbers[] = {kError, kWarning};
    int32_t status = -1;
    CheckDeleteErrors dialog(nullptr, kLibrary, "BIB", numbers, 2, "", "00010002", &status);
    // The constructor already reports through status, so it is checked before the dialog is run;
    // the start value -1 cannot pass for success.
    ASSERT_EQ(status, 0);
    const int answer = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(Count(d, CheckDeleteErrors::kList), 2);
        EXPECT_FALSE(d.Control(IDOK)->Visible());
        d.PressKey(VK_RETURN); // does nothing
        EXPECT_TRUE(d.Control(CheckDeleteErrors::kViewRelated)->Visible());
        d.Press(CheckDeleteErrors::kViewRelated);
    });
    EXPECT_EQ(answer, IDOK);

    // "ViewRelated" exactly when the check type is the library code from its third character.
    struct Case {
        std::string library, checkType;
        bool shown;
    } cases[] = {{"L-BIB", "BIB", true}, {"L-BIB", "", false}, {"L-BIB", "L-BIB", false},
                 {"L-BIB", "BI", false}};
    // A warning alone keeps OK visible, so each case can end with OK and only the visibility of
    // "ViewRelated" varies.
    const int32_t warning[] = {kWarning};
    for (const Case &c : cases) {
        SCOPED_TRACE("check type \"" + c.checkType + "\"");
        CheckDeleteErrors check(nullptr, c.library, c.checkType, warning, 1, "", "0001", &status);
        ASSERT_EQ(status, 0);
        // Starts as the opposite of the expected value, so the comparison below fails if the
        // callback never runs.
        bool shown = !c.shown;
        const int code = driver->RunModal(check, nullptr, [&](UiTestDriver &d) {
            shown = d.Control(CheckDeleteErrors::kViewRelated)->Visible();
            EXPECT_TRUE(d.Control(IDOK)->Visible());
            // Where "ViewRelated" is hidden, a double click on a line must leave the dialog open
            // for the OK press that follows.
            if (!c.shown) d.DoubleClickListLine(CheckDeleteErrors::kList, 0); // nothing
            d.Press(IDOK);
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(code, IDOK);
    }

    // Without lines: an empty list, "ViewRelated" by the check type alone.
    CheckDeleteErrors none(nullptr, kLibrary, "BIB", nullptr, 0, "", "", &status);
    ASSERT_EQ(status, 0);
    driver->RunModal(none, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(Count(d, CheckDeleteErrors::kList), 0);
        EXPECT_TRUE(d.Control(CheckDeleteErrors::kViewRelated)->Visible());
        d.Press(IDCANCEL);
    });
}

// Covers three paths: an error that blocks OK, an empty message list that allows it, and the
// dialog obtained through the record document's factory.
TEST_F(CatalogueDialogsServer, RecordCheckMessagesAndTheDocumentsCheckDialog) {
    const int32_t mandatory[] = {kError};
    int32_t status = -1;
    CheckDocErrors errors(nullptr, kLibrary, "", mandatory, 1, "", "0005", &status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(errors.Mandatory());
    int answer = driver->RunModal(errors, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(Count(d, CatalogueListDialog::kList), 1);
        EXPECT_FALSE(d.Control(IDOK)->Visible());
        // Neither Return nor a double click may close the dialog while a mandatory message is
        // listed; the IDCANCEL answer shows that the last press ended it.
        d.PressKey(VK_RETURN);
        d.DoubleClickListLine(CatalogueListDialog::kList, 0);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(answer, IDCANCEL);

    CheckDocErrors none(nullptr, kLibrary, "", nullptr, 0, "", "", &status);
    ASSERT_EQ(status, 0);
    answer = driver->RunModal(none, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(Count(d, CatalogueListDialog::kList), 0);
        EXPECT_TRUE(d.Control(IDOK)->Visible());
        d.Press(IDOK);
    });
    EXPECT_EQ(answer, IDOK);

    // The record document's check dialog is this one once the dialogs are installed.
    InstallCatalogueDialogs();
    CheckDocErrorsArgs args{kLibrary, "", {kWarning}, "", "0003"};
    std::unique_ptr<CheckDocErrorsDialog> made = MakeCheckDocErrors(nullptr, args);
    // The factory is global, so it is cleared as soon as the dialog is made and before the first
    // assertion that could leave the test early. The dialog already made stays usable.
    SetCheckDocErrorsFactory(nullptr);
    ASSERT_EQ(made->Status(), 0);
    int lines = -1;
    // The callback has to be registered first, because RunModal returns only when the dialog has
    // ended. Here the dialog runs itself instead of going through driver->RunModal.
    driver->OnNextModal([&](UiTestDriver &d) {
        lines = Count(d, CatalogueListDialog::kList);
        d.Press(IDOK);
    });
    EXPECT_EQ(made->RunModal(), IDOK) << "warnings only: stored in spite of them";
    EXPECT_EQ(lines, 1);
}

TEST_F(CatalogueDialogsServer, PrintFormatsOfTheCodeTable) {
    RecordDocument doc;
    doc.libraryCode = kLibrary;
    std::string format = "none";
    int32_t status = -1;
    DocPrint dialog(nullptr, doc, &format, &status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> keys;
    const int answer = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        keys = Keys(d, CatalogueListDialog::kList);
        EXPECT_EQ(d.Selection(CatalogueListDialog::kList), 0);
        EXPECT_TRUE(d.Enabled(IDOK));
        // A double click on a format accepts it like OK: the answer is IDOK and format no longer
        // holds "none".
        d.DoubleClickListLine(CatalogueListDialog::kList, 0);
    });
    EXPECT_EQ(answer, IDOK);
    ASSERT_EQ(keys.size(), 1u);
    // Only the first five characters are compared, so the rest of the key may vary without failing
    // the test.
    EXPECT_EQ(keys[0].substr(0, 5), "P,001");
    EXPECT_EQ(format.substr(0, 5), "P,001");
}

} // namespace
