/*
 * Holds an open record as a list of UTF-16 lines, one per subfield, and edits it in place. Flat
 * "$$" text is split into pieces that become lines by InsertFieldFromText or MergeSubfields; both
 * add lines through InsertLine, which keeps lines_, entries_ and markedLine in step and enforces
 * the line limit. After a load, TidyAfterLoad moves the header lines into the identity members and
 * normalises the rest, and a limit passed on the way is remembered in overflow_. Undo is a ring of
 * whole-record snapshots: PushUndoSnapshot takes one, Undo and Redo move through them. The check
 * dialog and print utility are process-wide hooks set from outside.
 */
#include "apps/registrar/record/record_document.h"

#include <chrono>
#include <cstdio>

#include "apps/registrar/record/registrar_settings.h"
#include "client/core/encoding.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/ui.h"

// The blank after each \x0001 also ends the hex escape; a hex digit standing there would be read
// as part of the character. IsContinuation tests just the first of these five units.
const std::u16string RecordDocument::kContinuation = u"\x0001  \x0001 ";

namespace {

CheckDocErrorsFactory g_checkFactory;
PrintUtility *g_printUtility = nullptr;

class RecordingCheckDialog : public CheckDocErrorsDialog {
public:
    int Status() const override { return 0; }
    int RunModal() override { return CheckDocErrorsStandIn().answer; }
};

std::string CutTrailing(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// A line that ends at or before its subfield code counts as blank too.
bool IsBlankText(const std::u16string &line) {
    for (size_t i = RecordDocument::kTextStart; i < line.size(); ++i)
        if (line[i] != u' ' && line[i] != u'\t') return false;
    return true;
}

/// The piece decoded into at most 1993 units (an invalid byte a blank).
std::u16string DecodeText(const std::string &piece) {
    // One unit longer than the limit given to the decoder and filled with zeros, so the length can
    // then be taken up to the first zero unit.
    std::u16string out(RecordDocument::kTextUnits + 1, u'\0');
    Utf8ToUtf16(out.data(), piece.c_str(), RecordDocument::kTextUnits);
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
}

/// The flat text split at "$$": each piece with its code (the first takes firstCode).
struct Piece {
    char code;
    std::string text;
};
// "$$aTitle$$bRest" gives firstCode 'a' and the pieces {a, "Title"} and {b, "Rest"}. Text without
// a leading "$$" starts with a blank code. There is at least one piece, even for empty text, and a
// piece may be empty: "$$a$$bX" gives {a, ""} and {b, "X"}.
std::vector<Piece> SplitPieces(std::string text, char &firstCode) {
    firstCode = ' ';
    if (text.compare(0, 2, "$$") == 0) {
        firstCode = text.size() > 2 ? text[2] : ' ';
        text.erase(0, std::min<size_t>(3, text.size()));
    }
    std::vector<Piece> pieces;
    char code = firstCode;
    size_t from = 0;
    for (;;) {
        size_t at = text.find("$$", from);
        std::string part = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        pieces.push_back({code, CutTrailing(part)});
        if (at == std::string::npos) break;
        code = at + 2 < text.size() ? text[at + 2] : ' ';
        // The minimum keeps the start inside the text when it ends in "$$" or directly after a
        // code; the last piece is then empty.
        from = std::min(at + 3, text.size());
    }
    return pieces;
}

// Milliseconds for comparing snapshot times only: the interface's clock while there is one, else a
// steady clock with no relation to the time of day.
int64_t NowMs() {
    if (UiApp *app = CurrentUi()) return app->Now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string ControlText(const std::string &control, const std::string &item,
                        const std::string &types, const MessageArgs &args) {
    TextResources *texts = CurrentTextResources();
    std::string format = texts ? texts->GetControlText("RecordEditor", control, item, types) : "";
    std::string out;
    // Arguments that do not fit the format leave the unfilled format as the text; without text
    // resources the format is empty.
    if (!FormatArguments(format, args, &out)) return format;
    return out;
}

} // namespace

void SetCheckDocErrorsFactory(CheckDocErrorsFactory factory) { g_checkFactory = std::move(factory); }
// One object for the whole process, made on first use, so recorded calls and a changed answer last
// until someone resets them.
CheckDialogStandIn &CheckDocErrorsStandIn() {
    static CheckDialogStandIn standIn;
    return standIn;
}
std::unique_ptr<CheckDocErrorsDialog> MakeCheckDocErrors(UiWindow *owner,
                                                         const CheckDocErrorsArgs &args) {
    if (g_checkFactory) return g_checkFactory(owner, args);
    std::fprintf(stderr, "CheckDocErrors: the catalogue dialogs are not there; the stand-in "
                         "answers %d\n", CheckDocErrorsStandIn().answer);
    CheckDocErrorsStandIn().calls.push_back(args);
    return std::make_unique<RecordingCheckDialog>();
}
void SetRecordPrintUtility(PrintUtility *utility) { g_printUtility = utility; }
PrintUtility *RecordPrintUtility() { return g_printUtility; }

std::string RecordUtf8(const std::u16string &units, size_t limit, bool *cut) {
    std::string out;
    if (cut) *cut = false;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t point = units[i];
        size_t used = 1;
        if (point >= 0xD800 && point <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            point = 0x10000 + ((point - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            used = 2;
        } else if (point >= 0xD800 && point <= 0xDFFF) {
            point = 0xFFFD; // a surrogate without its pair has no UTF-8 form
        }
        unsigned char bytes[6];
        int size = 0;
        Utf8EncodeChar(point, bytes, size);
        // Tested before anything is appended, so the output never ends in part of a sequence.
        if (limit != 0 && out.size() + size_t(size) > limit) {
            if (cut) *cut = true;
            break;
        }
        out.append(reinterpret_cast<const char *>(bytes), size_t(size));
        // Steps over the low half of a pair; the loop itself adds the other one.
        i += used - 1;
    }
    return out;
}

// Keeps the low byte only, so it loses information above U+00FF: U+0141 becomes 0x41, "A". Suited
// to codes, tags and numbers, not to general text.
std::string NarrowUnits(const std::u16string &text) {
    std::string out(text.size(), ' ');
    for (size_t i = 0; i < text.size(); ++i) out[i] = char(text[i] & 0xFF);
    return out;
}
std::u16string WidenBytes(const std::string &text) {
    std::u16string out(text.size(), u' ');
    // The cast to unsigned comes first, or a byte such as 0xE9 could be sign-extended to U+FFE9
    // where char is signed.
    for (size_t i = 0; i < text.size(); ++i) out[i] = char16_t(static_cast<unsigned char>(text[i]));
    return out;
}

RecordDocument::RecordDocument(UiWindow *owner)
    : owner_(owner), work_(size_t(kWorkBuffers) * kWorkBufferBytes), ring_(kUndoSlots) {}

RecordDocument::~RecordDocument() = default;

bool RecordDocument::IsContinuation(const std::u16string &line) {
    return line.size() > 1 && line[1] == u'\x0001';
}

int RecordDocument::InsertLine(const std::u16string &line, int index) {
    if (index < 0 || index > LineCount()) return 0;
    if (LineCount() >= kMaxLines) {
        // Only a full document sets the flag; a bad index is refused without it.
        overflow_ = true;
        return 0;
    }
    // Every line holds at least its letter, tag, indicators and code.
    std::u16string copy = line.substr(0, kLineUnits);
    if (copy.size() < size_t(kTextStart)) copy.resize(kTextStart, u' ');
    // Room for a full line up front, so the editor can lengthen it through LineAt without a new
    // allocation.
    copy.reserve(kLineUnits + 1);
    lines_.insert(lines_.begin() + index, std::move(copy));
    // entries_ runs parallel to lines_, so each insertion or removal must touch both. A new line
    // has entry number 0.
    entries_.insert(entries_.begin() + index, 0);
    // The mark belongs to a line, not to a position, and moves down with it when something is
    // inserted at or above it.
    if (markedLine != -1 && markedLine >= index) ++markedLine;
    return 1;
}

void RecordDocument::RemoveLine(int index) {
    if (index < 0 || index >= LineCount()) return;
    lines_.erase(lines_.begin() + index);
    entries_.erase(entries_.begin() + index);
    if (index == markedLine)
        markedLine = -1;
    else if (markedLine > index)
        --markedLine;
}

// An index past the end is taken as the last line; a negative one or an empty document gives 0,
// which callers must not take as proof that a line exists.
int RecordDocument::FieldStartOf(int index) const {
    if (index >= LineCount()) index = LineCount() - 1;
    if (index < 0) return 0;
    while (index > 0 && IsContinuation(lines_[size_t(index)])) --index;
    return index;
}

int RecordDocument::InsertFieldFromText(const std::string &tag, char language, const char *data,
                                        int length, int index) {
    std::string tag5 = (tag + "     ").substr(0, 5);
    std::string kept;
    // Text of 2000 bytes or more is cut to 1999 and the user told which field it was, as "245$a",
    // or "245" when the first code is blank. The cut may split a UTF-8 character; DecodeText turns
    // the broken bytes into blanks.
    if (length >= kMaxFlatField) {
        kept = tag5.substr(0, 3);
        length = kMaxFlatField - 1;
    }
    std::string text = CutTrailing(std::string(data ? data : "", data ? size_t(std::max(length, 0)) : 0));
    std::u16string head;
    head += char16_t(static_cast<unsigned char>(language));
    if (text.empty()) {
        // An empty field still gets one line, with a blank code and a text of one blank.
        if (InsertLine(head + WidenBytes(tag5) + u"  ", index)) ++index;
        return index;
    }
    char first = ' ';
    std::vector<Piece> pieces = SplitPieces(text, first);
    if (!kept.empty())
        ShowMessage(owner_, "FieldLengExceeded", "s",
                    {first == ' ' ? kept : kept + "$" + std::string(1, first)});
    bool firstPiece = true;
    for (const Piece &p : pieces) {
        std::u16string line = head + (firstPiece ? WidenBytes(tag5) : kContinuation);
        line += char16_t(static_cast<unsigned char>(p.code));
        line += DecodeText(p.text);
        // The index advances only for lines really inserted. Once the document is full or the
        // index is bad, the remaining pieces are refused as well, so no continuation line is left
        // without its field's first line.
        if (InsertLine(line, index)) ++index;
        firstPiece = false;
    }
    return index;
}

// Replaces the subfields of the field around the line, except those whose code is in keptCodes.
// The others are blanked first, then each new piece fills the first blank line with its code, or
// gets a new line after the piece placed before it. With lines a and b, nothing kept and
// "$$aX$$cY", the result is a "X", c "Y" and a blank b. Blanked lines that find no piece stay in
// the field.
void RecordDocument::MergeSubfields(const char *data, int length, const std::string &keptCodes,
                                    int line) {
    if (line < 0 || line >= LineCount()) return;
    int s = FieldStartOf(line);
    int e = s + 1;
    while (e < LineCount() && IsContinuation(lines_[size_t(e)])) ++e;
    for (int j = s; j < e; ++j) {
        std::u16string &l = lines_[size_t(j)];
        char code = l.size() > 6 ? char(l[6] & 0xFF) : ' ';
        if (keptCodes.find(code) == std::string::npos) l.replace(std::min<size_t>(kTextStart, l.size()), std::u16string::npos, u" ");
    }
    std::string text = CutTrailing(std::string(data ? data : "", data ? size_t(std::max(length, 0)) : 0));
    // Empty text ends here, after the blanking, so it clears all but the kept subfields.
    if (text.empty()) return;
    char first = ' ';
    std::vector<Piece> pieces = SplitPieces(text, first);
    int p = s;
    for (const Piece &piece : pieces) {
        int found = -1;
        for (int j = s; j < e; ++j) {
            const std::u16string &l = lines_[size_t(j)];
            if (l.size() > 6 && char(l[6] & 0xFF) == piece.code && IsBlankText(l)) {
                found = j;
                break;
            }
        }
        if (found >= 0) {
            std::u16string &l = lines_[size_t(found)];
            l.resize(kTextStart, u' ');
            l += DecodeText(piece.text);
            p = found + 1;
            continue;
        }
        std::u16string fresh;
        fresh += lines_[size_t(s)][0];
        // No piece is placed yet, so the new line must become the field's first: it takes over tag
        // and indicators, and the former first line, now one lower, is turned into a continuation.
        if (p == s) {
            fresh += lines_[size_t(s)].substr(1, 5);
            fresh += char16_t(static_cast<unsigned char>(piece.code));
            fresh += DecodeText(piece.text);
            if (!InsertLine(fresh, s)) return;
            lines_[size_t(s + 1)].replace(1, 5, kContinuation);
        } else {
            fresh += kContinuation;
            fresh += char16_t(static_cast<unsigned char>(piece.code));
            fresh += DecodeText(piece.text);
            if (!InsertLine(fresh, p)) return;
        }
        ++p;
        // The field has grown by one line; without this the search for later pieces would miss its
        // last line.
        ++e;
    }
}

// Drops leading blanks and reduces runs of blanks to one; a single trailing blank stays, and tabs
// are left alone. The cursor keeps its place in the text: in "  a  b" with the cursor on "b"
// (offset 5), three blanks go, and it ends at offset 2 of "a b".
void RecordDocument::TidyLine(int index) {
    if (index < 0 || index >= LineCount()) return;
    std::u16string &line = lines_[size_t(index)];
    if (line.size() < size_t(kTextStart)) line.resize(kTextStart, u' ');
    const bool tracked = index == cursorLine && cursorColumn >= kTextStart;
    const int c = tracked ? cursorColumn - kTextStart : -1;
    int cursor = c;
    std::u16string out;
    out.reserve(line.size());
    for (size_t k = kTextStart; k < line.size(); ++k) {
        char16_t ch = line[k];
        int at = int(k) - kTextStart;
        if (ch == u' ' && (out.empty() || out.back() == u' ')) {
            // The blank under the cursor counts too, so a cursor on a leading blank can reach -1;
            // the maximum below brings it back to 0.
            if (tracked && at <= c) --cursor;
            continue;
        }
        out += ch;
    }
    // A line is left with at least one unit of text.
    if (out.empty()) out = u" ";
    line.replace(kTextStart, std::u16string::npos, out);
    if (tracked) cursorColumn = std::max(cursor, 0) + kTextStart;
}

void RecordDocument::TidyAfterLoad() {
    auto tagIs = [this](int i, const char16_t *tag5) {
        return lines_[size_t(i)].compare(1, 5, tag5) == 0;
    };
    auto textOf = [this](int i) { return NarrowUnits(lines_[size_t(i)].substr(kTextStart)); };
    for (int i = 0; i < LineCount(); ++i)
        if (tagIs(i, u"FMT  ")) {
            std::u16string t = lines_[size_t(i)].substr(kTextStart);
            // There is no break, so the last FMT line decides, unlike DB and SYSID below, where
            // the first does.
            formatCode = NarrowUnits(t.size() <= 2 ? t : t.substr(0, 2));
        }
    // Removal runs from the end so that the indexes still to be visited do not shift.
    for (int i = LineCount() - 1; i >= 0; --i)
        if (tagIs(i, u"FMT  ")) RemoveLine(i);
    for (int i = 0; i < LineCount(); ++i)
        if (tagIs(i, u"DB   ")) {
            libraryCode = textOf(i);
            // A code that is too long is not cut but recorded as a passed limit.
            if (libraryCode.size() > kLibraryChars) overflow_ = true;
            break;
        }
    for (int i = LineCount() - 1; i >= 0; --i)
        if (tagIs(i, u"DB   ")) RemoveLine(i);
    for (int i = 0; i < LineCount(); ++i)
        if (tagIs(i, u"SYSID")) {
            // Text that does not start with a number gives 0, the value of a record without a
            // number.
            documentNumber = int32_t(std::strtol(textOf(i).c_str(), nullptr, 10));
            break;
        }
    for (int i = LineCount() - 1; i >= 0; --i)
        if (tagIs(i, u"SYSID")) RemoveLine(i);
    if (LineCount() > 0 && !tagIs(0, u"LDR  ")) {
        for (int i = 1; i < LineCount(); ++i)
            if (lines_[size_t(i)].compare(1, 3, u"LDR") == 0) {
                std::u16string moved = lines_[size_t(i)];
                int32_t entry = entries_[size_t(i)];
                int mark = markedLine;
                // Removing before inserting keeps the count under the limit even with 5000 lines.
                // The two calls reset the entry number and drop a mark on this line, which is why
                // both were saved and are put back.
                RemoveLine(i);
                InsertLine(moved, 0);
                entries_[0] = entry;
                if (mark == i) markedLine = 0;
                break;
            }
    }
    for (int i = LineCount() - 1; i >= 1; --i)
        if (lines_[size_t(i)].compare(1, 3, u"LDR") == 0) RemoveLine(i);
    for (int i = 0; i < LineCount(); ++i) TidyLine(i);
}

int RecordDocument::AddCatLine(const std::string &line) {
    if (CatCount() >= kMaxCatLines) {
        overflow_ = true;
        return 0;
    }
    cat_.push_back(line);
    return 1;
}

void RecordDocument::FindExtDb(int &found, std::string &text) const {
    found = 0;
    text.clear();
    for (int i = 1; i < LineCount(); ++i)
        if (lines_[size_t(i)].compare(1, 5, u"EXTDB") == 0) {
            found = 1;
            text = NarrowUnits(lines_[size_t(i)].substr(kTextStart));
            return;
        }
}

void RecordDocument::ClearLines() {
    lines_.clear();
    entries_.clear();
    cat_.clear();
}

int RecordDocument::LoadFailed() {
    // Reset here, so that this failure does not carry over to the next load.
    overflow_ = false;
    ClearLines();
    markedLine = -1;
    // The identity the load took from its header lines goes too: the document is empty.
    libraryCode = "LOCAL";
    formatCode.clear();
    documentNumber = 0;
    cursorColumn = kTextStart;
    cursorLine = 0;
    ShowMessage(owner_, "DocumentTooManyLines", "d d", {kMaxLines, kMaxCatLines});
    return 0;
}

std::string RecordDocument::LocalTitle() const {
    return ControlText("Title", "Local", "s s s", {libraryCode, formatCode, localFileName});
}

void RecordDocument::NewBlank() {
    // Nothing is cleared first: lines already held would stay below this one.
    InsertLine(u"LLDR     ", 0); // indicators, code and a text of two blanks
    cursorColumn = kTextStart;
    cursorLine = 0;
    RegistrarSettings *settings = CurrentRegistrarSettings();
    if (settings && !settings->currentLibrary.empty()) libraryCode = settings->currentLibrary;
    NewLocalName(localFileName, owner_);
    // Built last, because the title contains the library and the file name set just above.
    titleText = LocalTitle();
}

void RecordDocument::SetLibrary(const std::string &library) {
    libraryCode = library.substr(0, kLibraryChars);
    // Number and CAT lines belong to the record in its former library, so the record counts as not
    // yet numbered in the new one.
    documentNumber = 0;
    cat_.clear();
    titleText = LocalTitle();
}

// A nonzero number selects the remote label, savedFlag the variant. The reference is to a member
// that the next call rewrites.
const std::string &RecordDocument::TreeLabel() {
    if (documentNumber != 0)
        treeLabel_ = ControlText("Tree", savedFlag ? "Remote" : "RemoteUnsaved", "s ld s",
                                 {libraryCode, long(documentNumber), localFileName});
    else
        treeLabel_ = ControlText("Tree", savedFlag ? "Local" : "LocalUnsaved", "s", {localFileName});
    treeLabel_ = treeLabel_.substr(0, 100);
    return treeLabel_;
}

// Copies content, identity, cursor and mark. The owner, the undo ring, the views, savedFlag and
// localCopyFlag stay those of this document.
void RecordDocument::CopyFrom(const RecordDocument &other) {
    if (&other == this) return;
    checkMessages.CopyFrom(other.checkMessages);
    localFileName = other.localFileName;
    treeLabel_ = other.treeLabel_;
    formatCode = other.formatCode;
    libraryCode = other.libraryCode;
    documentNumber = other.documentNumber;
    titleText = other.titleText;
    cursorColumn = other.cursorColumn;
    cursorLine = other.cursorLine;
    lines_ = other.lines_;
    // Copying a string does not carry over its spare capacity, so the room for editing is reserved
    // again.
    for (std::u16string &l : lines_) l.reserve(kLineUnits + 1);
    cat_ = other.cat_;
    markedLine = other.markedLine;
    markKind = other.markKind;
    entries_ = other.entries_;
    lockedFlag = other.lockedFlag;
}

// Returns 0 when nothing is unsaved or after answer 1 has called for the local file to be written,
// and 1 for any other answer.
int RecordDocument::ConfirmClose() {
    if (savedFlag) return 0;
    UiApp *app = CurrentUi();
    int answer = ShowMessage(app ? app->MainWindow() : owner_, "RecordNotSaved", "d s",
                             {long(documentNumber), localFileName});
    if (answer == 1) {
        WriteLocalRecordFile(0);
        return 0;
    }
    return 1;
}

void RecordDocument::RewriteLocalCopy() {
    if (localCopyFlag) WriteLocalRecordFile(0);
}

// ---- Undo ring ----

void RecordDocument::FillSlot(int slot) {
    // Callers pass next_ as the slot. Moving redoLimit_ up to the new next_ discards the steps
    // that could have been redone.
    UndoSnapshot &s = ring_[size_t(slot)];
    s.valid = true;
    s.timeMs = NowMs();
    s.lines.assign(lines_.begin(), lines_.end());
    // Snapshots are not edited, so they give up spare room that would add up over 500 slots.
    for (std::u16string &l : s.lines) l.shrink_to_fit();
    s.cursorColumn = cursorColumn;
    s.cursorLine = cursorLine;
    s.views[0] = views[0];
    s.views[1] = views[1];
    next_ = (next_ + 1) % kUndoSlots;
    redoLimit_ = next_;
    // next_ equal to oldest_ means an empty ring, so a full one gives up its oldest snapshot and
    // at most 499 can be undone.
    if (next_ == oldest_) oldest_ = (oldest_ + 1) % kUndoSlots;
}

// To be called before a change, since the snapshot holds the state to return to. A call within 300
// ms of the previous one only renews its time, so steady typing becomes one step, however long it
// lasts.
void RecordDocument::PushUndoSnapshot() {
    int64_t now = NowMs();
    if (next_ != oldest_) {
        UndoSnapshot &before = ring_[size_t((next_ + kUndoSlots - 1) % kUndoSlots)];
        if (now - before.timeMs < kUndoMergeMs) {
            before.timeMs = now;
            return;
        }
    }
    FillSlot(next_);
}

void RecordDocument::RestoreSlot(int slot) {
    const UndoSnapshot &s = ring_[size_t(slot)];
    lines_.resize(s.lines.size());
    for (size_t i = 0; i < s.lines.size(); ++i) {
        lines_[i].reserve(kLineUnits + 1);
        lines_[i].assign(s.lines[i]);
    }
    // Entry numbers are not in the snapshot; only their count is fitted to the lines, with 0 for
    // added ones.
    entries_.resize(lines_.size(), 0);
    cursorColumn = s.cursorColumn;
    cursorLine = s.cursorLine;
    views[0] = s.views[0];
    views[1] = s.views[1];
}

// The first undo also stores the current state, so that Redo can come back to it. With snapshots
// in slots 0 to 2, next_ is 3: slot 3 is filled, redoLimit_ becomes 4, and next_ goes back to 2,
// which is restored. Further undos find next_ different from redoLimit_ and just step back.
int RecordDocument::Undo() {
    if (next_ == oldest_) return 0;
    if (next_ == redoLimit_) {
        FillSlot(next_);
        next_ = (next_ + kUndoSlots - 1) % kUndoSlots;
    }
    next_ = (next_ + kUndoSlots - 1) % kUndoSlots;
    RestoreSlot(next_);
    return 1;
}

int RecordDocument::Redo() {
    if (!CanRedo()) return 0;
    // Continuing that example, next_ goes from 2 to 3 and slot 3 is restored; CanRedo then
    // refuses, as slot 4 is the limit.
    next_ = (next_ + 1) % kUndoSlots;
    RestoreSlot(next_);
    return 1;
}
