/*
 * Sets up and clears the surroundings of a search test: folders, texts, panes and pictures. The
 * data and installation roots are shared by the whole program, so a second SearchWxTree alive at
 * the same time would replace those of the first. InstallShippedTexts writes below the
 * installation root in force, which therefore has to be set before it is called.
 */
#include "client/search/wx/tests/search_wx_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "client/core/settings.h"
#include "client/frame/splitters.h"
#include "client/search/search_panes.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/ui.h"
#include "client/ui/wx/tests/artifacts.h"

namespace fs = std::filesystem;

SearchWxTree::SearchWxTree(const std::string &prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X in place and so needs a writable buffer; when it returns null,
    // root is the pattern itself.
    char *made = ::mkdtemp(pattern.data());
    root = made ? made : pattern;
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(2);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
}

SearchWxTree::~SearchWxTree() {
    SetCurrentTextResources(nullptr);
    SetDataRoot("");
    SetInstallRoot("");
    // With an error_code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

void Write(const std::string &path, const std::string &text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

void InstallShippedTexts(std::initializer_list<const char *> files) {
    for (const char *file : files) {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/client/resources/install/vembacom/tab/eng/" + file);
        std::stringstream shipped;
        shipped << in.rdbuf();
        Write(BuildInstallCommonPath({"tab", "eng", file}), shipped.str());
    }
}

bool PlacePanes(SearchPanes &panes, MultiViewSplitter &splitter, UiWindow &frame, const UiRect &rect) {
    if (!splitter.CreateStatic(&frame, 3, rect)) return false;
    int upper = splitter.CreatePaneView(0, 0, std::make_unique<UiWindow>());
    int lower = splitter.CreatePaneView(1, 0, std::make_unique<UiWindow>());
    panes.SetSplitter(&splitter);
    panes.SetUpperPane(splitter.GetView(upper), upper);
    panes.SetLowerPane(splitter.GetView(lower), lower);
    return true;
}

void Capture(UiApp &app, UiWindow &window, const std::string &name) {
    app.RunUntilIdle();
    for (int i = 0; i < 50; ++i) app.Backend().ProcessNative();
    std::string png = Artifact(name);
    EXPECT_TRUE(app.Backend().Capture(window, png)) << name;
    // A missing file counts as 0 bytes, so it fails the same check as a picture of 500 bytes or
    // fewer.
    EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 500u) << name;
}
