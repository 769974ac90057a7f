// Registrar's screens on the wx back end under Xvfb against the demo Server: title 1 open in the
// record editor, every node of the three pages' trees chosen and each tab of what it shows,
// audited as the headless walk audits them, a screenshot of each among the build's test
// artifacts; the record editor's descriptions checked as wx measures them, and the critical and
// warning lines of GTK on the way counted: none.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/frame/item_tree.h"
#include "apps/registrar/frame/registrar_frame.h"
#include "apps/registrar/frame/registrar_wiring.h"
#include "apps/registrar/frame/testing/tests/registrar_test_support.h"
#include "client/core/settings.h"
#include "client/search/search_panes.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/frame/transfer_dialog.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/screen_audit.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

TEST(RegistrarScreensWx, EveryScreenShownWithoutGtkComplaints) {
    UseRegistrarRuntimeFolder("screens-wx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_registrar_screens_wx_", true));
    ASSERT_TRUE(server.Start(RegistrarServerSetup(), 2)) << server.Errors();
    InstallRegistrarClientFiles();
    WriteRegistrarIni("N");
    WriteCommonSetting("Main", "DataBaseAutoSelect", "Y");
    WriteCommonSetting("Date_Format", "DateSequence", "dmy");
    WriteCommonSetting("Date_Format", "DateSeparator", ".");
    PrepareWxCataloguingClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WireRegistrarServices();
        RegistrarMainFrame frame;
        app.SetMainWindow(&frame);
        driver.OnNextModal([](UiTestDriver &d) {
            d.TypeInto(LoginDialog::kUser, "CATALOGUER");
            d.TypeInto(LoginDialog::kPassword, "DEMO-CAT");
            // The two transfers of the print templates that the connection starts on wx wait
            // for their first tick each.
            auto tick = [](UiTestDriver &t) {
                auto *dialog = dynamic_cast<UiDialog *>(t.Window());
                EXPECT_TRUE(dialog && dialog->TemplateId() == FileTransferDialog::kTemplate);
                CurrentUi()->AdvanceClock(1);
            };
            d.OnNextModal([tick](UiTestDriver &t) {
                t.OnNextModal(tick);
                tick(t);
            });
            d.Press(IDOK);
        });
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        frame.OpenRecord(RegistrarMainFrame::kOpenKindNumber, "", "L-BIB", 1, 0);
        SettleNative(app);
        ASSERT_NE(frame.RecordPanes(), nullptr);
        RecordEditor *editor = frame.RecordPanes()->GetActiveEditor();
        ASSERT_NE(editor, nullptr);

        // The record editor on title 1, kept under a name of its own: each field's description
        // as wx draws it keeps to its cells left of the tag, in its row, the Leader's too.
        frame.SelectMainTabPage(MainTabStrip::kRecordPage, -1);
        SettleNative(app);
        app.Paint(&editor->Canvas());
        EXPECT_TRUE(SaveShot(app, frame, "registrar_screen_record_editor_title_1.png"));
        {
            UiPainter &painter = PainterOf(editor->Canvas());
            const int left = editor->InfoColumn() * editor->cellWidth;
            const int right = left + RecordEditor::kDescriptionCells * editor->cellWidth;
            EXPECT_LE(right, editor->TagColumn() * editor->cellWidth);
            int descriptions = 0;
            bool leader = false;
            for (const UiPainter::Op &op : painter.Ops()) {
                if (op.what != "text" || op.rect.left < left || op.rect.left >= right) continue;
                const int row = op.rect.top / editor->cellHeight;
                SCOPED_TRACE(op.text);
                EXPECT_TRUE(op.clipped && op.clip.left >= left && op.clip.right <= right);
                EXPECT_GE(op.rect.top, row * editor->cellHeight);
                EXPECT_GE(op.rect.top, 0);
                // Measured by wx in the font it is drawn in.
                EXPECT_LE(op.rect.left + painter.TextWidth(op.text), right);
                if (row == 0 && op.text == "Leader") leader = true;
                ++descriptions;
            }
            EXPECT_TRUE(leader);
            EXPECT_GE(descriptions, 8);
        }

        std::vector<UiAuditFinding> findings;
        int screens = 0, shots = 0;
        auto shoot = [&](const std::string &name) {
            SettleNative(app);
            if (SaveShot(app, frame, "registrar_screen_" + ScreenFileName(name) + ".png")) ++shots;
            else ADD_FAILURE() << "no screenshot of " << name;
            for (const std::string &cut : ScrolledTexts(frame)) ADD_FAILURE() << name << ": text cut, " << cut;
            std::fprintf(stderr, "registrar (wx): %s shown, %d GTK lines so far\n", name.c_str(), WxGtkProblemCount());
        };
        ABaseSwitchTree *trees[] = {frame.Search(), frame.Records(), frame.Items()};
        for (int page = 0; page < 3; ++page) {
            ABaseSwitchTree *tree = trees[page];
            if (!tree) continue;
            for (size_t i = 0; i < tree->TreeItems().size(); ++i) {
                frame.SelectMainTabPage(page, tree->ItemCommand(int(i)));
                const std::string screen = "page " + std::to_string(page) + " " + tree->TreeItems()[i].text;
                for (auto &f : AuditScreenTabs(app, frame, screen, &screens, shoot)) findings.push_back(f);
            }
        }
        for (const auto &f : findings) std::printf("%s\n", FormatAuditFinding("registrar", f).c_str());
        std::printf("registrar (wx): %d screens walked, %d screenshots, %zu findings, %d GTK lines\n", screens,
                    shots, findings.size(), WxGtkProblemCount());
        EXPECT_GE(screens, 5);
        EXPECT_EQ(shots, screens);
        for (const auto &f : AuditUnlisted("registrar", findings, ScreenExceptionsTable()))
            ADD_FAILURE() << FormatAuditFinding("registrar", f);
        EXPECT_EQ(WxGtkProblemCount(), 0) << "GTK logged critical or warning lines (above on standard error)";
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        for (const auto &record : frame.RecordPanes()->Records()) record->savedFlag = true;
        frame.Destroy();
    }
    UnwireRegistrarServices();
    EndWxClient(server);
}
