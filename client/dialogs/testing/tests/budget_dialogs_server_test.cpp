// The budget list, its filter and the balance in the HTML text dialog against the real Server
// on the demo runtime, driven through the headless back end.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/dialogs/budget_dialogs.h"
#include "client/dialogs/html_text_dialog.h"
#include "client/dialogs/patron_dialogs.h"
#include "client/requests/patron_requests.h"
#include "client/dialogs/record_lists.h"
#include "client/requests/common_requests.h"
#include "client/requests/vendor_requests.h"
#include "client/shared/budget_requests.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/dialogs/testing/tests/dialogs_server_support.h"
#include "client/ui/test_driver.h"

namespace {

// One Server for the whole suite: the static set-up starts it and the tear-down closes it, so what
// one test writes, in the database or in the settings, is still there for the next.
ClientServerFixture fixture;

// Binary mode keeps line ends as stored, so the text can be compared byte for byte with a reply. A
// file that can't be opened gives an empty string, not an error.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The budget number of a list line: the first 50 characters of its key, or its code column
// when the row carries no key.
std::string NumberOf(const std::string &line) {
    // A key of nothing but blanks, or an empty one, counts as no key; the line's first segment
    // then stands in for it.
    std::string key = ScreenLineKey(line.c_str());
    if (key.find_first_not_of(' ') == std::string::npos) key = ScreenLineSegmentText(line.c_str(), 0);
    // The min only ever shortens: a resize to 50 would pad a short key with null characters, and
    // the comparison with "B-SCI" would fail.
    key.resize(std::min<size_t>(key.size(), 50));
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

// Reads the lines the list box holds at this moment, so a further page counts once it has been
// appended.
std::vector<std::string> Numbers(AListBox *list) { return LineValues(list, NumberOf); }

class BudgetDialogsServer : public HeadlessDialogsTest {
public:
    // The Server has to run and the user be logged in before the budgets can be created through
    // requests at the end. The text tables written in between give the titles and messages that
    // the tests compare literally, so a changed wording here must be changed in the tests too.
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_budget_dialogs_"));
        ClientServerSetup setup;
        ASSERT_TRUE(fixture.Start(setup, 3)) << fixture.Errors();
        fixture.LogIn(3);
        InstallColumnTable();
        std::ofstream(BuildInstallCommonPath({"tab", "eng", "window.dat"}))
            << IdLine("BudgetList.Title", "Budgets (filtered)") + IdLine("BudgetList.Title1", "Budgets") +
                   IdLine("BudgetList.Title2", "Budgets without filter");
        // The message's name fills a column of 30 characters: "SearchFailed" has 12 and gets 18
        // blanks. The second message below is padded by hand to the same width.
        std::string search_failed = "SearchFailed";
        search_failed.resize(30, ' ');
        std::ofstream(BuildInstallCommonPath({"tab", "eng", "message.dat"}))
            << search_failed + " Info                 O      I No record was found\n" +
                   "DeleteAddressConfirmation      Address              YN    Q Delete the address?\n";
        std::string temp = BuildInstallCommonPath({"tmp"});
        std::filesystem::create_directories(temp);
        WriteCommonSetting("Main", "TempDir", temp.c_str());
        // Budgets enough for a second page: "PAGE-00" ... "PAGE-44" after the demo's six (its
        // closed one of 2023 among them: the list without the authorized filter shows it).
        RequestC0120 &budget = *RequestC0120::Instance();
        // With the demo's six budgets the 45 make 51 lines: a first page of 40 and a second of 11.
        // The paging test relies on these numbers.
        for (int i = 0; i < 45; ++i) {
            RequestResult out;
            char code[16];
            std::snprintf(code, sizeof code, "PAGE-%02d", i);
            // The request is a shared instance, so its record still holds the previous budget;
            // blanking it leaves the name as the one field set here.
            budget.Record().Blank();
            std::snprintf(budget.Budget().f101, sizeof budget.Budget().f101, "Paging fund %d", i);
            budget.New(out, "L-BIB", code);
            // The first refused budget ends the set-up and names its code, as a shorter list would
            // make the paging test fail for a misleading reason.
            ASSERT_EQ(out.error_code, 0) << code << " " << out.error_text << " " << out.message_text;
        }
    }
    static void TearDownTestSuite() {
        fixture.Close();
    }

protected:
    // The base class goes first because it creates the application and the driver. The filter
    // settings outlive a test, so they are put back here; otherwise a year saved by one test would
    // shorten the next one's list.
    void SetUp() override {
        HeadlessDialogsTest::SetUp();
        RegisterListBoxKind();
        RegisterBrowserKinds();
        for (const char *key : {"SubLibrary", "Year", "Status"}) WriteCommonZadIviSetting("BudgetListFilter", key, "");
        WriteCommonZadIviSetting("BudgetListFilter", "Authorized", "N");
    }
};

// Checks paging from both sides: inside the dialog, how End and Down behave while lines are still
// to come, and after it, that the two pages join without a gap or a repeat.
TEST_F(BudgetDialogsServer, ListPagesOnWithoutRepeatingAndEndWaitsForTheLastPage) {
    std::vector<std::string> first, all;
    std::string title;
    // The step must be registered before ShowBudgetList, which returns only once the dialog is
    // closed. The captured locals are still alive while the step runs.
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *list = dynamic_cast<AListBox *>(d.Control(BudgetList::kList));
        ASSERT_NE(list, nullptr);
        title = list->Parent()->Text();
        first = Numbers(list);
        EXPECT_EQ(d.Selection(BudgetList::kList), 0);
        EXPECT_TRUE(d.Enabled(IDOK));
        EXPECT_TRUE(d.Enabled(BudgetList::kBalance));
        // More lines follow: End is refused, the selection stays.
        d.FocusOn(BudgetList::kList);
        d.PressKey(VK_END);
        EXPECT_EQ(d.Selection(BudgetList::kList), 0);
        // Down past the last line appends the next page.
        d.ClickListLine(BudgetList::kList, list->Count() - 1);
        d.PressKey(VK_DOWN);
        all = Numbers(list);
        // Complete now: End reaches the last line.
        d.PressKey(VK_END);
        EXPECT_EQ(d.Selection(BudgetList::kList), list->Count() - 1);
        // Index 41 is the second line of the second page, so OK is tested on a line that was
        // appended later.
        d.ClickListLine(BudgetList::kList, 41);
        d.Press(IDOK);
    });
    // Room for the 50 characters of a budget number and the terminating null.
    char number[51] = "", field5[6] = "x", field2[3] = "y";
    EXPECT_EQ(ShowBudgetList(nullptr, "L-BIB", 0, 0, number, field5, field2), IDOK);
    EXPECT_EQ(title, "Budgets");
    ASSERT_EQ(first.size(), 40u);
    // 45 created budgets and the demo's six.
    ASSERT_EQ(all.size(), 51u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
    // A set drops duplicates, so equal sizes prove that no budget came twice, for example as the
    // last line of one page and the first of the next.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
    EXPECT_EQ(std::string(number), all[41]);
}

