// The table editor in a host frame on the headless interface, with the message and window
// texts its commands show, for the tests of the form, the file commands and the help windows.
#pragma once

#include <memory>
#include <string>

#include "apps/registrar/tables/table_editor.h"
#include "apps/registrar/tables/tests/tables_ui_support.h"
#include "client/core/replace_file.h"
#include "client/text/text_resources.h"

// Answers and records for the tests: refresh is what RefreshAllowed returns, while columnTable and
// folder hold the last value the table handed over.
struct RecordingHost : TableEditorHost {
    bool columnTable = false, refresh = false;
    std::string folder;
    void SetColumnTable(bool on) override { columnTable = on; }
    bool RefreshAllowed() const override { return refresh; }
    void SetViewerFolder(const std::string &f) override { folder = f; }
};

class TableFixture : public TablesUiTest {
protected:
    void SetUp() override {
        TablesUiTest::SetUp();
        tree->Common("eng", "message.dat",
                     MessageLine("IDS_SAVE_CHANGES_YNC", "Table", "YNC", '1', 'Q', "Save the changes?") +
                         MessageLine("IDS_STRING_NOT_FOUND", "Table", "O", ' ', 'I', "Not found") +
                         MessageLine("IDS_FINISH_SEARCH", "Table", "O", ' ', 'I', "End of the search") +
                         MessageLine("IDE_FAILED_TO_OPEN_FILE", "Table", "O", ' ', 'W', "Cannot open %s: %s") +
                         MessageLine("IDE_FAILED_TO_READ_FILE", "Table", "O", ' ', 'W', "Cannot read %s: %s") +
                         MessageLine("IDE_FAILED_PRINTING", "Table", "O", ' ', 'W', "Not printed: %s") +
                         MessageLine("IDE_FAILED_TO_COPY_FILE", "Table", "O", ' ', 'W', "Cannot copy %s: %s"));
        tree->Common("eng", "window.dat",
                     IdLine("Table.StBar.Green", "Editable") + IdLine("Table.StBar.Red", "Read only") +
                         IdLine("Table.StBar.Yellow", "Changed: %s") + IdLine("HelpWnd.Title", "Help") +
                         IdLine("HelpColWnd.Title", "Column") + IdLine("HelpWnd.Menu.Appearance", "On top"));
        texts = std::make_unique<TextResources>();
        SetCurrentTextResources(texts.get());
        ASSERT_TRUE(frame.Create(nullptr, 0, {0, 0, 900, 600}, "Host"));
        // Set before the window opens, so a host call made during opening already finds it.
        table.SetHost(&host);
        ASSERT_TRUE(driver->Open(table, &frame));
    }
    void TearDown() override {
        // The order runs from the inside out: the table's helper windows go first, then the table,
        // then the frame that is its parent. The base comes last because the check before it still
        // needs the driver.
        table.StopNotepad();
        table.helpWindow.reset();
        table.columnHelpWindow.reset();
        table.inputHint.Destroy();
        table.Destroy();
        frame.Destroy();
        // front() is evaluated only when the check fails, so an empty list never reaches it.
        EXPECT_TRUE(driver->Unexpected().empty()) << driver->Unexpected().front();
        TablesUiTest::TearDown();
    }
    // Returns the full path of the file written under data/, ready for LoadTableFile.
    std::string Put(const std::string &name, const std::string &text) {
        tree->Write("data/" + name, text);
        return tree->Path("data/" + name);
    }
    // Looks among the direct children of the status bar on each call and gives null when none has
    // the id.
    UiWindow *TextPane() {
        for (UiWindow *c : table.statusBar.Children())
            if (c->Id() == CTable::kStatusTextPane) return c;
        return nullptr;
    }

    // Members are destroyed in reverse order after TearDown, so the table goes before the host it
    // points to, and the texts outlast the base TearDown.
    std::unique_ptr<TextResources> texts;
    UiWindow frame{UiKind::Frame};
    RecordingHost host;
    CTable table;
};
