// The pattern link and template choices over recorded replies: a link reply of no record, of
// one and of two (the line to select), the templates and their entries, an entry request that
// fails and a template list Server does not serve. The link against the real Server runs in
// testing/tests/pattern_server_test.cpp.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/purveyor/serials/pattern_dialogs.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/requests/serials/pattern_requests.h"
#include "client/requests/tests/request_support.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "server/foundation/mem.h"

namespace fs = std::filesystem;

namespace {

// A screen line of one visible segment and the key after it.
std::string Line(const std::string &text, const std::string &key = "") {
    char head[8];
    // The count covers the text and 13 more characters but not the key. "Monthly" has 7
    // characters, so the line reads "001L0020100A00000Monthly" with the key straight after it.
    std::snprintf(head, sizeof head, "%04zu", 13 + text.size());
    return std::string("001L") + head + "100" + "A00000" + text + key;
}

// The library and record arguments fill the reply's own fields, apart from the keys within the
// lines. Tests that offer several records leave them at their defaults, so the choice must come
// from the selected line.
std::string LinkReply(const std::vector<std::string> &rows, int select, const char *library = "",
                      int32_t record = 0, int error = 0) {
    C0343Message m{};
    IFC_IniC0343(&m);
    ServerHeader(m.header, "C0343", error);
    // The error text is filled only for a refusal; it is the text the tests expect in the message
    // box.
    if (error != 0) std::snprintf(m.header.error_text, sizeof m.header.error_text, "No pattern record");
    m.line_number = select;
    std::snprintf(m.hol_library, sizeof m.hol_library, "%s", library);
    m.bib_doc_number = record;
    std::string lines;
    for (const std::string &r : rows) lines += Entry(r);
    // Counts the caption row as well, so a reply with no record to offer still has one line, while
    // a refusal built from no rows has none.
    m.no_lines = static_cast<int32_t>(rows.size());
    // With no rows the copy is skipped and the list stays as the initialiser left it.
    if (!lines.empty()) MEM_DataMoveX(&m.list_lines, static_cast<uint32_t>(lines.size()), 64, lines.data());
    std::string reply = Written(m, IFC_PutC0343);
    // The reply string is made first, since freeing the list takes away the lines it is written
    // from.
    MEM_DataFree(&m.list_lines);
    return reply;
}

// Serves both kinds of template reply, the list of templates and the entries of one template: they
// share this message and differ only in their rows.
std::string TemplateReply(const std::vector<std::string> &rows, int error = 0) {
    C0344Message m{};
    IFC_IniC0344(&m);
    ServerHeader(m.header, "C0344", error);
    if (error != 0) std::snprintf(m.header.error_text, sizeof m.header.error_text, "No templates here");
    std::string lines;
    for (const std::string &r : rows) lines += Entry(r);
    m.no_lines = static_cast<int32_t>(rows.size());
    if (!lines.empty()) MEM_DataMoveX(&m.list_lines, static_cast<uint32_t>(lines.size()), 64, lines.data());
    std::string reply = Written(m, IFC_PutC0344);
    MEM_DataFree(&m.list_lines);
    return reply;
}

// Gives each test a temporary install and data folder, a headless app and a driver. The tests
// queue their recorded replies in the order in which the dialogs will ask, and the tear-down fails
// a test for a box that was not expected as well as for an expected one that never came.
class PatternDialogs : public RecordedCallTest {
protected:
    void SetUp() override {
        RecordedCallTest::SetUp();
        // The process number keeps test processes running side by side out of each other's
        // folders; whatever an earlier process of the same number left there is removed next.
        root = (fs::temp_directory_path() / ("kv-pattern-dialogs-" + std::to_string(::getpid()))).string();
        fs::remove_all(root);
        fs::create_directories(root + "/install");
        fs::create_directories(root + "/data");
        // The install files are copied, so the install root is a folder of the test's own and not
        // the source tree.
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root + "/install",
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        SetProgramNumber(1);  // the purveyor's texts
        SetInstallRoot(root + "/install");
        SetDataRoot(root + "/data");
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/purveyor/resources");
    }
    void TearDown() override {
        for (const auto &text : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver.Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        // The requests are deleted and the folder settings reset before the folder itself is
        // removed, so no setting is left naming a folder that is gone.
        RequestRegistry::DeleteAll();
        SetProgramResourceFolder("");
        SetDataRoot("");
        SetInstallRoot("");
        fs::remove_all(root);
        RecordedCallTest::TearDown();
    }
    // Cuts a field out of the i-th request sent. Requests are counted from 0, and at() throws if
    // fewer were sent, which fails the test instead of reading past the end.
    static std::string Sent(size_t i, size_t offset, size_t width) { return SentRequests().at(i).substr(offset, width); }

    std::string root;
    UiApp app{std::make_unique<HeadlessBackend>()};
    // Declared after the app because it is built on it; members are destroyed in reverse order, so
    // the driver goes first.
    UiTestDriver driver{app};
};

TEST_F(PatternDialogs, OneOfferedRecordIsTakenWithoutTheDialog) {
    RecordedReplies() = {LinkReply({Line("Records"), Line("Pattern review", "L-BIB000004711")}, 0, "L-BIB", 4711)};
    // The out fields start with values that no reply holds, so a field that was not written shows
    // up in the checks.
    std::string library = "?";
    int32_t record = -1;
    int status = -1;
    // The choice is complete once the constructor returns: library and record are already filled,
    // and RunModal is not called.
    GetPatternLink dialog(nullptr, "L-BIB", 4711, true, &library, &record, &status);
    EXPECT_EQ(status, GetPatternLink::kTakenWithoutDialog);
    EXPECT_EQ(library, "L-BIB");
    EXPECT_EQ(record, 4711);
    ASSERT_EQ(SentRequests().size(), 1u);
    EXPECT_EQ(Sent(0, 10, 10), Pad("CHK-ALL", 10));
    // The number is sent as nine digits, followed by a five-digit and a three-digit field that are
    // zero in this form of the constructor.
    EXPECT_EQ(Sent(0, 2255, 17), "000004711" "00000" "000");
}

TEST_F(PatternDialogs, SeveralOrNoRecordsOpenTheListAtTheLineToSelect) {
    // Two records, the second to select; a subscription's sub-function without the check.
    RecordedReplies() = {LinkReply({Line("Records"), Line("Title", "L-BIB000004711"),
                                    Line("Holdings", "L-HOL000000077")},
                                   2)};
    std::string library = "?";
    int32_t record = -1;
    int status = -1;
    {
        // The longer constructor adds the numbers 3 and 1, which leave as "00003" and "001" after
        // the nine digits of 4711.
        GetPatternLink dialog(nullptr, "L-BIB", 4711, 3, 1, false, &library, &record, &status);
        ASSERT_EQ(status, 0);
        int end = driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            EXPECT_EQ(d.ListLines(GetPatternLink::kList).size(), 2u);
            EXPECT_EQ(d.Selection(GetPatternLink::kList), 1) << "the reply's line 2";
            EXPECT_TRUE(d.Enabled(IDOK));
            d.DoubleClickListLine(GetPatternLink::kList, 1);
        });
        EXPECT_EQ(end, IDOK) << "a double click ends with its line";
    }
    EXPECT_EQ(library, "L-HOL");
    EXPECT_EQ(record, 77);
    EXPECT_EQ(Sent(0, 10, 10), Pad("SUBSC", 10));
    EXPECT_EQ(Sent(0, 2255, 17), "000004711" "00003" "001");

