// The column choice of a list header and the transaction log window through the headless back
// end.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "client/controls/check_lists.h"
#include "client/controls/list_box.h"
#include "client/controls/list_caption.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/dialogs/header_config.h"
#include "client/dialogs/tests/dialogs_support.h"
#include "client/dialogs/trans_log.h"
#include "client/requests/request_base.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"

namespace {

// Runs the list dialogs on the client's own resources instead of the tests' templates. The check
// list and list box kinds are registered before a dialog is opened, because the templates create
// those controls by kind. The date format is owned here while the controls get only a pointer to
// it.
class SharedListsTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        RegisterCheckListKinds();
        RegisterListBoxKind();
        dates = std::make_unique<DateFormat>();
        SetControlDates(dates.get());
    }
    void TearDown() override {
        // The controls' pointer is cleared before the object behind it is freed.
        SetControlDates(nullptr);
        dates.reset();
        // The column table is static state shared by the whole process, so it is released here and
        // does not carry over into the next test.
        TabColLine::FreeColumnTable();
        DialogsTest::TearDown();
    }
    // A header of the captions; "-" before a caption hides the column.
    std::unique_ptr<ListBoxCaption> Header(std::initializer_list<std::string> captions) {
        auto header = std::make_unique<ListBoxCaption>(nullptr, nullptr);
        for (const std::string &c : captions) {
            ListBoxCaption::Column col;
            // "-Year" becomes a hidden column "Year". An empty caption is tested for first, since
            // it has no first character to compare, and gives a visible column without a name.
            col.hidden = !c.empty() && c[0] == '-';
            col.caption = col.hidden ? c.substr(1) : c;
            header->Columns().push_back(col);
        }
        return header;
    }
    std::vector<bool> Ticks(UiTestDriver &d) {
        std::vector<bool> out;
        // If the control is not a check list the result stays empty, so a comparison with expected
        // ticks fails instead of dereferencing null.
        if (auto *l = dynamic_cast<ACheckListCtrl *>(d.Control(HeaderConfigDlg::kList)))
            for (int i = 0; i < l->LineCount(); ++i) out.push_back(l->IsTicked(i));
        return out;
    }
    std::unique_ptr<DateFormat> dates;
};

// A caption line of the widths, one segment each.
std::string DefaultLine(std::initializer_list<int> widths) {
    char head[8];
    std::snprintf(head, sizeof head, "%03zuL", widths.size());
    std::string line = head;
    for (int w : widths) {
        char seg[32];
        std::snprintf(seg, sizeof seg, "%04d%03dL01C01%s", 13 + 3, w, "Col");
        line += seg;
    }
    return line + "KEY";
}

TEST_F(SharedListsTest, HeaderWithoutColumnsCancelsAtOnce) {
    auto header = Header({});
    std::vector<int> shown;
    // No modal callback is queued here, as the call is expected to return without opening a
    // dialog.
    EXPECT_EQ(RunHeaderConfig(nullptr, header.get(), 10, 10, "", &shown), IDCANCEL);
    EXPECT_TRUE(shown.empty());
}

