// The record editor's command states (codes 1 to 60, asked by the main frame's menus and by
// every command) and its small commands: the local saves, the address of a field (URL), the
// record in the web catalogue (WEB_OPAC) and the four scans.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/field_expansion.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/core/encoding.h"
#include "client/dialogs/input_dialogs.h"
#include "client/frame/browser_dialogs.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/text/messages.h"

namespace {

constexpr int kText = RecordDocument::kTextStart;

// Compares without regard to case. The casts are needed because toupper is undefined for negative
// values, which a plain char above 127 can have.
bool SameLetters(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::u16string Wide(const std::string &utf8) {
    // One unit per byte is always enough: a two-byte letter becomes one unit and a four-byte
    // character two. The extra zero ends the string, and the result is read up to the first zero.
    std::vector<char16_t> out(utf8.size() + 1);
    Utf8ToUtf16(out.data(), utf8.c_str(), int(utf8.size()));
    return std::u16string(out.data());
}

void ClearMainTabOverview() {
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
        frame->ClearTabOverviews();
}

/// Only web addresses are opened from a record: a file, script or other scheme could reach
/// the cataloguer's machine.
bool IsWebAddress(const std::string &address) {
    size_t start = address.find_first_not_of(' ');
    if (start == std::string::npos) return false;
    std::string head = address.substr(start, 8);
    for (char &c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

} // namespace

void RecordEditorExpand::ShowWebPage(const std::string &address) {
    std::fprintf(stderr, "registrar: the side panel shows no web page yet: %s\n", address.c_str());
}

// Both text formats are answered from the same clipboard text, so an empty text counts as none;
// every other format is looked up by its name. Without a running user interface nothing is
// available.
int RecordEditor::IsClipboardFormatAvailable(const std::string &format) const {
    UiApp *app = CurrentUi();
    if (!app) return 0;
    if (format == "CF_TEXT" || format == "CF_UNICODETEXT") return !app->ClipboardText().empty();
    return app->HasClipboardItem(format) ? 1 : 0;
}

// Answers 1 or 0 from the caret, the selection, the clipboard and the library's settings. Commands
// such as OnUrl and ScanField ask it again before acting, so a condition changed here changes both
// the menu state and what the command accepts.
int RecordEditor::IsCommandEnabled(int code) {
    // Must stay first: the code below dereferences the document and reads lines without further
    // checks.
    if (!document || !paneManager || !paneManager->HoldsRecord(document)) return 0;
    if (document->LineCount() == 0 || code < 1 || code > 60) return 0;
    RecordDocument &doc = *document;
    RegistrarSettings *settings = CurrentRegistrarSettings();
    // Without settings no field is denied and no tag is fixed or without subfields. The permission
    // check takes the tag as FieldTag gives it, the two tag tables only its first three
    // characters.
    auto deniedAt = [&](int line) {
        return settings && settings->IsFieldDenied(FieldTag(line)) ? 1 : 0;
    };
    auto tagFlags = [&](int line, bool fixed) {
        if (!settings) return 0;
        const std::string tag = FieldTag(line).substr(0, 3);
        return fixed ? settings->IsFixedLengthTag(tag) : settings->IsTagWithoutSubfields(tag);
    };
    const int caretLine = doc.cursorLine;
    const int column = doc.cursorColumn;
    const bool denied = deniedAt(caretLine);
    const bool fixed = tagFlags(caretLine, true);
    const bool noSubfields = tagFlags(caretLine, false);
    const bool standard = !doc.hexInput;
    const bool onServer = doc.documentNumber != 0;
    const bool selection = doc.selectionStartLine != doc.selectionEndLine ||
                           doc.selectionStartColumn != doc.selectionEndColumn;
    auto clip = [&](const char *format) { return IsClipboardFormatAvailable(format) != 0; };
    // A tag may be in both tables. For commands 20 and 43 the fixed length then prevails, and the
    // field is not turned away for lacking subfields.
    auto variableWithoutSubfields = [&] { return noSubfields && !fixed; };
    // Command 55 wants no remote database entry at all, 56 and 57 one with text. An entry that is
    // only blanks therefore disables all three.
    auto extDb = [&](bool needText) {
        int found = 0;
        std::string text;
        doc.FindRemoteDatabase(found, text);
        if (!needText) return found != 0;
        return found != 0 && text.find_first_not_of(' ') != std::string::npos;
    };
    int firstLine = doc.selectionStartLine, lastLine = doc.selectionEndLine;
    int firstColumn = doc.selectionStartColumn, lastColumn = doc.selectionEndColumn;
    if (firstLine > lastLine || (firstLine == lastLine && firstColumn > lastColumn)) {
        std::swap(firstLine, lastLine);
        std::swap(firstColumn, lastColumn);
    }
    switch (code) {
    case 1:
        return !denied && (clip("CF_TEXT") || clip("CF_UNICODETEXT") || clip("VEMBA_TEXT")) &&
               column >= 7 && !fixed;
    case 2: return selection;
    case 3: return settings && settings->HasCurrentLibrary();
    case 4: case 6: case 10: case 21: case 25: case 26: case 27: case 31: case 37: case 39:
    case 42: case 49: case 59:
        return standard;
    case 7: case 8: case 9: case 32: case 34: case 36: case 38: case 48: case 51: case 58:
    case 60:
        return onServer;
    case 11: return editTag != 0;
    case 12: case 16: case 17: case 28: case 29: case 40: case 45: case 46: return 1;
    case 13: return !denied && !fixed && !noSubfields;
    case 14: return clip("VEMBA_TAG");
    case 15: return clip("VEMBA_SUB_FIELD") && !denied && column >= 6 && !fixed && !noSubfields;
    case 18: {
        // The range: the caret's field on one line, else the fields of the selection's lines.
        int from = doc.FieldLineOf(caretLine), to = from;
        if (firstLine != lastLine) {
            from = firstLine;
            to = lastLine;
        }
        for (int line = from; line <= to && line < doc.LineCount(); ++line) {
            // A continuation line is judged by the field it belongs to. Field 0 never counts, and
            // a single other field that is not denied is enough to enable the command.
            const int field = doc.FieldLineOf(line);
            if (field != 0 && !deniedAt(field)) return 1;
        }
        return 0;
    }
    case 19: {
        if (column < 6) return 0;
        int from = caretLine, to = caretLine;
        if (firstLine != lastLine) {
            from = firstLine;
            to = lastColumn <= 7 ? lastLine - 1 : lastLine;
        }
        for (int line = to; line >= from; --line)
            if (!deniedAt(line) && !tagFlags(line, false) && !tagFlags(line, true)) return 1;
        return 0;
    }
    case 20: {
        if (denied || variableWithoutSubfields()) return 0;
        const std::string tag = FieldTag(caretLine);
        // These two tags are accepted before the settings are consulted, so they need no form
        // name.
        if (tag.compare(0, 3, "006") == 0 || tag.compare(0, 3, "007") == 0) return 1;
        if (!settings) return 0;
        const std::string format = doc.formatCode.empty() ? "XX" : doc.formatCode;
        // Tries the tag with both indicators, then one, then none. For 24510 and format BK the
        // names are 24510_BK or 24510_XX, then 2451_BK or 2451_XX, then 245_BK or 245_XX. A record
        // without a format looks for XX alone.
        for (size_t n : {size_t(5), size_t(4), size_t(3)}) {
            const std::string head = tag.substr(0, n);
            for (const std::string &name : settings->Current().formNames)
                if (SameLetters(name, head + "_" + format) || SameLetters(name, head + "_XX"))
                    return 1;
        }
        return 0;
    }
    case 22: return !denied && !fixed;
    case 23: return !denied && column >= 6 && !fixed && !noSubfields;
    case 24: return doc.loaded;
    case 30: return clip("VEMBA_DOC");
    case 33: {
        if (denied || column < 6 || !settings) return 0;
        // The probe takes letter, tag and indicators from the field's first line, because a
        // continuation line does not carry them, but subfield code and text from the caret's line.
        // "L24510", "a" and "The" give "L24510aThe".
        const std::u16string &first = doc.Line(doc.FieldLineOf(caretLine));
        const std::u16string &line = doc.Line(caretLine);
        std::u16string probe = first.substr(0, 6);
        // Fills up a short line, since the subfield code has to stand at position 6.
        probe.resize(6, u' ');
        probe += line.size() > 6 ? line[6] : u' ';
        if (line.size() > size_t(kText)) probe += line.substr(kText, 200);
        std::u16string out;
        return settings->FindTagText(probe, out) >= 0;
    }
    case 43:
        return !denied && !variableWithoutSubfields() &&
               fieldExpansion->ExpandField(doc, 1) != 0;
    case 44: return !doc.textMode;
    case 47: return !denied;
    case 50: {
        const std::string tag = FieldTag(caretLine).substr(0, 3);
        return !denied && (tag == "853" || tag == "863");
    }
    case 52: return doc.CanUndo();
    case 53: return doc.CanRedo();
    case 54: return selection && !denied;
    case 55: return !extDb(false);
    case 56: case 57: return extDb(true);
    default: return 0; // 5, 35 and 41 are asked by no command
    }
}

void RecordEditor::OnSaveFile() {
    if (IsCommandEnabled(24)) document->SaveLocal();
}

// Asks for a name and stores the record under it, either as a template or as the renamed local
// file. The buffer holds the eight characters allowed and the final zero.
void RecordEditor::RenameOrSaveTemplate(int templateFlag) {
    if (!document || document->LineCount() == 0) return;
    RecordDocument &doc = *document;
    char code[9] = {};
    if (AskCode(this, templateFlag ? "SaveAsTemplate" : "RenameDoc", code, 8) != IDOK) return;
    const std::string name = code;
    // The name becomes a file of the local folder: no path may ride on it.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
        name.find("..") != std::string::npos) {
        ShowMessage(this, "BadLocalRecordName", "s", {name});
        return;
    }
    // Name and path are taken before localFileName changes, as the paths follow that name. The old
    // name is needed to go back, the old path to remove the former file.
    const std::string oldName = doc.localFileName;
    const std::string oldPath = doc.LocalPath();
    doc.localFileName = name + ".MRC";
    const std::string target = templateFlag ? doc.TemplatePath() : doc.LocalPath();
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) {
        const char *question = templateFlag ? "TemplateAlreadyExists" : "FileAlreadyExists";
        if (ShowMessage(this, question, "s", {doc.localFileName}) != 1) {
            doc.localFileName = oldName;
            return;
        }
    }
    if (templateFlag) {
        if (!doc.SaveTemplate()) return;
        ShowMessage(this, "TemplateSaved", "s", {doc.localFileName});
    } else {
        // The new file first: the old one goes only once the record is safe under the new name.
        if (!doc.SaveLocal()) {
            doc.localFileName = oldName;
            return;
        }
        // With an unchanged name both paths are equal, and removing the old one would delete the
        // file just written.
        if (oldPath != target) std::filesystem::remove(oldPath, ec);
        UpdateTitle();
        UpdateStatusText();
    }
    ClearMainTabOverview();
}

// Shows the address of the caret's field in the browser dialog and stores the address the dialog
// ends with. The address is checked on the way in and again on the way out, as it can differ by
// then.
void RecordEditor::OnUrl() {
    if (!IsCommandEnabled(47)) {
        Beep();
        return;
    }
    RecordDocument &doc = *document;
    const int first = doc.FieldLineOf(doc.cursorLine);
    int last = first;
    while (last + 1 < doc.LineCount() && RecordDocument::IsContinuation(doc.Line(last + 1))) ++last;
    int urlLine = -1;
    // Continuation lines are searched first and the first u wins. The field's own first line is
    // tried only when none of them has one.
    for (int line = first + 1; line <= last && urlLine < 0; ++line)
        if (doc.Line(line).size() > 6 && doc.Line(line)[6] == u'u') urlLine = line;
    if (urlLine < 0 && doc.Line(first).size() > 6 && doc.Line(first)[6] == u'u') urlLine = first;
    // Without a subfield u the text of the first line is offered instead. A blank text passes the
    // check below, so the dialog can open without an address.
    const std::u16string &shown = doc.Line(urlLine >= 0 ? urlLine : first);
    const std::string address =
        RecordUtf8(shown.size() > size_t(kText) ? shown.substr(kText) : u"", 0);
    if (address.find_first_not_of(' ') != std::string::npos && !IsWebAddress(address)) {
        ShowMessage(this, "UrlNotAllowed", "s", {address});
        return;
    }
    ABrowserDlg browser(this, address, 0);
    if (browser.DoModal(this) != IDOK) return;
    const std::string final = browser.Address();
    if (!IsWebAddress(final)) {
        ShowMessage(this, "UrlNotAllowed", "s", {final});
        return;
    }
    // Taken only now, so a refused address or a cancelled dialog leaves no undo step, and before
    // the first change, so undo brings back the old text.
    doc.PushUndoSnapshot();
    HideCaret();
    const std::u16string text = Wide(final).substr(0, size_t(RecordDocument::kTextUnits));
    if (urlLine >= 0) {
        doc.LineAt(urlLine).replace(kText, std::u16string::npos, text);
    } else {
        std::u16string line = doc.Line(doc.cursorLine).substr(0, 1) +
                              RecordDocument::kContinuation + u"u" + text;
        if (!doc.InsertLine(line, last + 1)) return;
        urlLine = last + 1;
    }
    doc.savedFlag = false;
    doc.cursorLine = urlLine;
    doc.cursorColumn = kText;
    // Both ends are set to the caret, which leaves the selection empty.
    GetCaretPosition(&doc.selectionStartColumn, &doc.selectionStartLine);
    GetCaretPosition(&doc.selectionEndColumn, &doc.selectionEndLine);
    Refresh();
}

void RecordEditor::OnWebOpac() {
    if (!IsCommandEnabled(48)) {
        Beep();
        return;
    }
    RequestResult result;
    ServerWaitScope wait;
    RequestC1002::Instance()->Send(result, document->libraryCode, document->documentNumber, 999);
    // The wait ends before the error box or the page appears. The address is read from the same
    // request object, and only after an answer without error.
    wait.End();
    if (result.error_code != 0) {
        KeepAndShowRequestResult(this, result);
        return;
    }
    const std::string url = RequestC1002::Instance()->Url();
    if (sidePanel) sidePanel->ShowWebPage(url);
}

int RunScanDialog(UiWindow *parent, RecordDocument *document, int local, int wholeField) {
    return ShowScanList(parent, document, local, wholeField);
}

void RecordEditor::ScanField(int local) {
    if (!IsCommandEnabled(22)) {
        Beep();
        return;
    }
    RecordDocument &doc = *document;
    // The scan works on the document itself, so the snapshot has to be taken before its dialog
    // opens.
    doc.PushUndoSnapshot();
    GetCaretPosition(&doc.selectionStartColumn, &doc.selectionStartLine);
    GetCaretPosition(&doc.selectionEndColumn, &doc.selectionEndLine);
    HideCaret();
    const int result = RunScanDialog(this, document, local, 1);
    // Result -1 leaves at once without a redraw. Result 1 means the record was changed and marks
    // it unsaved; any other result only refreshes the view.
    if (result == -1) return;
    if (result == 1) doc.savedFlag = false;
    GetCaretPosition(&doc.selectionStartColumn, &doc.selectionStartLine);
    GetCaretPosition(&doc.selectionEndColumn, &doc.selectionEndLine);
    RefreshAll();
}

// Works like ScanField, but asks command 23, which also wants the caret at column 6 or later and a
// tag with subfields, and scans with wholeField 0.
void RecordEditor::ScanSubfield(int local) {
    if (!IsCommandEnabled(23)) {
        Beep();
        return;
    }
    RecordDocument &doc = *document;
    doc.PushUndoSnapshot();
    GetCaretPosition(&doc.selectionStartColumn, &doc.selectionStartLine);
    GetCaretPosition(&doc.selectionEndColumn, &doc.selectionEndLine);
    HideCaret();
    // Here -1 has no special path: the selection is reset and the view redrawn after every result.
    if (RunScanDialog(this, document, local, 0) == 1) doc.savedFlag = false;
    GetCaretPosition(&doc.selectionStartColumn, &doc.selectionStartLine);
    GetCaretPosition(&doc.selectionEndColumn, &doc.selectionEndLine);
    RefreshAll();
}
