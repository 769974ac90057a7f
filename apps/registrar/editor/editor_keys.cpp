// The record editor's keyboard and mouse: the key map (deleting, the field cycles of Tab and
// Shift+Tab with the completion from tag_text.dat, the caret keys), the editor's own Armenian
// and Northern Sami tables by scan code, Ctrl+Shift reversing the screen, the left button's
// click, drag and double click, the Unicode tip's hover, the context menu, the wheel and the
// scroll bar; and the small operations of the pane (active colours, the grey caret, the saved
// flag).
#include <algorithm>
#include <array>

#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/controls/keyboard_maps.h"
#include "client/frame/main_frame.h"
#include "client/ui/backend.h"
#include "client/ui/helpers.h"
#include "client/ui/menu.h"
#include "client/ui/resources.h"

namespace {

// Columns count from the start of the stored line. Those before this one form the head: 0 the
// script letter, 1 to 3 the tag, 4 and 5 the indicators, 6 the subfield code. The key handlers
// below compare the caret with these numbers to decide which part it stands in.
constexpr int kText = RecordDocument::kTextStart;

using KeyTable = std::array<char16_t, 256>;

// An eight-bit scan code cannot index past the 256 places of a KeyTable, so MakeTable needs no
// range check.
struct KeyEntry {
    uint8_t scan;
    char16_t ch;
};

// Places not listed stay 0, which PrivateKeyChar hands on as "no character here" and OnKeyDown
// takes as leave to treat the key in the ordinary way. If a scan code were listed twice, the later
// entry would win.
KeyTable MakeTable(std::initializer_list<KeyEntry> entries) {
    KeyTable table{};
    for (const KeyEntry &e : entries) table[e.scan] = e.ch;
    return table;
}

// The scan codes 2-11, 16-25 and 30-38 hold runs of letters and digits in the Sami tables.
void PutRun(KeyTable &table, int firstScan, const char *chars) {
    // Neighbouring keys take neighbouring characters: "1234567890" from scan code 2 fills 2 to 11.
    // The characters pass through plain char, so a run must be ASCII; accented letters have to go
    // into the MakeTable list as code points. The run must also end before place 256.
    for (int i = 0; chars[i]; ++i) table[size_t(firstScan + i)] = char16_t(chars[i]);
}

// The table is built on the first call and kept, so a key press costs one lookup. It holds the
// characters used when Shift and Caps Lock agree; ArmenianUpper is its counterpart when they
// differ.
const KeyTable &ArmenianLower() {
    static const KeyTable t = MakeTable({
        {2, 0x0586}, {3, 0x0571}, {4, 0x002D}, {5, 0x002C}, {6, 0x0589}, {7, 0x055E},
        {8, 0x002E}, {9, 0x055B}, {10, 0x0029}, {11, 0x0585}, {12, 0x0567}, {13, 0x0572},
        {16, 0x0573}, {17, 0x0583}, {18, 0x0562}, {19, 0x057D}, {20, 0x0574}, {21, 0x0578},
        {22, 0x0582}, {23, 0x056F}, {24, 0x0568}, {25, 0x0569}, {26, 0x056E}, {27, 0x0581},
        {30, 0x057B}, {31, 0x057E}, {32, 0x0563}, {33, 0x0565}, {34, 0x0561}, {35, 0x0576},
        {36, 0x056B}, {37, 0x057F}, {38, 0x0570}, {39, 0x057A}, {40, 0x0580}, {41, 0x055D},
        {43, 0x00BB}, {44, 0x056A}, {45, 0x0564}, {46, 0x0579}, {47, 0x0575}, {48, 0x0566},
        {49, 0x056C}, {50, 0x0584}, {51, 0x056D}, {52, 0x0577}, {53, 0x057C},
    });
    return t;
}

// This lists the same scan codes as ArmenianLower. Keep the two in step: a scan code present in
// one table alone would give a character in one shift state and fall through to the ordinary key
// handling in the other. Scan code 30, for example, gives U+057B there and U+054B here.
const KeyTable &ArmenianUpper() {
    static const KeyTable t = MakeTable({
        {2, 0x0556}, {3, 0x0541}, {4, 0x2014}, {5, 0x0024}, {6, 0x2026}, {7, 0x0025},
        {8, 0x0587}, {9, 0x055A}, {10, 0x0028}, {11, 0x0555}, {12, 0x0537}, {13, 0x0542},
        {16, 0x0543}, {17, 0x0553}, {18, 0x0532}, {19, 0x054D}, {20, 0x0544}, {21, 0x0548},
        {22, 0x0552}, {23, 0x053F}, {24, 0x0538}, {25, 0x0539}, {26, 0x053E}, {27, 0x0551},
        {30, 0x054B}, {31, 0x054E}, {32, 0x0533}, {33, 0x0535}, {34, 0x0531}, {35, 0x0546},
        {36, 0x053B}, {37, 0x054F}, {38, 0x0540}, {39, 0x054A}, {40, 0x0550}, {41, 0x055C},
        {43, 0x00AB}, {44, 0x053A}, {45, 0x0534}, {46, 0x0549}, {47, 0x0545}, {48, 0x0536},
        {49, 0x053C}, {50, 0x0554}, {51, 0x053D}, {52, 0x0547}, {53, 0x054C},
    });
    return t;
}

// The listed scan codes and the three runs do not overlap, so it makes no difference that the runs
// are put in afterwards. When adding a key, check the runs too, because PutRun overwrites what the
// list has set.
const KeyTable &SamiBase() {
    static const KeyTable t = [] {
        KeyTable k = MakeTable({
            {12, 0x002B}, {13, 0x005C}, {16, 0x00E1}, {17, 0x0161}, {26, 0x00E5}, {27, 0x014B},
            {39, 0x00F8}, {40, 0x00E6}, {41, 0x007C}, {43, 0x0111}, {44, 0x007A}, {45, 0x010D},
            {46, 0x0063}, {47, 0x0076}, {48, 0x0062}, {49, 0x006E}, {50, 0x006D}, {51, 0x002C},
            {52, 0x002E}, {53, 0x002D}, {86, 0x017E}, {111, 0x00E5},
        });
        PutRun(k, 2, "1234567890");
        // Eight letters from 18 end at 25, just before the listed 26; the nine letters from 30
        // below end at 38, just before the listed 39.
        PutRun(k, 18, "ertyuiop");
        PutRun(k, 30, "asdfghjkl");
        return k;
    }();
    return t;
}

// The digit row is listed key by key here, since its shifted characters include one outside ASCII,
// which PutRun could not carry. The two letter rows still go in as runs.
const KeyTable &SamiShifted() {
    static const KeyTable t = [] {
        KeyTable k = MakeTable({
            {2, 0x0021}, {3, 0x0022}, {4, 0x0023}, {5, 0x00A4}, {6, 0x0025}, {7, 0x0026},
            {8, 0x002F}, {9, 0x0028}, {10, 0x0029}, {11, 0x003D}, {12, 0x003F}, {13, 0x0060},
            {16, 0x00C1}, {17, 0x0160}, {26, 0x00C5}, {27, 0x014A}, {39, 0x00D8}, {40, 0x00C6},
            {41, 0x00A7}, {43, 0x0110}, {44, 0x005A}, {45, 0x010C}, {46, 0x0043}, {47, 0x0056},
            {48, 0x0042}, {49, 0x004E}, {50, 0x004D}, {51, 0x003B}, {52, 0x003A}, {53, 0x005F},
            {86, 0x017D},
        });
        PutRun(k, 18, "ERTYUIOP");
        PutRun(k, 30, "ASDFGHJKL");
        return k;
    }();
    return t;
}

// With right Alt held this table replaces SamiBase altogether. A scan code other than 20 yields 0,
// so such a key goes on to the rest of OnKeyDown instead of giving its plain letter.
const KeyTable &SamiRightAltBase() {
    static const KeyTable t = MakeTable({{20, 0x0167}});
    return t;
}

const KeyTable &SamiRightAltShifted() {
    static const KeyTable t = MakeTable({{20, 0x0166}});
    return t;
}

// The window's top-left corner on the screen: the model's rectangles are relative to their
// parents, a top-level window's to the screen.
void ScreenOrigin(const UiWindow *w, int *x, int *y) {
    *x = 0;
    *y = 0;
    for (; w; w = w->Parent()) {
        *x += w->Rect().left;
        *y += w->Rect().top;
    }
}

} // namespace

