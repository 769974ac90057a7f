// The brief cataloguing dialog over forms Server does not offer (recorded replies built from
// the layout), driven through the headless back end: twelve entries show ten rows and the two
// others go back as they came, a hidden entry is written with its label, three entries hide
// rows 4 to 10; and the reply-line list without its first line.
#include "client/shared/fast_catalogue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/shared/library_requests.h"
#include "client/shared/tests/shared_support.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace {

// One entry of a recorded form. Flag "H" hides its row, while rows with "N" and "Y" are shown. The
// pointers are not copied, so the strings must outlive the entry; the tests use literals.
struct Entry {
    const char *flag, *tag, *code, *label, *value;
};

// A GET reply: the header as sent, the fixed fields, the entries in their 50 slots.
std::string FormReply(const std::string &header, const std::vector<Entry> &entries, long record = 0) {
    std::string r = header + Pad("", 5) + Num(record, 9) + Num(record, 9) + Pad("", 10) +
                    Num(static_cast<long>(entries.size()), 4);
    // All 50 slots are written, the unused ones as 140 blanks (3 + 1 + 5 + 1 + 30 + 100), so the
    // four digits after them keep a fixed offset.
    for (size_t i = 0; i < 50; ++i) {
        if (i < entries.size()) {
            const Entry &e = entries[i];
            r += Pad("BIB", 3) + Pad(e.flag, 1) + Pad(e.tag, 5) + Pad(e.code, 1) + Pad(e.label, 30) +
                 Pad(e.value, 100);
        } else {
            r += Pad("", 140);
        }
    }
    return r + Num(0, 4);
}

// The value the request sent in entry i.
std::string SentValue(const std::string &request, int i) {
    // 33 bytes of fixed fields and the 4-digit count come before the entries, and 40 bytes of each
    // entry before its value. Entry 9 thus has its value at 37 + 1260 + 40 = 1337 after the
    // header.
    std::string v = request.substr(IFC_HDR_LEN + 33 + 4 + 140 * static_cast<size_t>(i) + 40, 100);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

// Runs the dialogs on the headless back end with Server's answers replaced by recorded ones.
// TearDown reads the unexpected boxes while the driver lives, then drops the driver before the app
// it refers to.
class FastCatalogue : public testing::Test {
protected:
    void SetUp() override {
        InstallRecordedCall();
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        CustomControl::RegisterWindowClass();
        RegisterListBoxKind();
    }
    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        CustomControl::UnregisterWindowClass();
        driver.reset();
        app.reset();
        UninstallRecordedCall();
    }
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
};

