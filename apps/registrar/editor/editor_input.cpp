// The record editor's typing: one character at the caret in the tag, indicators, subfield code
// or text, the sources that feed it (keyboard characters, hexadecimal input, text mode, input
// methods, text sent by other panes) and the find and replace of the modeless dialog.
//
// The field-length rule: a field's length (FieldLength, UTF-8 bytes) may reach 2000, but no
// edit starts at 2000 or more or passes 2000; a replacement may not reach 2000.
#include <algorithm>
#include <cstdlib>
#include <cwctype>

#include "apps/registrar/editor/find_dialog.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/core/encoding.h"
#include "client/text/messages.h"
#include "client/ui/backend.h"
#include "client/ui/helpers.h"

namespace {

constexpr int kFieldLimit = 2000;
constexpr int kText = RecordDocument::kTextStart;

// Half of a surrogate pair is returned unchanged, since it has no case of its own.
char16_t Upper(char16_t ch) {
    if (ch >= 0xD800 && ch <= 0xDFFF) return ch;
    return char16_t(std::towupper(wint_t(ch)));
}

// Converts unit by unit, so the length stays the same. FindNext relies on this: columns found in
// the upper-cased copy are used on the original line.
std::u16string UpperText(std::u16string text) {
    for (char16_t &ch : text) ch = Upper(ch);
    return text;
}

std::u16string Wide(const std::string &utf8) {
    // UTF-8 never needs more UTF-16 units than it has bytes: a two-byte letter gives one unit, a
    // four-byte character two. The extra unit holds the terminator, and the result ends at the
    // first zero.
    std::vector<char16_t> out(utf8.size() + 1);
    Utf8ToUtf16(out.data(), utf8.c_str(), int(utf8.size()));
    return std::u16string(out.data());
}

// The apostrophe, the double quote and the underscore are not in the list, so a whole-word search
// treats "don't" as one word.
bool IsWordSeparator(char16_t ch) {
    static const std::u16string separators = u" .,;:()[]{}<>-+=*/&^%$#@!~?|\\`\n\t";
    return separators.find(ch) != std::u16string::npos;
}

} // namespace

void RecordEditor::Beep() const {
    if (UiApp *app = CurrentUi()) app->Backend().Beep(0);
}

// Reads columns 1 to 5, the tag with its indicators, from the first line of the field that the
// given line belongs to. The document must exist and have lines, which CaretFieldDenied checks
// beforehand.
std::string RecordEditor::FieldTag(int line) const {
    const std::u16string &first = document->Line(document->FieldLineOf(line));
    return NarrowUnits(first.substr(1, 5));
}

int RecordEditor::CaretFieldDenied() const {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    if (!settings || !document || document->LineCount() == 0) return 0;
    return settings->IsFieldDenied(FieldTag(document->cursorLine));
}

bool RecordEditor::RemoveSelectionOnCaretLine() {
    RecordDocument &doc = *document;
    int fromLine = doc.selectionStartLine, fromColumn = doc.selectionStartColumn;
    int toLine = doc.selectionEndLine, toColumn = doc.selectionEndColumn;
    // A selection made backwards has its end before its start, so the ends are put in order first.
    if (fromLine > toLine || (fromLine == toLine && fromColumn > toColumn)) {
        std::swap(fromLine, toLine);
        std::swap(fromColumn, toColumn);
    }
    const int line = doc.cursorLine;
    if (line < fromLine || line > toLine) return false;
    std::u16string &text = doc.LineAt(line);
    // Starting no earlier than kText protects the tag, the indicators and the subfield code from
    // being erased.
    int from = fromLine == line ? std::max(fromColumn, kText) : kText;
    int to = toLine == line ? toColumn : int(text.size());
    to = std::min(to, int(text.size()));
    if (from >= to) return false;
    text.erase(size_t(from), size_t(to - from));
    // Keeps the caret on the same character: after columns 10 to 14 are removed, a caret at 14
    // goes to 10 and one at 16 to 12.
    if (doc.cursorColumn == to) doc.cursorColumn = from;
    else if (doc.cursorColumn > to) doc.cursorColumn -= to - from;
    return true;
}

