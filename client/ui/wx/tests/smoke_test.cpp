// The wx back end as a user meets it on a display: a template dialog opened, text typed, OK
// pressed, the end code read; a screenshot of the dialog kept among the build's test
// artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/ui/dialog.h"
#include "client/ui/tests/ui_support.h"

namespace {

using WxSmoke = UiTest;

TEST_F(WxSmoke, TemplateDialogTypedIntoAndConfirmed) {
    EXPECT_STREQ(app->Backend().Name(), "wx");
    UiDialog dlg(7000);
    const char *dir = std::getenv("KV_ARTIFACT_DIR");
    std::string png = std::string(dir ? dir : KV_BINARY_DIR "/test-artifacts") + "/ui_wx_sample_dialog.png";
    std::filesystem::create_directories(std::filesystem::path(png).parent_path());
    std::filesystem::remove(png);
    bool captured = false;
    std::string typed;
    int code = driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        d.TypeInto(7002, "Smoke test");
        d.Press(7003);
        typed = d.Text(7002);
        captured = app->Backend().Capture(dlg, png);
        d.Press(IDOK);
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(typed, "Smoke test");
    ASSERT_TRUE(captured);
    // A PNG file: its signature, and more than an empty image.
    std::ifstream in(png, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    EXPECT_GT(std::filesystem::file_size(png), 500u);
}

}  // namespace
