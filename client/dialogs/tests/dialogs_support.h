// Shared by the shared dialogs' tests: a client tree for program 3 with its ini and text files,
// and the headless interface over the tests' own dialog templates.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Write(const std::string &relative, const std::string &text) const;
    void Program(const std::string &file, const std::string &text) const {
        Write("install/lender/tab/eng/" + file, text);
    }
    void Common(const std::string &file, const std::string &text) const {
        Write("install/vembacom/tab/eng/" + file, text);
    }
    /// The common ini at the data root.
    void CommonIni(const std::string &text) const { Write("data/vembacom/tab/vembacom.ini", text); }
    /// The messages of the diagnostics, shown as "<key> <arguments>".
    void DiagnosticMessages() const;
    std::string root;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
};

std::string IdLine(const std::string &id, const std::string &text);
std::string MessageLine(const std::string &id, const std::string &text);
