// The record editor's settings, wiring, loading, focus, timers, status text and queries. The
// layout, drawing, caret and hit testing are in editor_layout.cpp.
//
// Settings (each value only of the stated length, else the default counts silently):
//   [Main] of the common ini     CtrlShiftReverseScreen  "Y"   1 character
//   [Editor] of the program ini  TabCompletion "Y", ShowUnicodeValue "N", AutoSaveTimeout "1"
//                                (0 to 9 minutes, 0 off), SortDeleteEmptyFields "Y", EditTag
//                                "Y", HighLightTag "Y", DisplayTagInfo "Y"       1 character
//                                FontSizeX "9", FontSizeY "16"                   1 or more
//                                the colours, "rrr,ggg,bbb"                      exactly 11
#include "apps/registrar/editor/record_editor.h"

#include "apps/registrar/editor/find_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>

#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "apps/registrar/dialogs/dialog_support.h"
#include "apps/registrar/record/field_expansion.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/core/encoding.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/frame/toolbar.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/helpers.h"

namespace {

// Shared by every editor and null until SetEditorRecordToolBar is called. It is only borrowed:
// nothing here deletes it.
AToolBar *g_recordToolBar = nullptr;

// With exact true a value must have precisely minLength characters to count; with false, minLength
// is the least length accepted. In both cases the fallback takes the place of a value that fails
// the test.
std::string ReadSetting(bool common, const char *section, const char *key, const char *fallback,
                        int minLength, bool exact) {
    char buffer[64];
    if (common)
        ReadCommonSetting(section, key, fallback, buffer, int(sizeof buffer), minLength, exact);
    else
        ReadProgramSetting(section, key, fallback, buffer, int(sizeof buffer), minLength, exact);
    return buffer;
}

int YesFlag(bool common, const char *section, const char *key, const char *fallback) {
    // Only a capital "Y" switches a flag on; any other single character, "y" and "1" included,
    // reads as off and does not bring back the fallback.
    return ReadSetting(common, section, key, fallback, 1, true) == "Y" ? 1 : 0;
}

uint32_t Colour(const char *key, const char *fallback) {
    uint32_t colour = 0;
    // The length check in ReadSetting lets through eleven characters that are not digits where
    // digits belong. ParseEditorColour then refuses them and the built-in fallback is parsed
    // instead, so each fallback must itself be well formed.
    if (!ParseEditorColour(ReadSetting(false, "Editor", key, fallback, 11, true), &colour))
        ParseEditorColour(fallback, &colour);
    return colour;
}

std::string WindowText(const std::string &control, const std::string &item) {
    // Stands in when no text resources are installed yet, so callers need no null check and get at
    // worst the empty default text.
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    return texts->GetControlText("RecordEditor", control, item, "");
}

} // namespace

