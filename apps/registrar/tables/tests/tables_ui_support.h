// Shared by the tests of the list and its editors: the headless interface over the project's
// resources, and a dialog that stands for the table editor (a TableOwner recording what the
// list and the editors ask of it) with a grid list as its child.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/tables/grid_list_ctrl.h"
#include "apps/registrar/tables/table_owner.h"
#include "apps/registrar/tables/table_util.h"
#include "client/core/settings.h"
#include "client/text/tests/text_support.h"
#include "client/ui/dialog.h"
#include "client/ui/resources.h"

/// What the owner heard: the notifications of the list and its editors, the 1175 codes.
struct OwnerLog {
    // has_text tells a null text from an empty one; both leave text empty.
    struct Edit { int code, line, column; bool has_text; std::string text; };
    std::vector<Edit> edits;
    std::vector<int> positions;
    std::vector<std::string> calls;
    std::vector<int> hints;
    std::vector<std::string> formValues;
    std::vector<int> formScrolls;
};

/// A dialog with a grid list (7100) of three columns; with table set it is a table owner.
class OwnerBase : public UiDialog {
public:
    OwnerBase() : UiDialog(7000) {}
    CGridListCtrl list;
    OwnerLog log;
    // Records the two kinds of message the tests look at and answers 0 for them; the rest goes on
    // to UiDialog.
    int64_t OnMessage(const UiEvent &event) override {
        // lparam is read as a pointer only when it comes from the list and is too large to be a
        // small plain number, so a notification that carries a code instead of a structure is not
        // dereferenced.
        if (event.message == UI_NOTIFY && event.wparam == list.Id() && event.lparam > 0x10000) {
            auto *info = reinterpret_cast<const ListDisplayInfo *>(event.lparam);
            // The text is copied by its length into the log, so the entry stays valid after the
            // message and does not depend on a closing null.
            log.edits.push_back({info->code, info->row, info->column, info->text != nullptr,
                                 info->text ? std::string(info->text, size_t(info->length)) : ""});
            return 0;
        }
        if (event.message == kMsgListPosition) {
            log.positions.push_back(int(event.wparam));
            return 0;
        }
        return UiDialog::OnMessage(event);
    }
    /// Begin-edit requests only.
    std::vector<OwnerLog::Edit> Begins() const {
        std::vector<OwnerLog::Edit> out;
        for (const auto &e : log.edits)
            if (e.code == kLvnBeginLabelEdit) out.push_back(e);
        return out;
    }
    // End-edit notices in the order they came; has_text is false where the list sent no text.
    std::vector<OwnerLog::Edit> Ends() const {
        std::vector<OwnerLog::Edit> out;
        for (const auto &e : log.edits)
            if (e.code == kLvnEndLabelEdit) out.push_back(e);
        return out;
    }

protected:
    // The list window has to exist before it is set up and given columns, and a failed Create
    // fails the dialog. The columns take 60 + 120 + 100 = 280 of the 300 pixels.
    bool OnInitDialog() override {
        if (!list.Create(this, 7100, {0, 0, 300, 200}, "", UI_TABSTOP)) return false;
        list.Setup();
        list.AddColumn("Code", 60);
        list.AddColumn("Name", 120);
        list.AddColumn("Note", 100);
        return true;
    }
};

// Not a TableOwner, so a dynamic_cast of this parent to TableOwner gives null. It serves to test
// the list outside a table.
class PageOwner : public OwnerBase {};

// Queries answer from the public fields, which a test sets beforehand. Commands only add to the
// log and change neither the list nor the fields, so a logged "delete" leaves the row in place.
// The logged strings have a fixed form that tests can compare exactly.
class FakeTable : public OwnerBase, public TableOwner {
public:
    std::vector<int64_t> deactivated;
    bool readOnly = false, keyColumns = true, form = false;
    int keyListWidth = 0;
    int accelerator = 0;  // what TranslateAccelerator answers for Ctrl+C
    std::string firstLine = "Example text table";
    std::vector<std::string> headerLines;