TEST_F(FastCatalogue, TwelveEntriesTenRowsAndAHiddenEntryWithItsLabel) {
    std::vector<Entry> entries = {{"N", "100", "a", "Author", ""}, {"H", "040", "a", "DEMO", ""}};
    // Entries 11 and 12, at indexes 10 and 11, carry a value but get no row, so the write must
    // take them from the form's reply.
    for (int i = 3; i <= 12; ++i)
        entries.push_back({"Y", "500", "a", "Note", i > 10 ? "from the form" : ""});
    // A first call to learn the header the requests carry.
    RequestResult out;
    RequestC0161::Instance()->Get(out, "L-BIB", "L-BIB", "FORM");
    std::string header = SentRequests().back().substr(0, IFC_HDR_LEN);
    // The first reply answers the dialog's own Get, the second its write, which brings back record
    // 4711. They are queued after the call above, which would otherwise use up the first.
    RecordedReplies().push_back(FormReply(header, entries));
    RecordedReplies().push_back(FormReply(header, entries, 4711));
    // Set before DoModal, which returns only after this handler has closed the dialog.
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(FastCatDlg::kLabels[0]), "Author");
        EXPECT_EQ(d.Text(FastCatDlg::kTags[0]), "100");
        EXPECT_EQ(d.Text(FastCatDlg::kCodes[0]), "a");
        EXPECT_FALSE(d.Control(FastCatDlg::kValues[1])->Visible()) << "the hidden entry";
        EXPECT_FALSE(d.Control(FastCatDlg::kLabels[1])->Visible());
        // Rows are not closed up around the hidden entry: row 2 still shows entry 2, and what is
        // typed in row 9 goes to entry 9.
        for (int row : {0, 2, 9})
            EXPECT_TRUE(d.Control(FastCatDlg::kValues[row])->Visible()) << row;
        d.TypeInto(FastCatDlg::kValues[0], "Quillon, Ada");
        d.TypeInto(FastCatDlg::kValues[9], "tenth");
        d.Press(IDOK);
    });
    int32_t record = 0;
    FastCatDlg dialog(nullptr, "L-BIB", "L-BIB", "FORM", &record);
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_EQ(record, 4711);
    const std::string &write = SentRequests().back();
    EXPECT_EQ(write.substr(10, 10), Pad("WRITE", 10));
    EXPECT_EQ(SentValue(write, 0), "Quillon, Ada");
    // The form gave this entry an empty value, so "DEMO" can only come from its label.
    EXPECT_EQ(SentValue(write, 1), "DEMO") << "written with its label";
    EXPECT_EQ(SentValue(write, 9), "tenth");
    EXPECT_EQ(SentValue(write, 10), "from the form") << "entries past the tenth as they came";
    EXPECT_EQ(SentValue(write, 11), "from the form");
}

TEST_F(FastCatalogue, ThreeEntriesHideTheOtherRows) {
    RequestResult out;
    RequestC0161::Instance()->Get(out, "L-BIB", "L-BIB", "FORM");
    std::string header = SentRequests().back().substr(0, IFC_HDR_LEN);
    RecordedReplies().push_back(FormReply(header, {{"N", "100", "a", "Author", ""},
                                                   {"N", "245", "a", "Title", ""},
                                                   {"Y", "260", "c", "Year", ""}}));
    driver->OnNextModal([&](UiTestDriver &d) {
        for (int row = 0; row < 3; ++row)
            EXPECT_TRUE(d.Control(FastCatDlg::kValues[row])->Visible()) << row;
        for (int row = 3; row < 10; ++row) {
            EXPECT_FALSE(d.Control(FastCatDlg::kValues[row])->Visible()) << row;
            EXPECT_FALSE(d.Control(FastCatDlg::kTags[row])->Visible()) << row;
        }
        d.Press(IDCANCEL);
    });
    // -1 is a value the dialog would not be expected to store, so finding it afterwards shows that
    // cancelling left the caller's record alone.
    int32_t record = -1;
    FastCatDlg dialog(nullptr, "L-BIB", "L-BIB", "FORM", &record);
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    EXPECT_EQ(record, -1);
}

TEST_F(FastCatalogue, ReplyLinesWithoutTheFirst) {
    // With the first line left out nothing remains to list, and OK is disabled. Pressing it must
    // not end the dialog, so the result is that of the Cancel that follows.
    const char *one[] = {"caption"};
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_TRUE(d.ListLines(ErrorListDlg::kList).empty());
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_FALSE(d.Control(ErrorListDlg::kHelpButton)->Visible());
        d.Press(IDOK); // disabled: nothing
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(RunErrorListDialog(nullptr, "ErrorList", one, 1, true, false, true, true, false), IDCANCEL);
    const char *three[] = {"caption", "first", "second"};
    // Starts at 0 and is filled while the dialog is open; the check after it therefore also fails
    // if the handler never ran. Three lines less the caption leave 2.
    size_t shown = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        shown = d.ListLines(ErrorListDlg::kList).size();
        EXPECT_FALSE(d.Control(IDCANCEL)->Visible());
        d.Press(IDOK);
    });
    EXPECT_EQ(RunErrorListDialog(nullptr, "ErrorList", three, 3, true, true, true, false, true), IDOK);
    EXPECT_EQ(shown, 2u);
}

} // namespace