TEST_F(SharedListsTest, HeaderColumnsHiddenAndShown) {
    Common("window.dat", IdLine("HeaderConfigDlg.Static.ColNo", "Column %d"));
    TextResources texts;
    // Only a pointer to the local object is installed, so it has to be taken back at the end of
    // the test, before texts goes out of scope.
    SetCurrentTextResources(&texts);
    auto header = Header({"Title", "", "-Year"});
    std::vector<int> shown;
    // The callback is only stored here; it runs while RunHeaderConfig has the dialog open, and its
    // Press ends that call.
    driver->OnNextModal([&](UiTestDriver &d) {
        // The column without a caption is named by its zero-based index, so the second one reads
        // "Column 1".
        EXPECT_EQ(d.ListLines(HeaderConfigDlg::kList), (std::vector<std::string>{"Title", "Column 1", "Year"}));
        EXPECT_EQ(Ticks(d), (std::vector<bool>{true, true, false}));
        auto *l = dynamic_cast<ACheckListCtrl *>(d.Control(HeaderConfigDlg::kList));
        l->SetTicked(0, false);
        l->SetTicked(2, true);
        d.Press(IDOK);
    });
    EXPECT_EQ(RunHeaderConfig(nullptr, header.get(), 10, 10, "", &shown), IDOK);
    // One entry per column, hidden ones included: the first was unticked, the second left alone
    // and the third ticked.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 1}));

    // Every column unchecked: cancelled, the header keeps its columns.
    shown.clear();
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *l = dynamic_cast<ACheckListCtrl *>(d.Control(HeaderConfigDlg::kList));
        for (int i = 0; i < l->LineCount(); ++i) l->SetTicked(i, false);
        d.Press(IDOK);
    });
    EXPECT_EQ(RunHeaderConfig(nullptr, header.get(), 10, 10, "", &shown), IDCANCEL);
    EXPECT_TRUE(shown.empty());
    SetCurrentTextResources(nullptr);
}

TEST_F(SharedListsTest, HeaderDefaultColumns) {
    auto header = Header({"A", "B", "C", "D", "E", "F"});
    // Five segments for six columns: GetDefault is unchecked again, no line changes.
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *l = dynamic_cast<ACheckListCtrl *>(d.Control(HeaderConfigDlg::kList));
        // One tick is removed first so that an untouched list can be told from one where every
        // column was ticked again.
        l->SetTicked(1, false);
        d.Press(HeaderConfigDlg::kGetDefault);
        EXPECT_EQ(d.Checked(HeaderConfigDlg::kGetDefault), 0);
        EXPECT_EQ(Ticks(d), (std::vector<bool>{true, false, true, true, true, true}));
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(RunHeaderConfig(nullptr, header.get(), 0, 0, DefaultLine({20, 20, 20, 20, 20}), nullptr), IDCANCEL);

    // Six segments: the ticks follow the widths, OK answers 9.
    driver->OnNextModal([&](UiTestDriver &d) {
        d.Press(HeaderConfigDlg::kGetDefault);
        EXPECT_EQ(d.Checked(HeaderConfigDlg::kGetDefault), 1);
        EXPECT_EQ(Ticks(d), (std::vector<bool>{true, false, true, false, true, true}));
        d.Press(IDOK);
    });
    // A width of 0 means a hidden column, so 20, 0, 30, 0, 25, 25 unticks the second and fourth.
    // The answer differs from IDOK, which lets the caller tell default columns from a choice made
    // by hand.
    EXPECT_EQ(RunHeaderConfig(nullptr, header.get(), 0, 0, DefaultLine({20, 0, 30, 0, 25, 25}), nullptr),
              HeaderConfigDlg::kDefaultColumns);
}

TEST_F(SharedListsTest, HeaderPlacedInsideTheScreen) {
    auto *backend = dynamic_cast<HeadlessBackend *>(&app->Backend());
    ASSERT_NE(backend, nullptr);
    backend->SetDesktop({0, 0, 1024, 768}, {0, 0, 1024, 738});
    auto header = Header({"A"});
    UiRect placed;
    // The first point leaves room for the dialog and is used as it is; the second is so near the
    // corner that the dialog has to move left and up.
    for (auto [x, y, inside] : {std::tuple{100, 120, false}, std::tuple{1000, 730, true}}) {
        driver->OnNextModal([&](UiTestDriver &d) {
            // The rectangle is copied out while the dialog is open, since the checks run after it
            // has closed.
            placed = d.Control(HeaderConfigDlg::kList)->TopLevel()->Rect();
            d.Press(IDCANCEL);
        });
        RunHeaderConfig(nullptr, header.get(), x, y, "", nullptr);
        if (!inside) {
            EXPECT_EQ(placed.left, x);
            EXPECT_EQ(placed.top, y);
        } else {
            EXPECT_EQ(placed.right, 1024);
            // The work area ends at 738, not at the screen's 768, and the dialog stays one caption
            // height above that.
            EXPECT_EQ(placed.bottom, 738 - backend->CaptionHeight());
        }
    }
}