// Puts one character at the caret, with the column deciding the rule: 1 to 3 tag, 4 and 5
// indicators, 6 subfield code, kText onwards text. Answers 1 when the character was taken and 0
// when it was refused; callers feeding a string stop at the first 0.
int RecordEditor::TypeChar(char16_t ch) {
    // Tabs and line ends become spaces too, so at column 6, where a space is refused, they are
    // refused as well.
    if (ch < 32) ch = u' ';
    if (!document || document->LineCount() == 0) return 0;
    RecordDocument &doc = *document;
    // The snapshot has to come before the branches, because each of them writes straight into the
    // line.
    doc.PushUndoSnapshot();
    const int c = doc.cursorColumn;
    const int line = doc.cursorLine;
    std::u16string &text = doc.LineAt(line);
    if (c >= 1 && c <= 5) {
        if (c <= 3) {
            if (!editTag || line == 0) {
                Beep();
                return 0;
            }
            // The new character is written first so that the complete tag with its indicators can
            // be checked; the old one is kept to undo this when the result is denied.
            const char16_t old = text[size_t(c)];
            text[size_t(c)] = Upper(char16_t(ch & 0xFF));
            RegistrarSettings *settings = CurrentRegistrarSettings();
            if (settings && settings->IsFieldDenied(NarrowUnits(text.substr(1, 5)))) {
                ShowMessage(this, "TagEditDenied", "s", {NarrowUnits(text.substr(1, 5))});
                text[size_t(c)] = old;
                return 0;
            }
        } else {
            if (IsFixedLengthField()) {
                Beep();
                return 0;
            }
            text[size_t(c)] = ch;
        }
        // An accepted tag or indicator character answers 1, so that a string of characters
        // goes on into the next column.
        ++doc.cursorColumn;
        doc.savedFlag = false;
        // Both ends of the selection are put on the caret, which leaves nothing selected.
        // Otherwise the next character typed in the text would remove the old range.
        GetCaretPosition(&doc.selectionStartColumn, &doc.selectionStartLine);
        GetCaretPosition(&doc.selectionEndColumn, &doc.selectionEndLine);
        if (sidePanel) sidePanel->Notify('T', document, 0);
        return 1;
    }
    if (c == 6) {
        if (IsFieldWithoutSubfields() || ch == u' ') {
            Beep();
            return 0;
        }
        text[6] = ch;
        // The caret goes straight to the start of the text, so a code and its text can be typed in
        // one go.
        doc.cursorColumn = kText;
        doc.savedFlag = false;
        GetCaretPosition(&doc.selectionStartColumn, &doc.selectionStartLine);
        GetCaretPosition(&doc.selectionEndColumn, &doc.selectionEndLine);
        return 1;
    }
    if (c < kText) {
        Beep();
        return 0;
    }
    if (IsFixedLengthField()) {
        Beep();
        return 0;
    }
    doc.savedFlag = false;
    // The selection is removed before the length is measured, so a field that was full can take
    // the character if selected text made room.
    if (doc.selectionStartLine != doc.selectionEndLine ||
        doc.selectionStartColumn != doc.selectionEndColumn)
        RemoveSelectionOnCaretLine();
    const int taken = IsInsertToggled() ? InsertChar(ch) : OverwriteChar(ch);
    if (!taken) {
        Beep();
        return 0;
    }
    GetCaretPosition(&doc.selectionStartColumn, &doc.selectionStartLine);
    GetCaretPosition(&doc.selectionEndColumn, &doc.selectionEndLine);
    return 1;
}

int RecordEditor::InsertChar(char16_t ch) {
    RecordDocument &doc = *document;
    const int before = FieldLength();
    if (before >= kFieldLimit) return 0;
    std::u16string &text = doc.LineAt(doc.cursorLine);
    const size_t at = std::min(size_t(doc.cursorColumn), text.size());
    // Typing a space in front of an existing space only steps over it, so no double space arises
    // and the length limits do not apply.
    if (!(at < text.size() && text[at] == u' ' && ch == u' ')) {
        if (text.size() >= size_t(RecordDocument::kLineUnits)) return 0;
        text.insert(at, 1, ch);
        // The length counts UTF-8 bytes, so the character is inserted, measured and taken out
        // again if it is too long. At 1999 bytes a one-byte letter fits exactly, while a two-byte
        // letter would make 2001 and is removed.
        if (FieldLength() > kFieldLimit) {
            text.erase(at, 1);
            return 0;
        }
    }
    doc.cursorColumn = int(at) + 1;
    doc.NormaliseLine(doc.cursorLine);
    return 1;
}

