// The code-table controls without Server: combos with entries, the code combo and the code
// list on rows their owner gave them, the check list, the expand edit's button rules and keys,
// the toolbar's expand edit, and the default rule of the code-table adders.
#include <gtest/gtest.h>

#include <cstdio>

#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/custom_control.h"
#include "client/controls/expand_edit.h"
#include "client/controls/frame_services.h"
#include "client/controls/tests/controls_support.h"
#include "client/text/fonts.h"
#include "client/ui/backend.h"
#include "client/ui/painter.h"
#include "client/ui/resources.h"

namespace {

constexpr int kDialog = 7230;
constexpr int kExpand = 7231, kCombo = 7233, kCodeCombo = 7234, kCodeList = 7235, kCheckList = 7236;

class CodeTablesTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        Common("window.dat", IdLine("VembaControl.EmptyLine.All", "All") +
                                 IdLine("VembaControl.EmptyLine.None", "None") +
                                 IdLine("VembaControl.EmptyLine.ZZ", "ZZ"));
    }
    static int Count(const TableHost &host, int message, int64_t wparam) {
        int n = 0;
        for (const auto &e : host.received) n += e.message == message && e.wparam == wparam;
        return n;
    }
    // A press on the box of the line.
    void Tick(ACheckLineList *list, int line) {
        UiRect r = list->ItemRect(line);
        app->MouseDown(list, 4, r.top + 2);
        app->RunUntilIdle();
    }
    static std::vector<bool> Ticks(const ACheckLineList *list) {
        std::vector<bool> t;
        for (int i = 0; i < list->LineCount(); ++i) t.push_back(list->IsTicked(i));
        return t;
    }
    // A code list of the mode on the rows (code, text), shown in the test dialog.
    AExp_ListCtrl *CodeList(TableHost &host, int mode, const std::vector<std::pair<std::string, std::string>> &rows) {
        auto list = std::make_unique<AExp_ListCtrl>(kCodeList, nullptr, "T", nullptr, 0, mode);
        AExp_ListCtrl *l = list.get();
        l->Request().ClearTextRows();
        for (const auto &r : rows) l->AddCode(r.first, r.second, r.first);
        host.table.AddControl(kCodeList, std::move(list), BDLG_EXPAND_LISTCTRL);
        EXPECT_TRUE(driver->Open(host));
        return l;
    }
};

TEST_F(CodeTablesTest, ComboEntriesCarryValuesAndData) {
    TableHost host(kDialog, "CodesDlg");
    host.table.AddCombo(kCombo);
    ASSERT_TRUE(driver->Open(host));
    auto *combo = dynamic_cast<VembaComboBox *>(host.table.GetControl(kCombo, BDLG_COMBO));
    ASSERT_NE(combo, nullptr);
    // Without entries the window text is the value.
    combo->SetTitle("typed");
    std::string v = "x";
    combo->GetSelectedText(&v);
    EXPECT_EQ(v, "typed");

    EXPECT_EQ(combo->AddEntry("First", "V1", "ab", 2), 0);
    EXPECT_EQ(combo->AddEntry("Second", "V2", nullptr, 0), 1);
    EXPECT_EQ(driver->ListLines(kCombo), (std::vector<std::string>{"First", "Second"}));
    combo->GetSelectedText(&v);
    EXPECT_EQ(v, "");  // nothing selected
    combo->SelectByText("V2");
    combo->GetSelectedText(&v);
    EXPECT_EQ(v, "V2");
    std::vector<char> data;
    EXPECT_FALSE(combo->GetEntryData(&data, -1));  // the second entry has no data
    EXPECT_TRUE(combo->GetEntryData(&data, 0));
    EXPECT_EQ(std::string(data.begin(), data.end()), "ab");
    combo->SelectByText("none such");
    EXPECT_EQ(combo->Selection(), 0);
    EXPECT_EQ(combo->FindByText("none such"), -1);

    // A line chosen, and a text typed: 1344 with the owner value each time.
    int before = Count(host, kMsgEditChanged, kCombo);
    driver->ClickListLine(kCombo, 1);
    EXPECT_EQ(Count(host, kMsgEditChanged, kCombo), before + 1);
    driver->TypeInto(kCombo, "z");
    EXPECT_EQ(Count(host, kMsgEditChanged, kCombo), before + 2);

    // F4 opens the list and closes it again.
    driver->FocusOn(kCombo);
    driver->PressKey(kVkF4);
    EXPECT_TRUE(combo->DroppedDown());
    driver->PressKey(kVkF4);
    EXPECT_FALSE(combo->DroppedDown());

    combo->ClearEntries();
    EXPECT_TRUE(driver->ListLines(kCombo).empty());
}

