// The on-screen keyboard through Registrar's main frame against the real Server on the demo
// runtime, the frame opened as the program opens it: a key clicked while a demo title's 245 form
// is open lands in the form's focused field through the frame, not in the editor; closed, the
// editor takes it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/editor/record_field_form.h"
#include "apps/registrar/editor/vemba_keyboard.h"
#include "apps/registrar/frame/registrar_frame.h"
#include "apps/registrar/frame/testing/tests/registrar_test_support.h"
#include "apps/registrar/record/record_document.h"
#include "client/controls/unicode_edit.h"
#include "client/core/settings.h"
#include "client/frame/login.h"
#include "client/frame/program_frame.h"
#include "client/requests/request_base.h"

namespace {

ClientServerFixture server;

class RegistrarKeyboard : public RegistrarFrameTest {
public:
    static void SetUpTestSuite() {
        UseRegistrarRuntimeFolder("keyboard");
        ASSERT_TRUE(server.Make("kv_registrar_keyboard_", true));
        ClientServerSetup setup;
        setup.clientMain = "ActivateSplashWindow=N\n";
        ASSERT_TRUE(server.Start(setup, 2)) << server.Errors();
        InstallRegistrarClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemoveRegistrarClientFiles();
    }

protected:
    void SetUp() override {
        RegistrarFrameTest::SetUp();
        WriteRegistrarIni("N");
        WriteRegistrarZadIvi("");
        WriteCommonSetting("Main", "DataBaseAutoSelect", "Y");
    }
};

TEST_F(RegistrarKeyboard, AKeyGoesToTheOpenFieldForm) {
    // Opened as the program opens it: the keyboard's text goes to the main window, which must be
    // the frame once it is made.
    frame = std::make_unique<RegistrarMainFrame>();
    driver->OnNextModal([](UiTestDriver &d) {
        d.TypeInto(LoginDialog::kUser, "CATALOGUER");
        d.TypeInto(LoginDialog::kPassword, "DEMO-CAT");
        d.Press(IDOK);
    });
    ASSERT_TRUE(OpenProgramFrame(*frame, nullptr));
    ASSERT_EQ(app->MainWindow(), frame.get());
    frame->OpenRecord(RegistrarMainFrame::kOpenKindNumber, "", "L-BIB", 1, 0);
    RecordEditor *editor = frame->GetActiveEditor();
    ASSERT_NE(editor, nullptr) << LastRequestResult.error_text;
    RecordDocument *record = editor->Document();
    ASSERT_NE(record, nullptr);
    int title = -1;
    for (int i = 0; i < record->LineCount(); ++i)
        if (record->Line(i).substr(1, 3) == u"245") title = i;
    ASSERT_GE(title, 0);
    record->cursorLine = title;
    const std::u16string before = record->Line(title);

    if (!frame->Settings().keyboard) Send(RegistrarMainFrame::kCmdKeyboard);
    VembaKeyboard *keyboard = frame->RecordPanes()->Keyboard();
    ASSERT_NE(keyboard, nullptr);
    ASSERT_FALSE(keyboard->Keys().empty());
    const std::u16string key = keyboard->Keys()[0]->KeyText();
    ASSERT_FALSE(key.empty());

    ASSERT_EQ(frame->RecordPanes()->OpenFieldForm(record), 1);
    record->formOpen = true;
    auto *form = dynamic_cast<RecordFieldForm *>(frame->RecordPanes()->GetFieldForm()->View());
    ASSERT_NE(form, nullptr);
    form->FieldEdit(1)->SetText(u"");
    app->SetFocus(form->FieldEdit(1));
    driver->ActIn(*keyboard);
    driver->Press(keyboard->Keys()[0]->Id());
    EXPECT_EQ(form->FieldEdit(1)->Text16(), key) << "the form's focused field takes the key";
    EXPECT_EQ(record->Line(title), before) << "the editor's line is left alone";

    // The form closed, the editor takes the key again.
    frame->RecordPanes()->CloseFieldForm(0);
    record->formOpen = false;
    record->cursorColumn = 7;
    driver->ActIn(*keyboard);
    driver->Press(keyboard->Keys()[0]->Id());
    EXPECT_NE(record->Line(title), before);
    EXPECT_NE(record->Line(title).find(key), std::u16string::npos);
}

}  // namespace
