// The code-table controls on the wx back end under Xvfb: the expand edit's list popup open
// beside its button with its preselected line, a native double click taking a line, a code list
// whose box a native press ticks, and screenshots of the open popup and the dialog kept among
// the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/wx.h>

#include "client/controls/check_lists.h"
#include "client/controls/control_table.h"
#include "client/controls/expand_edit.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDialog = 7230, kExpand = 7231, kCodeList = 7235;

std::string Segment(const std::string &width, const std::string &text) {
    char head[16];
    std::snprintf(head, sizeof head, "%04zu", text.size() + 13);
    return head + width + "L01C01" + text;
}
// A code-table row as Server lists it: code and text, the code as the line's key.
std::string Row(const std::string &code, const std::string &text) {
    return "002L" + Segment("030", code) + Segment("070", text) + code;
}

class CodesHost : public UiDialog {
public:
    CodesHost() : UiDialog(kDialog), table("CodesDlg") {
        table.BeginBinding(this);
        table.AddExpandEdit(kExpand, "L-BIB", 10, kExpandTemplateS, "CODES", nullptr, 0);
        auto list = std::make_unique<AExp_ListCtrl>();
        list_ = list.get();
        list_->AddCode("A", "Alpha", "A");
        list_->AddCode("B", "Beta", "B");
        table.AddControl(kCodeList, std::move(list), BDLG_EXPAND_LISTCTRL);
    }
    ControlTable table;
    AExp_ListCtrl *list_;
    int64_t OnMessage(const UiEvent &e) override {
        if (table.ReflectCommand(e)) return 0;
        return UiDialog::OnMessage(e);
    }

protected:
    bool OnInitDialog() override {
        table.EndBinding();
        table.RunSetup();
        list_->SetCheckBoxStyle();
        return true;
    }
};

void Settle(UiApp &app) {
    for (int i = 0; i < 60; ++i) {
        app.Backend().ProcessNative();
        app.RunUntilIdle();
    }
}

TEST(ControlsWxSmoke, ExpandPopupAndCodeList) {
    std::string pattern = (fs::temp_directory_path() / "kv-controls-wx-XXXXXX").string();
    std::string root = ::mkdtemp(pattern.data());
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(3);
    fs::create_directories(root + "/install/vembacom/tab/eng");
    std::string id = "VembaControl.EmptyLine.All";
    id.resize(41, ' ');  // the id in 40 columns, a flag column, then the text
    std::ofstream(root + "/install/vembacom/tab/eng/window.dat") << id << "All\n";
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    const std::string artifacts = ArtifactFolder();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        CodesHost host;
        ASSERT_TRUE(driver.Open(host));
        Settle(app);
        auto *edit = dynamic_cast<AExpandEdit *>(host.table.GetControl(kExpand, BDLG_EDIT));
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(edit->ListButton(), nullptr);
        edit->SetText("B");
        std::vector<std::string> rows = {"002L" + Segment("030", "Code") + Segment("070", "Text") + "CODES",
                                         Row("A", "Alpha"), Row("B", "Beta"), Row("C", "Gamma")};
        std::string pick = "B";
        UiRect button = edit->ListButton()->Rect();
        button = {host.Rect().left + button.left, host.Rect().top + button.top, host.Rect().left + button.right,
                  host.Rect().top + button.bottom};
        ExpandListPopup popup(kExpandTemplateS, edit, rows, &pick, 10, app.Backend().WorkArea(), button, nullptr);
        ASSERT_TRUE(popup.ShowModeless(edit));
        Settle(app);
        ASSERT_EQ(popup.List().Count(), 3);
        EXPECT_EQ(popup.List().Selection(), 1);  // the edit's value
        EXPECT_EQ(app.Backend().NativeSelection(popup.List()), 1);
        std::string png = artifacts + "/controls_wx_expand_popup.png";
        fs::remove(png);
        ASSERT_TRUE(app.Backend().Capture(popup, png));
        EXPECT_GT(fs::file_size(png), 500u);
        // A native double click on the first line chooses it.
        auto *native = static_cast<wxWindow *>(popup.List().peer);
        ASSERT_NE(native, nullptr);
        wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
        dclick.m_x = 20;
        dclick.m_y = popup.List().ItemRect(0).top + 3;
        dclick.SetEventObject(native);
        native->GetEventHandler()->ProcessEvent(dclick);
        Settle(app);
        EXPECT_EQ(pick, "A");
        popup.Destroy();

        // A native press on a line's box ticks it.
        AExp_ListCtrl *list = host.list_;
        ASSERT_EQ(list->LineCount(), 3);  // All, Alpha, Beta
        auto *native_list = static_cast<wxWindow *>(list->peer);
        ASSERT_NE(native_list, nullptr);
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.m_x = 5;
        press.m_y = list->ItemRect(2).top + 3;
        press.SetEventObject(native_list);
        native_list->GetEventHandler()->ProcessEvent(press);
        Settle(app);
        std::string codes;
        list->GetSelectedCodes(&codes);
        EXPECT_EQ(codes, "B ");
        png = artifacts + "/controls_wx_code_tables.png";
        fs::remove(png);
        ASSERT_TRUE(app.Backend().Capture(host, png));
        EXPECT_GT(fs::file_size(png), 500u);
        host.Destroy();
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    }
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
