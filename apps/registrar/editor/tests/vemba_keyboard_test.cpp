// The special-character keyboard without Server: one tab and three, the keys re-created from id
// 50 on a tab change, a missing keyboard.txt, a click's text to the main window, and through the
// pane stack into the editor or the open form's focused field; Enter and Space; the drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "apps/registrar/dialogs/tests/dialogs_support.h"
#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/record_field_form.h"
#include "apps/registrar/editor/vemba_keyboard.h"
#include "apps/registrar/record/record_document.h"
#include "client/controls/unicode_edit.h"
#include "client/core/settings.h"
#include "client/ui/dialog.h"

namespace {

class VembaKeyboardTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        main.Create(nullptr, 0, {0, 0, 1200, 900}, "main");
        app->SetMainWindow(&main);
        tab = BuildPathFor(ProgramNumber(), 2, {"tab", ""});
        std::filesystem::create_directories(tab);
    }
    void TearDown() override {
        if (keyboard) keyboard->Destroy();
        keyboard.reset();
        panes.reset();
        SetEditorFieldFormFactory(nullptr);
        main.Destroy();
        DialogsTest::TearDown();
    }
    void Files(const std::string &ini, const std::string &txt) {
        WriteText(tab + "keyboard.ini", ini);
        if (!txt.empty()) WriteText(tab + "keyboard.txt", txt);
    }
    VembaKeyboard &Make() {
        keyboard = std::make_unique<VembaKeyboard>();
        EXPECT_TRUE(keyboard->CreateForm(&main, {0, 0, 600, 200}));
        return *keyboard;
    }
    /// The texts the main window got with 1347.
    void Capture() {
        main.On(VembaKeyboard::kMsgInsertText, [this](const UiEvent &e) -> int64_t {
            received.push_back(reinterpret_cast<const char16_t *>(e.wparam));
            return 1;
        });
    }
    std::vector<int> KeyIds() const {
        std::vector<int> ids;
        for (const auto &k : keyboard->Keys()) ids.push_back(k->Id());
        return ids;
    }

    UiFrameWindow main;
    std::string tab;
    std::unique_ptr<VembaKeyboard> keyboard;
    std::unique_ptr<EditorPaneStack> panes;
    std::vector<std::u16string> received;
};

const char *kKeys = "! keys before the first group are dropped\n\\0058\n[Latin\n\\00E9\n\\0041\\0301\n\\00F1\n"
                    "[Arabic\n\\0628\n\\062A\n";

// NoTabs 1: no captions, the rows from the top, ids from 50; a click sends the key's whole text.
TEST_F(VembaKeyboardTest, OneTabWithoutCaptionsAndAClickSendsTheWholeKey) {
    Files("[Main]\nTitle=Special\n[Tabs]\nNoTabs=1\n[Tab1]\nNoCols=2\nBtnWidth=30\nBtnHeight=20\n", kKeys);
    Capture();
    VembaKeyboard &k = Make();
    EXPECT_EQ(k.Text(), "Special");
    EXPECT_TRUE(k.TabControl()->Items().empty());
    EXPECT_EQ(KeyIds(), (std::vector<int>{50, 51, 52}));
    EXPECT_EQ(k.Keys()[0]->Rect(), (UiRect{8, 0, 38, 20}));
    EXPECT_EQ(k.Keys()[2]->Rect(), (UiRect{8, 20, 38, 40})) << "two a row";
    EXPECT_EQ(k.TabControl()->Rect(), (UiRect{5, 30, 5 + 60 + 4, 30 + 20 * 3}));
    driver->ActIn(k);
    driver->Press(51);
    EXPECT_EQ(received, (std::vector<std::u16string>{u"A\u0301"}));

    // The key draws each character from x 5, the next one where the previous ended.
    KeyboardKey &key = *k.Keys()[1];
    app->Send(&key, UI_PAINT, 0, 0);
    ASSERT_EQ(key.DrawnAt().size(), 2u);
    EXPECT_EQ(key.DrawnAt()[0], 5);
    EXPECT_GT(key.DrawnAt()[1], 5);
}

// NoTabs 3: three captions, rows 52 pixels down; a tab change re-creates the keys from id 50;
// a tab without a group shows none.
TEST_F(VembaKeyboardTest, ThreeTabsWithCaptionsAndTabSwitching) {
    Files("[Tabs]\nNoTabs=3\n[Tab1]\nCaption=Latin\n[Tab2]\nCaption=Arabic\n[Tab3]\nCaption=Empty\n", kKeys);
    VembaKeyboard &k = Make();
    EXPECT_EQ(k.Text(), "Keyboard");
    EXPECT_EQ(k.TabControl()->Items(), (std::vector<std::string>{"Latin", "Arabic", "Empty"}));
    EXPECT_EQ(k.RowOffset(), 52);
    ASSERT_EQ(KeyIds(), (std::vector<int>{50, 51, 52}));
    EXPECT_EQ(k.Keys()[0]->Rect(), (UiRect{8, 52, 48, 77})) << "40 by 25 by default";
    k.TabControl()->SetSelection(1);
    app->Send(&k, UI_COMMAND, MakeCommandParam(VembaKeyboard::kTabs, UI_LBN_SELCHANGE), k.TabControl()->Handle());
    EXPECT_EQ(KeyIds(), (std::vector<int>{50, 51}));
    EXPECT_EQ(k.Keys()[0]->KeyText(), u"\u0628");
    k.TabControl()->SetSelection(2);
    app->Send(&k, UI_COMMAND, MakeCommandParam(VembaKeyboard::kTabs, UI_LBN_SELCHANGE), k.TabControl()->Handle());
    EXPECT_TRUE(k.Keys().empty());
}