// Returns the character that the editor's own tables give for a key, or 0 when the key is to be
// handled in the ordinary way. A layout named in keyboardLayoutSetting takes precedence over the
// one the back end reports; with neither, the map is chosen for an empty name.
char16_t RecordEditor::PrivateKeyChar(int scan, bool shift, bool caps, bool rightAlt) const {
    // The scan code indexes the tables directly, so anything outside 0 to 255 has to stop here.
    if (scan < 0 || scan > 255) return 0;
    UiApp *app = CurrentUi();
    const std::string layout = !keyboardLayoutSetting.empty() ? keyboardLayoutSetting
                               : app                          ? app->Backend().KeyboardLayout()
                                                              : std::string();
    const KeyboardMap map = KeyboardMapForLayout(layout.c_str());
    // Shift and Caps Lock cancel each other: both up or both down picks the lower table, exactly
    // one of them the upper. The choice holds for the whole table, so with Caps Lock alone the
    // Sami scan code 2 gives U+0021 and not the digit.
    const bool same = shift == caps;
    const size_t at = size_t(scan);
    if (map == KeyboardMap::Armenian) return (same ? ArmenianLower() : ArmenianUpper())[at];
    if (map == KeyboardMap::Sami) {
        if (rightAlt) return (same ? SamiRightAltBase() : SamiRightAltShifted())[at];
        return (same ? SamiBase() : SamiShifted())[at];
    }
    return 0;
}