int RecordEditor::OverwriteChar(char16_t ch) {
    RecordDocument &doc = *document;
    std::u16string &text = doc.LineAt(doc.cursorLine);
    const size_t at = size_t(doc.cursorColumn);
    // At the end of the line there is nothing to overwrite, so the character is appended under the
    // same limits as in InsertChar.
    if (at >= text.size()) {
        if (FieldLength() >= kFieldLimit || text.size() >= size_t(RecordDocument::kLineUnits))
            return 0;
        text.push_back(ch);
        if (FieldLength() > kFieldLimit) {
            text.pop_back();
            return 0;
        }
        doc.cursorColumn = int(text.size());
    } else {
        text[at] = ch;
        doc.cursorColumn = int(at) + 1;
    }
    doc.NormaliseLine(doc.cursorLine);
    return 1;
}

// Replaces the oldCount units just left of the caret and leaves the caret after the new text. It
// does not compare oldText with the line, so the caller must pass what really stands there.
// Answers 0 and changes nothing when a limit is hit.
int RecordEditor::ReplaceBeforeCaret(const char16_t *newText, int newCount,
                                     const char16_t *oldText, int oldCount) {
    RecordDocument &doc = *document;
    const int before = FieldLength();
    if (before >= kFieldLimit) return 0;
    const std::u16string added(newText, size_t(newCount)), removed(oldText, size_t(oldCount));
    // The growth is counted in bytes, not characters. In a field of 1990 bytes, replacing 3 bytes
    // by 12 gives 1999 and passes; replacing them by 13 gives 2000 and is refused.
    const int grown = int(RecordUtf8(added, 0).size()) - int(RecordUtf8(removed, 0).size());
    if (before + grown >= kFieldLimit) return 0;
    std::u16string &text = doc.LineAt(doc.cursorLine);
    const int at = std::min(doc.cursorColumn, int(text.size()));
    // The replaced run must lie wholly in the text area. This also ensures that the unsigned
    // subtraction in the next test cannot wrap.
    if (at - oldCount < kText) return 0;
    if (text.size() - size_t(oldCount) + size_t(newCount) > size_t(RecordDocument::kLineUnits))
        return 0;
    text.replace(size_t(at - oldCount), size_t(oldCount), added);
    doc.cursorColumn = at + newCount - oldCount;
    doc.NormaliseLine(doc.cursorLine);
    return 1;
}

// The library and the denied field are checked once for the whole string. Zero units are skipped,
// and the first refused character ends the loop. What was typed before it stays, and the answer is
// still 1.
int RecordEditor::TypeText(const std::u16string &text) {
    if (!HasCurrentLibrary() || CaretFieldDenied()) {
        Beep();
        return 0;
    }
    HideCaret();
    for (char16_t ch : text)
        if (ch && !TypeChar(ch)) break;
    Refresh();
    return 1;
}

void RecordEditor::OnChar(uint32_t ch) {
    // While keyMapped is set the plain character is dropped, so the keyMapped branch of CharInput
    // is not reached from here.
    if (document && !keyMapped) CharInput(ch);
}

