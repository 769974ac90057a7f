// The record editor frame on the wx back end under Xvfb: demo titles 1 and 2 of L-BIB from the
// real Server side by side in multi-editor mode, first as editors, then as their trees of linked
// records; the screenshot of the two tree columns is kept among the build's test artifacts.
#include <gtest/gtest.h>

#include <memory>

#include "apps/registrar/editor/editor_frame.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/text/text_resources.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/dialog.h"
#include "client/ui/picture.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace {

// Loads two records into the two columns of one frame, switches the frame from editors to trees,
// and checks the split, the tree roots and a saved screenshot. The server and the program settings
// come first, because the editors load through the logged-in session. The window part runs in an
// inner block, so the application object is gone before the server is closed.
TEST(RecordEditorFrameWx, TwoDemoRecordsSideBySide) {
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_registrar_frame_wx_", true));
    ASSERT_TRUE(server.Start(ClientServerSetup(), 2)) << server.Errors();
    server.LogIn(2, "CATALOGUER", "DEMO-CAT");
    ASSERT_EQ(WriteProgramSetting("OffLine", "OffLine", "N"), 1);
    // Written before the settings object and the frame are created; the check of multiEditor below
    // depends on it.
    ASSERT_EQ(WriteProgramZadIviSetting("Editor", "MultiEditor", "Y"), 1);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        TextResources texts;
        SetCurrentTextResources(&texts);
        auto settings = std::make_unique<RegistrarSettings>();
        SetCurrentRegistrarSettings(settings.get());
        settings->currentLibrary = "L-BIB";

        UiFrameWindow main;
        ASSERT_TRUE(main.Create(nullptr, 0, {20, 20, 920, 520}, "Record editors"));
        auto frame = std::make_unique<RecordEditorFrame>();
        ASSERT_TRUE(frame->Create(&main, 1, {0, 0, 900, 500}));
        main.Show(true);
        EXPECT_TRUE(settings->multiEditor);
        RecordDocument docs[2];
        for (int column = 0; column < 2; ++column) {
            RecordEditor *editor = frame->EditorOf(column);
            editor->SetDocument(&docs[column]);
            // Column 0 loads record 1 and column 1 record 2, the numbers the tree roots are
            // compared with later.
            ASSERT_EQ(editor->LoadDocument(4, "", "L-BIB", column + 1), 1)
                << LastRequestResult.error_code << " " << LastRequestResult.error_text;
            editor->ViewHook();
            editor->RefreshAll();
        }
        // Two equal columns share the frame's width of 900.
        EXPECT_EQ(frame->Splitter().ColumnWidth(0), 450);
        settings->editorView = false;
        frame->SwitchPresentation();
        for (int column = 0; column < 2; ++column) {
            EditorTree *tree = frame->TreeOf(column);
            // More than one item means the root has at least one linked record under it.
            ASSERT_GT(tree->TreeItems().size(), 1u) << column;
            EXPECT_EQ(frame->Splitter().GetPane(0, column), tree);
            EXPECT_EQ(tree->TreeItems()[0].text, "L-BIB - " + std::to_string(column + 1));
        }

        SettleNative(app);
        UiImage shot;
        ASSERT_TRUE(SaveShot(app, main, "registrar_wx_record_editor_frame.png", &shot));
        EXPECT_GE(shot.width, 900);
        // Message boxes the test did not expect are reported as failures here, while the driver
        // still exists.
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        // The frame goes before its parent window, and the global pointers are cleared before the
        // settings and texts they point to leave scope.
        frame.reset();
        main.Destroy();
        SetCurrentRegistrarSettings(nullptr);
        SetCurrentTextResources(nullptr);
    }
    server.Close();
}

}  // namespace
