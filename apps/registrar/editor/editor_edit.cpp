// The record editor's editing commands: undo and redo, new fields and subfields, a field's
// script code, copy, cut, paste and delete of the record, fields, subfields and text through
// the four record clipboard formats, the value list, the checks, the format code, the field
// form, the template merge and the side panel's pages.
//
// Clipboard items (UTF-8; every copy also puts its text under the clipboard's text targets):
//   VEMBA_DOC        the local record file as written, each line followed by CR LF, at most
//                    99,999 bytes
//   VEMBA_TAG        per field: tag and indicators, a blank, the script code, a blank, then per
//                    subfield "$$", its code and its text (a blank code: the text alone); CR LF
//                    between fields and at the end
//   VEMBA_SUB_FIELD  per line: "$$", the code and the text (a blank code: the text alone), CR LF
//   VEMBA_TEXT       the selected text, the pieces of several lines run together
// Pastes read only their own item; EDIT_PASTE takes VEMBA_TEXT, else the plain text.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "apps/registrar/dialogs/dialog_support.h"
#include "apps/registrar/dialogs/directory_listing.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/editor/template_merge.h"
#include "apps/registrar/record/field_expansion.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/text/messages.h"

namespace {

// The code below relies on one layout for every record line: unit 0 holds the script code, units 1
// to 3 the tag, 4 and 5 the indicators, 6 the subfield code, and the text starts at kText. A field
// is one line with a tag followed by continuation lines, one for each further subfield, so
// commands on fields first widen a line number to that whole run.
constexpr int kText = RecordDocument::kTextStart;

// The function-local static is built on first use, so a factory may be set even while other static
// objects are still being initialised. It stays empty until SetLocalOwnerListFactory is called.
LocalOwnerListFactory &OwnerListFactory() {
    static LocalOwnerListFactory factory;
    return factory;
}

// A line too short to hold a code counts as having a blank one, so callers need no length check.
char16_t CodeOf(const std::u16string &line) { return line.size() > 6 ? line[6] : u' '; }

// The length test matters: substr throws when its start lies past the end, and a line may stop
// right after its head.
std::string TextOf(const std::u16string &line) {
    return RecordUtf8(line.size() > size_t(kText) ? line.substr(kText) : u"", 0);
}

/// "$$", the code and the text; a blank code gives the text alone.
std::string SubfieldPiece(const std::u16string &line) {
    std::string out;
    if (CodeOf(line) != u' ') out = "$$" + RecordUtf8(std::u16string(1, CodeOf(line)), 0);
    return out + TextOf(line);
}

/// The pieces between CR LF pairs (a last empty piece left out). Every control character of a
/// pasted text becomes a blank, so no line marker or terminator rides into the record.
std::vector<std::string> PastedLines(const std::string &text) {
    // "A", CR LF, "B", CR LF gives two pieces, because the loop ends once from reaches the end of
    // the text. Two pairs in a row give an empty piece between them. A lone CR or LF does not
    // split; it becomes a blank.
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t at = text.find("\r\n", from);
        std::string piece = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        // The cast to unsigned keeps the bytes of multi-byte UTF-8 characters, which may be
        // negative as char, from being taken for control characters.
        for (char &c : piece)
            if (static_cast<unsigned char>(c) < 32) c = ' ';
        lines.push_back(piece);
        if (at == std::string::npos) break;
        from = at + 2;
    }
    return lines;
}

// The head must be padded to five characters, as PasteFieldLines does; a bare "CAT" would not
// match.
bool IsHeaderLine(const std::string &head) {
    return head == "CAT  " || head == "SYSID" || head == "FMT  " || head == "DB   ";
}

/// A name from the settings that becomes a file of the template folder: no path rides on it.
std::string ProgramSetting(const char *section, const char *key, const char *fallback) {
    char value[64] = {};
    ReadProgramSetting(section, key, fallback, value, int(sizeof value), 1, true);
    return value;
}

// ExpandTemplate appends the name to the template folder, so a separator or a double dot could
// lead out of it. A name such as "a..b" is refused as well.
bool SafeTemplateName(const std::string &name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
           name.find("..") == std::string::npos;
}

} // namespace

bool EditorPanes::OpenFieldForm(RecordEditor *) {
    std::fprintf(stderr, "registrar: the pane manager has no field form yet\n");
    return false;
}

void RecordEditorExpand::ShowMessagesPage(RecordDocument *) {
    std::fprintf(stderr, "registrar: the side panel has no messages page yet\n");
}

void RecordEditorExpand::ShowHoldingsPage(RecordDocument *) {
    std::fprintf(stderr, "registrar: the side panel has no holdings page yet\n");
}

void RecordEditorExpand::ShowHelpPage(RecordDocument *) {
    std::fprintf(stderr, "registrar: the side panel has no help page yet\n");
}

void SetLocalOwnerListFactory(LocalOwnerListFactory factory) {
    OwnerListFactory() = std::move(factory);
}

