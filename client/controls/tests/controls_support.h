// Shared by the controls' tests: a client tree with program and common text files, the
// headless interface over the project's resource files, and a screen host that owns a
// control table the way the frame's hosts do.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/controls/control_table.h"
#include "client/ui/dialog.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

constexpr int kCaptionTemplate = 7152;

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Writes the file below the tree (folders made).
    void Write(const std::string &relative, const std::string &text) const;
    void Program(const std::string &file, const std::string &text) const;
    void Common(const std::string &file, const std::string &text) const;
    std::string root;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
};

std::string IdLine(const std::string &id, const std::string &text);
std::string MessageLine(const std::string &id, const std::string &text);

/// A dialog owning a control table: registers in its constructor, binds while its window is
/// made, runs the set-up pass once its controls exist, reflects clicks, records what it got.
class TableHost : public UiDialog {
public:
    explicit TableHost(int template_id = kCaptionTemplate, const std::string &name = "TestDlg");
    ControlTable table;
    std::vector<UiEvent> received;

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnInitDialog() override;
};