TEST_F(CodeTablesTest, CodeComboShowsLabelsAndAnswersCodes) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        TableHost host(kDialog, "CodesDlg");
        auto combo = std::make_unique<AExpand_Combo>(kCodeCombo, nullptr, "T", nullptr, 0, mode);
        AExpand_Combo *c = combo.get();
        EXPECT_TRUE(c->Deferred());  // no library: nothing asked yet
        c->Request().AddTextRow("A", "Alpha", "A");
        c->Request().AddTextRow("B", "", "B");
        host.table.AddControl(kCodeCombo, std::move(combo), BDLG_EXPAND_COMBO);
        ASSERT_TRUE(driver->Open(host));
        std::vector<std::string> lines = {"Alpha", "B"};
        if (mode == 1) lines.insert(lines.begin(), "All");
        if (mode == 2) lines.insert(lines.begin(), "None");
        EXPECT_EQ(driver->ListLines(kCodeCombo), lines);
        EXPECT_EQ(c->Selection(), 0);
        int first_row = mode == 0 ? 0 : 1;
        std::string v;
        c->SetSelection(first_row + 1);
        c->GetSelectedText(&v);
        EXPECT_EQ(v, "B");
        c->SetSelection(0);
        c->GetSelectedText(&v);
        EXPECT_EQ(v, mode == 0 ? "A" : "");
        // An empty code selects the empty line; in mode 0 no row has it: unchanged.
        c->SetSelection(first_row + 1);
        c->SelectCode("");
        EXPECT_EQ(c->Selection(), mode == 0 ? 1 : 0);
        c->SelectCode("A");
        EXPECT_EQ(c->Selection(), first_row);
        c->SelectCode("Q");
        EXPECT_EQ(c->Selection(), first_row);
        std::string code = "Q";
        c->ValidateCode(&code);
        EXPECT_EQ(code, "A");
        code = "B";
        c->ValidateCode(&code);
        EXPECT_EQ(code, "B");
        // Choosing a line tells the owner with the control id.
        driver->ClickListLine(kCodeCombo, first_row);
        EXPECT_EQ(Count(host, kMsgEditChanged, kCodeCombo), 1);
    }
    AExpand_Combo empty;
    std::string code = "A";
    empty.ValidateCode(&code);
    EXPECT_EQ(code, "");
}

TEST_F(CodeTablesTest, OwnerDrawnComboLineDrawsItsLabel) {
    TableHost host(kDialog, "CodesDlg");
    auto combo = std::make_unique<AExpand_Combo>(kCodeCombo, nullptr, "T", nullptr, 0, 0);
    combo->Request().AddTextRow("A", "Alpha", "A");
    AExpand_Combo *c = combo.get();
    host.table.AddControl(kCodeCombo, std::move(combo), BDLG_EXPAND_COMBO);
    ASSERT_TRUE(driver->Open(host));
    // Code lines have an empty value text: the label is what the line shows.
    UiPainter painter;
    UiDrawItem item{&painter, 0, {0, 0, 100, 16}, UI_ODA_DRAWENTIRE, UI_ODS_SELECTED};
    app->Send(c, UI_DRAWITEM, 0, int64_t(&item));
    std::string drawn;  // the text goes to the painter a character at a time
    for (const auto &op : painter.Ops())
        if (op.what == "text") drawn += op.text;
    EXPECT_EQ(drawn, "Alpha");
    UiPainter none;
    UiDrawItem nothing{&none, -1, {0, 0, 100, 16}, UI_ODA_DRAWENTIRE, 0};
    app->Send(c, UI_DRAWITEM, 0, int64_t(&nothing));
    EXPECT_TRUE(none.Ops().empty());
}

