// The screen form of a field without Server: the refusals of bad form files, the search order,
// the variable field through its F line, the fixed-length fields with their default and the
// blank character, the 006/007 form type, the grid layout and the resize, OK and Cancel through
// the pane stack.
#include <gtest/gtest.h>

#include <fstream>

#include "apps/registrar/dialogs/tests/dialogs_support.h"
#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/record_field_form.h"
#include "apps/registrar/record/record_document.h"
#include "client/controls/buttons.h"
#include "client/controls/unicode_edit.h"
#include "client/core/settings.h"
#include "client/ui/dialog.h"

namespace {

const std::u16string kMore = u"L" + RecordDocument::kContinuation;

std::string Codes(const std::string &tag, char fixed, char noSubfields) {
    std::string line(40, ' ');
    line.replace(0, tag.size(), tag);
    line[6] = 'Y';
    line[8] = fixed;
    line[10] = noSubfields;
    line[30] = 'L';
    return line + "Field " + tag + "\n";
}

std::string Utf8(const std::u16string &text) { return std::string(text.begin(), text.end()); }

class RecordFieldFormTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        WriteTab("L-BIB", "codes.ENG",
                 Codes("006", 'Y', 'Y') + Codes("007", 'Y', 'N') + Codes("008", 'Y', 'Y') +
                     Codes("050", 'N', 'Y') + Codes("245", 'N', 'N') + Codes("500", 'N', 'N'));
        LoadLibrary("L-BIB");
        main.Create(nullptr, 0, {0, 0, 1200, 900}, "main");
        app->SetMainWindow(&main);
        UseRecordFieldForm();
        panes = std::make_unique<EditorPaneStack>();
        panes->SetParentWindow(&main);
        panes->Load(EditorPaneStack::kEntries, EditorPaneStack::kSection);
    }
    void TearDown() override {
        panes.reset();
        SetEditorFieldFormFactory(nullptr);
        SetFormTypeAsk(nullptr);
        main.Destroy();
        DialogsTest::TearDown();
    }
    void Form(const std::string &name, const std::string &text) { WriteTab("L-BIB", name, text); }
    /// A local record of the lines opened in the editor, the caret on line caret.
    RecordDocument *Open(const std::vector<std::string> &fileLines, int caret) {
        std::ofstream out(settings->documentFolder + "F.MRC");
        // Tag and indicators, a blank, the script code, a blank, the text with "$$" before each code.
        for (const std::string &l : fileLines) out << l.substr(0, 5) << " L " << l.substr(5) << "\n";
        out.close();
        if (!panes->OpenDocument(3, "F.MRC", "", 0)) {
            for (const UiShownBox &box : driver->Boxes()) ADD_FAILURE() << box.text;
            return nullptr;
        }
        RecordDocument *record = panes->Records().back().get();
        record->formatCode = "BK";
        record->libraryCode = "L-BIB";
        settings->SelectLibrary("L-BIB");
        record->cursorLine = caret;
        return record;
    }
    /// The form opened as the editor's OPEN_FORM does: the record marked as having it open.
    int OpenForm(RecordDocument *record) {
        const int shown = panes->OpenFieldForm(record);
        if (shown) record->formOpen = true;
        return shown;
    }
    void PressOnForm(int id) {
        driver->ActIn(*FormView());
        driver->Press(id);
    }
    RecordFieldForm *FormView() {
        return panes->GetFieldForm() ? dynamic_cast<RecordFieldForm *>(panes->GetFieldForm()->View()) : nullptr;
    }
    std::vector<std::string> Lines(const RecordDocument &r) {
        std::vector<std::string> out;
        for (int i = 0; i < r.LineCount(); ++i) {
            std::string l = Utf8(r.Line(i));
            for (char &c : l)
                if (c == 1) c = '1';
            out.push_back(l);
        }
        return out;
    }

    UiFrameWindow main;
    std::unique_ptr<EditorPaneStack> panes;
};