// Hexadecimal input comes first, then text mode, then ordinary typing; the first mode that is on
// takes the character and the others do not see it.
void RecordEditor::CharInput(uint32_t ch) {
    if (mouseSelecting || !document) return;
    if ((ch < 32 || ch >= 256) && !keyMapped) return; // the keyboard's keys, not characters
    RecordDocument &doc = *document;
    if (doc.hexInput) {
        const char byte = char(std::toupper(int(ch & 0xFF)));
        doc.hexDigits += byte;
        UpdateTitle();
        UpdateStatusText();
        if (std::isxdigit(static_cast<unsigned char>(byte))) {
            // Four digits make one UTF-16 unit: 0, 1, 6, 1 gives 0x0161, the letter š. The mode
            // stays on afterwards, so the next four digits make the next character.
            if (doc.hexDigits.size() >= 4) {
                const std::string digits = doc.hexDigits;
                doc.hexDigits.clear();
                const long value = std::strtol(digits.c_str(), nullptr, 16);
                // A surrogate alone is no character: refused like a control code.
                if (value >= 32 && (value < 0xD800 || value > 0xDFFF)) {
                    HideCaret();
                    TypeChar(char16_t(value));
                    Refresh();
                } else {
                    ShowMessage(this, "HexadecimalCtrlValue", "s", {digits});
                }
            }
        } else {
            // A character that is no hexadecimal digit ends the mode and discards the digits. The
            // message shows them together with that character, for example "1G".
            doc.hexInput = false;
            const std::string digits = doc.hexDigits;
            doc.hexDigits.clear();
            ShowMessage(this, "NonHexadecimalValue", "s", {digits});
            UpdateTitle();
            UpdateStatusText();
        }
        return;
    }
    if (doc.textMode) {
        // The command buffer holds at most 1000 characters; what is typed past them is dropped.
        if (doc.textModeBuffer.size() < kTextModeBufferChars) doc.textModeBuffer += char(ch & 0xFF);
        UpdateTitle();
        UpdateStatusText();
        return;
    }
    if (pendingInput.size() >= 6) pendingInput.clear();
    // Bytes are gathered until they convert, because a double-byte character arrives as two calls.
    // When six are waiting without a result, collecting starts afresh.
    pendingInput += char(ch & 0xFF);
    std::u16string made;
    if (keyMapped) {
        made = std::u16string(1, char16_t(ch));
    } else if (inputCodePage == 0) {
        made = std::u16string(1, char16_t(ch & 0xFF)); // no code page applies: Latin-1
    } else {
        char utf8[32];
        int n = CodePageToUtf8(inputCodePage, pendingInput.c_str(), int(pendingInput.size()),
                               utf8, int(sizeof utf8) - 1);
        if (n <= 0) return; // an incomplete double-byte character waits for its second byte
        made = Wide(utf8);
        // A lone lead byte may also convert to the replacement character instead of failing, so it
        // has to wait here too. In code page 932, 0x82 waits, and the following 0xA0 completes the
        // character あ.
        if (made == u"\uFFFD" && pendingInput.size() == 1 &&
            static_cast<unsigned char>(pendingInput[0]) >= 0x81)
            return;
    }
    pendingInput.clear();
    TypeText(made);
}

int RecordEditor::OnImeComposition(const std::string &committed) {
    if (!document) return 0;
    if (committed.empty()) return 0; // still composing: the input method's own window
    return TypeText(Wide(committed));
}

int RecordEditor::OnImeChar(uint32_t doubleByte) {
    if (!document) return 0;
    // The high byte comes first. If it is zero the string starts at the low byte, so 0x0041
    // converts as the single character A. The third byte ends the string for the length of -1.
    char bytes[3] = {char((doubleByte >> 8) & 0xFF), char(doubleByte & 0xFF), 0};
    const char *start = bytes[0] ? bytes : bytes + 1;
    char utf8[32];
    if (CodePageToUtf8(inputCodePage, start, -1, utf8, int(sizeof utf8) - 1) <= 0) {
        Beep();
        return 0;
    }
    return TypeText(Wide(utf8));
}

// A language outside these three, or a Chinese sub-language outside 1 to 5, leaves the code page
// as it was.
int RecordEditor::OnInputLangChange(int primary, int sub) {
    constexpr int kChinese = 0x04, kJapanese = 0x11, kKorean = 0x12;
    if (primary == kChinese) {
        if (sub == 1 || sub == 5) inputCodePage = 950;
        else if (sub >= 2 && sub <= 4) inputCodePage = 936;
    } else if (primary == kJapanese) {
        inputCodePage = 932;
    } else if (primary == kKorean) {
        inputCodePage = 949;
    }
    return 1;
}

