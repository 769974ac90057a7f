// The desk options and the extension dialog on the wx back end under Xvfb: each opened from
// its template with the settings' values shown, a screenshot of each among the build's test
// artifacts, and the options' Cancel leaving the file as it was. The hold dialogs that open
// without Server (the deletion letter's note, the bulk deletion) likewise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "apps/lender/desk/desk_options.h"
#include "apps/lender/desk/hold_letters.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/renewals.h"
#include "apps/lender/patron/hold_delete.h"
#include "client/core/settings.h"
#include "client/shared/fast_catalogue.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/request_base.h"
#include "client/ui/resources.h"
#include "client/ui/screen_audit.h"
#include "client/ui/test_driver.h"
#include "client/ui/tests/client_folders.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LenderDialogsWx, OptionsAndExtensionShowTheirValues) {
    const TestClientFolders folders("kv-lender-dialogs-wx-", 3, "lender", "lender/tab");
    const std::string &root = folders.Root();
    const std::string file = root + "/data/lender/tab/ZadIvi.ini";
    std::ofstream(file) << "[Loan]\nPrintReceipt=1\nCirculationNote=Y\n";
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        LenderContext context;
        context.library = "L-PAT";
        SetCurrentLenderContext(&context);
        LenderSettings settings;
        const std::string before = ReadAll(file);
        {
            LoanOptions dialog(nullptr);
            EXPECT_EQ(driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
                SettleNative(app);
                EXPECT_EQ(d.Checked(LoanOptions::kSingle), 1);
                EXPECT_EQ(d.Checked(LoanOptions::kNote), 1);
                EXPECT_EQ(d.Checked(LoanOptions::kOnHold), 0);
                EXPECT_EQ(d.Text(LoanOptions::kNote), "Circulation note");
                EXPECT_TRUE(SaveShot(app, dialog, "lender_wx_loan_options.png"));
                d.Press(LoanOptions::kSession);
                d.Press(IDCANCEL);
            }), IDCANCEL);
        }
        EXPECT_EQ(settings.loanPrintReceipt, 1);
        EXPECT_EQ(ReadAll(file), before);
        {
            ReturnOptions dialog(nullptr);
            EXPECT_EQ(driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
                SettleNative(app);
                EXPECT_EQ(d.Checked(ReturnOptions::kNone), 1);
                EXPECT_EQ(d.Text(ReturnOptions::kHoldList), "Hold list");
                EXPECT_TRUE(SaveShot(app, dialog, "lender_wx_return_options.png"));
                d.Press(IDCANCEL);
            }), IDCANCEL);
        }
        C0445Message &m = RequestC0445::Instance()->Record().Msg();
        m.doc_number = 4;
        m.item_sequence = 2;
        std::strcpy(m.due_date, "20240315");
        std::strcpy(m.due_hour, "1800");
        // The demo's one date form, DD.MM.YYYY, as scripts/client-tree writes it.
        WriteCommonSetting("Date_Format", "DateSequence", "dmy");
        WriteCommonSetting("Date_Format", "DateSeparator", ".");
        {
            LoanExtend dialog(nullptr);
            EXPECT_EQ(driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
                SettleNative(app);
                EXPECT_FALSE(d.Text(LoanExtend::kDate).empty());
                for (const auto &cut : WxCutButtons(dialog)) ADD_FAILURE() << "new due date: " << cut;
                for (const auto &f : AuditScreen(dialog, "new due date")) ADD_FAILURE() << FormatAuditFinding("lender", f);
                EXPECT_TRUE(SaveShot(app, dialog, "lender_wx_loan_extend.png"));
                d.Press(IDCANCEL);
            }), IDCANCEL);
        }
        {
            // The renewal checks: Server's refusals listed under their heading line, OK to
            // renew all the same, Cancel.
            // Lines as Server sends them: one segment across the list's width (a segment head
            // cut short reads as no segment, a row drawn 1 px high with nothing in it).
            auto line = [](const std::string &text) {
                char head[32];
                std::snprintf(head, sizeof head, "001L%04zu100L01C01", text.size() + 13);
                return head + text;
            };
            const std::string rows[] = {line("Check"), line("Loan 1: the item is on hold for another patron"),
                                        line("Loan 2: the patron's loan limit is reached")};
            const char *const lines[] = {rows[0].c_str(), rows[1].c_str(), rows[2].c_str()};
            driver.OnNextModal([&](UiTestDriver &d) {
                SettleNative(app);
                EXPECT_EQ(d.Window()->Text(), "Renewal checks");
                EXPECT_EQ(d.ListLines(ErrorListDlg::kList).size(), 2u);
                // What wx draws: each refusal on a row of its own, tall enough for a line of
                // text and inked, one below the other, and nothing drawn below the last.
                UiWindow *list = d.Window()->FindChild(ErrorListDlg::kList);
                ASSERT_NE(list, nullptr);
                UiImage shown;
                ASSERT_TRUE(WxCaptureImage(*list, &shown));
                auto ink = [&](int top, int bottom) {
                    int n = 0;
                    for (int y = std::max(top, 2); y < std::min(bottom, shown.height - 2); ++y)
                        for (int x = 2; x < shown.width - 2; ++x) {
                            uint32_t px = shown.Pixel(x, y);
                            if ((px & 0xFF) < 0x80 && (px >> 8 & 0xFF) < 0x80 && (px >> 16 & 0xFF) < 0x80) ++n;
                        }
                    return n;
                };
                int last = 0;
                for (int row = 0; row < 2; ++row) {
                    UiRect r = list->ItemRect(row);
                    EXPECT_GE(r.Height(), 12) << "row " << row;
                    EXPECT_GE(r.top, last) << "row " << row;
                    EXPECT_GE(ink(r.top, r.bottom), 40) << "row " << row << " shows no text";
                    last = r.bottom;
                }
                EXPECT_EQ(ink(last + 1, shown.height), 0) << "something drawn below the rows";
                for (const auto &cut : WxCutButtons(*d.Window())) ADD_FAILURE() << "renewal checks: " << cut;
                for (const auto &f : AuditScreen(*d.Window(), "renewal checks")) ADD_FAILURE() << FormatAuditFinding("lender", f);
                EXPECT_TRUE(SaveShot(app, *d.Window(), "lender_wx_renewal_checks.png"));
                d.Press(IDCANCEL);
            });
            EXPECT_EQ(RunErrorListDialog(nullptr, "LoanRenewCheck", lines, 3, true, true, false, true, true), IDCANCEL);
        }
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        SetCurrentLenderContext(nullptr);
    }
    RequestRegistry::DeleteAll();
}

