// The special-character keyboard on the wx back end under Xvfb: demo title 1 of L-BIB from the
// real Server in the editor, the installed keyboard with its Latin and Arabic tabs below it; a
// key's click types into the title, then into the focused field of the title's 245 in the
// installed screen form. The screenshot of form and keyboard is kept among the test artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/record_field_form.h"
#include "apps/registrar/editor/vemba_keyboard.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/controls/custom_control.h"
#include "client/controls/unicode_edit.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/text/text_resources.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/dialog.h"
#include "client/ui/picture.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

TEST(KeyboardWx, AKeyTypesIntoADemoTitleAndItsScreenForm) {
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_registrar_keyboard_wx_", true));
    ASSERT_TRUE(server.Start(ClientServerSetup(), 2)) << server.Errors();
    server.LogIn(2, "CATALOGUER", "DEMO-CAT");
    ASSERT_EQ(WriteProgramSetting("OffLine", "OffLine", "N"), 1);
    const std::string install = std::string(KV_SOURCE_DIR) + "/client/resources/install/";
    for (const char *name : {"keyboard.ini", "keyboard.txt", "font.ini"})
        fs::copy_file(install + "vembacom/tab/" + name, BuildInstallCommonPath({"tab", name}),
                      fs::copy_options::overwrite_existing);
    // The captions of the form's buttons and its messages.
    for (const char *name : {"message.dat", "window.dat"}) {
        fs::copy_file(install + "vembacom/tab/eng/" + name, BuildInstallCommonPath({"tab", "eng", name}),
                      fs::copy_options::overwrite_existing);
        fs::copy_file(install + "registrar/tab/eng/" + name, BuildInstallProgramPath({"tab", "eng", name}),
                      fs::copy_options::overwrite_existing);
    }
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/registrar/resources");
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        CustomControl::RegisterWindowClass();
        TextResources texts;
        SetCurrentTextResources(&texts);
        auto settings = std::make_unique<RegistrarSettings>();
        SetCurrentRegistrarSettings(settings.get());
        settings->currentLibrary = "L-BIB";
        settings->offline = false;

        UiFrameWindow main;
        ASSERT_TRUE(main.Create(nullptr, 0, {20, 20, 920, 620}, "Special-character keyboard"));
        app.SetMainWindow(&main);
        UseRecordFieldForm();
        auto panes = std::make_unique<EditorPaneStack>();
        panes->SetParentWindow(&main);
        panes->Load(EditorPaneStack::kEntries, EditorPaneStack::kSection);
        ASSERT_EQ(panes->OpenDocument(4, "", "L-BIB", 1), 1) << LastRequestResult.error_text;
        RecordDocument *record = panes->Records().back().get();
        for (int i = 0; i < record->LineCount(); ++i)
            if (record->Line(i).substr(1, 3) == u"245") record->cursorLine = i;
        record->cursorColumn = 7;
        if (!app.InsertToggled()) app.ToggleInsert();
        const std::u16string before = record->Line(record->cursorLine);
        settings->keyboard = true;
        panes->ToggleKeyboard();
        VembaKeyboard *keyboard = panes->Keyboard();
        ASSERT_NE(keyboard, nullptr);
        keyboard->Move({0, 320, 900, 600});
        main.Show(true);
        ASSERT_EQ(keyboard->TabControl()->Items(), (std::vector<std::string>{"Latin", "Arabic"}));
        ASSERT_GT(keyboard->Keys().size(), 6u);
        driver.ActIn(*keyboard);
        driver.Press(56);  // the seventh key of the Latin tab: U+00E9
        EXPECT_EQ(record->Line(record->cursorLine), before.substr(0, 7) + u"\u00E9" + before.substr(7));

        // The title's 245 in the installed form, in place of the editor: the key goes into the
        // form's focused field.
        fs::copy_file(install + "registrar/libs/L-BIB/tab/245_XX.ENG",
                      BuildDataProgramPath({"libs", "L-BIB", "tab", "245_XX.ENG"}), fs::copy_options::overwrite_existing);
        ASSERT_EQ(panes->OpenFieldForm(record), 1);
        record->formOpen = true;
        auto *form = dynamic_cast<RecordFieldForm *>(panes->GetFieldForm()->View());
        ASSERT_NE(form, nullptr);
        form->Move({0, 0, 900, 320});
        ASSERT_EQ(form->EditCount(), 4u);
        // The title shows without the blanks that pad it to the field's width; a field without
        // the focus keeps its caret at the start.
        const std::u16string shown = form->FieldEdit(1)->Text16();
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(shown.back(), u' ');
        EXPECT_EQ(form->FieldEdit(3)->Caret(), 0);
        form->FieldEdit(2)->SetText(u"");
        app.SetFocus(form->FieldEdit(2));
        driver.ActIn(*keyboard);
        driver.Press(56);
        EXPECT_EQ(form->FieldEdit(2)->Text16(), u"\u00E9");

        SettleNative(app);
        UiImage shot;
        ASSERT_TRUE(SaveShot(app, main, "registrar_wx_keyboard.png", &shot));
        EXPECT_GE(shot.width, 900);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        panes.reset();
        SetEditorFieldFormFactory(nullptr);
        main.Destroy();
        SetCurrentRegistrarSettings(nullptr);
        SetCurrentTextResources(nullptr);
        CustomControl::UnregisterWindowClass();
    }
    SetProgramResourceFolder("");
    server.Close();
}

}  // namespace