TEST_F(CodeTablesTest, CodeListValuesAndTheExtraLine) {
    {
        // Mode 3: All, ZZ, then the rows; ZZ and two rows ticked.
        TableHost host(kDialog, "CodesDlg");
        AExp_ListCtrl *l = CodeList(host, 3, {{"10", "Ten"}, {"20", "Twenty"}, {"30", ""}});
        EXPECT_EQ(driver->ListLines(kCodeList), (std::vector<std::string>{"All", "ZZ", "Ten", "Twenty", "30"}));
        EXPECT_EQ(Ticks(l), (std::vector<bool>{true, false, false, false, false}));
        for (int line : {1, 3, 4}) Tick(l, line);
        std::string v;
        l->GetSelectedCodes(&v);
        EXPECT_EQ(v, "ZZ 20 30 ");
        EXPECT_FALSE(l->IsTicked(0));
        l->SetSelectedCodes("");
        EXPECT_EQ(Ticks(l), (std::vector<bool>{true, false, false, false, false}));
    }
    {
        // Mode 0, rows A, B: unknown codes go to a ticked extra line, padded to five.
        TableHost host(kDialog, "CodesDlg");
        AExp_ListCtrl *l = CodeList(host, 0, {{"A", "Alpha"}, {"B", "Beta"}});
        EXPECT_EQ(l->LineCount(), 2);
        l->SetSelectedCodes("A X");
        std::string v;
        l->GetSelectedCodes(&v);
        EXPECT_EQ(v, "A X ");  // the extra line's trailing padding is cut
        l->SetSelectedCodes("A XY Z");
        EXPECT_EQ(driver->ListLines(kCodeList), (std::vector<std::string>{"Alpha", "Beta", "XY    Z"}));
        EXPECT_EQ(Ticks(l), (std::vector<bool>{true, false, true}));
        EXPECT_EQ(l->ExtraCodes(), (std::vector<std::string>{"XY    Z"}));
        l->GetSelectedCodes(&v);
        EXPECT_EQ(v, "A XY    Z ");
        // A new value drops the extra line; an empty one unticks everything.
        l->SetSelectedCodes("B");
        EXPECT_EQ(l->LineCount(), 2);
        l->SetSelectedCodes("");
        EXPECT_EQ(Ticks(l), (std::vector<bool>{false, false}));
        EXPECT_EQ(l->CountChecked(), 0);
    }
    {
        // Mode 4: None, ZZ and the rows; the value "ZZ B".
        TableHost host(kDialog, "CodesDlg");
        AExp_ListCtrl *l = CodeList(host, 4, {{"A", "Alpha"}, {"B", "Beta"}, {"", "Nameless"}});
        EXPECT_EQ(l->LineCount(), 4);  // the row without a code has no line
        l->SetSelectedCodes("ZZ B");
        EXPECT_EQ(Ticks(l), (std::vector<bool>{false, true, false, true}));
        std::string v;
        l->GetSelectedCodes(&v);
        EXPECT_EQ(v, "ZZ B ");
    }
}