// Reads three decimal digits at positions 0, 4 and 8 and packs red into the lowest byte, green
// into the next and blue into the third. "128,000,000" gives 0x000080 and "000,192,000" gives
// 0x00C000. On failure *colour is left untouched, which lets Colour try its fallback on the same
// variable.
bool ParseEditorColour(const std::string &text, uint32_t *colour) {
    if (text.size() != 11) return false;
    uint32_t parts[3];
    for (int k = 0; k < 3; ++k) {
        int value = 0;
        for (int i = 0; i < 3; ++i) {
            char c = text[size_t(k * 4 + i)];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        // Three digits can reach 999, which would spill into the neighbouring colour's byte, so a
        // part is capped: "300" becomes 255.
        parts[k] = uint32_t(value > 255 ? 255 : value);
    }
    *colour = parts[0] | parts[1] << 8 | parts[2] << 16;
    return true;
}

// Titles set before this call are not repeated here; the bar shows one at the next UpdateTitle.
// Passing null sends UpdateTitle back to its one-time log line.
void SetEditorRecordToolBar(AToolBar *bar) { g_recordToolBar = bar; }

RecordEditor::RecordEditor()
    : ABaseView("RecordEditor"), fieldExpansion(std::make_unique<FieldExpansionTable>()),
      rowsPerLine(size_t(kMaxLines), 0) {
    // The keyboard's code page is the starting value; an input method that reports a code page
    // other than 0 takes precedence.
    inputCodePage = KeyboardCodePage();
    if (int ime = ReadImeCodePage()) inputCodePage = ime;
    // Any direction other than 'L' counts as right to left. Without a language table the member
    // keeps its initial value.
    if (LanguageTable *languages = CurrentLanguageTable())
        layoutDirection = languages->Direction() == 'L' ? 'L' : 'R';
    ReadSettings();
    rows.resize(size_t(windowRows + 2));
    lastRows.resize(size_t(windowRows + 2));
}

// The canvas fills the client area and takes the drawing and input; the editor itself only paints
// the background beneath it.
void RecordEditor::OnCreated() { canvas.Create(this, 1, ClientRect()); }

// The canvas holds no editing logic. Painting goes straight to the editor's OnPaint, while mouse,
// keyboard, focus, wheel and scroll messages are sent on unchanged, so RecordEditor::OnMessage is
// the one place where they are interpreted. A new input message must be added to this list as well
// as there, or the editor will not see it from the canvas.
int64_t EditorCanvas::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_PAINT: {
        // wparam carries the painter to draw with, as a pointer; when it is 0 the canvas's own
        // painter is used.
        auto *painter = reinterpret_cast<UiPainter *>(intptr_t(event.wparam));
        editor_.OnPaint(painter ? *painter : PainterOf(*this));
        return 1;
    }
    case UI_LBUTTONDOWN: case UI_LBUTTONUP: case UI_LBUTTONDBLCLK: case UI_MOUSEMOVE:
    case UI_RBUTTONDOWN: case UI_RBUTTONUP: case UI_KEYDOWN: case UI_CHAR: case UI_MOUSEWHEEL:
    case UI_IME_COMPOSITION: case UI_SETFOCUS: case UI_KILLFOCUS: case UI_VSCROLL:
        if (UiApp *app = CurrentUi()) return app->Send(&editor_, event.message, event.wparam, event.lparam);
        return 0;
    default:
        return UiWindow::OnMessage(event);
    }
}

RecordEditor::~RecordEditor() {
    if (findDialog) {
        findDialog->Destroy();
        delete findDialog;
    }
    if (closedFindDialog) closedFindDialog->Destroy();
    // Both timers name this view as their target, so they are stopped before the object goes away.
    if (UiApp *app = CurrentUi()) {
        app->KillTimer(this, kAutoSaveTimer);
        app->KillTimer(this, kTipTimer);
    }
}

void RecordEditor::ReadSettings() {
    ctrlShiftReverseScreen = YesFlag(true, "Main", "CtrlShiftReverseScreen", "Y");
    keyboardLayoutSetting = ReadSetting(true, "Main", "KeyboardLayout", "", 1, false);
    tabCompletion = YesFlag(false, "Editor", "TabCompletion", "Y");
    showUnicodeValue = YesFlag(false, "Editor", "ShowUnicodeValue", "N");
    std::string minutes = ReadSetting(false, "Editor", "AutoSaveTimeout", "1", 1, true);
    // The value is one character, so its digit is the number of timer ticks between saves: "5"
    // gives 5, "0" turns saving off, and a character that is no digit gives 1.
    autoSaveMinutes = (minutes[0] >= '0' && minutes[0] <= '9') ? minutes[0] - '0' : 1;
    autoSaveCountdown = autoSaveMinutes;
    sortDeleteEmptyFields = YesFlag(false, "Editor", "SortDeleteEmptyFields", "Y");
    editTag = YesFlag(false, "Editor", "EditTag", "Y");
    highlightTag = YesFlag(false, "Editor", "HighLightTag", "Y");
    displayTagInfo = YesFlag(false, "Editor", "DisplayTagInfo", "Y");
    cellWidth = std::atoi(ReadSetting(false, "Editor", "FontSizeX", "9", 1, false).c_str());
    cellHeight = std::atoi(ReadSetting(false, "Editor", "FontSizeY", "16", 1, false).c_str());
    // atoi answers 0 for text that is no number, and a cell of zero or negative size cannot be
    // laid out, so anything below 1 returns to the default.
    if (cellWidth < 1) cellWidth = 9;
    if (cellHeight < 1) cellHeight = 16;
    backgroundActive = Colour("BackGroundColorActive", "255,255,255");
    backgroundNonActive = Colour("BackGroundColorNonActive", "255,255,255");
    // Keeps the configured colour apart from backgroundNonActive, so that it is still known if the
    // working value is changed.
    savedBackgroundNonActive = backgroundNonActive;
    infoColour = Colour("InfoColor", "128,000,000");
    tagColour = Colour("TagColor", "000,000,000");
    indicatorColour = Colour("IndColor", "000,000,000");
    subfieldColour = Colour("SubColor", "000,000,000");
    deniedFieldColour = Colour("DeniedFieldColor", "128,128,128");
    deniedFieldBackground = Colour("DeniedFieldBackGroundColor", "255,255,255");
    fieldColour = Colour("FieldColor", "000,000,000");
    tagHighlightColour = Colour("TagHighLightColor", "255,255,255");
    tagHighlightBackground = Colour("TagHighLightBackGroundColor", "128,000,000");
    selectBackground = Colour("SelectBackGroundColor", "000,000,128");
    selectForeground = Colour("SelectForeGroundColor", "255,255,255");
    fieldColour1 = Colour("FieldColor1", "000,000,000");
    background1 = Colour("BackGroundColor1", "192,192,192");
    fieldColour2 = Colour("FieldColor2", "000,000,000");
    background2 = Colour("BackGroundColor2", "000,192,000");
}