// The caller owns the dialog and must be ready for null, which is the result as long as no factory
// is set.
std::unique_ptr<LocalOwnerListDialog> MakeLocalOwnerList(UiWindow *owner, const std::string &library,
                                                         int32_t number) {
    if (!OwnerListFactory()) {
        std::fprintf(stderr, "registrar: the local owner list is not there yet (%s %d)\n",
                     library.c_str(), int(number));
        return nullptr;
    }
    return OwnerListFactory()(owner, library, number);
}

// A line "L24510aTitle" followed by a continuation with code b and text "Rest" gives "24510 L
// $$aTitle$$bRest". PasteFieldLines reads these fixed positions back: tag at 0, script code at 6,
// data from 8. The first line gets a head even if it is a continuation, so callers pass whole
// fields, as FieldRange yields them.
std::string FieldLinesText(const RecordDocument &document, int first, int last) {
    std::string out;
    for (int i = first; i <= last && i < document.LineCount(); ++i) {
        const std::u16string &line = document.Line(i);
        if (i == first || !RecordDocument::IsContinuation(line)) {
            if (i != first) out += "\r\n";
            std::u16string head = line.substr(1, 5);
            head.resize(5, u' ');
            out += RecordUtf8(head, 0) + " " +
                   RecordUtf8(std::u16string(1, line.empty() ? u' ' : line[0]), 0) + " ";
        }
        out += SubfieldPiece(line);
    }
    return out + "\r\n";
}

// No tag or script code is written: PasteSubfields gives the lines the script code of the field
// they land in.
std::string SubfieldLinesText(const RecordDocument &document, int first, int last) {
    std::string out;
    for (int i = first; i <= last && i < document.LineCount(); ++i)
        out += SubfieldPiece(document.Line(i)) + "\r\n";
    return out;
}

// Zero bytes become blanks because both the conversion's input and the returned string are handled
// as zero-terminated, and the text would end at the first one. One unit per byte plus a terminator
// is enough room: UTF-8 sequences of one to three bytes give one unit, those of four bytes give
// two.
std::u16string DecodePastedText(const std::string &utf8) {
    std::string bytes = utf8;
    std::replace(bytes.begin(), bytes.end(), '\0', ' ');
    std::vector<char16_t> out(bytes.size() + 1);
    Utf8ToUtf16(out.data(), bytes.c_str(), int(bytes.size()));
    return std::u16string(out.data());
}

// ---- Steps ----

bool RecordEditor::Allowed(int state) {
    // NewTag, CopyFields and other commands dereference document right after this gate without a
    // null check, so IsCommandEnabled must answer false for their states while no document is set.
    if (IsCommandEnabled(state)) return true;
    Beep();
    return false;
}

// Any line of the field may be passed, since the walk starts from the field's first line. The
// result is the last line itself, so a new field goes in at FieldEnd + 1.
int RecordEditor::FieldEnd(int line) const {
    int last = document->FieldLineOf(line);
    while (last + 1 < document->LineCount() &&
           RecordDocument::IsContinuation(document->Line(last + 1)))
        ++last;
    return last;
}

// Without settings nothing is denied. The whole tag with its indicators is passed here, while the
// two checks below look at the three tag characters alone.
bool RecordEditor::LineFieldDenied(int line) const {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    return settings && settings->IsFieldDenied(FieldTag(line));
}

bool RecordEditor::LineFieldFixed(int line) const {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    return settings && settings->IsFixedLengthTag(FieldTag(line).substr(0, 3));
}

bool RecordEditor::LineFieldWithoutSubfields(int line) const {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    return settings && settings->IsTagWithoutSubfields(FieldTag(line).substr(0, 3));
}

void RecordEditor::FieldRange(int *first, int *last) const {
    const RecordDocument &doc = *document;
    int from = doc.cursorLine, to = doc.cursorLine;
    if (doc.selectionStartLine != doc.selectionEndLine) {
        from = std::min(doc.selectionStartLine, doc.selectionEndLine);
        to = std::max(doc.selectionStartLine, doc.selectionEndLine);
    }
    *first = doc.FieldLineOf(from);
    *last = FieldEnd(to);
}

void RecordEditor::SubfieldRange(bool forDelete, int *first, int *last) const {
    const RecordDocument &doc = *document;
    *first = *last = doc.cursorLine;
    if (doc.selectionStartLine == doc.selectionEndLine) return;
    const bool endLater = doc.selectionEndLine > doc.selectionStartLine;
    *first = endLater ? doc.selectionStartLine : doc.selectionEndLine;
    *last = endLater ? doc.selectionEndLine : doc.selectionStartLine;
    // The selection stops at the start of the later line's text: that line is not deleted.
    const int laterColumn = endLater ? doc.selectionEndColumn : doc.selectionStartColumn;
    if (forDelete && laterColumn <= kText) --*last;
}

// The formats are registered before each use, so no caller has to do it first. The result is false
// when there is no user interface.
bool RecordEditor::PutOnClipboard(const char *format, const std::string &utf8) {
    UiApp *app = CurrentUi();
    if (!app) return false;
    RegistrarSettings::RegisterClipboardFormats();
    return app->SetClipboardItems({{format, utf8}}, utf8);
}