TEST_F(CodeTablesTest, TheAllLineIsExclusiveAndNotifies) {
    TableHost host(kDialog, "CodesDlg");
    AExp_ListCtrl *l = CodeList(host, 1, {{"A", "Alpha"}, {"B", "Beta"}});
    std::string v;
    l->GetSelectedCodes(&v);
    EXPECT_EQ(v, "");  // All alone
    int before = Count(host, kMsgEditChanged, kCodeList);
    Tick(l, 1);  // a row ticked: All unticked
    EXPECT_EQ(Ticks(l), (std::vector<bool>{false, true, false}));
    // Each tick that changed went to the owner as 768, then 1344.
    EXPECT_EQ(Count(host, kMsgEditChanged, kCodeList), before + 2);
    EXPECT_EQ(Count(host, UI_COMMAND, MakeCommandParam(kCodeList, UI_EN_CHANGE)), before + 2);
    Tick(l, 2);
    l->GetSelectedCodes(&v);
    EXPECT_EQ(v, "A B ");
    Tick(l, 1);
    Tick(l, 2);  // the last row unticked: All again
    EXPECT_EQ(Ticks(l), (std::vector<bool>{true, false, false}));
    Tick(l, 1);
    Tick(l, 0);  // All ticked: the rows go
    EXPECT_EQ(Ticks(l), (std::vector<bool>{true, false, false}));
    Tick(l, 0);  // All cannot be unticked by itself
    EXPECT_TRUE(l->IsTicked(0));
    // A press beside the box only selects; Enter toggles the selected line.
    UiRect r = l->ItemRect(2);
    app->MouseDown(l, 60, r.top + 2);
    EXPECT_EQ(l->Selection(), 2);
    EXPECT_FALSE(l->IsTicked(2));
    int notified = Count(host, kNotifyEditReturn, 0);
    driver->PressKey(VK_RETURN);
    EXPECT_TRUE(l->IsTicked(2));
    EXPECT_FALSE(host.Ended());  // the dialog's default button never saw it
    EXPECT_EQ(Count(host, kNotifyEditReturn, 0), notified);
    // Space arms the list in modes other than 0 and toggles the selected line.
    driver->PressKey(VK_SPACE);
    EXPECT_EQ(Ticks(l), (std::vector<bool>{true, false, false}));
}

TEST_F(CodeTablesTest, CheckListKeepsItsEmptyLineAndItsLastTick) {
    {
        TableHost host(kDialog, "CodesDlg");
        auto list = std::make_unique<ACheckListCtrl>(4711, 2);
        ACheckListCtrl *l = list.get();
        host.table.AddControl(kCheckList, std::move(list), BDLG_CHECK_LISTCTRL);
        ASSERT_TRUE(driver->Open(host));
        EXPECT_EQ(l->Counter(), 1);
        EXPECT_EQ(l->AddItem("Ä one"), 1);
        EXPECT_EQ(l->AddItem("two"), 2);
        EXPECT_EQ(l->InsertItem(9, "beyond"), -1);
        std::string text;
        l->GetItemTextUtf8(&text, 1, 0);
        EXPECT_EQ(text, "Ä one");
        EXPECT_EQ(driver->ListLines(kCheckList), (std::vector<std::string>{"None", "Ä one", "two"}));
        Tick(l, 0);
        EXPECT_EQ(l->CountChecked(), 2);  // the None line: every line but it
        Tick(l, 2);
        EXPECT_EQ(Ticks(l), (std::vector<bool>{false, false, true}));
        EXPECT_EQ(l->CountChecked(), 1);
        // Notifications carry the notification id.
        EXPECT_GT(Count(host, kMsgEditChanged, 4711), 0);
        Tick(l, 2);
        EXPECT_TRUE(l->IsTicked(0));
    }
    {
        TableHost host(kDialog, "CodesDlg");
        host.table.AddCheckListCtrl(kCheckList, 4712);
        ASSERT_TRUE(driver->Open(host));
        auto *l = dynamic_cast<ACheckListCtrl *>(host.table.GetControl(kCheckList, BDLG_CHECK_LISTCTRL));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Mode(), 0);
        l->AddItem("one");
        l->AddItem("two");
        Tick(l, 0);
        Tick(l, 0);  // the only tick removed: it comes back
        EXPECT_EQ(Ticks(l), (std::vector<bool>{true, false}));
        Tick(l, 1);
        Tick(l, 0);  // another line still ticked: this one goes
        EXPECT_EQ(Ticks(l), (std::vector<bool>{false, true}));
    }
}

