// The shared dialogs against the real Server on the demo runtime, driven through the headless
// back end: the user-id prompt's check, the transaction log after real calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <memory>
#include <string>

#include "client/controls/check_lists.h"
#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/dialogs/input_dialogs.h"
#include "client/dialogs/record_lists.h"
#include "client/requests/common_requests.h"
#include "client/dialogs/trans_log.h"
#include "client/dialogs/user_list.h"
#include "client/requests/patron_requests.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/dialogs/testing/tests/dialogs_server_support.h"

namespace {

// Drives the patron list, keyword search, user-id prompt, transaction log and sub-library dialogs
// against a running Server, without a screen. A test queues a callback with OnNextModal and then
// calls the function that shows the dialog; the callback runs while the dialog is open, presses
// its buttons and closes it, and the test then compares the answer and the caller's buffers.
// Queueing has to come first, because the show call returns only once the dialog is closed. The
// Server, its records, the common settings and the request singletons outlast a single test, so
// tests make the patrons they need through MakePagewise and set FilterType back to 0 after
// changing it.
void WriteCommonSettingForTest(const char *section, const char *key, const char *value) {
    WriteCommonSetting(section, key, value);
}

// Started in SetUpTestSuite and closed in TearDownTestSuite, so one Server answers the whole suite
// and a record written by one test is still there for the next.
ClientServerFixture fixture;
// Null until SetUpTestSuite has logged in. The transaction log test reads the client's log through
// it.
LibraryDirectory *directory = nullptr;

// Adds the suite's Server to the interface that the base class sets up for each test: the static
// pair runs once around all tests, SetUp before each one.
class DialogsServer : public HeadlessDialogsTest {
public:
    // The steps build on each other: Make prepares the runtime, Start brings Server up on it,
    // LogIn needs a Server that answers. A failed ASSERT leaves this function at once, so the
    // steps after it do not run.
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_shared_dialogs_"));
        ClientServerSetup setup;
        ASSERT_TRUE(fixture.Start(setup, 3)) << fixture.Errors();
        directory = fixture.LogIn(3);
        // The framework's list columns, as an installation carries them.
        InstallColumnTable();
        std::string search_failed = "SearchFailed";
        // The id takes a fixed width of 30 in message.dat: "SearchFailed" has 12 characters, so 18
        // blanks are added before the title follows.
        search_failed.resize(30, ' ');
        // Opened without append, so this line becomes the whole file. The unnamed stream closes at
        // the end of the statement, which puts the text on disk before a dialog looks for it.
        std::ofstream(BuildInstallCommonPath({"tab", "eng", "message.dat"}))
            << search_failed + " Info                 O      I No record was found\n";
    }
    static void TearDownTestSuite() {
        fixture.Close();
    }

protected:
    // The override has to call the base itself; without that the driver would stay null and the
    // first OnNextModal would go through a null pointer.
    void SetUp() override {
        HeadlessDialogsTest::SetUp();
        RegisterListBoxKind();
    }
};

// The record ids of the lines in list order, read through the dialog's own GetLineFields with the
// fields not wanted passed as null. The result is empty when the control is not an AListBox.
std::vector<std::string> LineIds(UserList &list) {
    std::vector<std::string> ids;
    auto *box = dynamic_cast<AListBox *>(list.Item(UserList::kList));
    for (int i = 0; box && i < box->Count(); ++i) {
        std::string id;
        list.GetLineFields(i, &id, nullptr, nullptr);
        ids.push_back(id);
    }
    return ids;
}

// 45 patrons of one surname: more than a page of 40 in each direction.
void MakePagewise() {
    // Kept for the whole process: the barcodes are fixed, so the patrons are to be made once,
    // whichever test asks first. Since each test that needs them calls this, a test can also run
    // alone.
    static bool made = false;
    if (made) return;
    // Set before the loop, so a run that fails halfway is not repeated by the next test. The
    // ASSERT below leaves only this function; the calling test goes on.
    made = true;
    for (int i = 0; i < 45; ++i) {
        char name[40], barcode[21];
        // The number is padded with zeros so that name order, barcode order and number agree: 41
        // gives "Pagewise, Member 41" and "28881000000041". The tests rely on this to tell the
        // patron from the line.
        std::snprintf(name, sizeof name, "Pagewise, Member %02d", i);
        std::snprintf(barcode, sizeof barcode, "2888100000%04d", i);
        ASSERT_FALSE(NewPatron(name, barcode).empty()) << i;
    }
}