// The number buffer works both ways: its content is the start point on opening, and it must be
// unchanged after Cancel.
TEST_F(BudgetDialogsServer, StartPointSelectsAndReloads) {
    // A budget number in the buffer: the list from it, that line selected.
    std::string selected, after_return;
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(BudgetList::kStart), "B-SCI");
        auto *list = dynamic_cast<AListBox *>(d.Control(BudgetList::kList));
        std::string line;
        list->GetLine(&line, d.Selection(BudgetList::kList));
        selected = NumberOf(line);
        EXPECT_EQ(selected, "B-SCI") << line;
        // Return in the start point reloads from it, the first line selected.
        d.Control(BudgetList::kStart)->SetText("PAGE-30");
        d.FocusOn(BudgetList::kStart);
        // Return is taken by the start point field and doesn't close the dialog: the list is read
        // again and Cancel is still there to press.
        d.PressKey(VK_RETURN);
        EXPECT_EQ(d.Selection(BudgetList::kList), 0);
        after_return = Numbers(list).front();
        d.Press(IDCANCEL);
    });
    char number[51] = "B-SCI";
    EXPECT_EQ(ShowBudgetList(nullptr, "L-BIB", 0, 0, number, nullptr, nullptr), IDCANCEL);
    EXPECT_EQ(selected, "B-SCI");
    EXPECT_EQ(after_return, "PAGE-30");
    EXPECT_STREQ(number, "B-SCI");
}