int RecordEditor::LineCountOf() const { return document ? document->LineCount() : 0; }

// Brings the view into line with the document it now shows. Cells and line heights are measured
// before the scroll range that depends on them, and the range is set before the saved scroll
// position is restored. The row cache is dropped so that no rows of the earlier content are taken
// as already drawn. A null document is allowed and scrolls to 0.
void RecordEditor::ViewHook() {
    pendingInput.clear();
    ComputeWindowCells();
    MeasureAllLines();
    UpdateScrollRange();
    UpdateStatusText();
    UpdateTitle();
    SetScrollPosition(document ? document->savedScrollPosition : 0);
    InvalidateRowCache();
    canvas.Invalidate(ClientRect());
    if (sidePanel) {
        // Cleared before the panel is notified, so the panel already finds the flag reset when it
        // handles 'A' and 'W'.
        if (document) document->checkShown = false;
        sidePanel->Notify('A', document, 0);
        sidePanel->Notify('W', document, 0);
    }
    if (UiApp *app = CurrentUi()) app->Send(this, kAfterLoadMessage, 0, 0);
}

// Fills the existing document from the source the mode names, settles library, format and leader,
// then saves a local copy and starts the autosave timer. Answers 1 on success. On 0 the document
// may already hold part of the new content, but `loaded` has not been set by this call. The caller
// must have attached a document first.
int RecordEditor::LoadDocument(int mode, const std::string &path, const std::string &name,
                               int32_t number) {
    if (!document) return 0;
    RecordDocument &doc = *document;
    // The state of an earlier load is cleared first, since the same document object can be loaded
    // again; later steps only ever switch these flags on.
    doc.openFormOnLoad = false;
    doc.formOpen = false;
    doc.newFieldsPending = false;
    doc.savedScrollPosition = 0;
    std::string localName;
    switch (mode) {
    case 1:
    case 2:
        // The record is read from path but gets a fresh local name, so SaveLocal further down does
        // not have to write to the source file.
        if (!NewLocalDocumentName(localName) || !doc.ReadLocalRecordFile(path, localName)) return 0;
        break;
    case 3:
    case 7:
        if (!doc.LoadByName(path)) return 0;
        // Here path is the name of a document to load, and no new local name is made.
        break;
    case 4:
        if (!doc.OpenFromServer(name, number)) return 0;
        break;
    case 5:
        // The document already holds its content; only the common steps after the switch are run
        // on it.
        break;
    case 6:
        doc.InitEmpty();
        break;
    case 8:
        if (!NewLocalDocumentName(localName) || !doc.ReadLocalRecordFile(path, localName)) return 0;
        // Mode 8 is mode 1 plus a change of library: name holds the target library, not a record
        // name. It must come before the library is selected below, which reads libraryCode.
        doc.MoveToLibrary(name);
        break;
    default:
        std::fprintf(stderr, "registrar: record editor load mode %d unknown\n", mode);
        return 0;
    }
    {
        // CollapseBlanks works in place on a zero-terminated buffer and answers the new length, so
        // a terminator is appended for it and the string is then cut to that length. A format of
        // blanks only can so become empty, which leads to the format choice below.
        std::string format = doc.formatCode;
        format.resize(format.size() + 1);
        format.resize(size_t(CollapseBlanks(format.data())));
        doc.formatCode = format;
    }
    RegistrarSettings *settings = CurrentRegistrarSettings();
    // Must precede HasCurrentLibrary, which asks the settings for the library selected here.
    if (settings) settings->SelectLibrary(doc.libraryCode);
    // Also false for a document without lines, so an empty one skips the library steps and ends at
    // the message below. When true, settings is not null, which is why it is used unchecked
    // inside.
    if (HasCurrentLibrary()) {
        const std::string library = doc.libraryCode;
        int index = settings->FindLibrary(library);
        bool loaded = index >= 0 && settings->TablesAt(size_t(index)).Loaded();
        // A library whose tables are in memory costs nothing here. Otherwise its pack files are
        // refreshed first, and it is marked as loaded only after the tables were really read.
        if (!loaded && RefreshPackFiles(library)) {
            if (settings->LoadLibraryTables(library, registrar_dialogs::LanguageCode()))
                settings->MarkTablesLoaded(library);
        }
        if (doc.formatCode.empty()) {
            std::string list = registrar_dialogs::LibraryTablePath(library, "formats");
            std::error_code ec;
            // Without a list of formats there is nothing to choose from, so "XX" is set and no
            // dialog appears.
            if (list.empty() || !std::filesystem::exists(list, ec)) {
                doc.formatCode = "XX";
            } else {
                std::string chosen;
                DocumentFormat dialog(this, &chosen, true);
                // Cancelling the format dialog abandons the whole load: nothing is saved locally
                // and no timer is started.
                if (dialog.DoModal(this) != IDOK) return 0;
                doc.formatCode = chosen;
                doc.MakeTitle();
            }
        }
        if (doc.LineCount() > 0 && doc.Line(0).compare(1, 3, u"LDR") != 0)
            doc.InsertLine(u"LLDR   ", 0);
        if (doc.LineCount() > 0) {
            const std::u16string &leader = doc.Line(0);
            bool blank = true;
            for (size_t i = RecordDocument::kTextStart; i < leader.size(); ++i)
                if (leader[i] != u' ') blank = false;
            if (blank) {
                doc.cursorLine = 0;
                doc.openFormOnLoad = true;
            }
        }
        if (mode == 6) doc.newFieldsPending = true;
    }
    if (doc.LineCount() == 0) {
        ShowMessage(this, "EditorEmptyDocument", "");
        return 0;
    }
    // Lines are normalised before the save, so the local file and the screen hold the same text.
    for (int i = 0; i < doc.LineCount(); ++i) doc.NormaliseLine(i);
    doc.SaveLocal();
    doc.loaded = true;
    pendingInput.clear();
    ComputeWindowCells();
    MeasureAllLines();
    UpdateScrollRange();
    UpdateStatusText();
    UpdateTitle();
    if (autoSaveMinutes != 0) {
        autoSaveCountdown = autoSaveMinutes;
        // Runs only when saving is switched on; the countdown is refilled first so that a new load
        // gets a full interval.
        if (UiApp *app = CurrentUi()) app->SetTimer(this, kAutoSaveTimer, kAutoSaveMs);
    }
    return 1;
}