TEST_F(DialogsServer, PatronListPagesForwardWithoutRepeating) {
    MakePagewise();
    // Each buffer has one byte for the closing zero: a record id has 12 digits, hence 13.
    char id[13] = "", barcode[21] = "", name[101] = "", fourth[51] = "";
    std::vector<std::string> before, after;
    // The callback runs inside ShowUserList below and fills variables of the test by reference, so
    // they are declared outside it. An ASSERT in here leaves the callback, not the test.
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Checked(UserList::kName), 1);
        EXPECT_FALSE(d.Control(UserList::kNewPatron)->Visible());
        auto *list = dynamic_cast<AListBox *>(d.Control(UserList::kList));
        ASSERT_NE(list, nullptr);
        // The list's parent is the dialog itself, which is needed to split a line into its fields.
        auto &dlg = *dynamic_cast<UserList *>(list->Parent());
        before = LineIds(dlg);
        EXPECT_EQ(before.size(), 40u);
        // Down past the last line: the next page is appended, the repeated line dropped.
        d.ClickListLine(UserList::kList, list->Count() - 1);
        d.PressKey(VK_DOWN);
        after = LineIds(dlg);
        d.PressKey(VK_DOWN);  // nothing more after: no request, nothing changes
        EXPECT_EQ(LineIds(dlg), after);
        d.ClickListLine(UserList::kList, 41);
        d.Press(IDOK);
    });
    EXPECT_EQ(ShowUserList(nullptr, "L-BIB", true, false, 0, 0, id, barcode, name, fourth, "", "", "PAGEWISE", false),
              IDOK);
    // The Pagewise patrons, then those after them in name order.
    ASSERT_GE(after.size(), 45u);
    // The three-iterator form reads as many elements of after as before holds, 40 here; the size
    // check above makes sure they exist.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    // A set drops duplicates, so equal sizes mean that no patron is listed twice across the page
    // border.
    std::set<std::string> unique(after.begin(), after.end());
    EXPECT_EQ(unique.size(), after.size());
    EXPECT_EQ(std::string(id), after[41]);
    EXPECT_EQ(std::string(id).find_first_not_of("0123456789"), std::string::npos) << id;
    EXPECT_STREQ(barcode, "28881000000041");
    EXPECT_NE(std::string(name), "");
}

TEST_F(DialogsServer, PatronListByBarcodePagesBackward) {
    MakePagewise();
    // Written before the dialog opens, which takes its search type from it: 2 checks the barcode
    // radio and starts from the barcode given.
    WriteCommonSettingForTest("UserList", "FilterType", "2");
    std::vector<std::string> shown;
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Checked(UserList::kBarcode), 1);
        EXPECT_EQ(d.Text(UserList::kStart), "28881000000030");
        auto *list = dynamic_cast<AListBox *>(d.Control(UserList::kList));
        ASSERT_NE(list, nullptr);
        auto &dlg = *dynamic_cast<UserList *>(list->Parent());
        // The count before any paging. End has to land on its last line, first - 1, and the page
        // put in front has to make the list longer.
        int first = list->Count();
        // Lines missing before only: Home is refused, End goes to the last line.
        ASSERT_GT(first, 3);
        d.ClickListLine(UserList::kList, 2);
        d.PressKey(VK_HOME);
        EXPECT_EQ(d.Selection(UserList::kList), 2);
        d.PressKey(VK_END);
        EXPECT_EQ(d.Selection(UserList::kList), first - 1);
        // Up before the first line: the previous page goes in front.
        d.ClickListLine(UserList::kList, 0);
        d.PressKey(VK_UP);
        EXPECT_GT(list->Count(), first);
        // Collected after the previous page went in front, so the checks below cover both pages
        // and the seam between them.
        for (int i = 0; i < list->Count(); ++i) {
            std::string b;
            dlg.GetLineFields(i, nullptr, &b, nullptr);
            shown.push_back(b);
        }
        d.Press(IDCANCEL);
    });
    // All four result buffers are null here: the caller wants the answer alone.
    EXPECT_EQ(ShowUserList(nullptr, "L-BIB", false, false, 0, 0, nullptr, nullptr, nullptr, nullptr, "",
                           "28881000000030", "", false),
              IDCANCEL);
    std::set<std::string> unique(shown.begin(), shown.end());
    EXPECT_EQ(unique.size(), shown.size());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    // The start is number 30, so 30 Pagewise barcodes, 0 to 29, come before it. That is less than
    // a page of 40, so a single step back has to reach number 0.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "28881000000000"), shown.end());
    // The setting outlasts the test and would change the search type in the next one. ASSERTs in
    // the callback leave just the callback, so they do not skip this line.
    WriteCommonSettingForTest("UserList", "FilterType", "0");
}