// The common answer to a key that cannot act. PlaceCaret puts the caret back in view at its
// present place, which matters when the caller has already hidden it.
void RecordEditor::Refuse() {
    Beep();
    PlaceCaret();
}

// The common ending of a caret move. The new cursorLine and cursorColumn must already be set,
// since EnsureCaretVisible reads them, and it may change scrollPosition, so it comes before the
// steps that follow.
void RecordEditor::MoveEnd() {
    EnsureCaretVisible();
    AfterCaretMove();
    UpdateStatusText();
}

// Equal start and end are how BackspaceKey and DeleteKey recognise that nothing is selected. After
// an edit the old ends could point past the shortened line, so they are brought to the caret.
void RecordEditor::CollapseSelectionAtCaret() {
    int column = 0, line = 0;
    GetCaretPosition(&column, &line);
    document->selectionStartColumn = document->selectionEndColumn = column;
    document->selectionStartLine = document->selectionEndLine = line;
}

// Returns 1 when the editor has used the key and 0 when it has not. The order of the tests
// matters: the private tables come first, so their letters are entered before the plain letters A
// to Z are passed over, and the direction swap comes before the switch, so the arrow cases see the
// logical direction.
int RecordEditor::OnKeyDown(int vk, int scan) {
    if (!document) return 0;
    UiApp *app = CurrentUi();
    const bool shift = app && app->ShiftDown(), ctrl = app && app->CtrlDown();
    const bool caps = app && app->CapsLockOn(), rightAlt = app && app->AltGrDown();
    // Cleared for each new key; otherwise the mark left by a mapped key would also suppress the
    // character of the next, unmapped one.
    keyMapped = 0;
    if (const char16_t mapped = PrivateKeyChar(scan, shift, caps, rightAlt)) {
        // The character message that follows the key is ignored while keyMapped is set.
        keyMapped = 1;
        CharInput(mapped);
        return 1;
    }
    // During a drag the mouse owns the caret and the selection's end, so keys are swallowed until
    // the button is released.
    if (mouseSelecting) return 1;
    if (ctrlShiftReverseScreen && ctrl && shift) {
        layoutDirection = layoutDirection == 'L' ? 'R' : 'L';
        ComputeWindowCells();
        // RefreshAll and not Refresh: the drawn-row comparison looks at characters and at
        // positions within the text area, not at where the columns stand in the window, so after a
        // reversal unchanged tags would be left in their old places.
        RefreshAll();
    }
    // A letter is left unhandled here, so that its character message can bring it in.
    if (vk >= 'A' && vk <= 'Z') return 0;
    RecordDocument &doc = *document;
    if (doc.LineCount() == 0) return 0;
    if (vk == VK_LEFT || vk == VK_RIGHT) {
        const char16_t script = doc.Line(doc.cursorLine).empty() ? u'L' : doc.Line(doc.cursorLine)[0];
        // Columns grow in reading order, so the arrows trade places wherever that order runs
        // leftwards. In the head this follows the screen's direction, in the text the line's
        // script letter. A line starting with 'H' turns Left into Right when the caret is in its
        // text, while 'C' and letters from 'I' on do not. The split must match IsLeftToRight in
        // the layout code.
        const bool swap = (doc.cursorColumn < kText && layoutDirection == 'R') ||
                          (doc.cursorColumn >= kText && script < u'I' && script != u'C');
        if (swap) vk = vk == VK_LEFT ? VK_RIGHT : VK_LEFT;
    }
    const int lineLength = int(doc.Line(doc.cursorLine).size());
    switch (vk) {
    case VK_BACK:
        return BackspaceKey();
    case VK_DELETE:
        return DeleteKey();
    case VK_TAB:
        doc.PushUndoSnapshot();
        if (shift) BackwardFieldCycle();
        else ForwardFieldCycle();
        return 1;
    case VK_HOME:
        doc.PushUndoSnapshot();
        if (ctrl) doc.cursorLine = 0;
        doc.cursorColumn = kText;
        MoveEnd();
        return 1;
    case VK_END:
        doc.PushUndoSnapshot();
        if (ctrl) doc.cursorLine = doc.LineCount() - 1;
        // The length is read after Ctrl may have changed the line; the lineLength taken above
        // belongs to the line the caret came from.
        doc.cursorColumn = int(doc.Line(doc.cursorLine).size());
        MoveEnd();
        return 1;
    case VK_PRIOR: case VK_NEXT: case VK_UP: case VK_DOWN:
        doc.PushUndoSnapshot();
        VerticalKey(vk);
        return 1;
    case VK_LEFT: {
        doc.PushUndoSnapshot();
        const bool continuation = RecordDocument::IsContinuation(doc.Line(doc.cursorLine));
        // Column 0 holds the script letter and cannot be reached. With editTag the leftmost stop
        // is the tag's first character; without it, the first indicator, so from column 5 Left
        // goes to 4 and is then refused. A continuation line stops at 6, its subfield code.
        const int bound = editTag ? 1 : 4;
        if ((continuation && doc.cursorColumn == 6) || doc.cursorColumn <= bound) {
            Refuse();
            return 1;
        }
        --doc.cursorColumn;
        MoveEnd();
        return 1;
    }
    case VK_RIGHT:
        doc.PushUndoSnapshot();
        // The caret may stand one place past the last character, where typing appends, so the
        // refusal begins at the length itself.
        if (doc.cursorColumn >= lineLength) {
            Refuse();
            return 1;
        }
        ++doc.cursorColumn;
        MoveEnd();
        return 1;
    case VK_INSERT:
        // The interface flipped its Insert toggle: the caret takes the shape of the new state.
        HideCaret();
        PlaceCaret();
        UpdateStatusText();
        canvas.Invalidate(ClientRect());
        return 1;
    default:
        return 0;
    }
}