// The same state as in SetUp, for tests that go through several filters in one run.
void ResetFilter() {
    for (const char *key : {"SubLibrary", "Year", "Status"}) WriteCommonZadIviSetting("BudgetListFilter", key, "");
    WriteCommonZadIviSetting("BudgetListFilter", "Authorized", "N");
}

// Reads a filter setting back from where the dialog stores it, so a test can check what was saved
// and not just what is shown.
std::string Saved(const char *key) {
    char value[16] = "";
    ReadCommonZadIviSetting("BudgetListFilter", key, "?", value, sizeof value, 0, false);
    return value;
}

// First the title for one setting at a time, then the effect of a filter on the lines themselves.
TEST_F(BudgetDialogsServer, SavedFilterGivesTheTitleAndTravelsInTheRequest) {
    struct Case {
        // "Authorized" set to "N" counts as no filter and keeps the plain title; each of the other
        // three settings is enough by itself for "(filtered)".
        const char *key, *value, *title;
    } cases[] = {{"Authorized", "N", "Budgets"}, {"Year", "2026", "Budgets (filtered)"},
                 {"Authorized", "Y", "Budgets (filtered)"}, {"SubLibrary", "ZB", "Budgets (filtered)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Without this the year of the second case would still be set in the third, and the title
        // would prove nothing about "Authorized".
        ResetFilter();
        WriteCommonZadIviSetting("BudgetListFilter", c.key, c.value);
        std::string title;
        driver->OnNextModal([&](UiTestDriver &d) {
            title = d.Control(BudgetList::kList)->Parent()->Text();
            d.Press(IDCANCEL);
        });
        // The three output buffers may be null when the caller wants no result.
        EXPECT_EQ(ShowBudgetList(nullptr, "L-BIB", 0, 0, nullptr, nullptr, nullptr), IDCANCEL);
        EXPECT_EQ(title, c.title);
    }
    // The year filter reaches Server: only the budget whose year field says 2026.
    ResetFilter();
    WriteCommonZadIviSetting("BudgetListFilter", "Year", "2026");
    std::vector<std::string> lines;
    driver->OnNextModal([&](UiTestDriver &d) {
        lines = Numbers(dynamic_cast<AListBox *>(d.Control(BudgetList::kList)));
        d.Press(IDCANCEL);
    });
    ShowBudgetList(nullptr, "L-BIB", 0, 0, nullptr, nullptr, nullptr);
    // The request instance keeps its last filter after the dialog has closed, which shows that the
    // setting travelled to Server and the lines weren't merely sorted out on the screen.
    EXPECT_EQ(RequestC0116::Instance()->GetYearFilter(), "2026");
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
              (std::set<std::string>{"BOOKS-2026"}));
    ResetFilter();
}

// What a step saw, kept outside the steps: a nested modal run replaces the driver's hook, and
// with it the outer steps' captures, so the outer steps use only their locals afterwards.
struct Seen {
    std::string title_after_ok, title_after_clear, year_shown, shown;
    size_t lines_filtered = 0, lines_cleared = 0;
    // -1 tells a step that never ran from a browser without tabs, which reports 0.
    int tabs = -1;
};