TEST_F(DialogsServer, PatronListButtonsAndVariants) {
    MakePagewise();
    char id[13] = "", barcode[21] = "";
    // The last argument of ShowUserList decides on the edit buttons: true here shows New, where
    // false in the paging test hides it.
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_TRUE(d.Control(UserList::kNewPatron)->Visible());
        d.Press(UserList::kNewPatron);
    });
    EXPECT_EQ(ShowUserList(nullptr, "L-BIB", true, false, 0, 0, id, barcode, nullptr, nullptr, "", "", "PAGEWISE",
                           true),
              UserList::kNewAnswer);
    driver->OnNextModal([&](UiTestDriver &d) {
        d.ClickListLine(UserList::kList, 2);
        d.Press(UserList::kDelPatron);
    });
    EXPECT_EQ(ShowUserList(nullptr, "L-BIB", true, false, 0, 0, id, barcode, nullptr, nullptr, "", "", "PAGEWISE",
                           true),
              UserList::kDeleteAnswer);
    EXPECT_STREQ(barcode, "28881000000002");
    EXPECT_EQ(std::string(id).size(), 12u);

    // The keyword search chooses for the list.
    char name[101] = "";
    driver->OnNextModal([&](UiTestDriver &d) {
        // Queued from inside the outer callback, because the keyword dialog opens on top of the
        // list during the press of kKeyWords and needs its callback by then.
        driver->OnNextModal([&](UiTestDriver &w) {
            w.TypeInto(KeyWordsList::kEdit, "WEBER");
            w.Press(KeyWordsList::kSearch);
            w.Press(IDOK);
        });
        // The last press in the outer callback: the IDOK expected below comes from the choice made
        // in the keyword dialog, which closes the list as well.
        d.Press(UserList::kKeyWords);
    });
    EXPECT_EQ(ShowUserList(nullptr, "L-BIB", true, false, 0, 0, id, barcode, name, nullptr, "", "", "PAGEWISE",
                           true),
              IDOK);
    EXPECT_STREQ(id, "000000000003");
    EXPECT_STREQ(barcode, "20001000000003");
    EXPECT_NE(std::string(name).find("Weber"), std::string::npos) << name;

    // Borrowers only: the box checked and the letter sent.
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Checked(UserList::kBorrowers), 1);
        // The request is a singleton and keeps the values it was last given, so the letter can be
        // read after the list was filled. Clearing the box changes it from 'B' to 'U'.
        EXPECT_EQ(RequestC0107::Instance()->Filter(), 'B');
        d.Press(UserList::kBorrowers);
        EXPECT_EQ(RequestC0107::Instance()->Filter(), 'U');
        d.Press(IDCANCEL);
    });
    ShowUserList(nullptr, "L-BIB", true, true, 0, 0, nullptr, nullptr, nullptr, nullptr, "", "", "PAGEWISE", false);

    // A filter type other than 0, 1 or 2 searches by name.
    WriteCommonSettingForTest("UserList", "FilterType", "7");
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Checked(UserList::kName), 1);
        EXPECT_EQ(d.Text(UserList::kStart), "PAGEWISE");
        d.Press(IDCANCEL);
    });
    // Three different start texts, so that the one shown in kStart tells which search was chosen:
    // "PAGEWISE" is the name's.
    EXPECT_EQ(ShowUserList(nullptr, "L-BIB", true, false, 0, 0, nullptr, nullptr, nullptr, nullptr, "1", "2",
                           "PAGEWISE", false),
              IDCANCEL);
    WriteCommonSettingForTest("UserList", "FilterType", "0");

    // The remote variant: no id radio, no borrowers box, no edit buttons.
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_FALSE(d.Control(UserList::kIdent)->Visible());
        EXPECT_FALSE(d.Control(UserList::kBorrowers)->Visible());
        EXPECT_FALSE(d.Control(UserList::kNewPatron)->Visible());
        EXPECT_EQ(d.Checked(UserList::kName), 1);
        d.Press(IDCANCEL);
    });
    // Called without start texts and without the flag for the edit buttons, unlike ShowUserList.
    EXPECT_EQ(ShowRemoteUserList(nullptr, "L-BIB", true, false, 0, 0, nullptr, nullptr, nullptr, nullptr), IDCANCEL);
}

