// RecordEditor: the custom-drawn view that shows and edits one bibliographic record, one subfield
// per line, cut into screen rows of character cells. It reads and changes the record through its
// RecordDocument and keeps what it needs to lay the lines out, draw them and place the caret.
//
// Screen of a left-to-right layout (cells from the window's left edge; with the description
// column the tag starts at 17 and the text at 26, and the text area is 31 cells narrower):
//
//   cell 1   tag (3)   cell 5  indicators (2)   cell 8  subfield code   cell 10  text ...
//
// A right-to-left layout mirrors it: the text starts at cell 1, the subfield code, indicators,
// tag and description follow the text area. Two sets of screen rows (the rows as they must look
// and as they were last drawn, windowRows + 2 each) let drawing touch only the changed cells.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/frame/form_view.h"
#include "client/text/fonts.h"
#include "client/ui/painter.h"
#include "client/ui/popup.h"

class RecordDocument;
class FieldExpansionTable;
class RecordEditor;

/// The owner of the editor views (the pane manager); the view only keeps it.
class EditorPanes {
public:
    virtual ~EditorPanes() = default;
    /// True while the record is one of the records the manager holds open (a record being
    /// closed is no longer one).
    virtual bool HoldsRecord(const RecordDocument *record) const = 0;
    /// True when the manager lists the view among its panes (a manager that keeps no list of
    /// views lists none).
    virtual bool ListsView(const RecordEditor *) const { return false; }
    /// Opens the field form on the caret's field of the view's record: true when it opened. A
    /// manager without the form answers false, logged.
    virtual bool OpenFieldForm(RecordEditor *view);
    /// The view is the active one of the editor frame (after a new field).
    virtual void ActivateView(RecordEditor *) {}
};

/// What the find and replace dialog tells the view with each notification: which button
/// (the first flag set decides), the texts (UTF-8) and the options.
struct FindReplaceRecord {
    bool findNext = false, replaceCurrent = false, replaceAll = false, closing = false;
    bool matchCase = false, wholeWord = false, searchDown = true;
    std::string findText, replaceText;
};

class FindReplaceDialog;

/// The side panel beside the editor: told of caret moves ('T'), a new record ('A') and its
/// window ('W').
class RecordEditorExpand {
public:
    virtual ~RecordEditorExpand() = default;
    virtual void Notify(char what, RecordDocument *document, int value) = 0;
    /// Shows a web page (the record in the web catalogue); a panel without one logs it.
    virtual void ShowWebPage(const std::string &address);
    /// The pages of check messages, holdings and field help; a panel without them logs.
    virtual void ShowMessagesPage(RecordDocument *document);
    virtual void ShowHoldingsPage(RecordDocument *document);
    virtual void ShowHelpPage(RecordDocument *document);
};

/// The list of a record's local owners ("LocalOwnerList"), made by the item views' factory.
class LocalOwnerListDialog {
public:
    virtual ~LocalOwnerListDialog() = default;
    /// 0 when the constructor got what it shows, else the failure's status (never shown then).
    virtual int Status() const = 0;
    virtual int RunModal() = 0;
};
using LocalOwnerListFactory = std::function<std::unique_ptr<LocalOwnerListDialog>(
    UiWindow *owner, const std::string &library, int32_t number)>;
/// The item views fill it at start-up; null empties it.
void SetLocalOwnerListFactory(LocalOwnerListFactory factory);
/// Fills the factory with the item views' LocalOwnerList (Registrar's start-up).
void UseItemsLocalOwnerList();
/// The dialog from the factory; null, logged, while none is filled in.
std::unique_ptr<LocalOwnerListDialog> MakeLocalOwnerList(UiWindow *owner, const std::string &library,
                                                         int32_t number);

/// The clipboard texts of a field range (lines first to last of the document, whole fields):
/// one field line text per field, fields separated by CR LF, a final CR LF.
std::string FieldLinesText(const RecordDocument &document, int first, int last);
/// One subfield line text per line of first to last, each followed by CR LF.
std::string SubfieldLinesText(const RecordDocument &document, int first, int last);
/// The UTF-8 text as UTF-16, each invalid byte a blank.
std::u16string DecodePastedText(const std::string &utf8);