// Two rounds through the filter dialog from one open list: a year narrows the list to one line,
// Clear brings the full first page back.
TEST_F(BudgetDialogsServer, FilterDialogSavesAndClearEmptiesIt) {
    Seen seen;
    driver->OnNextModal([&seen, this](UiTestDriver &d) {
        // Copies of the captures as locals: registering the inner step destroys this lambda's own
        // captures, while locals on the stack stay valid until the step returns.
        Seen *r = &seen;
        UiTestDriver *drv = driver.get();
        auto *list = dynamic_cast<AListBox *>(d.Control(BudgetList::kList));
        UiWindow *dlg = list->Parent();
        drv->OnNextModal([](UiTestDriver &f) {
            f.TypeInto(BudgetListFilter::kYear, "2025");
            f.Press(IDOK);
        });
        d.Press(BudgetList::kFilter);
        // Turns the driver back to the list dialog after the nested one has closed; the Cancel
        // below is meant for the list.
        d.ActIn(*dlg);
        r->title_after_ok = dlg->Text();
        r->lines_filtered = Numbers(list).size();
        drv->OnNextModal([r](UiTestDriver &f) {
            r->year_shown = f.Text(BudgetListFilter::kYear);
            // Clear closes the filter dialog by itself, so no OK follows.
            f.Press(BudgetListFilter::kClear);
        });
        d.Press(BudgetList::kFilter);
        d.ActIn(*dlg);
        r->title_after_clear = dlg->Text();
        r->lines_cleared = Numbers(list).size();
        d.Press(IDCANCEL);
    });
    ShowBudgetList(nullptr, "L-BIB", 0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(seen.title_after_ok, "Budgets (filtered)");
    EXPECT_EQ(seen.lines_filtered, 1u);  // BOOKS-2025
    EXPECT_EQ(seen.year_shown, "2025");
    EXPECT_EQ(seen.title_after_clear, "Budgets");
    // One full page again, not all 51: the reload starts from the first page.
    EXPECT_EQ(seen.lines_cleared, 40u);
    EXPECT_EQ(Saved("Year"), "");
    EXPECT_EQ(Saved("Authorized"), "N");
}

TEST_F(BudgetDialogsServer, BalanceShowsTheServersHtml) {
    Seen seen;
    driver->OnNextModal([&seen, this](UiTestDriver &d) {
        Seen *r = &seen;
        UiWindow *dlg = d.Control(BudgetList::kList)->Parent();
        driver->OnNextModal([r](UiTestDriver &h) {
            auto *browser = dynamic_cast<ATabBrowser *>(h.Control(HtmlTextDialog::kBrowser));
            ASSERT_NE(browser, nullptr);
            // Read while the dialog is open, as the browser that knows the file's name belongs to
            // it.
            r->shown = ReadAll(browser->ShownFile());
            r->tabs = browser->TabCount();
            h.Press(IDCANCEL);
        });
        d.Press(BudgetList::kBalance);
        d.ActIn(*dlg);
        d.Press(IDCANCEL);
    });
    char number[51] = "BOOKS-2026";
    ShowBudgetList(nullptr, "L-BIB", 0, 0, number, nullptr, nullptr);
    RequestC0115 &balance = *RequestC0115::Instance();
    ASSERT_FALSE(balance.Html().empty());
    // The reply's text is what the dialog shows, as one page.
    EXPECT_FALSE(seen.shown.empty());
    EXPECT_EQ(seen.shown, balance.Html());
    EXPECT_EQ(seen.tabs, 0);
}

// A choice in the key word list ends the budget list too: the outer step presses nothing after it,
// and yet the result is IDOK.
TEST_F(BudgetDialogsServer, KeyWordsPickOnlyTheBudgetNumber) {
    driver->OnNextModal([&](UiTestDriver &d) {
        driver->OnNextModal([&](UiTestDriver &k) {
            k.TypeInto(KeyWordsList::kEdit, "WRD=B-ART");
            k.Press(KeyWordsList::kSearch);
            k.Press(IDOK);
        });
        d.Press(BudgetList::kKeyWords);
    });
    // Old values in both fields show that they are emptied and not just left alone: the key word
    // list supplies a number and nothing else.
    char number[51] = "", field5[6] = "OLD5", field2[3] = "O2";
    EXPECT_EQ(ShowBudgetList(nullptr, "L-BIB", 0, 0, number, field5, field2), IDOK);
    EXPECT_STREQ(number, "B-ART");
    EXPECT_STREQ(field5, "");
    EXPECT_STREQ(field2, "");
}

// Runs the dialog directly, without a list around it. Text without labels is one page and has no
// tabs; three "##LABEL x##" marks give three tabs, with the first one's page shown.
TEST_F(BudgetDialogsServer, HtmlTextDialogPagesAndTabs) {
    struct Case {
        std::string text;
        int tabs;
        std::string shown;
    } cases[] = {{"", 0, ""},
                 {"<html><body>One page</body></html>", 0, "<html><body>One page</body></html>"},
                 {"##LABEL A##<p>a</p>##LABEL B##<p>b</p>##LABEL C##<p>c</p>", 3, "<p>a</p>"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        HtmlTextDialog dlg(nullptr, "BudgetBalance", &c.text);
        int tabs = -1;
        std::string shown;
        int code = driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
            tabs = dlg.Browser()->TabCount();
            // Empty text shows no file, so there is no name to read from.
            shown = dlg.Browser()->ShownFile().empty() ? "" : ReadAll(dlg.Browser()->ShownFile());
            if (c.tabs > 0) {
                // The caption is what stands between "##LABEL " and the closing "##".
                EXPECT_EQ(d.ListLines(ABrowseTabCtrl::kId), (std::vector<std::string>{"A", "B", "C"}));
            }
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(code, IDCANCEL);
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(shown, c.shown);
    }
}

struct AddressSeen {
    std::vector<size_t> counts;
    std::vector<bool> new_enabled;
    long valid_from = 0;
    std::string duplicated;
};

// Takes one patron from no address to five and back to four, noting the line count and the state
// of New after each step; at five addresses New is disabled.
TEST_F(BudgetDialogsServer, AddressesAddedDuplicatedChangedAndDeleted) {
    std::string id = NewPatron("ADDRESS, TESTER", "29990000000001");
    ASSERT_FALSE(id.empty());
    AddressSeen seen;
    driver->OnNextModal([&seen, this](UiTestDriver &d) {
        AddressSeen *r = &seen;
        UiTestDriver *drv = driver.get();
        auto *list = dynamic_cast<AListBox *>(d.Control(AddrList::kList));
        ASSERT_NE(list, nullptr);
        UiWindow *dlg = list->Parent();
        // Captures plain pointers by value, so it still works after a nested dialog has replaced
        // the outer step's captures.
        auto note = [r, list, dlg](UiTestDriver &x) {
            x.ActIn(*dlg);
            r->counts.push_back(size_t(list->Count()));
            r->new_enabled.push_back(x.Enabled(AddrList::kNew));
        };
        note(d);  // no addresses: the caption only
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_FALSE(d.Enabled(AddrList::kDuplicate));
        EXPECT_FALSE(d.Enabled(AddrList::kDelete));
        drv->OnNextModal([r](UiTestDriver &f) {
            // Read before anything is typed: a new address must start with today's date as its
            // first valid day.
            r->valid_from = dynamic_cast<ADateEdit *>(f.Control(AddressForm::kValidFrom))->GetDateValue();
            f.Control(AddressForm::kLines[0])->SetText("First Street 1");
            f.Control(AddressForm::kZip)->SetText("10115");
            f.Control(AddressForm::kType)->SetText("01");
            f.Press(IDOK);
        });
        d.Press(AddrList::kNew);
        note(d);
        // Four duplicates make five addresses: New disabled.
        for (int i = 0; i < 4; ++i) {
            // A registered step serves one dialog, so each duplicate needs its own.
            drv->OnNextModal([r](UiTestDriver &f) {
                r->duplicated = f.Text(AddressForm::kLines[0]);
                f.Press(IDOK);
            });
            d.Press(AddrList::kDuplicate);
            note(d);
        }
        // A change of the first address.
        d.ClickListLine(AddrList::kList, 0);
        drv->OnNextModal([](UiTestDriver &f) {
            f.Control(AddressForm::kZip)->SetText("99999");
            f.Press(IDOK);
        });
        // OK in the list opens the selected address for changing and leaves the list open.
        d.Press(IDOK);
        note(d);
        // Delete the last one: New enabled again.
        d.ClickListLine(AddrList::kList, list->Count() - 1);
        // The expected box and its answer must be registered before the press; the tear-down
        // reports a box that never came.
        drv->ExpectBox("Delete the address?", IDYES);
        d.Press(AddrList::kDelete);
        note(d);
        d.Press(IDCANCEL);
    });
    ShowAddressList(nullptr, "L-BIB", id);
    // None, one after New, two to five after the duplicates, still five after the change, four
    // after the delete.
    EXPECT_EQ(seen.counts, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 5, 4}));
    EXPECT_EQ(seen.new_enabled, (std::vector<bool>{true, true, true, true, true, false, false, true}));
    EXPECT_EQ(seen.valid_from, ControlDates().TodayNumber());
    EXPECT_EQ(seen.duplicated, "First Street 1");
    // The change of the first address reached Server; four addresses are left.
    RequestC0124 &list = *RequestC0124::Instance();
    RequestResult out;
    list.Send(out, "L-BIB", id);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(list.RowCount(), 5);  // the caption and four lines
    RequestC0125 &one = *RequestC0125::Instance();
    one.Get(out, "L-BIB", id, 1);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(one.Record().Msg().f105, "99999");
    EXPECT_STREQ(one.Record().Msg().f100, "First Street 1");
    // Addresses count from 1, so 4 is the last one left. It was copied before the first address
    // was changed and therefore still has the old code.
    one.Get(out, "L-BIB", id, 4);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(one.Record().Msg().f105, "10115");  // a duplicate keeps the copied fields
}