// The index may be negative or past the end of the list, and then the code is "L", as it is
// without settings. The cast to unsigned char keeps a letter above 127 from being sign-extended
// into a different unit.
char16_t RecordEditor::CurrentScriptCode() const {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    if (settings && settings->currentAlphabet >= 0 &&
        size_t(settings->currentAlphabet) < settings->alphabets.size())
        return char16_t(static_cast<unsigned char>(
            settings->alphabets[size_t(settings->currentAlphabet)].letter));
    return u'L';
}

// The focus is set last, so that keys reach the canvas whatever activating the pane row and the
// view did to it. The frame and the pane manager may each be absent.
void RecordEditor::AfterNewField() {
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr) {
        frame->SetFocusHighlight(false);
        frame->ActivatePaneRow(true, 0);
    }
    if (paneManager) paneManager->ActivateView(this);
    if (app) app->SetFocus(&canvas);
}

// ---- Commands ----

int RecordEditor::OnEditCommand(int id) {
    // The result tells whether the id belongs here, not whether the command ran: a command refused
    // with a beep still gives 1.
    switch (id) {
    case kUndo: OnUndo(0); return 1;
    case kRedo: OnUndo(1); return 1;
    case kNewTag: NewTag(); return 1;
    case kNewEmptyTag: NewEmptyTag(); return 1;
    case kScriptCode: ChangeScriptCode(); return 1;
    case kNewSub: NewSubfield(); return 1;
    case kCopyDoc: CopyDocument(); return 1;
    case kCopyTag: CopyFields(); return 1;
    case kCutTag: CutFields(); return 1;
    case kCopySub: CopySubfields(); return 1;
    case kCutSub: CutSubfields(); return 1;
    case kPasteDoc: PasteDocument(); return 1;
    case kPasteTag: PasteFields(); return 1;
    case kPasteSub: PasteSubfields(); return 1;
    case kDelTag: DeleteFields(); return 1;
    case kDelSub: DeleteSubfields(); return 1;
    case kEditCopy: EditCopy(); return 1;
    case kEditCut: EditCut(); return 1;
    case kEditPaste: EditPaste(); return 1;
    case kTagText: ChooseTagText(); return 1;
    case kUnicodeValue: SwitchUnicodeValue(); return 1;
    case kCheckTag: CheckField(); return 1;
    case kCheckDoc: CheckDocument(); return 1;
    case kChangeFormat: ChangeFormat(); return 1;
    case kOpenForm: OpenForm(); return 1;
    case kExpandTemplate: ExpandTemplate(); return 1;
    case kEditFind: OpenFindDialog(0); return 1;
    case kEditReplace: OpenFindDialog(1); return 1;
    case kScanLocal: ScanField(1); return 1;
    case kScanOther: ScanField(0); return 1;
    case kSubScanLocal: ScanSubfield(1); return 1;
    case kSubScanOther: ScanSubfield(0); return 1;
    case kShowCataloger: ShowCataloger(); return 1;
    case kShowLow: ShowLocalOwners(); return 1;
    case kSelectHol: SelectHoldings(); return 1;
    case kHelpOnField: HelpOnField(); return 1;
    default: return 0;
    }
}

// Zero undoes, any other value redoes. The commands push their snapshot before they change the
// record, which is what makes the state before them reachable here.
void RecordEditor::OnUndo(int redo) {
    if (!document) return;
    // Only a restored snapshot changes the record: an empty undo leaves the saved flag alone.
    if ((redo ? document->Redo() : document->Undo()) == 0) return;
    RefreshAll();
    SetSaved(0);
}

void RecordEditor::NewTag() {
    if (!Allowed(10)) return;
    RecordDocument &doc = *document;
    std::string head;
    OpenTag dialog(this, &head);
    // The dialog must deliver at least the seven units of a line head, script code through
    // subfield code; a shorter answer is treated like a cancel.
    if (dialog.DoModal(this) != IDOK || head.size() < 7) return;
    // Taken only after the dialog is confirmed, so a cancel leaves no undo step.
    doc.PushUndoSnapshot();
    HideCaret();
    const int at = FieldEnd(doc.cursorLine) + 1;
    if (!doc.InsertLine(WidenBytes(head.substr(0, 7)), at)) {
        Refuse();
        return;
    }
    doc.cursorLine = at;
    if (LineFieldWithoutSubfields(at)) {
        doc.LineAt(at)[6] = u' ';
        doc.cursorColumn = kText;
    } else {
        // The "-" is a placeholder code. It gives way to the expanded subfields, or turns blank
        // when the expansion yields none; if ExpandNewTag is not "Y" it stays. Column 4 puts the
        // caret on the first indicator.
        doc.LineAt(at)[6] = u'-';
        doc.cursorColumn = 4;
        if (ProgramSetting("Editor", "ExpandNewTag", "Y") == "Y") {
            if (fieldExpansion->ExpandField(doc, 0)) {
                // The placeholder subfield gives way to the expanded ones.
                doc.cursorColumn = kText;
                // The new field's first line loses its placeholder and takes over the subfield
                // below it. The call also moves the caret, which is why both caret values are set
                // again afterwards.
                DeleteSubfieldsIn(at, at);
                doc.cursorLine = at;
                doc.cursorColumn = 4;
            } else {
                doc.LineAt(at)[6] = u' ';
            }
        }
    }
    CollapseSelectionAtCaret();
    Refresh();
    SetSaved(0);
    AfterNewField();
}