/// One screen row as laid out or as last drawn. The cell at index text.size() is the end cell.
struct ScreenRow {
    static constexpr int kCells = 300;    // character cells, the end cell included
    static constexpr int kRowChars = 292; // characters a row holds besides its end cell
    std::array<char16_t, 7> headChars{};
    std::u16string pieceText; // visual order
    std::array<int, kCells> cellLefts{};
    std::array<int, kCells> cellRights{};
    std::array<int, kCells> cellColumns{};
    std::array<uint8_t, kCells> cellSelected{};
    int colourType = 0;
    int currentField = 0;
};

/// Where the caret stands and how it looks (no native caret: the view draws it).
struct EditorCaret {
    int x = 0, y = 0, width = 0, height = 0;
    bool gray = false;
    bool shown = false;
};

/// A text cell of the caret: its left edge and width in pixels from the text area's start, its
/// row from the record's top and its direction (1 left to right, 2 right to left).
struct CaretCell {
    int x = 0, width = 0, row = 0, direction = 1;
};

class RecordEditor;

/// The surface the editor draws on: a self-drawn child covering the view's client area. It
/// paints through the view and hands every other message of the user (mouse, keys, characters,
/// input method, focus) to the view.
class EditorCanvas : public UiWindow {
public:
    explicit EditorCanvas(RecordEditor &editor) : UiWindow(UiKind::Custom), editor_(editor) {}
    int64_t OnMessage(const UiEvent &event) override;

private:
    RecordEditor &editor_;
};

class RecordEditor : public ABaseView {
public:
    static constexpr int kAutoSaveTimer = 3;
    static constexpr int kAutoSaveMs = 60000;
    static constexpr int kTipTimer = 5;
    static constexpr int kTipMs = 2000;
    static constexpr int kStatusMessage = 1138;
    static constexpr int kAfterLoadMessage = 1144;
    /// The same message from the side panel: wparam the mark type, lparam the field's position
    /// in the record's wire form (from 1); 0 clears the mark.
    static constexpr int kMarkFieldMessage = 1144;
    static constexpr int kGrayCaretMessage = 1352;
    static constexpr int kDescriptionCells = 15;
    static constexpr int kMaxLines = 5000;

    RecordEditor();
    ~RecordEditor() override;

    // ---- Wiring ----
    void SetPaneManager(EditorPanes *panes) {
        if (panes) paneManager = panes;
    }
    void SetSidePanel(RecordEditorExpand *panel) { sidePanel = panel; }
    void SetDocument(RecordDocument *doc) { document = doc; }
    RecordDocument *Document() const { return document; }
    void ViewHook() override;
    /// Fills the attached document from a source (modes 1 to 8); 1 on success, else 0.
    int LoadDocument(int mode, const std::string &path, const std::string &name, int32_t number);

    // ---- Layout, drawing and caret ----
    void Refresh();
    void RefreshAll();
    /// Marks the record's field at the position (from 1, of the record's wire form: CAT lines,
    /// format, then the fields) with the mark type; position 0 clears the mark.
    void MarkField(int kind, int position);
    /// The selection follows the caret (its end only while Shift is held), then Refresh and the
    /// side panel's 'T'.
    void AfterCaretMove();
    /// The field form closed: with apply the record is marked changed, every line tidied, the
    /// selection collapsed and all drawn anew; without, only the caret placed.
    void AfterFieldForm(int apply);
    /// Selects the word of the text under the caret.
    void SelectWordAtCaret();
    void GetCaretPosition(int *column, int *line) const;
    /// Places the caret at a client point (both outputs null) or reports the character under it
    /// (both given; -1 for a miss).
    void HitTest(int x, int y, int *outColumn, int *outLine);
    void PlaceCaret();
    void HideCaret();
    void EnsureCaretVisible();
    void RedrawAll();
    void InvalidateRowCache();
    void MeasureAllLines();
    void UpdateScrollRange();
    void ComputeWindowCells();
    int RowOfLine(int line) const;
    /// The line of a row below the total, with the row's offset inside the line.
    void LineOfRow(int row, int *line, int *offset) const;
    CaretCell GetCaretCell();
    void LayoutLine(int line, int firstRow, int fill);
    void DrawRows(UiPainter &dc, const UiRect &clip);
    int InfoColumn() const;
    int TagColumn() const;
    int IndicatorColumn() const;
    int SubfieldCodeColumn() const;
    int TextColumn() const;
    void SetColours(UiPainter &dc, int colourType);
    void UpdateStatusText();
    void UpdateTitle();