// In text mode the key shortens textModeBuffer and leaves the record alone. Otherwise it removes
// the selection if there is one, or else the character before the caret. Each way returns 1, so a
// refused Backspace also counts as used.
int RecordEditor::BackspaceKey() {
    RecordDocument &doc = *document;
    if (doc.textMode) {
        if (doc.textModeBuffer.empty()) {
            Refuse();
            return 1;
        }
        doc.textModeBuffer.pop_back();
        UpdateTitle();
        UpdateStatusText();
        return 1;
    }
    // A denied field is turned away before the undo snapshot, so the attempt adds no undo step.
    if (CaretFieldDenied()) {
        Refuse();
        return 1;
    }
    doc.PushUndoSnapshot();
    if (IsFixedLengthField() || !HasCurrentLibrary() || doc.cursorColumn < kText) {
        EnsureCaretVisible();
        Refuse();
        return 1;
    }
    const bool selection = doc.selectionStartColumn != doc.selectionEndColumn ||
                           doc.selectionStartLine != doc.selectionEndLine;
    if (selection) {
        // The record is marked unsaved only if something was really removed; the selection is
        // collapsed and the view refreshed either way.
        const bool removed = RemoveSelectionOnCaretLine();
        CollapseSelectionAtCaret();
        HideCaret();
        Refresh();
        if (removed) SetSaved(0);
        return 1;
    }
    // At the text's first character nothing is before it in this subfield: no joining of lines.
    if (doc.cursorColumn <= kText) {
        Refuse();
        return 1;
    }
    // Stepping back first makes the caret's column the index to erase: from column 9 the caret
    // goes to 8 and the character at 8 disappears.
    --doc.cursorColumn;
    doc.LineAt(doc.cursorLine).erase(size_t(doc.cursorColumn), 1);
    doc.NormaliseLine(doc.cursorLine);
    // Should NormaliseLine leave the line shorter, the caret would lie beyond its end, so it is
    // held to the new length before the selection is collapsed onto it.
    doc.cursorColumn = std::min(doc.cursorColumn, int(doc.Line(doc.cursorLine).size()));
    CollapseSelectionAtCaret();
    Refresh();
    SetSaved(0);
    return 1;
}

