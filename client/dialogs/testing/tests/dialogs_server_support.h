// Shared by the dialogs' server tests: the lines of the text and message files they write, the
// installation's list columns, a record check added to the pool, and the headless interface
// each test drives its dialogs through.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/date_format.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

class AListBox;
class DemoRuntime;

/// A text file line: the id padded to 40, then the text.
std::string IdLine(const std::string &id, const std::string &text);
/// A message.dat line: id, title, buttons, icon (question for YN, else information), text.
std::string TitledMessageLine(const std::string &title, const std::string &id, const std::string &buttons,
                              const std::string &text);
/// The installation's list columns (tab_col.dat) into the client's common text folder.
void InstallColumnTable();
/// The record check of the pool: the body appended to library.scr as procedure CHKCI and the
/// dictionary's script list given it after COMPL. False when the dictionary has no COMPL line.
bool AddRecordCheck(DemoRuntime &runtime, const std::string &body);

/// A new patron of the name and barcode through the patron record of L-BIB; its record id,
/// empty (and a failure) when Server refused it.
std::string NewPatron(const std::string &name, const std::string &barcode);
/// What of makes of each line of the list, in order (none without a list).
std::vector<std::string> LineValues(AListBox *list, std::string (*of)(const std::string &line));

/// A headless interface with a test driver and the control dates for each test; at the end a
/// box the driver did not expect, or one it expected and was not shown, fails the test.
class HeadlessDialogsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<DateFormat> dates;
};
