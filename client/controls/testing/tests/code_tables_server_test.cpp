// The code-table controls against the real Server on the demo runtime, through the client test
// fixture: the expand edit's popup (kinds S and X), preselection, OK, double click, focus loss,
// picking by index, a failed request shown once; the code combo and the code list loaded from
// a code table, a deferred combo loaded by the library change.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/control_table.h"
#include "client/controls/custom_control.h"
#include "client/controls/expand_edit.h"
#include "client/controls/frame_services.h"
#include "client/core/settings.h"
#include "client/requests/common_requests.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace {

constexpr int kDialog = 7230;
constexpr int kExpand = 7231, kOther = 7232, kCodeCombo = 7234, kCodeList = 7235;

ClientServerFixture fixture;
LibraryDirectory *directory = nullptr;

class CodesHost : public UiDialog {
public:
    CodesHost() : UiDialog(kDialog), table("CodesDlg") { table.BeginBinding(this); }
    ControlTable table;
    std::vector<UiEvent> received;
    int Heard(int message, int64_t wparam) const {
        int n = 0;
        for (const auto &e : received) n += e.message == message && e.wparam == wparam;
        return n;
    }
    int64_t OnMessage(const UiEvent &e) override {
        received.push_back(e);
        if (table.ReflectCommand(e)) return 0;
        return UiDialog::OnMessage(e);
    }

protected:
    bool OnInitDialog() override {
        table.EndBinding();
        table.RunSetup();
        return true;
    }
};

class Frame : public FrameServices {
public:
    std::string TemplateLibrary() override { return library; }
    std::string library = "L-BIB";
};

class CodeTablesServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_controls_codes_"));
        // A code table of 46 entries and a short one of 3 rows, laid out in two columns (the
        // demo's code tables have none: their lines carry no segments to show).
        std::ofstream form(fixture.Runtime().dir() + "/dict/appl_form.ad", std::ios::app);
        form << "FORM=TABLE,NAME=CODES-46,TAG=T46,COLUMN=CODECOLS\n(CODECOLS)\n"
                "COLUMN=1,WIDTH=30,LAYOUT=1\nCOLUMN=2,WIDTH=70,LAYOUT=1\n(T46)\n";
        for (int i = 1; i <= 46; ++i) form << "TAG=,INFO=V" << i << ",TEXT=T" << i << ",NAME=C" << i << "\n";
        form << "FORM=TABLE,NAME=CODES-3,TAG=T3,COLUMN=CODECOLS\n(T3)\n";
        for (const char *code : {"A", "B", "C"}) form << "TAG=,INFO=" << code << ",TEXT=X" << code << ",NAME=N" << code << "\n";
        form.close();
        ClientServerSetup setup;
        ASSERT_TRUE(fixture.Start(setup, 1)) << fixture.Errors();
        directory = fixture.LogIn(1);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    }
    static void TearDownTestSuite() {
        fixture.Close();
    }

protected:
    void SetUp() override {
        SetFrameServices(&frame);
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        app->SetBoxAnswerer([this](const UiShownBox &box) {
            boxes.push_back(box.text);
            return IDOK;
        });
    }
    void TearDown() override {
        driver.reset();
        app.reset();
        SetFrameServices(nullptr);
    }
    static void ExpandEdit(CodesHost &host, int id, const char *library, const char *table, int max = 20) {
        host.table.AddExpandEdit(id, library, max, kExpandTemplateS, table, nullptr, 0);
    }
    static AExpandEdit *Edit(CodesHost &host, int id) {
        return dynamic_cast<AExpandEdit *>(host.table.GetControl(id, BDLG_EDIT));
    }
    static std::string Key(AListBox &list, int line) {
        std::string key;
        list.GetLineKey(&key, line);
        return key;
    }
    Frame frame;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::vector<std::string> boxes;
};