// The counterpart of BackspaceKey for the character at the caret. The column stays as it is,
// because the following text moves up to it. At the end of the line the key is refused, so the
// next subfield is not drawn into this one.
int RecordEditor::DeleteKey() {
    RecordDocument &doc = *document;
    if (CaretFieldDenied()) {
        Refuse();
        return 1;
    }
    doc.PushUndoSnapshot();
    if (doc.cursorColumn < kText || IsFixedLengthField() || !HasCurrentLibrary()) {
        EnsureCaretVisible();
        Refuse();
        return 1;
    }
    const bool selection = doc.selectionStartColumn != doc.selectionEndColumn ||
                           doc.selectionStartLine != doc.selectionEndLine;
    if (selection) {
        const bool removed = RemoveSelectionOnCaretLine();
        CollapseSelectionAtCaret();
        HideCaret();
        Refresh();
        if (removed) SetSaved(0);
        return 1;
    }
    if (doc.cursorColumn >= int(doc.Line(doc.cursorLine).size())) {
        Refuse();
        return 1;
    }
    doc.LineAt(doc.cursorLine).erase(size_t(doc.cursorColumn), 1);
    doc.NormaliseLine(doc.cursorLine);
    doc.cursorColumn = std::min(doc.cursorColumn, int(doc.Line(doc.cursorLine).size()));
    CollapseSelectionAtCaret();
    Refresh();
    SetSaved(0);
    return 1;
}

void RecordEditor::TabToNextLine() {
    RecordDocument &doc = *document;
    int line = doc.cursorLine + 1;
    // Past the last line the cycle starts again at line 1: the leader line is not a field.
    if (line >= doc.LineCount()) line = doc.LineCount() > 1 ? 1 : 0;
    doc.cursorLine = line;
    // These are the leftmost stops that the Left key also keeps to: the subfield code of a
    // continuation line, otherwise the tag if it may be edited, otherwise the first indicator.
    doc.cursorColumn = RecordDocument::IsContinuation(doc.Line(line)) ? 6 : editTag ? 1 : 4;
}

// The stops of an ordinary line are indicators, subfield code, text, next line: from column 1 Tab
// goes to 4, 6, the text start and then onward. A fixed-length field skips the subfield code, so 4
// leads straight to the text.
void RecordEditor::ForwardFieldCycle() {
    RecordDocument &doc = *document;
    HideCaret();
    const int column = doc.cursorColumn;
    if (column < 4) {
        doc.cursorColumn = 4;
    } else if ((column == 4 || column == 5) && !IsFixedLengthField()) {
        doc.cursorColumn = 6;
    } else if (column < kText) {
        doc.cursorColumn = kText;
    } else {
        const std::u16string &text = doc.Line(doc.cursorLine);
        // Completion replaces the whole text, so it is offered only where nothing but blanks
        // follows the caret. The column is held to the text's size to keep the iterator inside it;
        // at the very end the range is empty and the test succeeds.
        const bool blanksAfter =
            std::all_of(text.begin() + std::min<size_t>(size_t(column), text.size()), text.end(),
                        [](char16_t c) { return c == u' '; });
        // TabComplete stands last in the condition because it can change the line or open a
        // dialog. When it returns false, Tab moves on as usual.
        if (!(tabCompletion && blanksAfter && TabComplete())) TabToNextLine();
    }
    MoveEnd();
}

// The way back is text, subfield code, indicators, the tag if editTag is set, then the text of the
// line above. On a field's first line with editTag that is the text start, 6, 4, 1. A continuation
// line has no stops before 6, so from there it goes straight to the previous line.
void RecordEditor::BackwardFieldCycle() {
    RecordDocument &doc = *document;
    HideCaret();
    const int column = doc.cursorColumn;
    const bool firstLine = !RecordDocument::IsContinuation(doc.Line(doc.cursorLine));
    if (column >= kText) {
        if (!IsFixedLengthField()) doc.cursorColumn = 6;
        else if (firstLine) doc.cursorColumn = 4;
    } else if (column == 6 && firstLine) {
        doc.cursorColumn = 4;
    } else if (editTag && column >= 4 && firstLine) {
        doc.cursorColumn = 1;
    } else {
        doc.cursorLine = doc.cursorLine > 0 ? doc.cursorLine - 1 : doc.LineCount() - 1;
        doc.cursorColumn = kText;
    }
    CollapseSelectionAtCaret();
    MoveEnd();
}

void RecordEditor::ReplaceCaretText(const std::u16string &value) {
    RecordDocument &doc = *document;
    std::u16string &line = doc.LineAt(doc.cursorLine);
    // The first resize cuts the old text off, the second pads a head that was too short.
    // Afterwards the line is exactly the head's length, so the new value starts at the first text
    // column.
    line.resize(std::min<size_t>(line.size(), size_t(kText)), u' ');
    line.resize(size_t(kText), u' ');
    line += value;
    doc.cursorColumn = int(line.size());
    CollapseSelectionAtCaret();
    Refresh();
    SetSaved(0);
}