    // Matches the value against the deactivated list, not against a row number.
    bool IsLineDeactivated(int64_t cells) const override {
        for (int64_t d : deactivated)
            if (d == cells) return true;
        return false;
    }
    bool ReadOnly() const override { return readOnly; }
    bool HasKeyColumns() const override { return keyColumns; }
    int KeyListWidth() const override { return keyListWidth; }
    bool HasForm() const override { return form; }
    void HideKeyBubble() override { log.calls.push_back("hide bubble"); }
    void ShowKeyBubble(int line, int x, int y) override {
        log.calls.push_back("bubble " + std::to_string(line) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void ShowLineInForm(int line) override { log.calls.push_back("form " + std::to_string(line)); }
    void ShowHelp() override { log.calls.push_back("help"); }
    void ShowColumnHelpAtHeading(int column) override { log.calls.push_back("heading help " + std::to_string(column)); }
    void UpdateHeadingTips() override { log.calls.push_back("heading tips"); }
    void DeleteSelectedLine() override { log.calls.push_back("delete"); }
    void CopySelectedLine() override { log.calls.push_back("copy"); }
    void PasteToSelectedLine() override { log.calls.push_back("paste"); }
    void CutSelectedLine() override { log.calls.push_back("cut"); }
    void InsertEmptyLine() override { log.calls.push_back("insert"); }
    // Only logged: the line does not join the deactivated list, so IsLineDeactivated keeps its
    // answer until the test changes that list itself.
    void DeactivateLine(int64_t cells) override { log.calls.push_back("deactivate " + std::to_string(cells)); }
    void ActivateLine(int64_t cells) override { log.calls.push_back("activate " + std::to_string(cells)); }
    int TranslateAccelerator(const UiKey &key) override {
        // Just Ctrl is tested, so Ctrl+Shift+C matches too. Other keys give 0, as does Ctrl+C
        // while accelerator keeps its default.
        return key.vk == 'C' && (key.modifiers & UI_MOD_CTRL) ? accelerator : 0;
    }
    void ShowInputHintForColumn(int column) override { log.hints.push_back(column); }
    void SetFormValue(int line, int column, const char *value) override {
        // A null value is logged as "1:2=(null)" and an empty one as "1:2=", so a test can tell
        // them apart.
        log.formValues.push_back(std::to_string(line) + ":" + std::to_string(column) + "=" + (value ? value : "(null)"));
    }
    void ScrollFormToField(int column) override { log.formScrolls.push_back(column); }
    void MarkUnsaved() override { log.calls.push_back("unsaved"); }
    const std::string &TextFirstLine() const override { return firstLine; }
    const std::vector<std::string> &TextHeaderLines() const override { return headerLines; }
};

class TablesUiTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        SetProgramNumber(2);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/registrar/resources");
        // The setting lives in a singleton and would carry over into the next test, so TearDown
        // sets it back to 0. Fixtures that need a row form set it to 0 after this SetUp.
        CTableUtil::Instance().allColumnsInList = 1;
    }
    void TearDown() override {
        CTableUtil::Instance().allColumnsInList = 0;
        SetProgramResourceFolder("");
        TextTest::TearDown();
    }
    /// Three lines with item data 0, 1, 2.
    static void Fill(CGridListCtrl &list) {
        // Clearing first makes a second call give the same three rows again. The item data equals
        // the row index only until rows are moved, added or removed.
        list.ClearRows();
        list.AddRow({"A1", "Alpha", "first"}, 0);
        list.AddRow({"B2", "Beta", "second"}, 1);
        list.AddRow({"C3", "Gamma", "third"}, 2);
    }
    /// A click at the client point of the list.
    void ClickAt(CGridListCtrl &list, int x, int y) { app->MouseDown(&list, x, y); }
    // Sends a key press without a release and names no window, so a test sets the focus first.
    void Key(int vk, unsigned mods = 0) {
        UiKey key;
        key.vk = vk;
        key.modifiers = mods;
        app->KeyDown(key);
    }
};
