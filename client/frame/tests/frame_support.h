// Shared by the frame's tests: a client tree for program 3 with its ini files and text files,
// and the headless interface with its driver over the project's resource files.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

class FrameTest : public ::testing::Test {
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
    std::string root;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
};

std::string IdLine(const std::string &id, const std::string &text);
/// A message.dat line: a diagnostic with OK and the warning icon.
std::string MessageLine(const std::string &id, const std::string &text);
