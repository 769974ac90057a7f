// A client tree for program 3 in a fresh temporary folder, with the headless interface and its
// driver over a resource folder. The frame's and the shared dialogs' test fixtures derive from
// it, each naming its folder prefix and its resource folder (relative to the source tree).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "client/core/settings.h"
#include "client/text/fonts.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

// Gives each test its own tree on disk and points the process-wide folders, program number and
// resource folder at it before the UiApp and its driver are built. Write puts files under root,
// and Program and Common choose between the two English table folders below install. TearDown
// turns boxes the driver reports as unexpected or unmet into test failures, then clears the
// globals and deletes the tree. A derived fixture calls this SetUp before it writes files or makes
// windows, and this TearDown last.
class ClientTreeTest : public ::testing::Test {
protected:
    ClientTreeTest(std::string prefix, std::string resources)
        : prefix_(std::move(prefix)), resources_(std::move(resources)) {}

    void SetUp() override {
        namespace fs = std::filesystem;
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string of
        // its own.
        std::string pattern = (fs::temp_directory_path() / (prefix_ + "-XXXXXX")).string();
        char *made = ::mkdtemp(pattern.data());
        root = made ? made : pattern;
        fs::create_directories(root + "/data");
        fs::create_directories(root + "/install");
        SetDataRoot(root + "/data");
        SetInstallRoot(root + "/install");
        SetProgramNumber(3);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/" + resources_);
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
    }

    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        SetCurrentTextResources(nullptr);
        SetCurrentLanguageTable(nullptr);
        // The driver was built on *app, so it goes before the app does.
        driver.reset();
        app.reset();
        SetDataRoot("");
        SetInstallRoot("");
        // The overload with an error code keeps a failed deletion from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    void Write(const std::string &relative, const std::string &text) const {
        std::filesystem::path p(root + "/" + relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    void Program(const std::string &file, const std::string &text) const {
        Write("install/lender/tab/eng/" + file, text);
    }
    void Common(const std::string &file, const std::string &text) const {
        Write("install/vembacom/tab/eng/" + file, text);
    }

    std::string root;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;

private:
    std::string prefix_;
    std::string resources_;
};