void RecordEditor::NewEmptyTag() {
    if (!Allowed(11)) return;
    RecordDocument &doc = *document;
    doc.PushUndoSnapshot();
    HideCaret();
    const int at = FieldEnd(doc.cursorLine) + 1;
    // The line has eight units: script code, "---" as the tag, two blank indicators, a blank
    // subfield code and one blank of text. The caret then goes to column 1, the start of the tag.
    if (!doc.InsertLine(std::u16string(1, CurrentScriptCode()) + u"---    ", at)) {
        Refuse();
        return;
    }
    doc.cursorLine = at;
    doc.cursorColumn = 1;
    CollapseSelectionAtCaret();
    Refresh();
    SetSaved(0);
    AfterNewField();
}

void RecordEditor::ChangeScriptCode() {
    if (!Allowed(12)) return;
    CharacterSet dialog(this);
    if (dialog.DoModal(this) != IDOK) return;
    RecordDocument &doc = *document;
    doc.PushUndoSnapshot();
    // Read only after the dialog has closed, because the dialog hands back no value and the choice
    // is taken from the settings. Each line of the field carries its own script code, so the loop
    // writes to the continuation lines too.
    const char16_t code = CurrentScriptCode();
    for (int i = doc.FieldLineOf(doc.cursorLine), last = FieldEnd(doc.cursorLine); i <= last; ++i)
        if (!doc.Line(i).empty()) doc.LineAt(i)[0] = code;
    SetSaved(0);
    Refresh();
}

void RecordEditor::NewSubfield() {
    if (!Allowed(13)) return;
    RecordDocument &doc = *document;
    doc.PushUndoSnapshot();
    HideCaret();
    const int line = doc.cursorLine;
    // This has to be a copy: the stored line is cut short and the list of lines grows while the
    // old content is still needed.
    const std::u16string current = doc.Line(line);
    const std::u16string head = current.substr(0, 1) + RecordDocument::kContinuation;
    // From the subfield code rightwards the new subfield goes below the caret line. Further left,
    // in the tag or indicators, it goes in front: "L24510aTitle" becomes "L24510a", and "aTitle"
    // moves to a continuation line below.
    if (doc.cursorColumn >= 6) {
        if (!doc.InsertLine(head + u"a", line + 1)) {
            Refuse();
            return;
        }
        doc.cursorLine = line + 1;
    } else {
        // The caret line's subfield moves down; a new subfield "a" opens the field.
        if (!doc.InsertLine(head + (current.size() > 6 ? current.substr(6) : u" "), line + 1)) {
            Refuse();
            return;
        }
        // The line is cut only after the insertion has succeeded, so a refused insertion loses no
        // text. Cutting to seven units keeps the tag and indicators in place.
        std::u16string &opened = doc.LineAt(line);
        opened.resize(7, u' ');
        opened[6] = u'a';
    }
    doc.cursorColumn = 6;
    CollapseSelectionAtCaret();
    Refresh();
    SetSaved(0);
}

void RecordEditor::CopyFields() {
    if (!Allowed(16)) return;
    int first = 0, last = 0;
    FieldRange(&first, &last);
    PutOnClipboard("VEMBA_TAG", FieldLinesText(*document, first, last));
}

void RecordEditor::DeleteFields() {
    if (!Allowed(18)) return;
    RecordDocument &doc = *document;
    doc.PushUndoSnapshot();
    HideCaret();
    int first = 0, last = 0;
    FieldRange(&first, &last);
    int line = first;
    // The position stays put while fields vanish, since the next field moves up into it, and last
    // shrinks by the lines removed. With fields on 2 to 4 and 5 to 6, removing the first brings
    // last from 6 to 3 and the second field to 2 to 3. Only a field that stays moves the position
    // on.
    while (line <= last && line < doc.LineCount()) {
        const int end = FieldEnd(line);
        // The leader and protected fields stay.
        if (line == 0 || LineFieldDenied(line)) {
            line = end + 1;
            continue;
        }
        // Removing at line, not at k, is deliberate: each removal brings the field's next line to
        // the same index.
        for (int k = line; k <= end; ++k) doc.RemoveLine(line);
        last -= end - line + 1;
    }
    // When the deletion reached the end of the record, the caret goes to the first line of the
    // last remaining field. The leader is never removed, so there is one.
    if (line >= doc.LineCount()) line = doc.FieldLineOf(doc.LineCount() - 1);
    doc.cursorLine = line;
    doc.cursorColumn = kText;
    CollapseSelectionAtCaret();
    Refresh();
    SetSaved(0);
}