// Server keeps no browse index of patron ids: the id search is refused, which shows the
// restore of the previous search.
TEST_F(DialogsServer, PatronListFailedSearchRestoresTheState) {
    MakePagewise();
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Checked(UserList::kName), 1);
        size_t lines = d.ListLines(UserList::kList).size();
        // Announced before the press, since the box comes up while Press is still running.
        driver->ExpectBox("browse index", IDOK);
        d.Press(UserList::kIdent);
        // Action and key are back to those of the name search, so the request again matches the
        // lines that are still listed.
        EXPECT_EQ(RequestC0107::Instance()->Action(), "NAME");
        EXPECT_EQ(RequestC0107::Instance()->Key(), "PAGEWISE");
        EXPECT_EQ(d.Checked(UserList::kName), 1);
        EXPECT_EQ(d.Checked(UserList::kIdent), 0);
        EXPECT_EQ(d.ListLines(UserList::kList).size(), lines);
        d.Press(IDCANCEL);
    });
    ShowUserList(nullptr, "L-BIB", true, false, 0, 0, nullptr, nullptr, nullptr, nullptr, "", "", "PAGEWISE", false);
}

TEST_F(DialogsServer, UserIdCheckedByServer) {
    char id[21] = "";
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(6401, "20001000000001");
        d.Press(IDOK);
    });
    // The text typed was a barcode, yet the buffer receives the patron's record id, which comes
    // from Server's answer.
    EXPECT_EQ(AskUserId(nullptr, "AskUserId", "L-BIB", id), IDOK);
    EXPECT_STREQ(id, "000000000001");

    // A wrong id: Server's message, the prompt stays open, the buffer unchanged.
    char kept[21] = "unchanged";
    driver->ExpectBox("Borrower not found", IDOK);
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(6401, "nosuchid");
        EXPECT_EQ(d.Text(6401), "NOSUCHID");
        d.Press(IDOK);
        // The text is still there after the refusal and the prompt is still open, so the callback
        // has to close it with Cancel.
        EXPECT_EQ(d.Text(6401), "NOSUCHID");
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(AskUserId(nullptr, "AskUserId", "L-BIB", kept), IDCANCEL);
    EXPECT_STREQ(kept, "unchanged");

    // The list button: a patron chosen closes the prompt at once.
    MakePagewise();
    WriteCommonSettingForTest("UserList", "FilterType", "2");
    char chosen[21] = "";
    driver->OnNextModal([&](UiTestDriver &d) {
        driver->OnNextModal([&](UiTestDriver &l) {
            l.ClickListLine(UserList::kList, 0);
            l.Press(IDOK);
        });
        // Opens the patron list, whose callback was queued just before. No IDOK is pressed in the
        // prompt itself.
        d.Press(6470);
    });
    EXPECT_EQ(AskUserId(nullptr, "AskUserId", "L-BIB", chosen), IDOK);
    EXPECT_STREQ(chosen, "000000000001");  // the first by barcode: the demo's first patron
    WriteCommonSettingForTest("UserList", "FilterType", "0");
}

TEST_F(DialogsServer, TransactionLogOfRealCalls) {
    // Emptied first, so that the count and the order below come from this test's calls alone.
    directory->Transactions().Clear();
    RequestC0107 &find = *RequestC0107::Instance();
    RequestResult out;
    // 59 calls here and one below make 60. The log holds 50, so the ten oldest have dropped out by
    // the time it is counted.
    for (int i = 0; i < 59; ++i) find.FindByName(out, "L-BIB", 'U', "SMITH", 1);
    find.FindByName(out, "L-NONE", 'U', "SMITH", 1);  // a library without a server
    ASSERT_NE(out.error_code, 0);
    EXPECT_EQ(directory->Transactions().Count(), 50u);
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *list = dynamic_cast<AListBox *>(d.Control(TransLogWindow::kList));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Count(), 50);
        EXPECT_EQ(d.Selection(TransLogWindow::kList), 0);
        std::string newest, older;
        list->GetLine(&newest, 0);
        list->GetLine(&older, 1);
        // The library column is five characters wide: "L-NONE" is cut to "L-NON", while "L-BIB"
        // just fits.
        EXPECT_EQ(ScreenLineSegmentText(newest.c_str(), 0), "L-NON");
        EXPECT_EQ(ScreenLineSegmentText(older.c_str(), 0), "L-BIB");
        // The result column has three characters: a minus sign and two digits for the failed call,
        // " 01" for a good one.
        std::string result = ScreenLineSegmentText(newest.c_str(), 6);
        ASSERT_EQ(result.size(), 3u) << newest;
        EXPECT_EQ(result[0], '-');
        // The casts keep isdigit defined where char is signed and the character is negative.
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(result[1])) &&
                    std::isdigit(static_cast<unsigned char>(result[2])));
        EXPECT_EQ(ScreenLineSegmentText(older.c_str(), 6), " 01") << older;
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(ShowTransLogWindow(nullptr), 0);
}


