// The loan desk over recorded C0441 replies, for what the demo Server does not answer: an item
// on loan that Server returned first (RETURN-ALLOWED and RETURN-DONE), a loan refused by its
// LOAN-ENABLED flag, the failed codes of a refusal merged into the override and sent with "Y",
// and a second refusal of the override. The main paths run on the real Server in
// loan_desk_server_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/loan_session.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/request_base.h"
#include "client/requests/tests/request_support.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "server/foundation/mem.h"

namespace fs = std::filesystem;

namespace {

struct Flag {
    const char *name, *value, *text;
};

// A C0441 reply as Server writes it: the status, the flags, the override right, the failed
// codes, the loan line and the check lines.
std::string Loan(int status, const std::vector<Flag> &flags, const char *permission, const std::string &codes,
                 const std::vector<std::string> &loanLines, const std::vector<std::string> &errorLines) {
    static C0441Message m{};
    IFC_IniC0441(&m);
    ServerHeader(m.header, "C0441", status);
    m.no_flags = int32_t(flags.size());
    for (size_t i = 0; i < flags.size(); ++i) {
        std::snprintf(m.flag_line[i].flag_name, sizeof m.flag_line[i].flag_name, "%s", flags[i].name);
        std::snprintf(m.flag_line[i].flag_val, sizeof m.flag_line[i].flag_val, "%s", flags[i].value);
        std::snprintf(m.flag_line[i].flag_text, sizeof m.flag_line[i].flag_text, "%s", flags[i].text);
    }
    std::snprintf(m.over_permission, sizeof m.over_permission, "%s", permission);
    std::string list = codes + std::string(162 - codes.size(), '0');
    std::snprintf(m.buf_error, sizeof m.buf_error, "%s", list.c_str());
    m.doc_number = 12;
    m.item_sequence = 1;
    std::string loans, errors;
    for (const std::string &line : loanLines) loans += Entry(line);
    for (const std::string &line : errorLines) errors += Entry(line);
    m.no_loan_lines = int32_t(loanLines.size());
    m.no_error_lines = int32_t(errorLines.size());
    if (!loans.empty()) MEM_DataMoveX(&m.loan_lines, uint32_t(loans.size()), 1024, loans.data());
    if (!errors.empty()) MEM_DataMoveX(&m.error_lines, uint32_t(errors.size()), 1024, errors.data());
    std::string reply = Written(m, IFC_PutC0441);
    MEM_DataFree(&m.loan_lines);
    MEM_DataFree(&m.error_lines);
    return reply;
}

const std::vector<Flag> kLendable = {{"LOAN-ENABLED", "Y", ""}};
// A loan line with its key: document 9, sequence 6, patron id 12, 30 more, due date and hour.
const std::string kLine = "B-1 Title" + std::string(1, '\x1f') + "000000012000001" + "00000000004!" +
                          std::string(30, ' ') + "202403011800A";

class LoanDeskReplies : public RecordedCallTest {
protected:
    void SetUp() override {
        RecordedCallTest::SetUp();
        root = fs::temp_directory_path() / ("kv-lender-loandesk-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root + "/install/lender/tab");
        fs::create_directories(root + "/data/lender/tab");
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root + "/install",
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        SetProgramNumber(3);
        SetInstallRoot(root + "/install");
        SetDataRoot(root + "/data");
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/lender/resources");
        std::ofstream(root + "/install/lender/tab/ZadIvi.ini") << "[Loan]\nOverrideAsDefault=Y\n";
        context = std::make_unique<LenderContext>();
        context->library = "L-PAT";
        context->patronId = "00000000004!";
        context->itemBarcode = "B-1";
        SetCurrentLenderContext(context.get());
        settings = std::make_unique<LenderSettings>();
        ASSERT_TRUE(parent.Create(nullptr, 1, {0, 0, 900, 600}, "frame"));
        app.SetMainWindow(&parent);
        ASSERT_TRUE(desk.CreateForm(&parent, {0, 0, 900, 300}));
        RequestC0441::Instance()->ClearOverrides();
    }
    void TearDown() override {
        for (const auto &text : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver.Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        desk.Destroy();
        app.SetMainWindow(nullptr);
        parent.Destroy();
        settings.reset();
        SetCurrentLenderContext(nullptr);
        context.reset();
        RequestRegistry::DeleteAll();
        SetProgramResourceFolder("");
        SetDataRoot("");
        SetInstallRoot("");
        fs::remove_all(root);
        RecordedCallTest::TearDown();
    }
    int Lines() { return desk.GetAListBox(LoanSession::kLoans)->Count(); }

    std::string root;
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiTestDriver driver{app};
    UiFrameWindow parent;
    std::unique_ptr<LenderContext> context;
    std::unique_ptr<LenderSettings> settings;
    LoanSession desk;
};

// An item on loan that Server returned first is lent and booked; without RETURN-DONE it is
// refused; a refusal by LOAN-ENABLED shows the flag's code and text.
TEST_F(LoanDeskReplies, FlagsOfTheReplyDecide) {
    RecordedReplies().push_back(Loan(0,
                                     {{"LOAN-ENABLED", "Y", ""}, {"ON-LOAN", "Y", ""}, {"RETURN-ALLOWED", "Y", ""},
                                      {"RETURN-DONE", "Y", ""}},
                                     "Y", "00", {kLine}, {}));
    desk.LoanItem();
    EXPECT_EQ(Lines(), 1) << "booked";
    EXPECT_EQ(settings->Loans().Count(), 1);

    driver.ExpectBox("its return failed", IDOK);
    RecordedReplies().push_back(
        Loan(0, {{"LOAN-ENABLED", "Y", ""}, {"ON-LOAN", "Y", ""}, {"RETURN-ALLOWED", "Y", ""}}, "Y", "00", {kLine}, {}));
    desk.LoanItem();
    EXPECT_EQ(Lines(), 1);

    driver.ExpectBox("may not be lent: 03 Status 03 may not be lent", IDOK);
    RecordedReplies().push_back(Loan(0, {{"LOAN-ENABLED", "N", "03   Status 03 may not be lent"}}, "Y", "00", {kLine}, {}));
    desk.LoanItem();
    EXPECT_EQ(Lines(), 1);
    EXPECT_EQ(settings->Loans().Count(), 1);
}

// The override merges the refusal's codes into those already granted, sends them with "Y"
// and books the loan; a second refusal shows the error and no new check list.
TEST_F(LoanDeskReplies, TheOverrideSendsTheMergedCodesWithY) {
    RequestC0441::Instance()->MergeOverrides(OverrideList::FromText("010122"));
    RecordedReplies().push_back(Loan(20, kLendable, "Y", "020115" "0122", {}, {"Checks", "Status 03 may not be lent",
                                                                              "Age"}));
    desk.LoanItem();
    ASSERT_EQ(desk.CheckState(), LoanSession::kLoanChecks);
    EXPECT_EQ(desk.GetAListBox(LoanSession::kChecks)->Count(), 2) << "the caption line is left out";
    EXPECT_EQ(app.Focus(), desk.Item(LoanSession::kOverrideLoan)) << "OverrideAsDefault Y";
    RecordedReplies().push_back(Loan(0, kLendable, "Y", "00", {kLine}, {}));
    SentRequests().clear();
    desk.OnOverrideLoan();
    ASSERT_EQ(SentRequests().size(), 1u);
    const std::string merged = "02" "0122" "0115" + std::string(154, '0');
    EXPECT_NE(SentRequests()[0].find("Y" + merged), std::string::npos) << "force Y and the merged list";
    EXPECT_EQ(Lines(), 1);
    EXPECT_EQ(desk.CheckState(), LoanSession::kNoChecks);

    // Refused again on the override: the error, and the list of the first refusal stays alone.
    RecordedReplies().push_back(Loan(20, kLendable, "Y", "010148", {}, {"Checks", "Limit"}));
    desk.LoanItem();
    ASSERT_EQ(desk.CheckState(), LoanSession::kLoanChecks);
    driver.ExpectBox("", IDOK);
    RecordedReplies().push_back(Loan(20, kLendable, "Y", "010148", {}, {"Checks", "Limit", "More"}));
    desk.OnOverrideLoan();
    EXPECT_EQ(desk.GetAListBox(LoanSession::kChecks)->Count(), 1) << "no new check list";
    EXPECT_EQ(Lines(), 1);
}

}  // namespace