// Each bad form gives its message, and the form opens nothing.
TEST_F(RecordFieldFormTest, EveryRefusalShowsItsMessageAndMakesNoControls) {
    std::string many;
    for (int i = 0; i < 101; ++i) many += "_1 ";
    struct Case {
        const char *tag, *file;
        std::string text;
        const char *box;
    } cases[] = {
        {"24510", nullptr, "", "no screen form for field 245 of form type BK"},
        {"24510", "245_XX.ENG", "^1 $2 &3\n###\n^1=Label\n", "has no editable field"},
        {"050  ", "050_XX.ENG", "_5\n###\n", "cannot be used for a field without subfields"},
        {"24510", "245_XX.ENG", "$3 _5\n###\nF a\n", "must be a read-only or hidden field of 2"},
        {"24510", "245_XX.ENG", "$2 _5 _5 _5\n###\nFabc\n", "has 3 subfield fields, but its F line gives 2 codes: Fabc"},
        {"24510", "245_XX.ENG", "$2 _5\n###\n^1=x\n", "has no F line"},
        {"007  ", "007_c.ENG", "_2 _3\n###\nD abcde\n", "has no valid S line"},
        {"007  ", "007_c.ENG", "_2 _3\n###\nS a(2)b(2)\n", "take 4 characters, its fields 5"},
        {"007  ", "007_c.ENG", "_2 _3\n###\nS a(2)b(3)x\n", "has no valid S line"},
        {"008  ", "008_XX.ENG", "_4\n###\nF a\n", "has a line of kind F"},
        {"24510", "245_XX.ENG", "$2 _5\n###\nQ what\n", "has a line of kind Q"},
        {"24510", "245_XX.ENG", ("$2" + many + "\n###\n"), "passes the form's bounds"},
        {"008  ", "008_XX.ENG", ("_4\n###\nD " + std::string(101, 'x') + "\n"), "passes the form's bounds"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        for (const char *name : {"245_XX.ENG", "050_XX.ENG", "007_c.ENG", "008_XX.ENG"})
            std::remove((TabFolder("L-BIB") + name).c_str());
        if (c.file) Form(c.file, c.text);
        RecordDocument *record = Open({"LDR  00000nam", std::string(c.tag) + "$$acvalue"}, 1);
        ASSERT_NE(record, nullptr);
        driver->ExpectBox(c.box, IDOK);
        EXPECT_EQ(OpenForm(record), 0);
        ASSERT_NE(FormView(), nullptr);
        EXPECT_EQ(FormView()->EditCount(), 0u);
        EXPECT_EQ(FormView()->LabelCount(), 0u);
        record->savedFlag = true;
        panes->CloseDocument(record);
    }
}

// The longer prefix of the format before the shorter one for XX; the current language's file
// before ENG (the language is ENG here, so a GER file is never taken).
TEST_F(RecordFieldFormTest, SearchOrderOfTheFormFiles) {
    Form("245_XX.ENG", "$2 _5\n###\nF a\n^1=General\n");
    Form("2451_BK.ENG", "^1 $2 _5\n###\nF a\n^1=Specific\n");
    Form("24510_BK.GER", "^1 $2 _5\n###\nF a\n^1=German\n");
    RecordDocument *record = Open({"LDR  00000nam", "24510$$aTitle"}, 1);
    ASSERT_EQ(OpenForm(record), 1);
    EXPECT_EQ(FormView()->FormPath(), TabFolder("L-BIB") + "2451_BK.ENG");
    ASSERT_EQ(FormView()->LabelCount(), 1u);
    EXPECT_EQ(FormView()->LabelControl(0)->Text(), "Specific");
}

// Indicators and three subfields through "F abc"; two fields of one code take the first two
// lines of it, a third line of that code stays after the new lines; an empty field writes its
// line; the first line not taken stays as a continuation line.
TEST_F(RecordFieldFormTest, VariableFieldThroughItsFLine) {
    Form("245_XX.ENG", "^1 $2  ^2 _10___ _10___ _10___\n###\n! codes\n\nF abc\n^1=Ind\n^2=a=Title\n");
    RecordDocument *record = Open({"LDR  00000nam", "24510$$aTitle$$bSub$$cResp", "500  $$aNote"}, 2);
    record->cursorLine = 1;
    ASSERT_EQ(OpenForm(record), 1);
    RecordFieldForm *form = FormView();
    ASSERT_EQ(form->EditCount(), 4u);
    EXPECT_EQ(form->FieldEdit(0)->Text16(), u"10");
    EXPECT_EQ(form->FieldEdit(1)->Text16(), u"Title");
    EXPECT_EQ(form->FieldEdit(3)->Text16(), u"Resp");
    EXPECT_EQ(form->FieldEdit(3)->Caret(), 0) << "a field without the focus shows from its start";
    EXPECT_EQ(form->LabelControl(1)->Text(), "Title") << "the text behind the last =";
    EXPECT_EQ(app->Focus(), form->FieldEdit(1)) << "the first editable field has the focus";
    form->FieldEdit(1)->SetText(u"New title");
    form->FieldEdit(2)->SetText(u"");
    PressOnForm(RecordFieldForm::kOk);
    EXPECT_FALSE(record->formOpen);
    EXPECT_EQ(Lines(*record), (std::vector<std::string>{"LLDR   00000nam", "L24510aNew title", "L1  1 b ",
                                                          "L1  1 cResp", "L500  aNote"}));

    // Two $a shown in two fields, the third kept after the new lines, the first line (a $x, not
    // on the form) kept as a continuation line after them.
    Form("245_XX.ENG", "$2 _10___ _10___ _5\n###\nF aab\n");
    RecordDocument *two = Open({"LDR  00000nam", "245 0$$xFirst$$aOne$$aTwo$$aThree"}, 1);
    ASSERT_EQ(OpenForm(two), 1);
    form = FormView();
    EXPECT_EQ(form->FieldEdit(1)->Text16(), u"One");
    EXPECT_EQ(form->FieldEdit(2)->Text16(), u"Two");
    form->FieldEdit(2)->SetText(u"Second");
    PressOnForm(RecordFieldForm::kOk);
    EXPECT_EQ(Lines(*two), (std::vector<std::string>{"LLDR   00000nam", "L245 0aOne", "L1  1 aSecond", "L1  1 b ",
                                                       "L1  1 xFirst", "L1  1 aThree"}));
}

// Cancel leaves the record as it was; "F" and a code without the blank is refused above.
TEST_F(RecordFieldFormTest, CancelLeavesTheRecord) {
    Form("245_XX.ENG", "$2 _10\n###\nF a\n");
    RecordDocument *record = Open({"LDR  00000nam", "24510$$aTitle"}, 1);
    ASSERT_EQ(OpenForm(record), 1);
    FormView()->FieldEdit(1)->SetText(u"Changed");
    PressOnForm(RecordFieldForm::kCancel);
    EXPECT_FALSE(record->formOpen);
    EXPECT_EQ(Lines(*record), (std::vector<std::string>{"LLDR   00000nam", "L24510aTitle"}));
}

// Tag type 11: an all-blank text shows the D default; a blank character shows as a blank and is
// written back as one. Tag type 10: the S line's positional subfields, the form type from the
// text, the continuation lines rebuilt.
TEST_F(RecordFieldFormTest, FixedLengthFieldsWithDefaultAndBlankCharacter) {
    Form("008_XX.ENG", "^1 _4__ _3_\n###\nD dflt\n^1=Dates\n");
    RecordDocument *record = Open({"LDR  00000nam", "008  $$a       "}, 1);
    ASSERT_EQ(OpenForm(record), 1);
    RecordFieldForm *form = FormView();
    EXPECT_EQ(form->TagType(), 11);
    EXPECT_EQ(form->FieldEdit(0)->Text16(), u"dflt");
    EXPECT_EQ(form->FieldEdit(1)->Text16(), u"") << "shown without its padding blanks";
    PressOnForm(RecordFieldForm::kCancel);

    record->LineAt(1) = u"L008   ab-cdef";
    ASSERT_EQ(OpenForm(record), 1);
    form = FormView();
    EXPECT_EQ(form->FieldEdit(0)->Text16(), u"ab c");
    form->FieldEdit(1)->SetText(u"x");
    PressOnForm(RecordFieldForm::kOk);
    EXPECT_EQ(Utf8(record->Line(1)), "L008   ab-cx--");

    Form("007_c.ENG", "$1 _2 _3\n###\nS a(1)b(2)c(3)\nV\n");
    RecordDocument *pos = Open({"LDR  00000nam", "007  $$ac$$cxyz$$br-"}, 1);
    ASSERT_EQ(OpenForm(pos), 1) << "offline: the V line is ignored";
    form = FormView();
    EXPECT_EQ(form->TagType(), 10);
    EXPECT_EQ(form->FormType(), "c");
    EXPECT_EQ(form->Model().formTypeChar, u'c');
    EXPECT_EQ(form->FieldEdit(1)->Text16(), u"r");
    EXPECT_EQ(form->FieldEdit(2)->Text16(), u"xyz");
    form->FieldEdit(1)->SetText(u" s");
    PressOnForm(RecordFieldForm::kOk);
    EXPECT_EQ(Lines(*pos), (std::vector<std::string>{"LLDR   00000nam", "L007  ac", "L1  1 b-s", "L1  1 cxyz"}));
}

// An empty 006 and a form type outside [0-9A-Za-z#] ask for the form type; Cancel there leaves
// the editor as it was; a chosen type names the file.
TEST_F(RecordFieldFormTest, FormTypeOfAnEmptyOrUnsafe006IsAsked) {
    Form("006_a.ENG", "_5\n###\n");
    std::vector<std::string> asked;
    char answer = 0;
    SetFormTypeAsk([&](UiWindow *, const std::string &library, const std::string &tag, char *out) {
        asked.push_back(library + "/" + tag);
        if (!answer) return false;
        *out = answer;
        return true;
    });
    RecordDocument *record = Open({"LDR  00000nam", "006  $$a"}, 1);
    const std::vector<std::string> before = Lines(*record);
    EXPECT_EQ(OpenForm(record), 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"L-BIB/006"}));
    EXPECT_EQ(Lines(*record), before);
    EXPECT_FALSE(record->formOpen);

    record->LineAt(1) = u"L006   .abc";
    answer = 'a';
    ASSERT_EQ(OpenForm(record), 1);
    EXPECT_EQ(asked.size(), 2u) << "a '.' is no form type";
    EXPECT_EQ(FormView()->FormPath(), TabFolder("L-BIB") + "006_a.ENG");
}