TEST_F(CodeTablesServer, PopupOfATableListsItsRowsAndTakesTheChosenKey) {
    CodesHost host;
    ExpandEdit(host, kExpand, "L-BIB", "CODES-46");
    ExpandEdit(host, kOther, nullptr, "CODES-46");  // the frame's library
    ASSERT_TRUE(driver->Open(host));
    AExpandEdit *edit = Edit(host, kExpand);
    ASSERT_NE(edit, nullptr);
    ExpandListButton *button = edit->ListButton();
    ASSERT_NE(button, nullptr);

    // The value equals a key apart from runs of blanks: that line is preselected.
    edit->SetText("  V12   ");
    driver->FocusOn(kExpand);
    driver->PressKey(kVkF4);
    ExpandListPopup *popup = button->Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(button->PopupTemplate(), kExpandTemplateS);
    EXPECT_EQ(popup->Rect().Width(), app->Backend().DialogUnitsX(150));
    EXPECT_EQ(popup->Rect().Height(), app->Backend().DialogUnitsY(120));
    // Beside the button, its top at the button's.
    UiRect b = button->Rect();
    EXPECT_EQ(popup->Rect().left, host.Rect().left + b.right);
    EXPECT_EQ(popup->Rect().top, host.Rect().top + b.top);
    AListBox &list = popup->List();
    ASSERT_EQ(list.Count(), 46);  // the heading is not shown
    EXPECT_EQ(Key(list, 0), "V1");
    ASSERT_GE(list.Selection(), 0);
    EXPECT_EQ(Key(list, list.Selection()), "V12");
    EXPECT_EQ(app->Focus(), &list);

    // A double click takes the line's key: 768, 1344 and 1135 once each, the focus back.
    list.SetTopIndex(0);
    UiRect r = list.ItemRect(2);
    app->DoubleClick(&list, 5, r.top + 2);
    app->RunUntilIdle();
    EXPECT_EQ(button->Popup(), nullptr);
    EXPECT_EQ(driver->Text(kExpand), "V3");
    EXPECT_EQ(host.Heard(UI_COMMAND, MakeCommandParam(kExpand, UI_EN_CHANGE)), 1);
    EXPECT_EQ(host.Heard(kMsgEditChanged, kExpand), 1);
    EXPECT_EQ(host.Heard(UI_COMMAND, MakeCommandParam(kExpand, kNotifyEditReturn)), 1);
    EXPECT_EQ(app->Focus(), edit);

    // OK without a selected line keeps the old value and tells nobody.
    app->Send(button, UI_COMMAND, MakeCommandParam(kExpandListButtonId, UI_BN_CLICKED), button->Handle());
    popup = button->Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Key(popup->List(), popup->List().Selection()), "V3");
    popup->List().SetSelection(-1);
    driver->PressKey(VK_RETURN);
    EXPECT_EQ(button->Popup(), nullptr);
    EXPECT_EQ(driver->Text(kExpand), "V3");
    EXPECT_EQ(host.Heard(UI_COMMAND, MakeCommandParam(kExpand, kNotifyEditReturn)), 1);

    // Enter on a line takes it; the focus leaving the popup cancels it.
    driver->FocusOn(kExpand);
    driver->PressKey(kVkF4);
    ASSERT_NE(button->Popup(), nullptr);
    driver->PressKey(VK_DOWN);
    driver->PressKey(VK_RETURN);
    EXPECT_EQ(driver->Text(kExpand), "V4");
    driver->PressKey(kVkF4);
    ASSERT_NE(button->Popup(), nullptr);
    driver->FocusOn(kOther);
    app->RunUntilIdle();
    EXPECT_EQ(button->Popup(), nullptr);
    EXPECT_EQ(driver->Text(kExpand), "V4");
    EXPECT_EQ(host.Heard(UI_COMMAND, MakeCommandParam(kExpand, kNotifyEditReturn)), 2);
    // Escape closes it as cancelled.
    driver->FocusOn(kExpand);
    driver->PressKey(kVkF4);
    ASSERT_NE(button->Popup(), nullptr);
    driver->PressKey(VK_DOWN);
    driver->PressKey(VK_ESCAPE);
    EXPECT_EQ(button->Popup(), nullptr);
    EXPECT_EQ(driver->Text(kExpand), "V4");
    EXPECT_EQ(app->Focus(), edit);
    EXPECT_FALSE(host.Ended());

    // The edit without a library of its own asks for the frame's.
    AExpandEdit *other = Edit(host, kOther);
    ASSERT_NE(other, nullptr);
    driver->FocusOn(kOther);
    driver->PressKey(kVkF4);
    ASSERT_NE(other->ListButton()->Popup(), nullptr);
    EXPECT_EQ(other->ListButton()->Popup()->List().Count(), 46);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CodeTablesServer, PopupWidthFollowsTheListKind) {
    // Server answers its lists of forms with kind X and table forms with kind S.
    struct Case { const char *table; int kind; int template_id; int width; };
    const Case cases[] = {{"CODES-3", 1, kExpandTemplateS, 150}, {"SEARCH-FORMAT-CODES", 0, kExpandTemplateX, 110}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        CodesHost host;
        ExpandEdit(host, kExpand, "L-BIB", c.table);
        ASSERT_TRUE(driver->Open(host));
        AExpandEdit *edit = Edit(host, kExpand);
        driver->FocusOn(kExpand);
        driver->PressKey(kVkF4);
        ASSERT_NE(edit->ListButton()->Popup(), nullptr);
        EXPECT_EQ(RequestC0104::Instance()->ListKind(), c.kind);
        EXPECT_EQ(edit->ListButton()->PopupTemplate(), c.template_id);
        EXPECT_EQ(edit->ListButton()->Popup()->Rect().Width(), app->Backend().DialogUnitsX(c.width));
        EXPECT_EQ(size_t(edit->ListButton()->Popup()->List().Count()), RequestC0104::Instance()->Items().size() - 1);
    }
    // The kinds Server never answers (M, L) take their own templates: 190 and 230 units.
    EXPECT_EQ(ExpandPopupTemplate(2), kExpandTemplateM);
    EXPECT_EQ(ExpandPopupTemplate(3), kExpandTemplateL);
    EXPECT_EQ(ExpandPopupTemplate(7), kExpandTemplateS);
    RequestResult out;
    RequestC0104::Instance()->ListAll(out, "L-BIB", "CODES-3", "", false);
    for (int kind : {2, 3}) {
        CodesHost host;
        ExpandEdit(host, kExpand, "L-BIB", "CODES-3");
        ASSERT_TRUE(driver->Open(host));
        std::string pick;
        UiRect work = app->Backend().WorkArea();
        // A button near the work area's right and bottom edges: the popup is pushed inside.
        ExpandListPopup popup(ExpandPopupTemplate(kind), Edit(host, kExpand), RequestC0104::Instance()->Items(),
                              &pick, 20, work, {work.right - 20, work.bottom - 30, work.right - 6, work.bottom - 6},
                              nullptr);
        ASSERT_TRUE(popup.ShowModeless(Edit(host, kExpand)));
        EXPECT_EQ(popup.Rect().Width(), app->Backend().DialogUnitsX(kind == 2 ? 190 : 230));
        EXPECT_EQ(popup.Rect().right, work.right);
        EXPECT_EQ(popup.Rect().bottom, work.bottom);
        EXPECT_EQ(popup.List().Count(), 3);
    }
}