TEST_F(DialogsServer, KeyWordsFillTheCallersBuffers) {
    // One search of each kind, with the value expected in the first buffer. Kind 303 searches
    // patrons.
    struct Case {
        int kind;
        const char *words, *first;
    } cases[] = {{303, "SMITH", "000000000001"}, {70, "ALPHA BOOKS", "V-ALPHA"}, {76, "WRD=B-ART", "B-ART"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        char first[51] = "", second[151] = "";
        // Starts at -1 so that the 0 checked below has to come from the constructor, which reports
        // through this pointer because it returns nothing.
        int status = -1;
        // The dialog is built here and run by RunModal, so no OnNextModal is needed. The buffers
        // are declared before it and therefore outlive it.
        KeyWordsList dlg(nullptr, "L-BIB", first, second, c.kind, 0, &status, 0);
        ASSERT_EQ(status, 0);
        int code = driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
            // OK stays disabled until a search has listed something. The first hit is then
            // selected, so OK can be pressed without a click on a line.
            EXPECT_FALSE(d.Enabled(IDOK));
            d.TypeInto(KeyWordsList::kEdit, c.words);
            d.Press(KeyWordsList::kSearch);
            EXPECT_TRUE(d.Enabled(IDOK));
            EXPECT_EQ(d.Selection(KeyWordsList::kList), 0);
            d.Press(IDOK);
        });
        EXPECT_EQ(code, IDOK);
        EXPECT_STREQ(first, c.first);
        // Kind 76 leaves the second buffer empty; the other two kinds fill it.
        if (c.kind == 76) EXPECT_STREQ(second, "");
        else EXPECT_STRNE(second, "");
    }
    // Patrons without a second buffer: the id alone. No hits: "SearchFailed", OK disabled.
    char id[13] = "";
    int status = -1;
    KeyWordsList dlg(nullptr, "L-BIB", id, nullptr, 303, 0, &status, 0);
    ASSERT_EQ(status, 0);
    // The text is the one SetUpTestSuite wrote to message.dat under "SearchFailed".
    driver->ExpectBox("No record was found", IDOK);
    int code = driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        d.TypeInto(KeyWordsList::kEdit, "NOSUCHWORDATALL");
        d.Press(KeyWordsList::kSearch);
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_TRUE(d.ListLines(KeyWordsList::kList).empty());
        // Searches again in the same dialog: after a search without hits the next one has to work
        // and enable OK, or the press below would not end it with IDOK.
        d.Control(KeyWordsList::kEdit)->SetText("WEBER");
        d.Press(KeyWordsList::kSearch);
        d.Press(IDOK);
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_STREQ(id, "000000000003");
}

