/*
 * Gives a test process its own socket folder and the source tree's resources, and turns the
 * driver's box mismatches into test failures. The set-up steps change process-wide state, so they
 * belong before the code that reads it.
 */
#include "client/frame/testing/tests/frame_server_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "client/core/settings.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

std::string UsePrivateRuntimeDir(const std::string &prefix) {
    std::string runtime = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return runtime;
}

void UseSourceResources(fs::copy_options existing) {
    // Merges into an install root that must already be set.
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
             fs::copy_options::recursive | existing);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
}

void ExpectScriptedBoxes(UiTestDriver &driver) {
    // ADD_FAILURE does not stop the test, so both lists are reported in full.
    for (const auto &text : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
    for (const auto &text : driver.Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
}