// The note's OK copies the typed text, at most 100 characters; the bulk deletion opens with
// its dates empty, Active checked and Wait not.
TEST(LenderDialogsWx, HoldDialogsOpenFromTheirTemplates) {
    const TestClientFolders folders("kv-lender-holds-wx-", 3, "lender", "lender/tab");
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        LenderContext context;
        context.library = "L-PAT";
        SetCurrentLenderContext(&context);
        char note[DeleteHoldNote::kNoteLength + 1] = "";
        {
            DeleteHoldNote dialog(nullptr, note);
            EXPECT_EQ(driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
                SettleNative(app);
                d.TypeInto(DeleteHoldNote::kNote, std::string(120, 'n'));
                EXPECT_TRUE(SaveShot(app, dialog, "lender_wx_hold_note.png"));
                d.Press(IDOK);
            }), IDOK);
        }
        EXPECT_EQ(std::string(note), std::string(100, 'n'));
        {
            DeleteHolds dialog(nullptr);
            EXPECT_EQ(driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
                SettleNative(app);
                EXPECT_EQ(d.Checked(DeleteHolds::kActive), 1);
                EXPECT_EQ(d.Checked(DeleteHolds::kWait), 0);
                EXPECT_TRUE(SaveShot(app, dialog, "lender_wx_delete_holds.png"));
                d.Press(IDCANCEL);
            }), IDCANCEL);
        }
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        SetCurrentLenderContext(nullptr);
    }
    RequestRegistry::DeleteAll();
}

}  // namespace