void RecordEditor::CutFields() {
    // Both states are checked before anything happens; otherwise a cut could replace the clipboard
    // and then fail to delete.
    if (!IsCommandEnabled(16) || !IsCommandEnabled(18)) {
        Beep();
        return;
    }
    CopyFields();
    DeleteFields();
}

void RecordEditor::CopySubfields() {
    if (!Allowed(17)) return;
    int first = 0, last = 0;
    SubfieldRange(false, &first, &last);
    PutOnClipboard("VEMBA_SUB_FIELD", SubfieldLinesText(*document, first, last));
}

// Works from the bottom up, so that a removal does not shift the lines still to be visited, and
// the caret ends at the topmost change. Protected fields, fixed-length fields and fields without
// subfields are passed over. The result counts removed lines, so a sole subfield that is only
// blanked adds nothing.
int RecordEditor::DeleteSubfieldsIn(int first, int last) {
    RecordDocument &doc = *document;
    int removed = 0;
    for (int i = std::min(last, doc.LineCount() - 1); i >= first; --i) {
        if (LineFieldDenied(i) || LineFieldWithoutSubfields(i) || LineFieldFixed(i)) continue;
        if (RecordDocument::IsContinuation(doc.Line(i))) {
            doc.RemoveLine(i);
            ++removed;
            doc.cursorColumn = kText;
            // After the removal, index i holds the following line. If that is no continuation, the
            // caret goes back to the subfield above, which exists because a continuation always
            // follows its field's first line.
            const bool fieldEnds =
                i >= doc.LineCount() || !RecordDocument::IsContinuation(doc.Line(i));
            doc.cursorLine = fieldEnds ? i - 1 : i;
            continue;
        }
        // The first line cannot simply be removed, because it carries the tag and indicators for
        // the whole field. Cutting to six units drops only the subfield: "L24510aTitle" followed
        // by subfield b with "Rest" becomes "L24510bRest".
        std::u16string &line = doc.LineAt(i);
        line.resize(6, u' ');
        if (i + 1 < doc.LineCount() && RecordDocument::IsContinuation(doc.Line(i + 1))) {
            // The next subfield takes the first line's place.
            line += doc.Line(i + 1).substr(6);
            doc.RemoveLine(i + 1);
            ++removed;
            doc.cursorColumn = kText;
        } else {
            // The only subfield: the field stays with a blank code and a one-blank text.
            line += u"  ";
            doc.cursorColumn = 6;
        }
        doc.cursorLine = i;
    }
    return removed;
}

void RecordEditor::DeleteSubfields() {
    if (!Allowed(19)) return;
    RecordDocument &doc = *document;
    doc.PushUndoSnapshot();
    HideCaret();
    int first = 0, last = 0;
    // The delete form of the range leaves out a last line of which no text is selected.
    SubfieldRange(true, &first, &last);
    DeleteSubfieldsIn(first, last);
    CollapseSelectionAtCaret();
    Refresh();
    SetSaved(0);
}

void RecordEditor::CutSubfields() {
    // As in CutFields, both states are checked first so that nothing is copied when the delete
    // would be refused.
    if (!IsCommandEnabled(17) || !IsCommandEnabled(19)) {
        Beep();
        return;
    }
    CopySubfields();
    DeleteSubfields();
}

void RecordEditor::CopyDocument() {
    if (!Allowed(29)) return;
    RecordDocument &doc = *document;
    // The copy is read back from the local file, so the record must be written first. Copying
    // therefore also updates that file.
    if (!doc.SaveLocal()) return; // shown by the document
    std::ifstream in(doc.LocalPath(), std::ios::binary);
    if (!in) {
        ShowMessage(this, "CanNotOpenDocument", "s", {doc.localFileName});
        return;
    }
    std::string text, line;
    while (std::getline(in, line)) {
        // Lines ending in LF and in CR LF both come out with exactly one CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The 2 stands for the CR LF. The copy ends before the first line that does not fit, never
        // within a line: at 99,990 bytes a line of 7 still goes in and one of 8 ends the copy.
        if (text.size() + line.size() + 2 > size_t(kDocClipboardBytes)) break;
        text += line + "\r\n";
    }
    PutOnClipboard("VEMBA_DOC", text);
}

// Appending is for a whole record and leaves the caret alone; otherwise the fields go in behind
// the caret's field and the caret moves to the last one pasted. Callers push the undo snapshot and
// refresh the view themselves.
void RecordEditor::PasteFieldLines(const std::string &text, bool append) {
    RecordDocument &doc = *document;
    RegistrarSettings *settings = CurrentRegistrarSettings();
    int at = append ? doc.LineCount() : FieldEnd(doc.cursorLine) + 1;
    int lastPasted = -1;
    for (const std::string &line : PastedLines(text)) {
        // Padding gives a short line a full five-character tag, as the comparisons below need:
        // "245" becomes "245" and two blanks.
        const std::string tag = (line + "     ").substr(0, 5);
        // The receiving record keeps its own header lines.
        if (IsHeaderLine(tag)) continue;
        // A protected field is reported and skipped, and the lines after it are still pasted.
        if (settings && settings->IsFieldDenied(tag)) {
            ShowMessage(this, "TagPasteDenied", "s", {tag});
            continue;
        }
        // For "24510 L $$aTitle" the script code is the "L" at position 6 and the data "$$aTitle"
        // from position 8. A missing or blank script code becomes "L".
        const char script = line.size() > 6 && line[6] != ' ' ? line[6] : 'L';
        const std::string data = line.size() > 8 ? line.substr(8) : "";
        const int start = append ? doc.LineCount() : at;
        const int end = doc.InsertFieldText(tag, script, data.data(), int(data.size()), start);
        // The returned value is the line behind the inserted field, so a value above start means
        // that something went in. Moving at there keeps the pasted fields in their order.
        if (end > start) {
            lastPasted = start;
            at = end;
        }
    }
    if (!append && lastPasted >= 0) {
        doc.cursorLine = lastPasted;
        doc.cursorColumn = kText;
    }
}