int RecordEditor::OnInsertChar(const char16_t *text) {
    if (!document || !text) return 1;
    // A key of the special-character keyboard may be a surrogate pair or carry combining
    // marks: every code unit is typed.
    HideCaret();
    // The text must end with a zero unit. Typing stops at the first refused unit, but the answer
    // is 1 all the same.
    for (const char16_t *p = text; *p; ++p)
        if (!TypeChar(*p)) break;
    Refresh();
    return 1;
}

// ---- Find and replace ----

void RecordEditor::OpenFindDialog(int replace) {
    // A dialog that is already open only gets the focus back; the replace argument has no effect
    // then.
    if (findDialog) {
        findDialog->SetFocusToText();
        return;
    }
    findDialog = new FindReplaceDialog(this, replace != 0, findText, replaceText);
    if (!findDialog->CreateModeless()) {
        // Clearing the pointer lets the next call try again instead of focusing a dialog that was
        // never created.
        delete findDialog;
        findDialog = nullptr;
    }
}

int RecordEditor::OnFindReplace(const FindReplaceRecord &record) {
    // Each message from the dialog starts a new run. Until a first match has been recorded,
    // backAtStart cannot end the search.
    findFirst = 1;
    findStartColumn = 0;
    findStartLine = 0;
    findText = record.findText;
    replaceText = record.replaceText;
    findNext = record.findNext;
    matchCase = record.matchCase;
    wholeWord = record.wholeWord;
    replaceAll = record.replaceAll;
    replaceCurrent = record.replaceCurrent;
    searchDown = record.searchDown;
    if (record.findNext) FindNext();
    else if (record.replaceCurrent) ReplaceCurrent();
    else if (record.replaceAll) ReplaceAll();
    else if (record.closing) CloseFindDialog();
    return 1;
}

// Searches from the caret in the chosen direction, goes round the ends of the document, and
// selects the match. Lines are compared one at a time, so a match never spans two lines. Answers 1
// with the match selected, or 0 after the message that the search is finished.
int RecordEditor::FindNext() {
    if (!document || document->LineCount() == 0) return 0;
    RecordDocument &doc = *document;
    std::u16string pattern = Wide(findText);
    if (!matchCase) pattern = UpperText(pattern);
    const int length = int(pattern.size());
    auto finished = [&]() {
        ShowMessage(this, "FindFinished", "s", {RecordUtf8(pattern, 0)});
        return 0;
    };
    // An empty pattern would match at every column, so it ends the search at once.
    if (length == 0) return finished();
    int column = 0, line = 0;
    GetCaretPosition(&column, &line);
    const int count = doc.LineCount();
    auto backAtStart = [&](int l, int c) {
        return !findFirst && l == findStartLine && c == findStartColumn;
    };
    auto select = [&](int l, int start) {
        doc.PushUndoSnapshot();
        HideCaret();
        doc.selectionStartLine = doc.selectionEndLine = doc.cursorLine = l;
        doc.selectionStartColumn = start;
        doc.selectionEndColumn = start + length;
        // The caret is left on the far side of the match, so the next search goes on beyond it.
        // For a match at column 12 of length 4 it stands at 16 searching down and at 12 searching
        // up.
        doc.cursorColumn = searchDown ? start + length : start;
        Refresh();
        if (findFirst) {
            findFirst = 0;
            findStartLine = l;
            // The recorded column is the one the loops step through: the start of the match going
            // down, its end going up.
            findStartColumn = searchDown ? start : start + length;
        }
        return 1;
    };
    for (int examined = 0; examined <= count; ++examined) {
        const std::u16string text = matchCase ? doc.Line(line) : UpperText(doc.Line(line));
        const int size = int(text.size());
        auto wholeAt = [&](int start) {
            // The start of the text area and the end of the line count as word boundaries, which
            // also keeps both index accesses within the line.
            const bool before = start == kText || IsWordSeparator(text[size_t(start - 1)]);
            const bool after = start + length >= size || IsWordSeparator(text[size_t(start + length)]);
            return before && after;
        };
        if (searchDown) {
            int start = examined == 0 ? column : kText;
            while (start <= size) {
                if (backAtStart(line, start)) return finished();
                if (start + length > size) break;
                if (text.compare(size_t(start), size_t(length), pattern) == 0) {
                    if (!wholeWord || wholeAt(start)) return select(line, start);
                    start += length; // the next candidate lies past the rejected match
                    continue;
                }
                ++start;
            }
            line = line + 1 < count ? line + 1 : 0;
        } else {
            // Going up, the loop variable is the column just after a possible match, so a match to
            // the right of the caret is not found in the first round.
            int end = examined == 0 ? std::min(column, size) : size; // the match ends before it
            while (end >= kText) {
                if (backAtStart(line, end)) return finished();
                const int start = end - length;
                if (start < kText) break;
                if (text.compare(size_t(start), size_t(length), pattern) == 0) {
                    if (!wholeWord || wholeAt(start)) return select(line, start);
                    end = start; // a match ending just before the rejected one
                    continue;
                }
                --end;
            }
            line = line > 0 ? line - 1 : count - 1;
        }
    }
    return finished();
}