// Columns 0 to 6 hold script, tag, indicators and a blank. A cursor there is reported as column 7,
// the first of the text; document->cursorColumn itself is not changed. Without lines both answers
// are 0.
void RecordEditor::GetCaretPosition(int *column, int *line) const {
    if (!document || document->LineCount() == 0) {
        *column = 0;
        *line = 0;
        return;
    }
    *column = document->cursorColumn < 7 ? 7 : document->cursorColumn;
    *line = document->cursorLine;
}

void RecordEditor::AfterCaretMove() {
    if (!document || document->LineCount() == 0) return;
    int column = 0, line = 0;
    GetCaretPosition(&column, &line);
    // With Shift held the start stays where it was and only the end follows the caret, which
    // extends the selection. Without Shift both ends meet at the caret, so the selection is empty.
    if (!IsShiftKeyDown()) {
        document->selectionStartColumn = column;
        document->selectionStartLine = line;
    }
    document->selectionEndColumn = column;
    document->selectionEndLine = line;
    Refresh();
    if (sidePanel) sidePanel->Notify('T', document, 0);
}

// Called when a field form closes. Whether the leader is still blank is worked out even on cancel,
// so openFormOnLoad stays set until the leader has text. Only with apply are the lines normalised,
// the document marked unsaved and the selection collapsed to the caret.
void RecordEditor::AfterFieldForm(int apply) {
    if (!document) return;
    bool blankLeader = false;
    if (document->LineCount() > 0) {
        blankLeader = true;
        const std::u16string &leader = document->Line(0);
        for (size_t i = RecordDocument::kTextStart; i < leader.size(); ++i)
            if (leader[i] != u' ') blankLeader = false;
    }
    document->openFormOnLoad = blankLeader;
    if (!apply) {
        PlaceCaret();
        return;
    }
    document->savedFlag = false;
    for (int i = 0; i < document->LineCount(); ++i) document->NormaliseLine(i);
    int column = 0, line = 0;
    GetCaretPosition(&column, &line);
    document->selectionStartColumn = document->selectionEndColumn = column;
    document->selectionStartLine = document->selectionEndLine = line;
    RefreshAll();
}