    // No record: the list is empty and OK stays disabled; Cancel leaves the out fields.
    RecordedReplies() = {LinkReply({Line("Records")}, 0)};
    library = "?";
    record = -1;
    {
        GetPatternLink dialog(nullptr, "L-BIB", 4711, true, &library, &record, &status);
        ASSERT_EQ(status, 0);
        int end = driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            EXPECT_TRUE(d.ListLines(GetPatternLink::kList).empty());
            EXPECT_FALSE(d.Enabled(IDOK));
            d.Press(IDOK);  // disabled: nothing happens
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(end, IDCANCEL);
    }
    EXPECT_EQ(library, "?");
    EXPECT_EQ(record, -1);

    // A refusal is shown on the parent and is the status; no dialog.
    RecordedReplies() = {LinkReply({}, 0, "", 0, 12)};
    // The box has to be announced before the constructor runs, as the request is made and its
    // failure shown in there. The header's error 12 comes back as the status.
    driver.ExpectBox("No pattern record", IDOK);
    GetPatternLink failed(nullptr, "L-BIB", 4711, true, &library, &record, &status);
    EXPECT_EQ(status, 12);
}

TEST_F(PatternDialogs, TemplateAndEntryChosenOrRefused) {
    // The replies are used up in this order: the templates, the entries of the first one, two
    // refusals for the second one (a click, then a double click), and the first one's entries
    // again. Adding a step that selects a template needs a further reply in the right place.
    RecordedReplies() = {TemplateReply({Line("Templates"), Line("Monthly", "MONTHLY"), Line("Quarterly", "QUARTERLY")}),
                         TemplateReply({Line("Entries"), Line("v. no.", "CAPTX0006v.;no.")}),
                         TemplateReply({}, 12),
                         TemplateReply({}, 12),
                         TemplateReply({Line("Entries"), Line("v. no.", "CAPTX0006v.;no.")})};
    std::string code = "?", text = "?";
    int status = -1;
    GetPatternTemplate dialog(nullptr, "L-BIB", 1, &code, &text, &status);
    ASSERT_EQ(status, 0);
    int end = driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(d.ListLines(GetPatternTemplate::kTemplates).size(), 2u);
        // The first template's entries are there without a click, so opening the dialog has
        // already used the second reply.
        EXPECT_EQ(d.ListLines(GetPatternTemplate::kEntries).size(), 1u) << "the first template's entries";
        EXPECT_EQ(dialog.TemplateKey(), "MONTHLY");
        EXPECT_TRUE(d.Enabled(IDOK));
        // The second template's entries fail: the list empties and OK is disabled.
        d.ExpectBox("No templates here", IDOK);
        d.ClickListLine(GetPatternTemplate::kTemplates, 1);
        EXPECT_TRUE(d.ListLines(GetPatternTemplate::kEntries).empty());
        EXPECT_FALSE(d.Enabled(IDOK));
        // The double click asks for the entries once more and is refused again, so a second box
        // must be announced.
        d.ExpectBox("No templates here", IDOK);
        d.DoubleClickListLine(GetPatternTemplate::kTemplates, 1);  // no entry: stays open
        EXPECT_FALSE(d.Enabled(IDOK));
        // Going back to the first template asks the server again instead of reusing the earlier
        // entries; that is the fifth request counted below, and with an entry in the list OK is
        // enabled again.
        d.ClickListLine(GetPatternTemplate::kTemplates, 0);
        EXPECT_TRUE(d.Enabled(IDOK));
        TrackingSize min = dialog.MinimumTrackingSize();
        EXPECT_GT(min.width, 100);
        EXPECT_GT(min.height, 30);
        d.Press(IDOK);
    });
    EXPECT_EQ(end, IDOK);
    EXPECT_EQ(code, "CAPTX");
    EXPECT_EQ(text, "v.;no.");
    ASSERT_EQ(SentRequests().size(), 5u);
    EXPECT_EQ(Sent(0, 10, 10), Pad("LIST", 10));
    EXPECT_EQ(Sent(1, 10, 10), Pad("FILE-LIST", 10));
    // The template's key is sent padded to 200 characters, so the comparison also covers the
    // blanks after "MONTHLY".
    EXPECT_EQ(Sent(1, 2255, 200), Pad("MONTHLY", 200));
    EXPECT_EQ(Sent(1, 2458, 5), Pad("LVLX", 5));
    // The request that was refused still carried the key of the template clicked, which shows that
    // the selection had moved before the failure.
    EXPECT_EQ(Sent(2, 2255, 200), Pad("QUARTERLY", 200));

    // A server without the code: the failure is shown and the dialog is not to be opened.
    RecordedReplies() = {TemplateReply({}, 99)};
    driver.ExpectBox("No templates here", IDOK);
    GetPatternTemplate unserved(nullptr, "L-BIB", 0, &code, &text, &status);
    EXPECT_EQ(status, 99);
}

}  // namespace