TEST_F(DialogsServer, VendorCodesEditedAndWrittenBack) {
    RequestC0145 &sub = *RequestC0145::Instance();
    RequestResult out;
    // A code the order units do not list.
    sub.Send(out, 2, "V-ALPHA", "L-BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Every entry is emptied before one is set, so the stored list is QQ alone, whatever Send had
    // read.
    std::memset(sub.Record().Msg().sub_library, 0, sizeof sub.Record().Msg().sub_library);
    std::snprintf(sub.Record().Msg().sub_library[0], 6, "QQ");
    sub.Replace(out, 2, "V-ALPHA", "L-BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;

    // The demo's order units hold one code, ZB.
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *chosen = dynamic_cast<AListBox *>(d.Control(RecordSubLibrary::kChosen));
        auto *table = dynamic_cast<AListBox *>(d.Control(RecordSubLibrary::kTable));
        ASSERT_TRUE(chosen && table);
        ASSERT_EQ(chosen->Count(), 1);
        std::string line;
        chosen->GetLine(&line, 0);
        EXPECT_EQ(ScreenLineSegmentText(line.c_str(), 0), "QQ");
        ASSERT_EQ(table->Count(), 1);
        // Added twice, listed once.
        table->SetSelected(0, true);
        // The line stays selected in the table, so the second press tries the same code again. QQ
        // and ZB make the count of 2.
        d.Press(RecordSubLibrary::kAdd);
        d.Press(RecordSubLibrary::kAdd);
        EXPECT_EQ(chosen->Count(), 2);
        EXPECT_TRUE(d.Enabled(RecordSubLibrary::kRemove));
        d.Press(IDOK);
    });
    EXPECT_EQ(EditRecordSubLibraries(nullptr, "L-BIB", 2, "V-ALPHA"), IDOK);
    // Read again from Server, so the checks see what was stored and not what the dialog showed.
    sub.Send(out, 2, "V-ALPHA", "L-BIB");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(sub.Record().Msg().sub_library[0], "QQ");  // kept, though the table lacks it
    EXPECT_STREQ(sub.Record().Msg().sub_library[1], "ZB");
    EXPECT_STREQ(sub.Record().Msg().sub_library[2], "");

    // The unknown code removed; then every code: OK writes an empty list.
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *chosen = dynamic_cast<AListBox *>(d.Control(RecordSubLibrary::kChosen));
        ASSERT_TRUE(chosen);
        ASSERT_EQ(chosen->Count(), 2);
        chosen->SetSelected(0, true);
        d.Press(RecordSubLibrary::kRemove);
        EXPECT_EQ(chosen->Count(), 1);
        d.Press(IDOK);
    });
    EXPECT_EQ(EditRecordSubLibraries(nullptr, "L-BIB", 2, "V-ALPHA"), IDOK);
    sub.Send(out, 2, "V-ALPHA", "L-BIB");
    EXPECT_STREQ(sub.Record().Msg().sub_library[0], "ZB");
    EXPECT_STREQ(sub.Record().Msg().sub_library[1], "");
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *chosen = dynamic_cast<AListBox *>(d.Control(RecordSubLibrary::kChosen));
        chosen->SetSelected(0, true);
        d.Press(RecordSubLibrary::kRemove);
        // With the last code gone there is nothing to remove, and the button is disabled.
        EXPECT_FALSE(d.Enabled(RecordSubLibrary::kRemove));
        d.Press(IDOK);
    });
    EXPECT_EQ(EditRecordSubLibraries(nullptr, "L-BIB", 2, "V-ALPHA"), IDOK);
    sub.Send(out, 2, "V-ALPHA", "L-BIB");
    EXPECT_STREQ(sub.Record().Msg().sub_library[0], "");

    // Sixty lines selected at once: the first fifty are added; Cancel writes nothing.
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *chosen = dynamic_cast<AListBox *>(d.Control(RecordSubLibrary::kChosen));
        auto *table = dynamic_cast<AListBox *>(d.Control(RecordSubLibrary::kTable));
        ASSERT_TRUE(chosen && table);
        // The order units offer one code, so the table is refilled by hand with 60 lines, C00 to
        // C59, to go past the limit.
        table->ClearLines();
        for (int i = 0; i < 60; ++i) {
            TabColLine line;
            char code[6];
            std::snprintf(code, sizeof code, "C%02d", i);
            line.AddField('L', code);
            // The key is what GetLineKey returns below, which identifies a line apart from its
            // displayed text.
            line.SetKey(code);
            table->AddLine(line.BuildLine("RECORD_SUBLIB_LIST2", 'L'));
        }
        for (int i = 0; i < 60; ++i) table->SetSelected(i, true);
        d.Press(RecordSubLibrary::kAdd);
        // The chosen list was empty at the start, since the step before stored no codes; all 50
        // lines are new, and the last, at 49, is C49.
        ASSERT_EQ(chosen->Count(), 50);
        std::string key;
        chosen->GetLineKey(&key, 49);
        EXPECT_EQ(key.substr(0, 3), "C49");
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(EditRecordSubLibraries(nullptr, "L-BIB", 2, "V-ALPHA"), IDCANCEL);
    // Still empty on Server after Cancel, though the dialog had listed fifty codes.
    sub.Send(out, 2, "V-ALPHA", "L-BIB");
    EXPECT_STREQ(sub.Record().Msg().sub_library[0], "");
}

}  // namespace
