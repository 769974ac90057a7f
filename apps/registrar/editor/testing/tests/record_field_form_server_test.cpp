// The screen form of a field against the real Server on the demo runtime, as the demo
// cataloguer: a form with a V line checks the record at OK (request C0203 CHECK); without check
// lines the form closes at once, with them "ScreenCheckWarnings" asks first; offline the V line
// is ignored. The demo's own 245 form of the installation shows a demo title's field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"
#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/record_field_form.h"
#include "apps/registrar/record/record_document.h"
#include "client/controls/unicode_edit.h"
#include "client/core/settings.h"
#include "client/ui/dialog.h"

namespace {

ClientServerFixture fixture;

class RecordFieldFormServer : public DialogsServerTest {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_field_form_", true));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 2)) << fixture.Errors();
        ASSERT_NE(fixture.LogIn(2, "CATALOGUER", "DEMO-CAT"), nullptr);
        ASSERT_EQ(WriteProgramSetting("OffLine", "OffLine", "N"), 1);
        const std::string source = std::string(KV_SOURCE_DIR) + "/client/resources/install/";
        for (const char *name : {"tab_col.dat", "message.dat", "window.dat"}) {
            std::ifstream in(source + "vembacom/tab/eng/" + name);
            std::ofstream(BuildInstallCommonPath({"tab", "eng", name})) << in.rdbuf();
        }
        for (const char *name : {"message.dat", "window.dat"}) {
            std::ifstream in(source + "registrar/tab/eng/" + name);
            std::ofstream(BuildInstallProgramPath({"tab", "eng", name})) << in.rdbuf();
        }
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    void SetUp() override {
        DialogsServerTest::SetUp();
        settings->currentLibrary = "L-BIB";
        settings->offline = false;
        main.Create(nullptr, 0, {0, 0, 1200, 900}, "main");
        app->SetMainWindow(&main);
        UseRecordFieldForm();
        panes = std::make_unique<EditorPaneStack>();
        panes->SetParentWindow(&main);
        panes->Load(EditorPaneStack::kEntries, EditorPaneStack::kSection);
        tab = BuildDataProgramPath({"libs", "L-BIB", "tab", ""});
    }
    void TearDown() override {
        panes.reset();
        SetEditorFieldFormFactory(nullptr);
        main.Destroy();
        DialogsServerTest::TearDown();
    }
    /// The demo title opened from Server (mode 4) with the caret on its 245.
    RecordDocument *OpenTitle(int32_t number) {
        if (!panes->OpenDocument(4, "", "L-BIB", number)) return nullptr;
        RecordDocument *record = panes->Records().back().get();
        for (int i = 0; i < record->LineCount(); ++i)
            if (record->Line(i).substr(1, 3) == u"245") record->cursorLine = i;
        return record;
    }
    RecordFieldForm *Form() { return dynamic_cast<RecordFieldForm *>(panes->GetFieldForm()->View()); }
    bool OpenForm(RecordDocument *record) {
        if (panes->OpenFieldForm(record) != 1) return false;
        record->formOpen = true;
        return true;
    }
    void PressOk() {
        driver->ActIn(*Form());
        driver->Press(RecordFieldForm::kOk);
    }
    std::u16string FieldText(const RecordDocument &record, char16_t code) {
        for (int i = record.FieldStartOf(record.cursorLine); i < record.LineCount(); ++i)
            if (record.Line(i).size() > 6 && record.Line(i)[6] == code) return record.Line(i).substr(7);
        return u"";
    }

    UiFrameWindow main;
    std::unique_ptr<EditorPaneStack> panes;
    std::string tab;
};

// The installed 245 form: the title's indicators and subfields a, b and c.
TEST_F(RecordFieldFormServer, TheDemosOwnFormShowsATitle) {
    std::filesystem::remove(tab + "245_XX.ENG");
    std::filesystem::copy_file(std::string(KV_SOURCE_DIR) + "/client/resources/install/registrar/libs/L-BIB/tab/245_XX.ENG",
                               tab + "245_XX.ENG");
    RecordDocument *record = OpenTitle(1);
    ASSERT_NE(record, nullptr) << LastRequestResult.error_text;
    ASSERT_TRUE(OpenForm(record));
    RecordFieldForm *form = Form();
    EXPECT_EQ(form->TagType(), 0);
    ASSERT_EQ(form->EditCount(), 4u);
    const std::u16string title = FieldText(*record, u'a');
    ASSERT_FALSE(title.empty());
    EXPECT_EQ(form->FieldEdit(1)->Text16(), title) << "shown without the padding blanks";
    EXPECT_EQ(form->LabelCount(), 4u);
    // OK without a change stores the field as it was.
    const std::u16string line = record->Line(record->cursorLine);
    PressOk();
    EXPECT_FALSE(record->formOpen);
    EXPECT_EQ(record->Line(record->cursorLine), line);
    EXPECT_TRUE(driver->Unexpected().empty());
}

// V line: a field the check finds nothing in closes at once; a field the check remarks on
// asks "ScreenCheckWarnings" first (No keeps the form open, Yes stores); offline no check runs.
TEST_F(RecordFieldFormServer, TheVLineChecksTheRecordOnTheServer) {
    std::ofstream(tab + "245_XX.ENG") << "$2 _200___\n###\nV\nF a\n";
    RecordDocument *record = OpenTitle(2);
    ASSERT_NE(record, nullptr) << LastRequestResult.error_text;
    ASSERT_TRUE(OpenForm(record));
    Form()->FieldEdit(1)->SetText(u"Checked title");
    PressOk();
    EXPECT_FALSE(record->formOpen) << "no check lines: closed at once";
    EXPECT_EQ(FieldText(*record, u'a'), u"Checked title");

        // An indicator the server does not allow: the check of the field has lines.
    record->LineAt(record->FieldStartOf(record->cursorLine))[4] = u'9';
    ASSERT_TRUE(OpenForm(record));
    Form()->FieldEdit(1)->SetText(u"Second title");
    driver->ExpectBox("found remarks", IDNO);
    PressOk();
    EXPECT_TRUE(record->formOpen) << "any other answer keeps the form";
    EXPECT_EQ(FieldText(*record, u'a'), u"Checked title");
    driver->ExpectBox("found remarks", IDYES);
    PressOk();
    EXPECT_FALSE(record->formOpen);
    EXPECT_EQ(FieldText(*record, u'a'), u"Second title");

    // Offline the V line is not read: OK stores at once in spite of the indicator.
    settings->offline = true;
    ASSERT_TRUE(OpenForm(record));
    Form()->FieldEdit(1)->SetText(u"Offline title");
    PressOk();
    EXPECT_FALSE(record->formOpen);
    EXPECT_EQ(FieldText(*record, u'a'), u"Offline title");
    EXPECT_TRUE(driver->Unexpected().empty());
}

}  // namespace
