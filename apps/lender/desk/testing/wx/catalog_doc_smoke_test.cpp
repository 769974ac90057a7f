// The quick cataloguing form on the wx back end under Xvfb, opened from its template over a
// recorded C0402 GET: the brief-record rows of the reply with the rows past them hidden, the
// item on the second screen with the row captions of window.dat; a screenshot of each screen
// among the build's test artifacts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/lender/desk/catalog_doc.h"
#include "apps/lender/desk/lender_context.h"
#include "client/core/settings.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/request_base.h"
#include "client/requests/tests/request_support.h"
#include "client/transport/server_connection.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/tests/client_folders.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

// Three entries: author, the required title and a hidden one.
std::string FormReply() {
    // The message is static and so shared between calls; it is initialised again before each fill.
    static C0402Message m{};
    IFC_IniC0402(&m);
    ServerHeader(m.header, "C0402");
    // The three arrays run in parallel with form_lines: index 1 gives label "Title", flag "N" and
    // tag "245", which the test reads back as kLabels[1] and kCodes[1]. Reordering one array alone
    // breaks that match.
    const char *labels[] = {"Author", "Title", "Source"};
    const char *flags[] = {"Y", "N", "H"};
    const char *tags[] = {"100", "245", "590"};
    // Must agree with the loop bound and the array lengths; with 3 entries, row index 3 is the
    // first without one.
    m.no_form_lines = 3;
    for (int i = 0; i < 3; ++i) {
        C0402Message::FormLinesEntry &e = m.form_lines[i];
        std::snprintf(e.record_type, sizeof e.record_type, "%s", "BIB");
        std::snprintf(e.optional, sizeof e.optional, "%s", flags[i]);
        std::snprintf(e.tag, sizeof e.tag, "%s", tags[i]);
        std::snprintf(e.subfield, sizeof e.subfield, "%s", "a");
        std::snprintf(e.label, sizeof e.label, "%s", labels[i]);
    }
    // Shown on the item screen, where the test reads it back through kNoteLender.
    std::snprintf(m.fa94, sizeof m.fa94, "%s", "Catalogued at the desk");
    return Written(m, IFC_PutC0402);
}

TEST(LenderCatalogDocWx, FormOpensFromItsTemplate) {
    const TestClientFolders folders("kv-lender-catdoc-wx-", 3, "lender", "lender/tab");
    LoginState login;
    login.userName = "CLERK";
    login.password = "SECRET";
    SetLoginState(login);
    InstallRecordedCall();
    // Queued before the dialog exists, so the form's GET finds its answer waiting.
    RecordedReplies().push_back(FormReply());
    {
        // The inner block destroys the dialog, driver and app before the recorded call is
        // uninstalled and the login state is reset.
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        LenderContext context;
        context.library = "L-PAT";
        SetCurrentLenderContext(&context);
        CatalogDoc dialog(nullptr, "L-PAT", nullptr, nullptr);
        ASSERT_EQ(dialog.StartStatus(), 0);
        EXPECT_EQ(driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            SettleNative(app);
            EXPECT_EQ(d.Text(CatalogDoc::kLabels[1]), "Title");
            EXPECT_EQ(d.Text(CatalogDoc::kCodes[1]), "245");
            // These two rows are hidden for different reasons: index 2 has an entry flagged "H",
            // index 3 has no entry at all.
            EXPECT_FALSE(d.Control(CatalogDoc::kValues[2])->Visible()) << "the hidden entry";
            EXPECT_FALSE(d.Control(CatalogDoc::kValues[3])->Visible()) << "a row past the entries";
            // The typed title gives Cancel something to discard; the request count at the end
            // shows that it was not sent.
            d.TypeInto(CatalogDoc::kValues[1], "A title typed at the desk");
            EXPECT_TRUE(SaveShot(app, dialog, "lender_wx_catalog_doc_title.png"));
            dialog.GoToScreen(1, 0, 0);
            SettleNative(app);
            EXPECT_TRUE(d.Control(CatalogDoc::kBarcode)->Visible());
            // This caption is not in the recorded reply, unlike the note checked next.
            EXPECT_EQ(d.Text(CatalogDoc::kItemLabels[2]), "Barcode");
            EXPECT_EQ(d.Text(CatalogDoc::kNoteLender), "Catalogued at the desk");
            EXPECT_TRUE(SaveShot(app, dialog, "lender_wx_catalog_doc_item.png"));
            d.Press(IDCANCEL);
        }), IDCANCEL);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        // The global pointer refers to a local of this block, so it is cleared before that local
        // goes away.
        SetCurrentLenderContext(nullptr);
    }
    UninstallRecordedCall();
    // The one request is the GET that filled the form.
    EXPECT_EQ(SentRequests().size(), 1u) << "a Cancel before any WRITE sends nothing";
    SetLoginState(LoginState());
    RequestRegistry::DeleteAll();
}

}  // namespace
