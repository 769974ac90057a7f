// The table editor: a child dialog that shows a column table file's rows in the grid list (one
// list column per COL line, or only the key columns beside the row form), edits its lines and
// cells and writes the file back in the form it was read. A file without columns is shown in
// the plain-text view. A tool bar carries the line commands, a status bar the table's state.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/registrar/tables/cell_editors.h"
#include "apps/registrar/tables/column_table.h"
#include "apps/registrar/tables/date_ctrl.h"
#include "apps/registrar/tables/float_edit.h"
#include "apps/registrar/tables/grid_list_ctrl.h"
#include "apps/registrar/tables/help_window.h"
#include "apps/registrar/tables/row_form.h"
#include "apps/registrar/tables/table_owner.h"
#include "apps/registrar/tables/text_view.h"
#include "client/ui/dialog.h"
#include "client/ui/menu.h"

/// What the editor asks of the window that hosts it: without a host nothing is loaded.
class TableEditorHost {
public:
    virtual ~TableEditorHost() = default;
    /// Set before each load; a text table clears it again.
    virtual void SetColumnTable(bool on) = 0;
    /// Whether Refresh may reset the changed-elsewhere state.
    virtual bool RefreshAllowed() const = 0;
    /// The folder of the copy shown in the viewer.
    virtual void SetViewerFolder(const std::string &folder) = 0;
};

constexpr int kMsgLockTable = 1176;
/// Rebuild the view (wparam 1: the row form's controls go too); answers 0 without columns.
constexpr int kMsgRebuildTable = 1177;
/// The host's notice about a file (wparam: the path, lparam: the notice, both C texts).
constexpr int kMsgHostNotice = 1178;

/// Files dropped on the editor; finished once the editor handled the drop, whatever happened.
struct DroppedFiles {
    std::vector<std::string> paths;
    bool finished = false;
};
/// The codes of kMsgListPosition the editor adds to the list's own.
enum : int { kPositionNone = 3, kPositionLines = 4, kPositionLocked = 6, kPositionHelp = 7, kPositionRefresh = 8 };

class CTable : public UiDialog, public TableOwner, public ColumnTable {
public:
    static constexpr int kTemplate = 5538, kListId = 7799, kToolBarId = 7723, kComboId = 7703,
                         kKeyBubbleId = 7704, kHeadingTipBase = 7716, kStatusBarId = 59393,
                         kStatusIconPane = 8270, kStatusTextPane = 8271, kBubbleTimer = 1,
                         kBubbleMs = 3000, kListColumnCap = 70, kShownTextCap = 255,
                         kBitmap = 1902;  // the tool bar's seven pictures
    /// The tool bar commands.
    enum : int { kCmdNew = 10, kCmdDelete = 11, kCmdUp = 12, kCmdDown = 13, kCmdHelp = 14,
                 kCmdInsert = 15, kCmdRefresh = 16 };
    /// The state icons of the status bar.
    enum : int { kIconEditable = 1504, kIconChanged = 1508, kIconReadOnly = 1509, kIconEmpty = 1505 };
    /// The keys of the window (Ctrl+O open, Ctrl+S save, Ctrl+P print the help, Ctrl+R view in
    /// the viewer, Ctrl+N new line, Ctrl+U up, Ctrl+W down, Alt+3 find, F3 find next).
    enum : int { kCmdOpen = 38001, kCmdSave = 38002, kCmdPrintHelp = 38003, kCmdView = 38004,
                 kCmdNewLine = 38008, kCmdLineUp = 38011, kCmdLineDown = 38012, kCmdFind = 38013,
                 kCmdFindNext = 38014 };
    /// The background of the heading tips, which the help windows take for their lines.
    static constexpr uint32_t kTipColour = 0xE1FFFF;
    /// System cursors of SetCursorEverywhere.
    enum : int { kCursorArrow = 32512, kCursorWait = 32514 };

    CTable();
    ~CTable() override;

    void SetHost(TableEditorHost *host) { host_ = host; }