    // ---- Queries ----
    int IsFixedLengthField() const;
    int IsFieldWithoutSubfields() const;
    int HasCurrentLibrary() const;
    int FieldLength() const;

    // ---- Typing and the character sources (editor_input.cpp) ----
    /// One UTF-16 character at the caret: 1 when it was taken (the caret moved on), 0 when it
    /// was refused (beep) or no document is attached.
    int TypeChar(char16_t ch);
    int InsertChar(char16_t ch);
    int OverwriteChar(char16_t ch);
    int ReplaceBeforeCaret(const char16_t *newText, int newCount, const char16_t *oldText,
                           int oldCount);
    void OnChar(uint32_t ch);
    void CharInput(uint32_t ch);
    /// The input method's committed text (UTF-8 from the UI interface, typed as UTF-16).
    int OnImeComposition(const std::string &committed);
    int OnImeChar(uint32_t doubleByte);
    int OnInputLangChange(int primary, int sub);
    /// Message 1347: every code unit of the text is typed.
    int OnInsertChar(const char16_t *text);

    // ---- Find and replace (editor_input.cpp) ----
    /// The EDIT_FIND (replace 0) and EDIT_REPLACE (replace 1) commands: the modeless dialog.
    void OpenFindDialog(int replace);
    FindReplaceDialog *FindDialog() const { return findDialog; }
    int OnFindReplace(const FindReplaceRecord &record);
    int FindNext();
    int ReplaceCurrent();
    int ReplaceAll();
    int CloseFindDialog();

    // ---- Command states and the small commands (editor_commands.cpp) ----
    int IsCommandEnabled(int code);
    /// Whether the clipboard holds the format: "CF_TEXT" and "CF_UNICODETEXT" (the clipboard's
    /// text), the record formats "VEMBA_DOC", "VEMBA_TAG", "VEMBA_SUB_FIELD", "VEMBA_TEXT".
    int IsClipboardFormatAvailable(const std::string &format) const;
    void OnSaveFile();
    void RenameOrSaveTemplate(int templateFlag);
    void OnUrl();
    void OnWebOpac();
    void ScanField(int local);
    void ScanSubfield(int local);

    // ---- Editing commands and the record clipboard (editor_edit.cpp) ----
    enum Command {
        kShowLow = 34011, kUndo = 34018, kRedo = 34019, kOpenForm = 34020,
        kExpandTemplate = 34021, kChangeFormat = 34024, kUnicodeValue = 34025, kNewTag = 34026,
        kNewEmptyTag = 34027, kScriptCode = 34028, kNewSub = 34029, kEditCut = 34030,
        kCutSub = 34031, kCutTag = 34032, kEditCopy = 34033, kCopySub = 34034, kCopyTag = 34035,
        kCopyDoc = 34036, kEditPaste = 34037, kPasteSub = 34038, kPasteTag = 34039,
        kPasteDoc = 34040, kDelSub = 34041, kDelTag = 34042, kEditFind = 34044,
        kEditReplace = 34045, kCheckTag = 34046, kCheckDoc = 34047, kShowCataloger = 34051,
        kScanLocal = 34052, kScanOther = 34053, kSubScanLocal = 34054, kSubScanOther = 34055,
        kTagText = 34056, kSelectHol = 34080, kHelpOnField = 34082,
    };
    static constexpr int kDocClipboardBytes = 99999;
    static constexpr int kTextClipboardChars = 9999;
    /// Runs the editing command of the id: 1 when the id is one of them.
    int OnEditCommand(int id);
    void OnUndo(int redo);
    void NewTag();
    void NewEmptyTag();
    void ChangeScriptCode();
    void NewSubfield();
    void CopyDocument();
    void CopyFields();
    void CutFields();
    void CopySubfields();
    void CutSubfields();
    void PasteDocument();
    void PasteFields();
    void PasteSubfields();
    void DeleteFields();
    void DeleteSubfields();
    void EditCopy();
    void EditCut();
    void EditPaste();
    void ChooseTagText();
    void SwitchUnicodeValue();
    void CheckField();
    void CheckDocument();
    void ChangeFormat();
    void OpenForm();
    void ExpandTemplate();
    void ShowCataloger();
    void ShowLocalOwners();
    void SelectHoldings();
    void HelpOnField();
    /// The current script code that new fields take (the chosen alphabet's letter, else 'L').
    char16_t CurrentScriptCode() const;