// Returns true when Tab has been used up, either by filling in text or by showing the list, and
// false when the caret should move on. The count from FindTagText decides: negative, nothing to
// do; 0, the list without the typed text; 1, fill it in; more, fill in the shared text and show
// the list.
bool RecordEditor::TabComplete() {
    RecordDocument &doc = *document;
    RegistrarSettings *settings = CurrentRegistrarSettings();
    const std::u16string &line = doc.Line(doc.cursorLine);
    // Tag and indicators are taken from the field's first line, so a continuation line is looked
    // up under its field, while the subfield code comes from the caret's own line. The key is
    // padded to seven characters, so the typed text always begins at the same place in it.
    const std::u16string &first = doc.Line(doc.FieldLineOf(doc.cursorLine));
    std::u16string key = first.substr(0, 6);
    key.resize(6, u' ');
    key += line.size() > 6 ? line[6] : u' ';
    std::u16string typed = line.size() > size_t(kText) ? line.substr(size_t(kText), 200) : u"";
    while (!typed.empty() && typed.back() == u' ') typed.pop_back();
    std::u16string shared;
    // The null test stands first, so settings is not used when there are none. A denied field also
    // gives -1, which keeps completion from writing into it.
    const int count = (!settings || CaretFieldDenied()) ? -1 : settings->FindTagText(key + typed, shared);
    auto dialog = [&](const std::u16string &text) {
        Beep();
        std::u16string chosen;
        TagText list(this, key + text, &chosen);
        // Leaving the list by anything but OK keeps the line as it stands.
        if (list.DoModal(this) == IDOK) ReplaceCaretText(chosen);
    };
    if (count < 0) return false;
    if (count == 0) {
        dialog(u"");
        return true;
    }
    if (count == 1) {
        // If the text is already the single match there is nothing to add. Returning false here
        // lets a second Tab leave the field instead of filling in the same text again.
        if (typed == shared) return false;
        ReplaceCaretText(shared);
        return true;
    }
    // The shared text goes in before the list opens, so it remains if the list is cancelled. The
    // list is still opened with what was typed, which is a copy and therefore unaffected by the
    // replacement.
    ReplaceCaretText(shared);
    dialog(typed);
    return true;
}

// Moves in one of two ways. In the text, and for the page keys, it goes by screen rows and keeps
// the horizontal place; in the head it goes by lines or fields and keeps the column.
void RecordEditor::VerticalKey(int vk) {
    RecordDocument &doc = *document;
    const int column = doc.cursorColumn;
    const int count = doc.LineCount();
    if (vk == VK_PRIOR || vk == VK_NEXT || column >= kText) {
        if (doc.cursorColumn < kText) doc.cursorColumn = kText;
        const CaretCell cell = GetCaretCell();
        const int r = cell.row;
        // The middle of the caret's cell is carried to the target row, so the character chosen
        // there is the one under the centre: a cell at 40 with width 10 gives 45.
        const int x = cell.x + cell.width / 2;
        int target = -1;
        if (vk == VK_PRIOR) {
            if (r > 0) target = std::max(0, r - windowRows);
        } else if (vk == VK_NEXT) {
            // Counts the rows under the caret, so Page Down stops on the last one. With 18 rows,
            // the caret on row 10 and a window of 20 rows, 7 are left and the target is 17. With
            // none left, target stays -1 and the key is refused.
            const int below = TotalRows() - 1 - r;
            if (below > 0) target = r + std::min(below, windowRows);
        } else if (vk == VK_UP) {
            if (r > 0) target = r - 1;
        } else if (r < TotalRows() - 1) {
            target = r + 1;
        }
        if (target < 0) {
            Refuse();
            return;
        }
        CaretFromPoint(target, x);
        MoveEnd();
        return;
    }
    int line = -1;
    // Continuation lines have a subfield code of their own, so in that column the caret steps line
    // by line. In the tag and indicators it steps from field to field and passes over
    // continuations.
    if (column == 6) {
        if (vk == VK_UP && doc.cursorLine > 0) line = doc.cursorLine - 1;
        if (vk == VK_DOWN && doc.cursorLine < count - 1) line = doc.cursorLine + 1;
    } else if (vk == VK_UP) {
        const int field = doc.FieldLineOf(doc.cursorLine);
        if (field > 0) line = doc.FieldLineOf(field - 1);
    } else {
        for (int i = doc.cursorLine + 1; i < count && line < 0; ++i)
            if (!RecordDocument::IsContinuation(doc.Line(i))) line = i;
    }
    if (line < 0) {
        Refuse();
        return;
    }
    doc.cursorLine = line;
    MoveEnd();
}

// ---- Mouse ----