// Two ways of backing out, Cancel in the form and No to the question, must leave both the list and
// Server's record as they were.
TEST_F(BudgetDialogsServer, AddressCancelAndRefusedDeleteLeaveTheList) {
    std::string id = NewPatron("ADDRESS, KEEPER", "29990000000002");
    ASSERT_FALSE(id.empty());
    RequestC0125 &one = *RequestC0125::Instance();
    RequestResult out;
    one.Init();
    std::snprintf(one.Record().Msg().f100, sizeof one.Record().Msg().f100, "%s", "Kept Lane 3");
    // Created by request rather than through the form, so this test doesn't depend on the dialog's
    // own way of adding.
    one.New(out, "L-BIB", id, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::vector<size_t> counts;
    driver->OnNextModal([&counts, this](UiTestDriver &d) {
        std::vector<size_t> *r = &counts;
        UiTestDriver *drv = driver.get();
        auto *list = dynamic_cast<AListBox *>(d.Control(AddrList::kList));
        UiWindow *dlg = list->Parent();
        r->push_back(size_t(list->Count()));
        // The form cancelled: no change, no reload.
        drv->OnNextModal([](UiTestDriver &f) {
            f.Control(AddressForm::kLines[0])->SetText("Changed but cancelled");
            f.Press(IDCANCEL);
        });
        d.Press(IDOK);
        d.ActIn(*dlg);
        r->push_back(size_t(list->Count()));
        // Delete answered No.
        drv->ExpectBox("Delete the address?", IDNO);
        d.Press(AddrList::kDelete);
        r->push_back(size_t(list->Count()));
        d.Press(IDCANCEL);
    });
    ShowAddressList(nullptr, "L-BIB", id);
    EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 1}));
    one.Get(out, "L-BIB", id, 1);
    ASSERT_EQ(out.error_code, 0);
    // The street read back from Server shows that the cancelled text wasn't sent, and that record
    // 1 still exists.
    EXPECT_STREQ(one.Record().Msg().f100, "Kept Lane 3");
}

}  // namespace
