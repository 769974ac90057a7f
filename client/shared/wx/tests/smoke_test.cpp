// The item screens on the wx back end under Xvfb: the 852 location dialog over a field text and
// the trigger pane pair making a new trigger; a screenshot of each kept among the build's test
// artifacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/shared/item_dialogs.h"
#include "client/shared/trigger_views.h"
#include "client/ui/dialog.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

std::string Artifact(const std::string &name) {
    const char *dir = std::getenv("KV_ARTIFACT_DIR");
    std::string png = std::string(dir ? dir : KV_BINARY_DIR "/test-artifacts") + "/" + name;
    fs::create_directories(fs::path(png).parent_path());
    fs::remove(png);
    return png;
}

bool Kept(const std::string &png) { return fs::exists(png) && fs::file_size(png) > 500; }

std::string IdLine(const std::string &id, const std::string &text) {
    std::string s = id;
    s.resize(40, ' ');
    return s + " " + text + "\n";
}

// The captions of the two screens, in the common window.dat.
void WriteCaptions(const std::string &root) {
    std::string path = root + "/install/vembacom/tab/eng/window.dat";
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path)
        << IdLine("Form852.Static.Prefix", "Prefix") << IdLine("Form852.Static.CallNumber", "Call number")
        << IdLine("Form852.Static.ItemPart", "Item part") << IdLine("Form852.Static.Suffix", "Suffix")
        << IdLine("Form852.Static.Source", "Source") << IdLine("Form852.Btn.Ok", "OK")
        << IdLine("Form852.Btn.Browse", "Browse") << IdLine("DocTriggerList.Tab.Screen0", "Triggers")
        << IdLine("DocTriggerList.Btn.New", "New") << IdLine("DocTriggerList.Btn.Delete", "Delete")
        << IdLine("DocTriggerListExpand.Tab.Screen0", "Trigger")
        << IdLine("DocTriggerListExpand.Static.OpenDate", "Opened")
        << IdLine("DocTriggerListExpand.Static.TriggerDate", "Due")
        << IdLine("DocTriggerListExpand.Static.Department", "Department")
        << IdLine("DocTriggerListExpand.Static.TriggerText", "Text")
        << IdLine("global.Btn.Modify", "Modify") << IdLine("global.Btn.Update", "Update")
        << IdLine("global.Btn.Add", "Add") << IdLine("global.Btn.Cancel", "Cancel")
        << IdLine("global.Btn.Help", "Help");
}

// A fresh data and installation root for Purveyor (program 1) with the shipped resources.
struct WxRoots {
    std::string path;
    WxRoots() {
        std::string pattern = (fs::temp_directory_path() / "kv-shared-wx-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        SetDataRoot(path + "/data");
        SetInstallRoot(path + "/install");
        SetProgramNumber(1);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    }
    ~WxRoots() {
        SetDataRoot("");
        SetInstallRoot("");
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

TEST(SharedWxSmoke, LocationDialogOverAFieldText) {
    WxRoots roots;
    WriteCaptions(roots.path);
    UiApp app(MakeWxBackend(true));
    UiTestDriver driver(app);
    CustomControl::RegisterWindowClass();
    char field[501] = "$$kREF$$h123.45$$iv.2";
    Form852Dlg dialog(nullptr, "L-BIB", "", "", "4", field);
    std::string png = Artifact("shared_wx_form852.png");
    int code = driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(Form852Dlg::kPrefix), "REF");
        EXPECT_EQ(d.Text(Form852Dlg::kCallNumber), "123.45");
        EXPECT_EQ(d.Text(Form852Dlg::kItemPart), "v.2");
        EXPECT_TRUE(d.Enabled(Form852Dlg::kOk));
        app.RunUntilIdle();
        EXPECT_TRUE(app.Backend().Capture(dialog, png));
        d.Press(Form852Dlg::kOk);
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_STREQ(field, "$$kREF$$j123.45$$iv.2");
    EXPECT_TRUE(Kept(png));
    for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    CustomControl::UnregisterWindowClass();
}

TEST(SharedWxSmoke, TriggerPanePairMakingANewTrigger) {
    WxRoots roots;
    WriteCaptions(roots.path);
    UiApp app(MakeWxBackend(true));
    UiTestDriver driver(app);
    CustomControl::RegisterWindowClass();
    RegisterListBoxKind();
    {
        UiFrameWindow frame;
        ASSERT_TRUE(frame.Create(nullptr, 1, {40, 40, 760, 520}, "Triggers"));
        app.SetMainWindow(&frame);
        DocTriggerList list;
        DocTriggerListExpand expand;
        ASSERT_TRUE(list.CreateForm(&frame, {0, 0, 720, 220}));
        ASSERT_TRUE(expand.CreateForm(&frame, {0, 220, 720, 440}));
        list.SetExpandView(&expand);
        expand.SetListView(&list);
        frame.Show(true);
        // Without a record both panes are cleared; no request is sent.
        list.Refresh();
        EXPECT_EQ(list.EnabledState(), 0);
        EXPECT_EQ(expand.EnabledState(), 0);
        list.SetRecord("L-BIB", 1);
        EXPECT_EQ(expand.NewTrigger(1, 0), 1);
        driver.ActIn(expand);
        driver.TypeInto(DocTriggerListExpand::kText, "Check the invoice");
        app.RunUntilIdle();
        EXPECT_EQ(expand.Mode(), 2);
        EXPECT_TRUE(driver.Enabled(DocTriggerListExpand::kModify));
        std::string png = Artifact("shared_wx_trigger_panes.png");
        EXPECT_TRUE(app.Backend().Capture(frame, png));
        EXPECT_TRUE(Kept(png));
        expand.Destroy();
        list.Destroy();
        app.SetMainWindow(nullptr);
        frame.Destroy();
    }
    for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    CustomControl::UnregisterWindowClass();
}

} // namespace