void RecordEditor::OnLButtonDown(int x, int y) {
    if (!document || document->LineCount() == 0) return;
    UiApp *app = CurrentUi();
    if (app) {
        // Capture keeps the moves and the release coming to the canvas when the pointer leaves it
        // during a drag; OnLButtonUp gives it back. The timer is stopped so that a waiting tip
        // does not appear over the selection.
        app->SetCapture(&canvas);
        app->SetFocus(&canvas);
        app->KillTimer(this, kTipTimer);
    }
    mouseSelecting = 1;
    unicodeTip.Hide();
    document->PushUndoSnapshot();
    HideCaret();
    // Without output pointers HitTest moves the caret itself. The selection is then collapsed
    // there, which sets the fixed end that OnMouseMove extends from.
    HitTest(x, y, nullptr, nullptr);
    CollapseSelectionAtCaret();
    Refresh();
    UpdateStatusText();
}

void RecordEditor::OnMouseMove(int x, int y) {
    if (!document || document->LineCount() == 0) return;
    int column = -1, line = -1;
    if (mouseSelecting) {
        HitTest(x, y, &column, &line);
        // Outside the text, or still on the same character, nothing changes, which spares a full
        // redraw for small movements.
        if (column < 0 || (column == document->cursorColumn && line == document->cursorLine)) return;
        document->cursorColumn = column;
        document->cursorLine = line;
        document->selectionEndColumn = std::max(column, kText);
        document->selectionEndLine = line;
        Refresh();
        return;
    }
    UiApp *app = CurrentUi();
    if (!showUnicodeValue || !app || app->Focus() != &canvas) return;
    HitTest(x, y, &column, &line);
    if (column < 0) {
        unicodeTip.Hide();
        app->KillTimer(this, kTipTimer);
        // Forgetting the last character lets the tip start again if the mouse comes back to the
        // same one.
        tipColumn = tipLine = -1;
        return;
    }
    // Movement within one character leaves the running timer alone, so a slightly unsteady hand
    // does not keep delaying the tip.
    if (column == tipColumn && line == tipLine) return;
    tipColumn = column;
    tipLine = line;
    app->KillTimer(this, kTipTimer);
    unicodeTip.Hide();
    // The tip shows over the mouse, half a row above it; the timer's handler places it.
    tipPointX = x;
    tipPointY = y;
    app->SetTimer(this, kTipTimer, kTipMs);
}

void RecordEditor::OnLButtonUp(int, int) {
    if (!document || document->LineCount() == 0) return;
    UiApp *app = CurrentUi();
    if (mouseSelecting) {
        mouseSelecting = 0;
        if (app) app->ReleaseCapture();
    }
    // The interface's clock runs on from its start (never back, not across midnight).
    const int64_t now = app ? app->Now() : 0;
    // The time runs from release to release, and -1 means that no first click is waiting. A double
    // click sets it back to -1, so three quick clicks make one double click and one new first
    // click.
    if (lastClickMillis < 0 || now - lastClickMillis >= kDoubleClickMs) {
        lastClickMillis = now;
    } else {
        SelectWordAtCaret();
        lastClickMillis = -1;
    }
    if (sidePanel) sidePanel->Notify('T', document, 0);
}

void RecordEditor::OnRButtonDown(int x, int y) {
    if (!document || document->LineCount() == 0 || mouseSelecting) return;
    UiApp *app = CurrentUi();
    if (!app) return;
    app->SetFocus(&canvas);
    Show(true);
    UiMenu menu;
    if (!LoadMenu(kMainMenu, &menu)) return;
    const std::string wanted = editorMaximised ? "SEARCH" : "EDIT";
    for (size_t position = 0; position < menu.items.size(); ++position) {
        const UiMenu::Item &item = menu.items[position];
        if (!item.popup || item.text != wanted) continue;
        // The resource names the entry; the main frame's live menu at its place is what shows:
        // its texts translated, its items greyed by the commands' present states.
        std::shared_ptr<UiMenu> popup = item.popup;
        AMDIMainFrame *frame = dynamic_cast<AMDIMainFrame *>(app->MainWindow());
        // If the main window is not the frame itself, the frame is looked for among the canvas's
        // parents.
        for (UiWindow *w = &canvas; w && !frame; w = w->Parent()) frame = dynamic_cast<AMDIMainFrame *>(w);
        if (frame) {
            const UiMenu live = frame->LiveMenu();
            if (position >= live.items.size() || !live.items[position].popup) return;
            popup = live.items[position].popup;
        }
        int sx = 0, sy = 0;
        ScreenOrigin(&canvas, &sx, &sy);
        UiWindow *owner = frame ? static_cast<UiWindow *>(frame)
                                : app->MainWindow() ? app->MainWindow() : static_cast<UiWindow *>(this);
        // The handle is kept instead of the pointer because windows can be destroyed while the
        // menu is being tracked. FromHandle then finds the owner again, or nothing, in which case
        // the command is dropped.
        const int ownerHandle = owner->Handle();
        const int chosen = app->TrackPopupMenu(owner, *popup, sx + x, sy + y);
        // The command goes to the main window's routing, as its own menu's would.
        if (chosen != 0)
            if (UiWindow *target = app->FromHandle(ownerHandle))
                app->Send(target, UI_COMMAND, MakeCommandParam(chosen, 0), 0);
        return;
    }
}