// Selects the run of non-blank characters at or just before the caret, with the end column one
// past the last. With "ab cde" from column 7, a caret at 11 selects 10 to 13, and a caret at 9,
// right after "ab", selects 7 to 9. The caret ends up behind the word.
void RecordEditor::SelectWordAtCaret() {
    if (!document || document->LineCount() == 0 || document->cursorColumn < 7) return;
    RecordDocument &doc = *document;
    if (doc.cursorLine < 0 || doc.cursorLine >= doc.LineCount()) return;
    const std::u16string &text = doc.Line(doc.cursorLine);
    const int length = int(text.size());
    // Past the end it answers a zero unit, which is not a blank, so the backward walk may start
    // there without reading outside the text.
    auto at = [&](int column) { return column < length ? text[size_t(column)] : u'\0'; };
    doc.PushUndoSnapshot();
    HideCaret();
    int column = std::min(doc.cursorColumn, length);
    // Stepping back once makes a caret just behind a word belong to that word.
    if (column > 7) --column;
    while (column >= 7 && at(column) != u' ') --column;
    // The walk stops one place before the word, on a blank or at column 6, so one step forward
    // reaches its first character.
    if (column < 7 || at(column) == u' ') ++column;
    doc.cursorColumn = column;
    // GetCaretPosition reads cursorColumn, so the cursor is moved to each end of the word in turn
    // and copied from there.
    GetCaretPosition(&doc.selectionStartColumn, &doc.selectionStartLine);
    while (column < length && at(column) != u' ') ++column;
    doc.cursorColumn = column;
    GetCaretPosition(&doc.selectionEndColumn, &doc.selectionEndLine);
    Refresh();
}

void RecordEditor::UpdateStatusText() {
    std::string text;
    if (document && document->LineCount() > 0) {
        if (document->hexInput) text = WindowText("Title", "Unicode") + " " + document->hexDigits;
        if (document->textMode) {
            if (!text.empty()) text += "  ";
            text += WindowText("Title", "TextMode") + " " + document->textModeBuffer;
        }
        // X shows no Insert light: the status line tells the interface's own toggle.
        if (IsInsertToggled()) {
            if (!text.empty()) text += "  ";
            text += WindowText("Title", "Insert");
        }
    }
    // The message below carries a bare pointer, so the text is kept in a member that outlives this
    // call, not in the local string.
    statusText = text;
    UiApp *app = CurrentUi();
    if (app && app->MainWindow())
        app->Send(app->MainWindow(), kStatusMessage, 0, int64_t(intptr_t(statusText.c_str())));
}

void RecordEditor::UpdateTitle() {
    const std::string title = document ? document->titleText : std::string();
    if (g_recordToolBar) {
        g_recordToolBar->SetInfoText(title);
        return;
    }
    // The title is updated often, so a missing bar is logged once per run and not at each call.
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr, "registrar: no record tool bar yet; the record's title is not shown\n");
    }
}

int RecordEditor::IsFixedLengthField() const {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    if (!settings || !document || document->LineCount() == 0) return 0;
    // CurrentFieldLine leads from a continuation line to the line that carries the tag; characters
    // 1 to 3 of that line are the tag, after the script letter.
    const std::u16string &line = document->Line(document->CurrentFieldLine());
    return settings->IsFixedLengthTag(NarrowUnits(line.substr(1, 3)));
}