TEST_F(CodeTablesTest, ManualCodeListKeepsItsRows) {
    TableHost host(kDialog, "CodesDlg");
    host.table.AddExpandListCtrl(kCodeList, nullptr, "T", nullptr, 0, 2);
    ASSERT_TRUE(driver->Open(host));
    auto *l = dynamic_cast<AExp_ListCtrl *>(host.table.GetControl(kCodeList, BDLG_EXPAND_LISTCTRL));
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->Deferred());
    // No frame and no Server: the table answered nothing and only the None line shows.
    EXPECT_EQ(driver->ListLines(kCodeList), (std::vector<std::string>{"None"}));
    l->ClearCodes();
    l->AddCode("x", "Ex", "X");
    l->SetCheckBoxStyle();
    EXPECT_TRUE(l->Manual());
    EXPECT_EQ(driver->ListLines(kCodeList), (std::vector<std::string>{"None", "Ex"}));
    app->Broadcast(&host, 1142, 0, 0);  // a library change: a manual list is not reloaded
    EXPECT_EQ(driver->ListLines(kCodeList), (std::vector<std::string>{"None", "Ex"}));
}

TEST_F(CodeTablesTest, ExpandEditButtonFollowsTheEditAndItsKeys) {
    TableHost host(kDialog, "CodesDlg");
    host.table.AddExpandEdit(kExpand, "L-BIB", 10, kExpandTemplateS, "CODES", nullptr, 0);
    ASSERT_TRUE(driver->Open(host));
    auto *edit = dynamic_cast<AExpandEdit *>(host.table.GetControl(kExpand, BDLG_EDIT));
    ASSERT_NE(edit, nullptr);
    ExpandListButton *button = edit->ListButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Id(), kExpandListButtonId);
    // The edit gave up the button's 14 pixels; the button stands at its end.
    UiRect item{14, 14, 214, 38};  // the template's 7 7 100 12 in pixels
    EXPECT_EQ(edit->Rect(), (UiRect{item.left, item.top, item.right - kExpandButtonWidth, item.bottom}));
    EXPECT_EQ(button->Rect(), (UiRect{item.right - kExpandButtonWidth, item.top, item.right, item.bottom}));
    edit->Move({20, 50, 120, 74});
    EXPECT_EQ(button->Rect(), (UiRect{120, 50, 134, 74}));
    edit->Show(false);
    EXPECT_FALSE(button->Visible());
    edit->Show(true);

    // A read-only edit has a disabled button, and F4 then opens nothing.
    edit->SetReadOnly(true);
    EXPECT_FALSE(button->Enabled());
    driver->FocusOn(kExpand);
    driver->PressKey(kVkF4);
    EXPECT_EQ(button->Popup(), nullptr);
    EXPECT_TRUE(app->ShownBoxes().empty());  // no request was made
    edit->SetReadOnly(false);
    EXPECT_TRUE(button->Enabled());
    edit->Enable(false);
    EXPECT_FALSE(button->Enabled());
    edit->Enable(true);
    EXPECT_TRUE(button->Enabled());

    // Enter with the notify flag: 1135 posted once, the edit and the dialog never see it.
    edit->SetEnterNotify(true);
    driver->TypeInto(kExpand, "ab");
    size_t before = host.received.size();
    driver->PressKey(VK_RETURN);
    int notified = 0;
    for (size_t i = before; i < host.received.size(); ++i)
        notified += host.received[i].message == UI_COMMAND &&
                    host.received[i].wparam == MakeCommandParam(kExpand, kNotifyEditReturn);
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(host.Ended());
    EXPECT_EQ(driver->Text(kExpand), "ab");
}