    // ---- Keyboard and mouse (editor_keys.cpp) ----
    /// A key pressed (virtual key, scan code): 1 when the editor took it, 0 for the default
    /// handling (the letters, keys outside the key map).
    int OnKeyDown(int vk, int scan);
    /// The character of the editor's own keyboard table for the scan code (Armenian or
    /// Northern Sami, chosen by [Main] KeyboardLayout, else by the system's layout); 0 for none.
    char16_t PrivateKeyChar(int scan, bool shift, bool caps, bool rightAlt) const;
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);
    void OnMouseMove(int x, int y);
    /// The context menu: the main menu's "EDIT" pop-up ("SEARCH" while the editor window is
    /// maximised) at the point, its command to the main window.
    void OnRButtonDown(int x, int y);
    /// One row per message whatever the delta: 1 when it scrolled.
    int OnMouseWheel(int delta);
    void OnVScroll(int code, int position);
    void SetActive(int flag);
    void UseActiveBackground(int flag);
    /// Message 1352: 1 shows the grey caret of a pane without the focus, 0 ends it.
    int OnShowInactiveCaret(int on);
    /// The document's saved flag; a change refreshes the main tab page's tree.
    void SetSaved(int flag);
    bool IsListedInPaneManager() const;

    // ---- Text mode (editor_text_mode.cpp) ----
    static constexpr int kTextModeCommand = 34059;
    static constexpr size_t kTextModeBufferChars = 1000;
    static constexpr size_t kSlotNameChars = 49, kSlotValueChars = 199;
    struct TextModeSlot {
        std::string name, value;
    };
    /// Command 34059: on, an empty command; off, the command runs.
    void OnTextModeSwitch();
    /// Parses and runs the command buffer: 1 when a command ran, 0 after a message.
    int RunTextModeCommand();
    const std::array<TextModeSlot, 5> &TextModeSlots() const { return textModeSlots; }

    // ---- Messages ----
    void OnPaint(UiPainter &dc);
    void OnSize();
    void OnTimer(int timer);
    void OnSetFocus();
    void OnKillFocus();
    int64_t OnMessage(const UiEvent &event) override;

    /// The self-drawn surface whose painter the drawing goes to.
    UiWindow &Canvas() { return canvas; }

    // ---- State read by the input Parts and the tests ----
    int ScrollPosition() const { return scrollPosition; }
    int ScrollMax() const { return scrollMax; }
    void SetScrollPosition(int position);
    int TotalRows() const { return RowOfLine(LineCountOf()); }
    const std::vector<ScreenRow> &CurrentRows() const { return rows; }
    const EditorCaret &Caret() const { return caret; }
    const std::string &StatusText() const { return statusText; }
    const std::string &TipText() const { return tipText; }
    bool TipShown() const { return unicodeTip.Visible(); }
    int RowsOfLine(int line) const { return rowsPerLine[size_t(line)]; }

    // The view's fields (settings, colours and the input state of the later Parts).
    EditorPanes *paneManager = nullptr;
    int keyMapped = 0;
    int paneActive = 0;
    RecordEditorExpand *sidePanel = nullptr;
    int mouseSelecting = 0;
    int highlightTag = 1, editTag = 1, sortDeleteEmptyFields = 1, autoSaveMinutes = 1;
    int ctrlShiftReverseScreen = 1, showUnicodeValue = 0, tabCompletion = 1;
    int autoSaveCountdown = 1;
    int tipColumn = -1, tipLine = -1;
    int cellWidth = 9, cellHeight = 16;
    int windowColumns = 1, windowRows = 1;
    int displayTagInfo = 1;
    char layoutDirection = 'L';
    uint32_t backgroundActive = 0, backgroundNonActive = 0, savedBackgroundNonActive = 0;
    uint32_t tagColour = 0, indicatorColour = 0, subfieldColour = 0, fieldColour = 0,
             infoColour = 0, tagHighlightColour = 0, tagHighlightBackground = 0,
             selectForeground = 0, selectBackground = 0, deniedFieldColour = 0,
             deniedFieldBackground = 0, fieldColour1 = 0, background1 = 0, fieldColour2 = 0,
             background2 = 0;
    int tipPointX = 0, tipPointY = 0; // the mouse position for the tip
    std::string findText, replaceText;
    int findNext = 0, matchCase = 0, wholeWord = 0, replaceAll = 0, replaceCurrent = 0,
        searchDown = 1, findFirst = 0, findStartColumn = 0, findStartLine = 0;
    std::string pendingInput;
    int inputCodePage = 0;
    int grayCaret = 0;
    FindReplaceDialog *findDialog = nullptr;
    std::unique_ptr<FindReplaceDialog> closedFindDialog;
    static constexpr int kInsertCharMessage = 1347;
    static constexpr int kDoubleClickMs = 300;
    static constexpr int kMainMenu = 100;
    // The last left-button release on the interface's monotonic clock, -1 for none (after a
    // double click too).
    int64_t lastClickMillis = -1;
    bool editorMaximised = false; // told by the editor window: the context menu is "SEARCH"
    std::string keyboardLayoutSetting; // [Main] KeyboardLayout