int RecordEditor::IsFieldWithoutSubfields() const {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    if (!settings || !document || document->LineCount() == 0) return 0;
    const std::u16string &line = document->Line(document->CurrentFieldLine());
    return settings->IsTagWithoutSubfields(NarrowUnits(line.substr(1, 3)));
}

int RecordEditor::HasCurrentLibrary() const {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    return settings && settings->HasCurrentLibrary() && document && document->LineCount() > 0;
}

// Counts UTF-8 bytes, not characters, over the field's first line and the continuation lines
// directly after it. A first line of 20 bytes and one continuation of 10 give 20 + 8 + 10 + 3 =
// 41.
int RecordEditor::FieldLength() const {
    if (!document || document->LineCount() == 0) return 0;
    int first = document->CurrentFieldLine();
    auto text = [&](int i) {
        const std::u16string &l = document->Line(i);
        // substr throws when the start lies beyond the end, so a line shorter than its prefix
        // yields empty text.
        return l.size() > 7 ? l.substr(7) : std::u16string();
    };
    int length = int(RecordUtf8(text(first), 0).size()) + 8;
    for (int i = first + 1; i < document->LineCount() &&
                            RecordDocument::IsContinuation(document->Line(i));
         ++i)
        length += int(RecordUtf8(text(i), 0).size()) + 3;
    return length;
}

void RecordEditor::OnTimer(int timer) {
    UiApp *app = CurrentUi();
    if (!document) {
        if (app) app->KillTimer(this, timer);
        return;
    }
    if (timer == kAutoSaveTimer) {
        // Each tick takes one off. With a setting of 3 the third tick brings the countdown to 0,
        // the record is written and the count starts again at 3.
        if (--autoSaveCountdown <= 0) {
            // The save command of the command Parts; here the local file is written.
            if (document->LineCount() > 0) document->SaveLocal();
            autoSaveCountdown = autoSaveMinutes;
        }
    } else if (timer == kTipTimer) {
        // The tip is wanted once per pause of the mouse, so its timer is stopped before the tip is
        // shown.
        if (app) app->KillTimer(this, kTipTimer);
        ShowTip();
    }
}

void RecordEditor::ShowTip() {
    // The line and column were noted before the timer fired and the record may have changed since,
    // so both are checked again.
    if (!document || tipLine < 0 || tipLine >= document->LineCount()) return;
    const std::u16string &line = document->Line(tipLine);
    if (tipColumn < 0 || size_t(tipColumn) >= line.size()) return;
    char code[16];
    std::snprintf(code, sizeof code, "U+%.4x", unsigned(line[size_t(tipColumn)]));
    // Starts behind "U+" and raises only the hexadecimal letters: 0x00E9 shows as "U+00E9".
    for (char *p = code + 2; *p; ++p)
        if (*p >= 'a' && *p <= 'f') *p = char(*p - 'a' + 'A');
    tipText = code;
    UiRect client = ClientRect();
    if (tipPointX < client.left || tipPointX >= client.right || tipPointY < client.top ||
        tipPointY >= client.bottom)
        return;
    // The tip window is made at its first use and kept for later ones.
    if (!unicodeTip.Exists()) {
        unicodeTip.Create(&canvas);
        unicodeTip.SetWidth(80 * cellWidth);
    }
    unicodeTip.Show(tipText, {tipPointX, tipPointY, tipPointX + 1, tipPointY});
}

void RecordEditor::OnSetFocus() {
    if (!document || document->LineCount() == 0) return;
    if (UiApp *app = CurrentUi()) app->Send(this, kGrayCaretMessage, 0, 0);
    // The settings hold one current library for all users of them, so an editor that regains focus
    // selects its own record's library again before tags are looked up.
    if (RegistrarSettings *settings = CurrentRegistrarSettings())
        settings->SelectLibrary(document->libraryCode);
    PlaceCaret();
    UpdateStatusText();
}

void RecordEditor::OnKillFocus() {
    UiApp *app = CurrentUi();
    if (app) app->Send(this, kGrayCaretMessage, 0, 0);
    HideCaret();
    unicodeTip.Hide();
    // A tip still waiting would otherwise appear after the focus has moved elsewhere.
    if (app) app->KillTimer(this, kTipTimer);
}