    // Loading, showing and saving.
    /// False when nothing was loaded (also when the question before it was cancelled or its
    /// save failed: the table shown stays as it was).
    bool LoadTableFile(const std::string &path, const std::string &title, int a = -1, int b = -1,
                       int c = -1, int d = -1);
    /// True when nothing was left unsaved (also when nothing needed saving).
    bool SaveTable();
    void SetModified(int flag);
    /// The user's close (Escape): false when the window stays (Cancel, or a failed save).
    bool CloseEditor();
    static bool IsReadOnlyFile(const std::string &path);

    void LayoutControls();
    bool ShowTable();
    bool BuildListColumns();
    int HeadingWidth(const std::string &heading, int width) const;
    void FillListAll();
    void FillListKeyColumns();
    void ClearList(int columnCount);
    /// Direction 0: code to text; 1: text to code.
    static std::string TranslateCodes(const std::string &valueSet, const std::string &value, int direction);
    static std::string CodeEntryText(const std::string &entry);
    /// A cell's text as the list shows it: without trailing blanks, over 255 characters cut
    /// to 252 and "...".
    static std::string ShownText(const std::string &text);

    // Line commands (nothing while read-only).
    void OnToolBarCommand(int command);
    void AppendLine();
    void MoveLine(int direction);
    void SwapLines(int line, int other);
    void OnLinePosition(int code, int flag);
    int64_t OnLockTable(const std::string &path);
    void OnRefresh();

    // Cell editing.
    virtual int BeginCellEdit(int line, int column, const std::string &text);
    virtual int EndCellEdit(int line, int column, const char *text);
    void BeginCodeTableEdit(int line, int column);
    void FillCodeTableList(int line, int column, std::vector<std::string> *entries, int *index) const;
    void BeginTextEdit(int line, int column, const std::string &text);
    void CommitCellEdit(int line, int column, const std::string &text);
    /// The hint's text for a column (empty: none shown).
    std::string InputHintText(const std::string &valueSet, const std::string &wildcards,
                              const std::string &type) const;
    void ShowInputHint(const std::string &valueSet, const std::string &wildcards,
                       const std::string &type, int column);
    static bool ValidateCellValue(std::string &value, const std::string &type, const std::string &valueSet,
                                  const std::string &wildcards, int width);
    static bool MatchWildcard(std::string &value, const std::string &wildcard, int width);
    static void ParseFloatSpec(const std::string &valueSet, int *integer, int *decimals);
    static bool CheckFloatValue(std::string &value, int integer, int decimals, const std::string &type);
    static bool CheckTimeValue(std::string &value, int width);
    static std::string ConvertFloatPoint(const std::string &value, const std::string &valueSet, bool remove);
    int KeyColumnPosition(int column) const;

    // The row form, the state marker and the view messages.
    virtual bool PrepareForm();
    virtual void SetStateMarker(int icon, const std::string &key, const std::string &text);
    void SetCursorEverywhere(int cursor);
    int64_t OnRebuildView(int withForm);
    int64_t OnHostNotice(const char *path, const char *text);

    // The help windows.
    virtual void OpenHelpWindow();
    void ShowColumnHelp(int column, const UiRect &screen);
    /// Prints the table's help lines; false when there are none or nothing was printed.
    bool PrintTableHelp();

    // File commands.
    void OnDropFiles(DroppedFiles &drop);
    void OpenTableFileDialog();
    void FindInTable();
    void FindNextInTable();
    bool FindInList(int line, int column, int *foundLine, int *foundColumn) const;
    /// The position of the find text in the text, -1 for none.
    long FindInText(const std::string &text) const;
    void SelectFoundCell(int line, int column);
    void OnFileCommand(int command);
    /// Shows a copy of the table file in the viewer ([Tables] Viewer, default xdg-open); at
    /// most one per editor.
    void ViewInNotepad();
    /// Ends the viewer and removes its copy.
    virtual void StopNotepad();
    /// Whether a viewer started by ViewInNotepad still runs.
    bool NotepadRunning();
    /// Waits until the viewer ended of itself (its worker is done).
    void WaitForNotepad();