protected:
    void OnCreated() override;

private:
    struct Cell {
        char16_t ch = 0;
        int column = 0;
    };
    int LineCountOf() const;
    bool TagInfoShown() const;
    uint32_t Background() const { return paneActive ? backgroundActive : backgroundNonActive; }
    void ReadSettings();
    void PopMeasure();
    void PrepareLineCells(int line);
    /// Cuts the next row piece at *cursor of lineCells (-1: the line is done); false when done.
    bool NextRowPiece(int *cursor, char16_t script);
    void ReorderRowPiece(int direction);
    void FillEmptyRow(ScreenRow &row) const;
    void DrawCellRun(UiPainter &dc, int row, int column, int count, const char16_t *chars,
                     bool underline);
    void DrawTextCell(UiPainter &dc, int row, const ScreenRow &r, int index, int colourType,
                      char16_t ch);
    void CaretFromPoint(int row, int x);
    void CellFromPoint(int row, int x, int *outColumn, int *outLine);
    int TextWidth() const { return windowColumns * cellWidth; }
    void ShowTip();
    void Beep() const;
    /// Types the characters one by one until one is refused, then refreshes: the input
    /// method's and the other panes' text. 0 (beep) without a library or on a denied field.
    int TypeText(const std::u16string &text);
    int CaretFieldDenied() const;
    std::string FieldTag(int line) const; // tag and indicators of the line's field
    bool RemoveSelectionOnCaretLine();
    // The key map's steps (editor_keys.cpp).
    void Refuse();
    void MoveEnd();
    void CollapseSelectionAtCaret();
    int BackspaceKey();
    int DeleteKey();
    void ForwardFieldCycle();
    void BackwardFieldCycle();
    void TabToNextLine();
    bool TabComplete();
    void ReplaceCaretText(const std::u16string &value);
    void VerticalKey(int vk);
    void ScrollToRow(int position);
    int SearchTag(const std::string &name, const std::string &value);
    int SearchSubfield(const std::string &name, const std::string &value);
    std::array<TextModeSlot, 5> textModeSlots;
    // The editing commands' steps (editor_edit.cpp).
    bool Allowed(int state);
    int FieldEnd(int line) const; // the last line of the line's field
    bool LineFieldDenied(int line) const;
    bool LineFieldFixed(int line) const;
    bool LineFieldWithoutSubfields(int line) const;
    void FieldRange(int *first, int *last) const;
    void SubfieldRange(bool forDelete, int *first, int *last) const;
    /// Empties the clipboard and places the format's item and the two text items.
    bool PutOnClipboard(const char *format, const std::string &utf8);
    void PasteFieldLines(const std::string &text, bool append);
    void AfterNewField();
    void ShowCheckResult(int failed, bool caretAfterRefresh);
    int DeleteSubfieldsIn(int first, int last);

    RecordDocument *document = nullptr;
    std::unique_ptr<FieldExpansionTable> fieldExpansion;
    DcObjectStack dcStack;
    UiPainter measure; // the painter layout measures with
    std::vector<int> advances = std::vector<int>(0x10000, -1); // per UTF-16 unit, -1 unmeasured

    // The row piece being laid out (logical, then visual order); its end cell at rowText.size().
    std::u16string rowText;
    std::array<int, ScreenRow::kCells> cellLeft{}, cellRight{}, cellColumn{}, cellDirection{};
    bool countingOnly = false; // LayoutLine only counts the rows: no visual order
    std::u16string workLine; // the line being laid out, at least its 7 head units
    std::vector<Cell> lineCells;
    std::vector<int> rowsPerLine;
    std::vector<ScreenRow> rows, lastRows;
    int scrollPosition = 0, scrollMax = 0;
    EditorCaret caret;
    uint32_t runBackground = 0; // the background of the tag, indicator and code runs
    std::string statusText, tipText;
    EditorCanvas canvas{*this};
    UiPopupText unicodeTip;

