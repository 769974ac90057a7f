// Shared by the catalogue dialogs' tests: a temporary data and installation root holding the
// shipped column table, messages and texts, the headless screen with its test driver, the
// program's settings and a library folder to write tables into.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "apps/registrar/record/registrar_settings.h"
#include "client/core/date_format.h"
#include "client/core/tests/core_support.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    /// libs/<library>/tab/ under the data root (made).
    std::string TabFolder(const std::string &library);
    void WriteTab(const std::string &library, const std::string &file, const std::string &text);
    /// The library's tables loaded and current.
    void LoadLibrary(const std::string &library);

    TempDir dir;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<DateFormat> dates;
    std::unique_ptr<TextResources> texts;
    std::unique_ptr<RegistrarSettings> settings;
};