void RecordEditor::PasteDocument() {
    if (!Allowed(30)) return;
    UiApp *app = CurrentUi();
    std::string text;
    // The test comes before the snapshot, so a clipboard without this item leaves neither a change
    // nor an empty undo step.
    if (!app || !app->ClipboardItem("VEMBA_DOC", &text)) return;
    RecordDocument &doc = *document;
    doc.PushUndoSnapshot();
    HideCaret();
    PasteFieldLines(text, true);
    if (doc.RunFix("MERGE") && sidePanel) sidePanel->Notify('M', document, 0);
    // The fix may leave fewer lines than before, so the caret line is brought back into range
    // before the selection collapses onto it.
    if (doc.cursorLine >= doc.LineCount()) doc.cursorLine = doc.LineCount() - 1;
    CollapseSelectionAtCaret();
    RefreshAll();
    SetSaved(0);
}

void RecordEditor::PasteFields() {
    if (!Allowed(14)) return;
    UiApp *app = CurrentUi();
    std::string text;
    if (!app || !app->ClipboardItem("VEMBA_TAG", &text)) return;
    document->PushUndoSnapshot();
    HideCaret();
    PasteFieldLines(text, false);
    CollapseSelectionAtCaret();
    Refresh();
    SetSaved(0);
}

void RecordEditor::PasteSubfields() {
    if (!Allowed(15)) return;
    UiApp *app = CurrentUi();
    std::string text;
    if (!app || !app->ClipboardItem("VEMBA_SUB_FIELD", &text)) return;
    RecordDocument &doc = *document;
    doc.PushUndoSnapshot();
    HideCaret();
    const char16_t script = doc.Line(doc.CurrentFieldLine()).empty()
                                ? u'L'
                                : doc.Line(doc.CurrentFieldLine())[0];
    for (const std::string &line : PastedLines(text)) {
        // The length is measured again for each piece, so pieces already pasted count towards the
        // limit. Bytes are at least as many as UTF-16 units, so the estimate errs on the high
        // side. Pieces inserted before the limit stay.
        if (FieldLength() + int(line.size()) + 3 >= RecordDocument::kMaxFlatField) {
            Beep();
            break;
        }
        std::u16string units = DecodePastedText(line);
        char16_t code = u' ';
        // "$$bRest" gives code b and text "Rest"; "$$" alone gives a blank code and no text; a
        // line without "$$" is all text under a blank code. The two signs are one byte and one
        // unit each, so the test on bytes matches the erase on units.
        if (line.compare(0, 2, "$$") == 0) {
            units.erase(0, 2);
            code = units.empty() ? u' ' : units[0];
            if (!units.empty()) units.erase(0, 1);
        }
        // Taking the smaller size means this only ever shortens the text and never pads it.
        units.resize(std::min(units.size(), size_t(RecordDocument::kTextUnits)));
        std::u16string added = std::u16string(1, script) + RecordDocument::kContinuation;
        added += code;
        added += units;
        // Each piece goes below the previous one because the caret line advances with it, which
        // keeps the clipboard's order and leaves the caret on the last piece.
        if (!doc.InsertLine(added, doc.cursorLine + 1)) {
            Beep();
            break;
        }
        ++doc.cursorLine;
    }
    doc.cursorColumn = kText;
    CollapseSelectionAtCaret();
    Refresh();
    SetSaved(0);
}

void RecordEditor::EditCopy() {
    if (!Allowed(2)) return;
    const RecordDocument &doc = *document;
    int fromLine = doc.selectionStartLine, fromColumn = doc.selectionStartColumn;
    int toLine = doc.selectionEndLine, toColumn = doc.selectionEndColumn;
    // A selection made backwards is turned round, so the loop can run from top to bottom.
    if (fromLine > toLine || (fromLine == toLine && fromColumn > toColumn)) {
        std::swap(fromLine, toLine);
        std::swap(fromColumn, toColumn);
    }
    std::u16string text;
    for (int line = fromLine; line <= toLine && line < doc.LineCount(); ++line) {
        const std::u16string &units = doc.Line(line);
        const int size = int(units.size());
        const int from = std::min(line == fromLine ? std::max(fromColumn, kText) : kText, size);
        const int to = std::min(line == toLine ? toColumn : size, size);
        if (to <= from) continue;
        // A piece that would pass the limit is left out whole, along with all that follows.
        if (text.size() + size_t(to - from) > size_t(kTextClipboardChars)) break;
        text += units.substr(size_t(from), size_t(to - from));
    }
    PutOnClipboard("VEMBA_TEXT", RecordUtf8(text, 0));
}