TEST_F(CodeTablesServer, PickingByIndexTakesTheRowAfterTheHeading) {
    CodesHost host;
    ExpandEdit(host, kExpand, "L-BIB", "CODES-46", 2);
    ExpandEdit(host, kOther, "L-BIB", "CODES-3");
    ASSERT_TRUE(driver->Open(host));
    AExpandEdit *other = Edit(host, kOther);
    other->PickEntry(0, true);
    EXPECT_EQ(driver->Text(kOther), "A");
    EXPECT_EQ(app->Focus(), other);
    EXPECT_EQ(host.Heard(UI_COMMAND, MakeCommandParam(kOther, kNotifyEditReturn)), 1);
    other->PickEntry(2, false);
    EXPECT_EQ(driver->Text(kOther), "C");
    other->PickEntry(3, true);  // beyond the rows: nothing changes
    EXPECT_EQ(driver->Text(kOther), "C");
    EXPECT_EQ(host.Heard(UI_COMMAND, MakeCommandParam(kOther, kNotifyEditReturn)), 1);
    // The key is cut at the edit's maximum length.
    Edit(host, kExpand)->PickEntry(11, false);
    EXPECT_EQ(driver->Text(kExpand), "V1");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CodeTablesServer, AFailedRequestIsShownOnceAndAFailedReloadNotAtAll) {
    CodesHost host;
    ExpandEdit(host, kExpand, "L-NONE", "CODES-3");
    host.table.AddExpandCombo(kCodeCombo, "L-NONE", "CODES-3", nullptr, 0, 1);
    EXPECT_EQ(boxes.size(), 1u);  // the combo's construction
    host.table.AddExpandListCtrl(kCodeList, "L-NONE", "CODES-3", nullptr, 0, 2);
    EXPECT_EQ(boxes.size(), 1u);  // a code list does not report
    ASSERT_TRUE(driver->Open(host));
    auto *combo = dynamic_cast<AExpand_Combo *>(host.table.GetControl(kCodeCombo, BDLG_EXPAND_COMBO));
    auto *list = dynamic_cast<AExp_ListCtrl *>(host.table.GetControl(kCodeList, BDLG_EXPAND_LISTCTRL));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(combo->Items().size(), 1u);  // the empty line alone
    EXPECT_EQ(list->LineCount(), 1);
    combo->SetTable("CODES-3");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(combo->Items().size(), 1u);

    AExpandEdit *edit = Edit(host, kExpand);
    edit->SetText("B");
    driver->FocusOn(kExpand);
    driver->PressKey(kVkF4);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(edit->ListButton()->Popup(), nullptr);
    edit->PickEntry(0, true);
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(driver->Text(kExpand), "B");
    EXPECT_FALSE(app->Busy());
}