// Adds what the log window needs: the installed column file copied into the test tree, and a
// library directory whose transaction log the window reads. The requests hold a plain pointer to
// the directory, so TearDown clears it before freeing the object.
class TransLogTest : public SharedListsTest {
protected:
    void SetUp() override {
        SharedListsTest::SetUp();
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/client/resources/install/vembacom/tab/eng/tab_col.dat");
        std::stringstream text;
        text << in.rdbuf();
        Common("tab_col.dat", text.str());
        directory = std::make_unique<LibraryDirectory>();
        SetRequestDirectory(directory.get());
    }
    void TearDown() override {
        SetRequestDirectory(nullptr);
        directory.reset();
        SharedListsTest::TearDown();
    }
    std::unique_ptr<LibraryDirectory> directory;
};

// A log line as the gateway writes it.
std::string LogLine(const char *library, const char *date, const char *time, const char *code,
                    const char *result, const char *module, const char *service) {
    // The field widths 5 + 8 + 4 + 10 + 3 + 20 + 50 make 100 characters, plus the terminator. Each
    // format both pads and cuts, so a long value cannot shift the fields after it.
    char line[101];
    std::snprintf(line, sizeof line, "%-5.5s%-8.8s%-4.4s%-10.10s%-3.3s%-20.20s%-50.50s", library, date, time, code,
                  result, module, service);
    return line;
}

TEST_F(TransLogTest, EmptyLogShowsTheCaptionOnly) {
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *list = dynamic_cast<AListBox *>(d.Control(TransLogWindow::kList));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Count(), 0);
        EXPECT_EQ(ScreenLineSegmentCount(list->CaptionLine().c_str()), 7);
        EXPECT_EQ(ScreenLineSegmentText(list->CaptionLine().c_str(), 0), "Library");
        EXPECT_EQ(d.Selection(TransLogWindow::kList), -1);
        d.Press(IDCANCEL);
    });
    // The answer is 0 even though the window was closed with IDCANCEL.
    EXPECT_EQ(ShowTransLogWindow(nullptr), 0);
}

TEST_F(TransLogTest, NewestFiftyFirstAndSelected) {
    TransactionLog &log = directory->Transactions();
    for (int i = 0; i < 60; ++i) {
        char code[11];
        std::snprintf(code, sizeof code, "C%04d", i);
        // Only the last entry carries a result, so finding -12 in the first row confirms that the
        // whole row comes from the newest entry.
        std::string line = LogLine("L-BIB", "20240305", "0930", code, i == 59 ? "-12" : "   ", "Patrons",
                                   "Patron read");
        log.Append(line.data(), line.size());
    }
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *list = dynamic_cast<AListBox *>(d.Control(TransLogWindow::kList));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Count(), 50);
        EXPECT_EQ(d.Selection(TransLogWindow::kList), 0);
        std::string newest, oldest;
        list->GetLine(&newest, 0);
        list->GetLine(&oldest, 49);
        const char *n = newest.c_str();
        EXPECT_EQ(ScreenLineSegmentText(n, 0), "L-BIB");
        EXPECT_EQ(ScreenLineSegmentText(n, 1), dates->FormatDate("20240305"));
        EXPECT_EQ(ScreenLineSegmentText(n, 2), dates->FormatTime("0930"));
        EXPECT_EQ(ScreenLineSegmentText(n, 3), "C0059");
        // The window's columns do not follow the order of the log record: the service comes before
        // the module, and the result moves to the end.
        EXPECT_EQ(ScreenLineSegmentText(n, 4), "Patron read");
        EXPECT_EQ(ScreenLineSegmentText(n, 5), "Patrons");
        EXPECT_EQ(ScreenLineSegmentText(n, 6), "-12");
        // Row 0 is entry 59, so row 49 is entry 59 - 49 = 10; entries 0 to 9 are left out.
        EXPECT_EQ(ScreenLineSegmentText(oldest.c_str(), 3), "C0010");
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(ShowTransLogWindow(nullptr), 0);
}

}  // namespace