    // TableOwner.
    bool IsLineDeactivated(int64_t cells) const override;
    bool ReadOnly() const override { return readOnly != 0; }
    bool HasKeyColumns() const override { return !keyColumns.empty(); }
    int KeyListWidth() const override { return keyListWidth; }
    bool HasForm() const override;
    void HideKeyBubble() override;
    void ShowKeyBubble(int line, int screen_x, int screen_y) override;
    void ShowLineInForm(int line) override;
    void ShowHelp() override;
    void ShowColumnHelpAtHeading(int column) override;
    void UpdateHeadingTips() override;
    void DeleteSelectedLine() override;
    void CopySelectedLine() override;
    void PasteToSelectedLine() override;
    void CutSelectedLine() override;
    void InsertEmptyLine() override;
    void DeactivateLine(int64_t cells) override;
    void ActivateLine(int64_t cells) override;
    int TranslateAccelerator(const UiKey &key) override;
    void ShowInputHintForColumn(int column) override;
    void SetFormValue(int line, int column, const char *value) override;
    void ScrollFormToField(int index) override;
    void MarkUnsaved() override { SetModified(1); }
    const std::string &TextFirstLine() const override { return firstLine; }
    const std::vector<std::string> &TextHeaderLines() const override { return headerLines; }

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

    // The fields of the window.
    /// The viewer's copy; guarded by notepadMutex like the worker's state below.
    std::string notepadCopyPath;
    std::mutex notepadMutex;
    std::condition_variable notepadChanged;
    std::thread notepadThread;
    bool notepadRunning = false;  // the worker has not ended yet
    bool notepadKnown = false;    // the viewer was started (or could not be)
    pid_t notepadProcess = 0;     // the running viewer, 0 for none
    bool notepadStopped = false;  // StopNotepad ended it
    /// A copy whose viewer returned at once (it handed the file on): removed by StopNotepad.
    std::string notepadLeftCopy;
    int charWidth = -1;
    int skipDeleteQuestion = 0;
    UiFont font;
    int copySourceLine = -1;
    int findLine = -1, findColumn = -1;
    int matchCase = 0, wholeWord = 0;
    int keyListWidth = 0;
    int hostArgs[4] = {-1, -1, -1, -1};
    int saved = 1, loaded = 0, savedToHost = 0, readOnly = 0;
    std::string findText;
    CGridListCtrl list;
    CEditCtrl textEdit;
    UiWindow toolBar{UiKind::Toolbar};
    /// The status bar 59393: a strip holding the icon pane 8270 and the text pane 8271.
    UiWindow statusBar{UiKind::Window};
    CFloatEdit floatEdit;
    CFloatCombo floatCombo;
    CFloatDateCtrl dateEdit;
    UiWindow keyBubble{UiKind::Edit};
    CBalloonTip inputHint;
    /// The row form of the key layout, a child of the editor.
    CForm form;
    /// The state icon on the status bar (re-made by each SetStateMarker).
    std::unique_ptr<UiWindow> statusIcon;
    int statusIconId = 0;
    std::unique_ptr<CHelpWnd> helpWindow, columnHelpWindow;
    int cursorId = kCursorArrow;
    /// The heading tips: tool id 7716 + column, the column's hint.
    struct HeadingTip { int id; std::string text; UiRect rect; };
    std::vector<HeadingTip> headerTips;
    std::vector<std::string> copiedLine;
    int reselectLine = 0;
    /// The menu of the window hosting the editor (null: none); its first submenu's Save item
    /// is enabled exactly while there are unsaved changes.
    UiMenu *hostMenu = nullptr;
    /// Where the input hint points: the editor it belongs to.
    UiWindow *inputHintTarget = nullptr;

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { CloseEditor(); }
    bool OnCommand(int id, int code) override;

private:
    bool CreateToolBar();
    bool CreateEditors();
    bool SaveColumnTable();
    bool AskSaveChanges();  // false: stop (Cancel, or the save failed)
    int SelectedLine() const { return list.FocusedRow(); }
    /// Removes the line's cell from every column and its list line; no question.
    void RemoveLine(int line);
    /// Refills the list's lines from the cells and selects the line.
    void RefillLines(int select);
    void SelectShown(int line);
    void SendPosition(int code, int flag = 0);
    std::vector<int> KeyNumbers() const;
    void PasteLine(int line, bool append);
    void NotepadWorker(std::string copy, std::string viewer);
    /// Joins an ended worker; false while it still runs.
    bool ReapNotepad();
    TableEditorHost *host_ = nullptr;
    bool busyCursor_ = false;
};