public:
    // ---- LOCATE and OBJECT (editor_locate.cpp) ----
    enum LocateCommand { kLocate = 34022, kObject = 34084 };
    /// 1 when the id is LOCATE or OBJECT, which then ran.
    int OnLocateObjectCommand(int id);
    /// LOCATE (state 37): the locate dialog, then each chosen record opened, or one merged.
    void LocateRecord();
    /// OBJECT: the digital object dialog; when it changed the object, the trees refresh.
    void BrowseObject();
};

/// The main frame's record tool bar, whose info field shows the record's title (null: none
/// yet, the title is only kept).
class AToolBar;
void SetEditorRecordToolBar(AToolBar *bar);

/// The scan list over the field (wholeField 1) or subfield at the document's caret, in the
/// record's library (local 1) or another: 1 when a heading was taken into the record, 2 when
/// not (or when the list could not be filled).
int ShowScanList(UiWindow *parent, RecordDocument *document, int local, int wholeField);
/// The editor's name for ShowScanList.
int RunScanDialog(UiWindow *parent, RecordDocument *document, int local, int wholeField);

/// The "rrr,ggg,bbb" colour (exactly 11 characters) as 0x00BBGGRR; false for any other form.
bool ParseEditorColour(const std::string &text, uint32_t *colour);

// ---- LOCATE and OBJECT (editor_locate.cpp) ----
struct Z00Record;
/// The locate dialog as the editor's LOCATE runs it (RunLocateList's arguments and answer).
using LocateListRunner = std::function<int(
    UiWindow *parent, const std::string &library, std::string *locatedLibrary, int32_t number,
    const Z00Record *packed, const std::string &locateFile, int32_t *chosen, int32_t *chosenCount,
    bool fullOnly)>;
/// Null restores RunLocateList.
void SetLocateListRunner(LocateListRunner runner);