TEST_F(CodeTablesTest, ListButtonStandsPastTheLongTextButtonInEitherDirection) {
    constexpr int kLongEdit = 7232;  // 7 22 200 12: pixels 14 .. 414
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl);
        Write("install/vembacom/tab/conv_lng.dat", rtl ? "ARA R Arabic\n" : "ENG L English\n");
        LanguageTable languages;
        SetCurrentLanguageTable(&languages);
        TableHost host(kDialog, "CodesDlg");
        host.table.AddExpandEdit(kLongEdit, "L-BIB", 120, kExpandTemplateS, "CODES", nullptr, 0);
        ASSERT_TRUE(driver->Open(host));
        auto *edit = dynamic_cast<AExpandEdit *>(host.table.GetControl(kLongEdit, BDLG_EDIT));
        ASSERT_NE(edit->LongText(), nullptr);
        ExpandListButton *button = edit->ListButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(edit->Rect().Width(), 400 - kExpandButtonWidth - kLongTextButtonWidth);
        if (rtl) {
            EXPECT_EQ(edit->LongText()->Rect().right, edit->Rect().left);
            EXPECT_EQ(button->Rect().right, edit->LongText()->Rect().left - 1);
            EXPECT_EQ(button->BitmapFiles().front(), BitmapPath(kExpandButtonBitmapRtl));
        } else {
            EXPECT_EQ(edit->LongText()->Rect().left, edit->Rect().right);
            EXPECT_EQ(button->Rect().left, edit->LongText()->Rect().right + 1);
            EXPECT_EQ(button->BitmapFiles().front(), BitmapPath(kExpandButtonBitmapLtr));
        }
        EXPECT_EQ(button->Rect().Width(), kExpandButtonWidth);
        // New texts reach the button; what is not given stays.
        edit->SetExpandTexts("F1", nullptr);
        EXPECT_EQ(button->Filter(), "F1");
        EXPECT_EQ(button->Library(), "L-BIB");
        edit->SetExpandTexts(nullptr, "L-OTH");
        EXPECT_EQ(button->Filter(), "F1");
        EXPECT_EQ(edit->Library(), "L-OTH");
        EXPECT_EQ(button->Library(), "L-OTH");
        SetCurrentLanguageTable(nullptr);
    }
}

TEST_F(CodeTablesTest, CreatedCodeComboIsMadeAndRegistered) {
    TableHost host(kDialog, "CodesDlg");
    ASSERT_TRUE(driver->Open(host));
    // Without a library nothing is asked of Server: the combo shows its empty line.
    int index = host.table.CreateExpandCombo(&host, 7300, {10, 300, 200, 324}, nullptr, "T", nullptr, true, 0, 1);
    EXPECT_EQ(index, 0);
    auto *combo = dynamic_cast<AExpand_Combo *>(host.table.GetControl(7300, BDLG_EXPAND_COMBO));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->Exists());
    EXPECT_EQ(combo->Parent(), &host);
    EXPECT_TRUE(combo->Style() & UI_READONLY);  // a drop-down list
    EXPECT_EQ(combo->Items(), (std::vector<std::string>{"All"}));
    EXPECT_TRUE(app->ShownBoxes().empty());
}

std::string Segment(const std::string &text) {
    char head[8];
    std::snprintf(head, sizeof head, "%04zu", text.size() + 13);
    return head + std::string("100L01C01") + text;
}