// Replaces the selection if it is a match and then looks for the next one, whose answer it
// returns. Anything else selected, or nothing at all, only leads to a search, so the first call of
// a run may just select.
int RecordEditor::ReplaceCurrent() {
    if (!document || document->LineCount() == 0) return 0;
    RecordDocument &doc = *document;
    if (doc.selectionStartLine == doc.selectionEndLine &&
        doc.selectionStartColumn == doc.selectionEndColumn)
        return FindNext();
    std::u16string pattern = Wide(findText);
    const std::u16string replacement = Wide(replaceText);
    // The selection itself is compared with the pattern, so that a match found upwards (the
    // caret at its start) is replaced as well as one found downwards.
    int from = doc.selectionStartColumn, to = doc.selectionEndColumn;
    if (from > to) std::swap(from, to);
    const int line = doc.selectionStartLine;
    if (doc.selectionEndLine != line || line >= doc.LineCount()) return FindNext();
    const std::u16string &text = doc.Line(line);
    if (from < kText || to > int(text.size()) || to - from != int(pattern.size()))
        return FindNext();
    std::u16string selected = text.substr(size_t(from), size_t(to - from));
    if (!matchCase) {
        selected = UpperText(selected);
        pattern = UpperText(pattern);
    }
    if (selected != pattern) return FindNext();
    // Taken from the line itself, not from the upper-cased copy, so that its byte count is the
    // real one. It is a copy because text refers to the line that is about to change.
    const std::u16string old = text.substr(size_t(from), size_t(to - from));
    doc.cursorLine = line;
    // ReplaceBeforeCaret works leftwards from the caret, so the caret must be at the end of the
    // match even after an upward search.
    doc.cursorColumn = to;
    if (!ReplaceBeforeCaret(replacement.data(), int(replacement.size()), old.data(),
                            int(old.size()))) {
        Beep();
        return 0;
    }
    // The start of the run moves with the text replaced before it on its line.
    if (!findFirst && line == findStartLine && from < findStartColumn)
        findStartColumn += int(replacement.size()) - int(old.size());
    // Going up, the search continues to the left of the new text; going down, the caret already
    // stands after it. Either way the search does not start inside the replacement, so replacing
    // "ab" by "abab" does not at once find the new "ab".
    if (!searchDown) doc.cursorColumn = from;
    GetCaretPosition(&doc.selectionStartColumn, &doc.selectionStartLine);
    GetCaretPosition(&doc.selectionEndColumn, &doc.selectionEndLine);
    Refresh();
    return FindNext();
}

int RecordEditor::ReplaceAll() {
    // The first pass may only select a match; later ones replace it and select the next. The loop
    // ends when ReplaceCurrent answers 0, because the search is finished or a replacement did not
    // fit.
    while (ReplaceCurrent()) {
    }
    return 1;
}

int RecordEditor::CloseFindDialog() {
    if (findDialog) {
        // The dialog may be closing from its own handler: it is hidden now and deleted with
        // the next one closed or with the view.
        findDialog->Show(false);
        closedFindDialog.reset(findDialog);
        // With the pointer cleared, OpenFindDialog creates a new dialog, and a second call here
        // does nothing.
        findDialog = nullptr;
    }
    return 1;
}