void RecordEditor::EditCut() {
    if (CaretFieldDenied()) {
        Beep();
        return;
    }
    if (!Allowed(2)) return;
    EditCopy();
    RecordDocument &doc = *document;
    doc.PushUndoSnapshot();
    // By now the text is on the clipboard, so where the record may not be changed the command
    // still works as a copy.
    if (doc.cursorColumn < kText || IsFixedLengthField() || !HasCurrentLibrary()) {
        EnsureCaretVisible();
        Beep();
        return;
    }
    if (doc.selectionStartLine == doc.selectionEndLine &&
        doc.selectionStartColumn == doc.selectionEndColumn)
        return;
    const bool removed = RemoveSelectionOnCaretLine();
    CollapseSelectionAtCaret();
    HideCaret();
    Refresh();
    if (removed) SetSaved(0);
}

void RecordEditor::EditPaste() {
    UiApp *app = CurrentUi();
    // The command acts only while the canvas or the editor has the focus, so a paste meant for
    // another control does not end up in the record.
    if (!app || !document || (app->Focus() != &canvas && app->Focus() != this)) return;
    // States 30, 14 and 15 are those of the record, field and subfield pastes. Text is pasted only
    // when none of these applies and state 1 allows it.
    if (IsCommandEnabled(30) || IsCommandEnabled(14) || IsCommandEnabled(15) ||
        !IsCommandEnabled(1)) {
        Beep();
        return;
    }
    std::string text;
    if (!app->ClipboardItem("VEMBA_TEXT", &text)) text = app->ClipboardText();
    const std::u16string units = DecodePastedText(text);
    document->PushUndoSnapshot();
    HideCaret();
    // Each character goes through the typing rules: a control character becomes a blank.
    for (char16_t ch : units)
        if (!TypeChar(ch)) break;
    CollapseSelectionAtCaret();
    Refresh();
}

void RecordEditor::ChooseTagText() {
    if (!Allowed(33)) return;
    RecordDocument &doc = *document;
    // The key has the shape of a line head. Script code, tag and indicators come from the field's
    // first line, the subfield code from the caret line, which may be a continuation; padding to
    // six keeps the code at unit 6.
    std::u16string key = doc.Line(doc.CurrentFieldLine()).substr(0, 6);
    key.resize(6, u' ');
    key += CodeOf(doc.Line(doc.cursorLine));
    std::u16string value;
    TagText dialog(this, key, &value);
    if (dialog.DoModal(this) != IDOK) return;
    doc.PushUndoSnapshot();
    std::u16string &line = doc.LineAt(doc.cursorLine);
    // Cutting to kText drops the old text, so the chosen value replaces it and is not added to it.
    line.resize(size_t(kText), u' ');
    line += value.substr(0, size_t(RecordDocument::kTextUnits));
    doc.cursorColumn = kText;
    CollapseSelectionAtCaret();
    Refresh();
    SetSaved(0);
}

void RecordEditor::SwitchUnicodeValue() {
    if (!document) return;
    // Switching off asks for no state, so the mode can always be left. Switching on clears the
    // digits, so that none from an earlier entry run into the new value.
    if (document->hexInput) {
        document->hexInput = false;
        UpdateTitle();
    } else if (IsCommandEnabled(44)) {
        document->hexInput = true;
        document->hexDigits.clear();
        UpdateTitle();
    } else {
        Beep();
    }
    UpdateStatusText();
}

// Any nonzero failed means the check did not pass: the caret returns and the messages are shown,
// with nothing saved. Otherwise the record is redrawn and saved before the panel hears of it.
// Despite its name, caretAfterRefresh hides the caret after the redraw.
void RecordEditor::ShowCheckResult(int failed, bool caretAfterRefresh) {
    RecordDocument &doc = *document;
    if (failed) {
        PlaceCaret();
        if (sidePanel) sidePanel->ShowMessagesPage(document);
        return;
    }
    CollapseSelectionAtCaret();
    RefreshAll();
    if (caretAfterRefresh) HideCaret();
    doc.SaveLocal();
    UpdateTitle();
    if (sidePanel) {
        sidePanel->ShowMessagesPage(document);
        sidePanel->Notify('M', document, 0);
    }
}

void RecordEditor::CheckField() {
    if (!Allowed(4)) return;
    HideCaret();
    // The two checks report in opposite ways: here a negative result is the failure, in
    // CheckDocument zero is. Each caller turns its own into the failed flag.
    ShowCheckResult(document->CheckOnServer() < 0, false);
}

void RecordEditor::CheckDocument() {
    if (!Allowed(6)) return;
    document->PushUndoSnapshot();
    ShowCheckResult(document->CheckRecord() == 0, true);
}