// A document must be present; the wheel and scroll bar handlers check that first.
// SetScrollPosition clamps the row, so callers may pass one out of range, and the clamped value is
// what the document remembers.
void RecordEditor::ScrollToRow(int position) {
    SetScrollPosition(position);
    document->savedScrollPosition = scrollPosition;
    InvalidateRowCache();
    MeasureAllLines();
    RedrawAll();
    UpdateScrollRange();
    PlaceCaret();
    UpdateStatusText();
}

// One message moves the view one row, whatever the size of delta; a negative delta goes towards
// the end. At either limit it returns 0 and nothing is redrawn.
int RecordEditor::OnMouseWheel(int delta) {
    if (!document || document->LineCount() == 0 || delta == 0) return 0;
    int position = scrollPosition;
    if (delta < 0) {
        if (position >= scrollMax) return 0;
        ++position;
    } else {
        if (position <= 0) return 0;
        --position;
    }
    ScrollToRow(position);
    return 1;
}

void RecordEditor::OnVScroll(int code, int position) {
    if (!document || document->LineCount() == 0) return;
    int target = scrollPosition;
    switch (code) {
    case UI_SB_LINEUP:
        if (target <= 0) return Beep();
        --target;
        break;
    case UI_SB_LINEDOWN:
        if (target >= scrollMax) return Beep();
        ++target;
        break;
    case UI_SB_PAGEUP:
        target = std::max(target - windowRows, 0);
        break;
    case UI_SB_PAGEDOWN:
        target = std::min(target + windowRows, scrollMax);
        break;
    case UI_SB_THUMBTRACK:
        // The view stays until the thumb is let go; the drag's first place is kept.
        if (document->thumbTrackStart < 0) document->thumbTrackStart = position;
        return;
    case UI_SB_THUMBPOSITION: {
        // The view moves by the distance the thumb was dragged, not to its absolute place. With
        // the view at row 12, a drag first seen at 40 and released at 46 gives row 18. The start
        // is set to -1 afterwards to mark that no drag is under way.
        const int start = document->thumbTrackStart < 0 ? scrollPosition : document->thumbTrackStart;
        document->thumbTrackStart = -1;
        if (position == start) return;
        target = scrollPosition + (position - start);
        break;
    }
    default:
        return;
    }
    ScrollToRow(target);
}

// ---- The pane ----

void RecordEditor::SetActive(int flag) {
    paneActive = flag ? 1 : 0;
    // The row comparison knows nothing of the pane's background, so the remembered rows are
    // spoiled to have all of them painted again.
    InvalidateRowCache();
    RedrawAll();
    canvas.Invalidate(ClientRect());
}

// Calls belong in pairs, zero first: zero keeps the inactive background and puts the active one in
// its place, nonzero brings back what was kept. A nonzero call relies on the value saved by the
// zero call before it.
void RecordEditor::UseActiveBackground(int flag) {
    if (!flag) {
        savedBackgroundNonActive = backgroundNonActive;
        backgroundNonActive = backgroundActive;
    } else {
        backgroundNonActive = savedBackgroundNonActive;
    }
}

int RecordEditor::OnShowInactiveCaret(int on) {
    if (on && !grayCaret) {
        // The flag is set before PlaceCaret, which reads it to choose the caret's width and
        // colour.
        grayCaret = 1;
        PlaceCaret();
    } else if (!on && grayCaret) {
        grayCaret = 0;
        HideCaret();
    }
    return 1;
}

void RecordEditor::SetSaved(int flag) {
    // An unchanged flag ends here, so a run of edits refreshes the tab page once and not at each
    // key.
    if (!document || document->savedFlag == (flag != 0)) return;
    document->savedFlag = flag != 0;
    RefreshMainTabPage();
}

bool RecordEditor::IsListedInPaneManager() const {
    return paneManager && document && paneManager->ListsView(this);
}