// The grid: GridSizeX 9 and GridSizeY 16 by default; labels and edits by column and line, the
// scroll height from the layout lines; a resize narrows the edits to the separator.
TEST_F(RecordFieldFormTest, LayoutOnTheGridAndAfterResizing) {
    Form("245_XX.ENG", "^1 $2\n\n   ^22 _40______________\n###\nF a\n^1=Ind\n^22=Title\n");
    RecordDocument *record = Open({"LDR  00000nam", "24510$$aTitle"}, 1);
    RecordFieldForm *form = nullptr;
    ASSERT_EQ(OpenForm(record), 1);
    form = FormView();
    form->Move({0, 0, 800, 300});
    form->LayoutControls(1);
    EXPECT_EQ(form->GridX(), 9);
    EXPECT_EQ(form->GridY(), 16);
    EXPECT_EQ(form->LabelControl(0)->Rect(), (UiRect{0, 0, 18, 16}));
    EXPECT_EQ(form->FieldEdit(0)->Rect(), (UiRect{27, 0, 27 + 18 + 10, 16}));
    EXPECT_EQ(form->LabelControl(1)->Rect(), (UiRect{27, 42, 27 + 27, 42 + 16}));
    EXPECT_EQ(form->FieldEdit(1)->Rect(), (UiRect{63, 42, 63 + 17 * 9 + 10, 42 + 16}));
    EXPECT_EQ(form->ScrollHeight(), 4 * 21 + 16 + 4 + ABaseFormView::kScrollBar);
    // Lower than its fields, the form scrolls them up and down; never sideways, whatever width
    // it was laid out at.
    form->Move({0, 0, 300, 100});
    EXPECT_TRUE(form->ScrollBar(true).shown);
    EXPECT_EQ(form->ScrollBar(true).range, form->ScrollHeight());
    EXPECT_FALSE(form->ScrollBar(false).shown);
    form->Move({0, 0, 800, 300});
    EXPECT_FALSE(form->ScrollBar(true).shown);

    // OK at the top right, Cancel below it, the separator 10 pixels left of OK.
    UiWindow *ok = form->GetControl(RecordFieldForm::kOk, BDLG_BUTTON);
    UiWindow *cancel = form->GetControl(RecordFieldForm::kCancel, BDLG_BUTTON);
    UiWindow *separator = form->GetControl(RecordFieldForm::kSeparator, BDLG_STATIC);
    form->Move({0, 0, 300, 300});
    EXPECT_EQ(ok->Rect().right, 300 - ABaseFormView::kScrollBar - 10);
    EXPECT_EQ(ok->Rect().top, 10);
    EXPECT_EQ(cancel->Rect().top, ok->Rect().bottom + 5);
    EXPECT_EQ(separator->Rect().left, ok->Rect().left - 10);
    EXPECT_EQ(separator->Rect().bottom, 295);
    // The title edit now ends 5 pixels before the separator (plus its 10).
    EXPECT_EQ(form->FieldEdit(1)->Rect().left, 63);
    EXPECT_EQ(form->FieldEdit(1)->Rect().right, separator->Rect().left - 5 + 10);
    EXPECT_EQ(form->FieldEdit(0)->Rect().right, 27 + 18 + 10) << "a short edit keeps its run";
}

// Messages 1349, 1347 and 1352: the focused field takes every code unit of an inserted text.
TEST_F(RecordFieldFormTest, InsertedTextGoesToTheFocusedField) {
    Form("245_XX.ENG", "$2 _10 _10\n###\nF ab\n");
    RecordDocument *record = Open({"LDR  00000nam", "24510$$aTitle"}, 1);
    ASSERT_EQ(OpenForm(record), 1);
    RecordFieldForm *form = FormView();
    app->SetFocus(form->FieldEdit(2));
    EXPECT_EQ(form->ActiveEdit(), form->FieldEdit(2));
    form->FieldEdit(2)->SetText(u"");
    const char16_t text[] = u"A\u0301";
    EXPECT_EQ(app->Send(form, RecordFieldForm::kMsgInsertText, int64_t(reinterpret_cast<intptr_t>(text)), 0), 1);
    EXPECT_EQ(form->FieldEdit(2)->Text16(), u"A\u0301");
    EXPECT_EQ(app->Send(form, RecordFieldForm::kMsgCaret, 1, 0), 1);
    EXPECT_TRUE(form->FieldEdit(2)->GreyCaret());
}

}  // namespace