void RecordEditor::ChangeFormat() {
    if (!Allowed(39)) return;
    RecordDocument &doc = *document;
    std::string code = doc.formatCode;
    // No snapshot is pushed, so a change of format makes no undo step. The new code is written to
    // the local file at once, and MakeTitle has to run before UpdateTitle for the title to show
    // it.
    DocumentFormat dialog(this, &code, true);
    if (dialog.DoModal(this) != IDOK) return;
    doc.formatCode = registrar_dialogs::CollapseBlankRuns(code);
    doc.SaveLocal();
    doc.MakeTitle();
    UpdateTitle();
    UpdateStatusText();
    if (sidePanel) sidePanel->Notify('T', document, 0);
}

void RecordEditor::OpenForm() {
    RecordDocument &doc = *document;
    // One command serves two cases, and the form wins when both states are enabled; state 43
    // expands the field in place instead. The first line already dereferences the document, so one
    // must be set.
    if (IsCommandEnabled(20)) {
        if (!paneManager) return;
        doc.PushUndoSnapshot();
        HideCaret();
        // formOpen is set only if the form really opened; otherwise the caret hidden a moment ago
        // is put back.
        if (paneManager->OpenFieldForm(this)) doc.formOpen = true;
        else PlaceCaret();
    } else if (IsCommandEnabled(43)) {
        doc.PushUndoSnapshot();
        HideCaret();
        if (fieldExpansion->ExpandField(doc, 0)) SetSaved(0);
        CollapseSelectionAtCaret();
        Refresh();
    } else {
        Beep();
        return;
    }
    if (sidePanel) sidePanel->Notify('T', document, 0);
}

void RecordEditor::ExpandTemplate() {
    if (!Allowed(31)) return;
    RecordDocument &doc = *document;
    doc.PushUndoSnapshot();
    char named[256] = {};
    const SettingsLevel level = ReadProgramSetting("ExpandTemplate", doc.formatCode.c_str(), "",
                                                   named, int(sizeof named), 1, false);
    RecordDocument templ(this);
    // Any level but Default means the settings name a template for this format code, and it is
    // used without asking. Otherwise the user picks one from the listing.
    if (level != SettingsLevel::Default) {
        const std::string name = named;
        RegistrarSettings *settings = CurrentRegistrarSettings();
        const std::string folder = settings ? settings->templateFolder : std::string();
        // The name is tested first, so a refused one never reaches the file system.
        if (!SafeTemplateName(name) || !templ.ReadLocalRecordFile(folder + name, name)) {
            if (!SafeTemplateName(name)) ShowMessage(this, "CanNotOpenDocument", "s", {name});
            return;
        }
    } else {
        std::string chosen;
        DirectoryListing dialog(this, &chosen, 1, doc.libraryCode);
        if (dialog.DoModal(this) != IDOK || chosen.empty()) return;
        const int loaded = templ.LoadByName(chosen);
        // The copy the dialog made is only the way in.
        std::error_code ec;
        // The copy is removed before the load result is looked at, so a failed load leaves no file
        // behind either. The error code overload keeps a missing file from throwing.
        std::filesystem::remove(templ.LocalPath(), ec);
        if (!loaded) return;
    }
    // An empty template ends the command before the record is cleared.
    if (templ.LineCount() == 0) return;
    // Both records are copied out first, because the document is emptied before the merged lines
    // are written back into it.
    std::vector<std::u16string> record, lines;
    for (int i = 0; i < doc.LineCount(); ++i) record.push_back(doc.Line(i));
    for (int i = 0; i < templ.LineCount(); ++i) lines.push_back(templ.Line(i));
    lines = MergeRecordIntoTemplate(record, lines);
    HideCaret();
    while (doc.LineCount() > 0) doc.RemoveLine(doc.LineCount() - 1);
    for (const std::u16string &line : lines) doc.InsertLine(line, doc.LineCount());
    if (doc.SortFields() && sidePanel) sidePanel->Notify('M', document, 0);
    doc.SaveLocal();
    // The line the caret was on may no longer exist after the merge and sort, so the caret starts
    // again at the first line.
    doc.cursorLine = 0;
    doc.cursorColumn = kText;
    CollapseSelectionAtCaret();
    Refresh();
    SetSaved(0);
}

void RecordEditor::ShowCataloger() {
    if (!Allowed(40)) return;
    CatalogerInformation dialog(this, *document);
    dialog.DoModal(this);
}

void RecordEditor::ShowLocalOwners() {
    if (!Allowed(59)) return;
    auto dialog = MakeLocalOwnerList(this, document->libraryCode, document->documentNumber);
    // The list can be null when no factory is set, and it runs only if its status is zero after
    // construction.
    if (dialog && dialog->Status() == 0) dialog->RunModal();
}

void RecordEditor::SelectHoldings() {
    if (!Allowed(58)) return;
    if (sidePanel) sidePanel->ShowHoldingsPage(document);
}

void RecordEditor::HelpOnField() {
    // No command state is asked here, so help can be called up where the editing commands are
    // disabled.
    if (sidePanel) sidePanel->ShowHelpPage(document);
}