TEST_F(CodeTablesServer, CodeCombosAndListsLoadTheirTable) {
    CodesHost host;
    host.table.AddExpandCombo(kCodeCombo, "L-BIB", "CODES-3", nullptr, 0, 1);
    host.table.AddExpandListCtrl(kCodeList, "L-BIB", "CODES-3", nullptr, 0, 1);
    ASSERT_TRUE(driver->Open(host));
    auto *combo = dynamic_cast<AExpand_Combo *>(host.table.GetControl(kCodeCombo, BDLG_EXPAND_COMBO));
    auto *list = dynamic_cast<AExp_ListCtrl *>(host.table.GetControl(kCodeList, BDLG_EXPAND_LISTCTRL));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(combo->Items().size(), 4u);
    ASSERT_EQ(list->LineCount(), 4);
    // The rows' codes are their third column.
    combo->SelectCode("B");
    EXPECT_EQ(combo->Selection(), 2);
    std::string v;
    combo->GetSelectedText(&v);
    EXPECT_EQ(v, "B");
    list->SetSelectedCodes("C A");
    list->GetSelectedCodes(&v);
    EXPECT_EQ(v, "A C ");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CodeTablesServer, ADeferredComboLoadsOnTheLibraryChange) {
    frame.library = "";
    CodesHost host;
    host.table.AddExpandCombo(kCodeCombo, nullptr, "CODES-46", nullptr, 0, 2);
    host.table.AddExpandListCtrl(kCodeList, nullptr, "CODES-46", nullptr, 0, 0);
    ASSERT_TRUE(driver->Open(host));
    auto *combo = dynamic_cast<AExpand_Combo *>(host.table.GetControl(kCodeCombo, BDLG_EXPAND_COMBO));
    auto *list = dynamic_cast<AExp_ListCtrl *>(host.table.GetControl(kCodeList, BDLG_EXPAND_LISTCTRL));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->Deferred());
    EXPECT_EQ(combo->Items().size(), 1u);
    EXPECT_EQ(list->LineCount(), 0);
    // The frame chose a library and tells every window of it.
    frame.library = "L-BIB";
    app->Broadcast(&host, 1142, 0, 0);
    EXPECT_FALSE(combo->Deferred());
    EXPECT_EQ(combo->Items().size(), 47u);
    EXPECT_EQ(list->LineCount(), 46);
    size_t calls = directory->Transactions().Count();
    app->Broadcast(&host, 1142, 0, 0);  // loaded once: the combo does not ask again
    EXPECT_EQ(directory->Transactions().Count(), calls + 1);  // the list follows the library
    EXPECT_TRUE(boxes.empty());
    frame.library = "L-BIB";
}

}  // namespace
