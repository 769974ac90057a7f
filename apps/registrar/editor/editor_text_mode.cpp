// Text mode: typed characters collect in the document's command buffer until command 34059
// switches it off, then the command runs. A command is a verb and up to five name=value
// parameters ("^" in a value stands for a blank): search tag=, sf= or text=, print format=,
// fix proc=. Only the first parameter is used; the slots keep all five.
#include <algorithm>
#include <cctype>

#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "client/text/messages.h"

namespace {

std::string Lower(std::string text) {
    // tolower is undefined for negative values other than EOF, so a byte above 127 goes through
    // unsigned char first.
    for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Runs of blanks become one; leading and trailing blanks and tabs go.
std::string TidyCommand(const std::string &text) {
    // Blanks collapse before the ends are cut, and a tab inside the text stays part of its word. "
    // search   tag=245 " first becomes " search tag=245 " and then "search tag=245".
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    const size_t from = out.find_first_not_of(" \t");
    // A text of nothing but blanks and tabs ends up empty, which RunTextModeCommand reports as a
    // parse error.
    if (from == std::string::npos) return "";
    const size_t to = out.find_last_not_of(" \t");
    return out.substr(from, to - from + 1);
}

} // namespace

void RecordEditor::OnTextModeSwitch() {
    if (!document) return;
    RecordDocument &doc = *document;
    if (doc.textMode) {
        doc.textMode = false;
        // The parser takes each blank as the end of a token, so a double blank left in here would
        // give an empty token and a parse error.
        doc.textModeBuffer = TidyCommand(doc.textModeBuffer);
        RunTextModeCommand();
    } else {
        // The permission is asked for on the way in and not on the way out. A refusal returns
        // before the title and status text are touched, because the mode has not changed.
        if (!IsCommandEnabled(49)) {
            Refuse();
            return;
        }
        doc.textMode = true;
        // The last command's text, verb and slots stay readable after it has run and are emptied
        // here, when the mode is next switched on.
        doc.textModeBuffer.clear();
        doc.textModeVerb.clear();
        textModeSlots = {};
    }
    UpdateTitle();
    UpdateStatusText();
}

// Returns 0 when the command cannot be parsed or its verb or first parameter is refused. A tag or
// subfield search returns 1 on a hit and 0 otherwise; the other commands return 1 once started,
// whatever comes of them.
int RecordEditor::RunTextModeCommand() {
    if (!document) return 0;
    RecordDocument &doc = *document;
    // The length limit applies to this copy, while the document keeps the text in full.
    const std::string buffer = doc.textModeBuffer.substr(0, kTextModeBufferChars);
    const size_t blank = buffer.find(' ');
    // A verb without a parameter is an error too: "print" holds no blank, so there is nothing to
    // parse after it.
    if (buffer.empty() || blank == std::string::npos) {
        ShowMessage(this, "TextModeParseError", "");
        return 0;
    }
    const std::string verb = Lower(buffer.substr(0, blank));
    doc.textModeVerb = verb;
    textModeSlots = {};
    size_t at = blank + 1;
    // In "search tag=245 x=1" the first token runs from 7 to 14 and the second from 15 to 18; at
    // then becomes 19, past the size of 18, and the loop ends. Text after the fifth token is
    // neither parsed nor checked.
    for (size_t slot = 0; slot < textModeSlots.size() && at <= buffer.size(); ++slot) {
        size_t end = buffer.find(' ', at);
        if (end == std::string::npos) end = buffer.size();
        const std::string token = buffer.substr(at, end - at);
        const size_t equals = token.find('=');
        // A token without "=" stops the command even when it is not the first one. In a tidied
        // command an empty token arises when the length cut leaves a blank at the end.
        if (token.empty() || equals == std::string::npos) {
            ShowMessage(this, "TextModeParseError", "");
            return 0;
        }
        // The slots hold 49 and 199 characters: longer names and values are cut there.
        TextModeSlot &s = textModeSlots[slot];
        s.name = Lower(token.substr(0, equals)).substr(0, kSlotNameChars);
        // The first "=" splits the token, so "text=a=b" has the value "a=b". Unlike the name, the
        // value keeps its upper and lower case.
        s.value = token.substr(equals + 1).substr(0, kSlotValueChars);
        std::replace(s.value.begin(), s.value.end(), '^', ' ');
        at = end + 1;
    }
    // Slot 0 is filled by now: a blank was found, so at started no further than the buffer's size
    // and the loop ran at least once.
    const std::string &name = textModeSlots[0].name, &value = textModeSlots[0].value;
    if (verb == "search") {
        if (name == "tag") return SearchTag(name, value);
        if (name == "sf") return SearchSubfield(name, value);
        if (name == "text") {
            // The text search works through the editor's own find fields, so it overwrites the
            // text and options they held before.
            findText = value;
            matchCase = 0;
            wholeWord = 0;
            searchDown = 1;
            findFirst = 1;
            findStartColumn = findStartLine = 0;
            FindNext();
            return 1;
        }
        ShowMessage(this, "TextModeInvalidParam", "s s", {name, verb});
        return 0;
    }
    if (verb == "print") {
        if (name != "format") {
            ShowMessage(this, "TextModeInvalidParam", "s s", {name, verb});
            return 0;
        }
        doc.Print(value);
        doc.SaveLocal();
        return 1;
    }
    if (verb == "fix") {
        if (name != "proc") {
            ShowMessage(this, "TextModeInvalidParam", "s s", {name, verb});
            return 0;
        }
        RunFixRoutine(value);
        return 1;
    }
    ShowMessage(this, "TextModeInvalidOpCode", "s", {verb});
    return 0;
}

int RecordEditor::SearchTag(const std::string &name, const std::string &value) {
    RecordDocument &doc = *document;
    if (value.size() >= 6) {
        ShowMessage(this, "TextModeInvalidData", "s s", {value, name});
        return 0;
    }
    // Padding with "#", which matches whatever character stands there, turns a short value into a
    // prefix search: "24" becomes "24###" and finds 245 as well as 240.
    std::string pattern = value;
    pattern.resize(5, '#');
    const int count = doc.LineCount();
    // The modulo carries the search past the last line to the first. The count is tested ahead of
    // it, so an empty document never divides by zero.
    for (int i = 0; count > 0 && i <= count; ++i) {
        const int line = (doc.cursorLine + i) % count;
        const std::u16string &text = doc.Line(line);
        if (RecordDocument::IsContinuation(text)) continue;
        bool match = true;
        for (size_t k = 0; k < 5 && match; ++k) {
            // Position 0 of the line is not compared. A line that ends early reads as blanks, so
            // "245^^", which arrives here with two blanks, also matches a line that stops after
            // its tag.
            const char16_t have = k + 1 < text.size() ? text[k + 1] : u' ';
            match = pattern[k] == '#' || have == char16_t(static_cast<unsigned char>(pattern[k]));
        }
        if (!match) continue;
        // The snapshot is taken before the cursor moves and only on a hit, so a failed search adds
        // no undo step.
        doc.PushUndoSnapshot();
        HideCaret();
        doc.cursorLine = line;
        doc.cursorColumn = 1;
        EnsureCaretVisible();
        Refresh();
        return 1;
    }
    ShowMessage(this, "TextModeNotFound", "s s", {name, value});
    return 0;
}

int RecordEditor::SearchSubfield(const std::string &name, const std::string &value) {
    RecordDocument &doc = *document;
    if (value.size() >= 2) {
        ShowMessage(this, "TextModeInvalidData", "s s", {value, name});
        return 0;
    }
    // An empty value gives code 0, the same value codeOf returns for a line too short to have a
    // code. The tests of code below keep the two from matching, and the search ends as not found.
    const char16_t code = value.empty() ? u'\0' : char16_t(static_cast<unsigned char>(value[0]));
    auto codeOf = [&](int line) {
        const std::u16string &text = doc.Line(line);
        return text.size() > 6 ? text[6] : u'\0';
    };
    int hit = -1;
    if (code && codeOf(doc.cursorLine) == code && doc.cursorColumn <= 6) hit = doc.cursorLine;
    for (int i = doc.cursorLine + 1;
         code && hit < 0 && i < doc.LineCount() && RecordDocument::IsContinuation(doc.Line(i)); ++i)
        if (codeOf(i) == code) hit = i;
    if (hit < 0) {
        ShowMessage(this, "TextModeNotFound", "s s", {name, value});
        return 0;
    }
    doc.PushUndoSnapshot();
    HideCaret();
    doc.cursorLine = hit;
    doc.cursorColumn = 6;
    EnsureCaretVisible();
    Refresh();
    return 1;
}
