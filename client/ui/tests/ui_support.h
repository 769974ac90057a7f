// Shared by the interface tests: the back end under test, and the fixture that makes the
// interface with it over the project's resource files.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

/// The back end the test program was built for (headless here; wx in the wx program).
std::unique_ptr<UiBackend> MakeTestBackend();

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        app = std::make_unique<UiApp>(MakeTestBackend());
        driver = std::make_unique<UiTestDriver>(*app);
    }
    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        driver.reset();
        app.reset();
    }
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
};
