// The mail compose dialog on the wx back end under Xvfb: opened from a mail-address edit's
// text, a mail typed and sent to a recording aiosmtpd peer, and a screenshot of the filled
// dialog kept among the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client/core/settings.h"
#include "client/mail/tests/mail_support.h"
#include "client/printing/dialogs/mailer_dialog.h"
#include "client/printing/print_utility.h"
#include "client/text/text_resources.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

// Runs the compose dialog once through a real window system, where painting, focus and the
// screenshot can fail in ways the headless tests do not show.
TEST(PrintDialogsWxSmoke, ComposeAndSend) {
    TempDir dir;
    UseRoots(dir);
    std::string source = KV_SOURCE_DIR;
    fs::copy(source + "/client/resources/install", InstallRoot(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    SetResourceFolder(source + "/client/resources");
    TextResources texts;
    SetCurrentTextResources(&texts);
    fs::create_directories(dir.File("peer"));
    SmtpPeer peer(dir.File("peer"));
    ASSERT_TRUE(peer.ok());
    WriteCommonSetting("Mail", "MailServer", ("127.0.0.1:" + std::to_string(peer.port())).c_str());
    WriteCommonSetting("Mail", "UseSecureSMTP", "Y");
    WriteCommonSetting("Mail", "FromAddress", "desk@library.test");
    WriteCommonSetting("Mail", "BccAddress", "archive@library.test");
    {
        // The inner block destroys the dialog, the print utility, the driver and the app, in that
        // order, before the texts and the roots they use are taken away below.
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        PrintUtility print;
        MailerDlg dlg(nullptr, "reader@example.test", print);
        int code = driver.RunModal(dlg, nullptr, [&](UiTestDriver &d) {
            d.TypeInto(MailerDlg::kSubject, "Your loans");
            d.FocusOn(MailerDlg::kBody);
            d.TypeInto(MailerDlg::kBody, "Two items are due on Friday.");
            // Lets the pending events, painting included, run before the picture is taken.
            app.RunUntilIdle();
            // The title follows the subject when the focus leaves that field, which the FocusOn
            // above caused.
            EXPECT_EQ(dlg.Text(), "Mail: Your loans");
            EXPECT_TRUE(d.Enabled(IDOK));
            std::string png = Artifact("printing_mailer_dialog.png");
            EXPECT_TRUE(app.Backend().Capture(dlg, png));
            // A missing file counts as 0 bytes and fails the check; calling file_size on it would
            // throw instead.
            EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 500u);
            d.Press(IDOK);
        });
        EXPECT_EQ(code, IDOK);
        for (const auto &t : driver.Unexpected())
            ADD_FAILURE() << "unexpected box: " << t;
    }
    EXPECT_TRUE(fs::exists(dir.File("peer/1.eml")));
    std::string env = ReadBytes(dir.File("peer/1.env"));
    // The blind copy has to show up among the envelope's recipients.
    EXPECT_NE(env.find("archive@library.test"), std::string::npos);
    // texts is a local of this test, so the global pointer to it is cleared before it goes out of
    // scope.
    SetCurrentTextResources(nullptr);
    ClearRoots();
}

} // namespace