// Marks the line of one entry, or clears the mark when position is 0 or less. With two CAT lines
// the count starts at 3, so position 4 is the leader and 5 the next field sent. A position past
// the last field leaves nothing marked.
void RecordEditor::MarkField(int kind, int position) {
    if (!document) return;
    RecordDocument &doc = *document;
    // Nothing is marked and nothing is to be marked, so the full redraw is spared.
    if (position <= 0 && doc.markedLine < 0) return;
    doc.markedLine = -1;
    doc.markKind = 0;
    // Position n is the n-th entry of the record's wire form: its CAT lines, the format entry,
    // then its fields (the leader first, DB and SYSID not sent).
    for (int line = 0, entry = doc.CatCount() + 1; position > 0 && line < doc.LineCount(); ++line) {
        if (line > 0 && RecordDocument::IsContinuation(doc.Line(line))) continue;
        const std::u16string tag = doc.Line(line).substr(1, 5);
        if (tag == u"DB   " || tag == u"SYSID") continue;
        if (++entry == position) {
            doc.markedLine = line;
            doc.markKind = kind;
            break;
        }
    }
    RefreshAll();
}

int64_t RecordEditor::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_PAINT: {
        // The view's own area lies under its canvas.
        auto *painter = reinterpret_cast<UiPainter *>(intptr_t(event.wparam));
        (painter ? *painter : PainterOf(*this)).FillRect(ClientRect(), Background());
        return 1;
    }
    case UI_SIZE:
        OnSize();
        return 0;
    case UI_TIMER:
        OnTimer(int(event.wparam));
        return 0;
    case UI_SETFOCUS:
        OnSetFocus();
        return 0;
    case UI_KILLFOCUS:
        OnKillFocus();
        return 0;
    case UI_CHAR:
        OnChar(uint32_t(event.wparam));
        return 1;
    case UI_IME_COMPOSITION:
        // The message itself does not bring the text; it is fetched from the interface.
        if (UiApp *app = CurrentUi()) return OnImeComposition(app->ComposedText());
        return 0;
    case kInsertCharMessage:
        return OnInsertChar(reinterpret_cast<const char16_t *>(intptr_t(event.wparam)));
    case kGrayCaretMessage:
        return OnShowInactiveCaret(event.wparam ? 1 : 0);
    case kMarkFieldMessage:
        MarkField(int(event.wparam), int(event.lparam));
        // The base class gets this message as well after the mark is set, as it does for
        // UI_VSCROLL.
        return ABaseView::OnMessage(event);
    case UI_KEYDOWN:
        return OnKeyDown(int(event.wparam), int(event.lparam));
    case UI_LBUTTONDOWN: case UI_LBUTTONDBLCLK: case UI_LBUTTONUP: case UI_MOUSEMOVE:
    case UI_RBUTTONDOWN: {
        // x is in the low and y in the high 16 bits. The casts to int16_t keep the sign: 0xFFFF is
        // -1, a pointer just left of or above the window, not 65535.
        const int x = int16_t(event.lparam & 0xFFFF), y = int16_t((event.lparam >> 16) & 0xFFFF);
        // A second press arrives as a double click on some systems: the releases' times
        // decide what a double click is.
        if (event.message == UI_LBUTTONUP) OnLButtonUp(x, y);
        else if (event.message == UI_MOUSEMOVE) OnMouseMove(x, y);
        else if (event.message == UI_RBUTTONDOWN) OnRButtonDown(x, y);
        else OnLButtonDown(x, y);
        return 0;
    }
    case UI_MOUSEWHEEL:
        return OnMouseWheel(int(event.wparam));
    case UI_VSCROLL:
        OnVScroll(int(event.wparam), int(event.lparam));
        return ABaseView::OnMessage(event);
    case UI_COMMAND:
        // The low 16 bits are the command number. The text mode switch is tried first, then the
        // edit commands, then the locate commands; the first that takes the command ends the
        // search, and the base class gets what is left.
        if ((event.wparam & 0xFFFF) == kTextModeCommand) {
            OnTextModeSwitch();
            return 1;
        }
        if (OnEditCommand(int(event.wparam & 0xFFFF))) return 1;
        if (OnLocateObjectCommand(int(event.wparam & 0xFFFF))) return 1;
        return ABaseView::OnMessage(event);
    default:
        return ABaseView::OnMessage(event);
    }
}