// No keyboard.txt: the box "Error open file" and no keys; no keyboard.ini: one default tab.
TEST_F(VembaKeyboardTest, MissingFiles) {
    driver->ExpectBox("Error open file", IDOK);
    VembaKeyboard &k = Make();
    EXPECT_TRUE(k.Keys().empty());
    ASSERT_EQ(k.Layout().tabs.size(), 1u);
    EXPECT_EQ(k.Layout().tabs[0].columns, 7);
}

// Through the pane stack: a click types both code units into the editor; with a form open, into
// its focused field; Enter on a focused key inserts it once; Space inserts a blank.
TEST_F(VembaKeyboardTest, KeysTypeIntoTheEditorAndTheOpenForm) {
    Files("[Tabs]\nNoTabs=1\n", kKeys);
    std::string codes(40, ' ');
    codes.replace(0, 3, "245");
    codes[6] = 'Y';
    codes[8] = codes[10] = 'N';
    WriteTab("L-BIB", "codes.ENG", codes + "\n");
    WriteTab("L-BIB", "245_XX.ENG", "$2 _10\n###\nF a\n");
    LoadLibrary("L-BIB");
    UseRecordFieldForm();
    panes = std::make_unique<EditorPaneStack>();
    panes->SetParentWindow(&main);
    panes->Load(EditorPaneStack::kEntries, EditorPaneStack::kSection);
    std::ofstream(settings->documentFolder + "K.MRC") << "LDR   L 00000nam\n24510 L $$aTitle\n";
    ASSERT_EQ(panes->OpenDocument(3, "K.MRC", "", 0), 1);
    RecordDocument *record = panes->Records().back().get();
    record->libraryCode = "L-BIB";
    settings->SelectLibrary("L-BIB");
    settings->keyboard = true;
    panes->ToggleKeyboard();
    VembaKeyboard *k = panes->Keyboard();
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->Keys().size(), 3u);
    record->cursorLine = 1;
    record->cursorColumn = 7;
    if (!app->InsertToggled()) app->ToggleInsert();  // the editor inserts rather than overwrites
    driver->ActIn(*k);
    driver->Press(51);
    EXPECT_EQ(record->Line(1), u"L24510aA\u0301Title");

    // Space anywhere in the view is a blank; Enter on a focused key is that key once.
    app->SetFocus(k->Keys()[0].get());
    driver->PressKey(VK_SPACE);
    driver->PressKey(VK_RETURN);
    EXPECT_FALSE(k->EnterFlag());
    EXPECT_EQ(record->Line(1), u"L24510aA\u0301 \u00E9Title");

    // With the form open, its focused field takes the text.
    ASSERT_EQ(panes->OpenFieldForm(record), 1);
    record->formOpen = true;
    auto *form = dynamic_cast<RecordFieldForm *>(panes->GetFieldForm()->View());
    ASSERT_NE(form, nullptr);
    form->FieldEdit(1)->SetText(u"");
    app->SetFocus(form->FieldEdit(1));
    driver->ActIn(*k);
    driver->Press(51);
    EXPECT_EQ(form->FieldEdit(1)->Text16(), u"A\u0301");

    settings->keyboard = false;
    panes->ToggleKeyboard();
    EXPECT_FALSE(k->Visible());
}

}  // namespace

namespace {

// keyboard.ini as Python's configparser writes it ("key = value", keys in lower case) reads back
// through the client's ini layer.
TEST(KeyboardIniFromConfigparser, ValuesReadBack) {
    TempDir dir;
    const std::string ini = dir.File("keyboard.ini");
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser()\n"
        "c['Main']={'Title':'Special'}\n"
        "c['Tabs']={'NoTabs':'2'}\n"
        "c['Tab1']={'Caption':'Latin','NoCols':'5','BtnWidth':'30','BtnHeight':'20'}\n"
        "c['Tab2']={'Caption':'\u0639\u0631\u0628\u064a'}\n"
        "with open(sys.argv[1],'w',encoding='utf-8') as f: c.write(f)\n";
    const std::string py = dir.File("write_ini.py");
    WriteText(py, script);
    ASSERT_EQ(std::system(("python3 " + py + " " + ini).c_str()), 0);
    const KeyboardLayout layout = ReadKeyboardLayout(ini);
    EXPECT_EQ(layout.title, "Special");
    ASSERT_EQ(layout.tabs.size(), 2u);
    EXPECT_EQ(layout.row_offset, 52);
    EXPECT_EQ(layout.tabs[0].caption, "Latin");
    EXPECT_EQ(layout.tabs[0].columns, 5);
    EXPECT_EQ(layout.tabs[0].key_width, 30);
    EXPECT_EQ(layout.tabs[0].key_height, 20);
    EXPECT_EQ(layout.tabs[1].caption, "\u0639\u0631\u0628\u064a");
    EXPECT_EQ(layout.tabs[1].columns, 7);
}

}  // namespace