TEST_F(CodeTablesTest, PopupStaysInsideTheWorkAreaAndPreselectsWithBlanksCollapsed) {
    TableHost host(kDialog, "CodesDlg");
    host.table.AddExpandEdit(kExpand, "L-BIB", 10, kExpandTemplateS, "CODES", nullptr, 0);
    ASSERT_TRUE(driver->Open(host));
    auto *edit = dynamic_cast<AExpandEdit *>(host.table.GetControl(kExpand, BDLG_EDIT));
    const std::vector<std::string> rows = {"001L" + Segment("Code") + "HEAD", "001L" + Segment("A B") + "A B",
                                           "001L" + Segment("C") + "C"};
    const UiRect work = app->Backend().WorkArea();
    const int w = app->Backend().DialogUnitsX(150), h = app->Backend().DialogUnitsY(120);
    struct Case { bool rtl; UiRect button; int left, top; };
    const Case cases[] = {
        {false, {100, 100, 114, 124}, 114, 100},                                      // at the button's right edge
        {false, {work.right - 14, work.bottom - 24, work.right, work.bottom}, work.right - w, work.bottom - h},
        {true, {500, 100, 514, 124}, 500 - w, 100},                                   // its right edge at the button
        {true, {20, 100, 34, 124}, work.left, 100},                                   // not beyond the left edge
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.button.left) + (c.rtl ? " rtl" : ""));
        Write("install/vembacom/tab/conv_lng.dat", c.rtl ? "ARA R Arabic\n" : "ENG L English\n");
        LanguageTable languages;
        SetCurrentLanguageTable(&languages);
        std::string pick = "  A   B ";
        ExpandListPopup popup(kExpandTemplateS, edit, rows, &pick, 10, work, c.button, nullptr);
        ASSERT_TRUE(popup.ShowModeless(edit));
        EXPECT_EQ(popup.Rect(), (UiRect{c.left, c.top, c.left + w, c.top + h}));
        EXPECT_EQ(popup.List().Count(), 2);
        EXPECT_EQ(popup.List().Selection(), 0);
        SetCurrentLanguageTable(nullptr);
    }
}

class MainFrame : public FrameServices {
public:
    explicit MainFrame(UiWindow *main) : main_(main) {}
    UiWindow *MainWindow() override { return main_; }
    std::string TemplateLibrary() override { return "L-BIB"; }

private:
    UiWindow *main_;
};

TEST_F(CodeTablesTest, ToolBarExpandButtonSendsItsCommandToTheMainWindow) {
    TableHost main(kDialog, "Main");
    ASSERT_TRUE(driver->Open(main));
    MainFrame frame(&main);
    SetFrameServices(&frame);
    TableHost bar(kDialog, "Bar");
    ASSERT_TRUE(driver->Open(bar));
    ToolBarExpandEdit refused(&bar, 9001, -1, 20);
    EXPECT_FALSE(refused.Create(&bar, 9001, {0, 0, 100, 20}));  // no command: no window
    EXPECT_FALSE(refused.Exists());

    ToolBarExpandEdit edit(&bar, 9002, 33001, 20);
    ASSERT_TRUE(edit.Create(&bar, 9002, {10, 10, 110, 30}));
    ASSERT_NE(edit.Button(), nullptr);
    EXPECT_EQ(edit.Rect(), (UiRect{10, 10, 94, 30}));
    EXPECT_EQ(edit.Button()->Rect(), (UiRect{94, 10, 108, 30}));
    EXPECT_EQ(edit.Button()->Id(), 33001);
    app->Click(edit.Button());
    EXPECT_EQ(Count(main, UI_COMMAND, 33001), 1);
    edit.Enable(false);
    EXPECT_FALSE(edit.Button()->Enabled());
    edit.EnableButton(true);
    EXPECT_TRUE(edit.Button()->Enabled());
    SetFrameServices(nullptr);
}

TEST_F(CodeTablesTest, LibraryListsTakeTheLibraryAsFilter) {
    struct Case { const char *table, *filter, *expected; };
    const Case cases[] = {
        {"SUB-LIBRARY", "", "L-BIB"},
        {"SUB-LIBRARY-BOR", nullptr, "L-BIB"},
        {"ORDER-UNIT", "", "L-BIB"},
        {"SUB-LIB", "", ""},             // the first eleven characters differ
        {"SUB-LIBRARY", "OWN", "OWN"},  // a filter given stays
        {"sub-library", "", ""},         // case counts
        {"CODES", "", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(CodeTableFilter("L-BIB", c.table, c.filter), c.expected) << c.table;
    ControlTable table("CodesDlg");
    EXPECT_EQ(table.CreateExpandCombo(nullptr, 1, {}, "L-BIB", "T", "", true, 0, 0), 0);
    EXPECT_EQ(table.CreateExpandListCtrl(nullptr, 1, {}, "L-BIB", "T", "", 0, 0), 0);
    EXPECT_EQ(table.Count(), 0);
}

}  // namespace
