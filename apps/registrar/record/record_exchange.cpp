// The record's flat wire form (entries of a four-digit length, tag and indicators, attribute
// letter and data) and the record conversations with Server: open (C0202), check, store, sort,
// fix, cataloguing status and title text (C0203) and print (C0204).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/registrar/record/record_document.h"
#include "client/controls/request_fields.h"
#include "client/core/encoding.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/text/messages.h"

namespace {

/// One request under the server wait display; a failure shown over the window.
template <class Send>
bool Call(UiWindow *owner, Send &&send, bool showFailure = true) {
    // The wait display ends before ShowRequestResult runs, so a failure message never opens under
    // it. LastRequestResult takes the outcome of every call, failed or not, even where showFailure
    // keeps the failure off the screen.
    RequestResult out;
    ServerWaitScope wait;
    send(out);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0 && showFailure) ShowRequestResult(owner, out);
    return out.error_code == 0;
}

void EmptyCheckLines(RequestC0209 &messages) {
    static RequestC0209 empty;
    messages.CopyFrom(empty);
}

} // namespace

// Writes the document as one run of entries: the CAT lines, one FMT entry, then a single entry per
// field with its continuation lines joined. Returns 0 when the record or one field is too long,
// after a message. The out buffer is filled only at the end, so a refused pack leaves its earlier
// content in place. With trim set, leading blanks of each subfield go, and subfields with nothing
// left are dropped.
int RecordDocument::PackRecordForRequest(FlatRecordBuffer &out, int32_t &position, int trim) {
    position = 0;
    std::string data;
    int32_t count = 0;
    long total = 0;
    // The four digits count the entry without themselves, while total counts both. "FMT  LBK" is 8
    // bytes, goes out as "0008FMT  LBK" and adds 12 to total. A false return must end the pack at
    // once, since the entry was not added.
    auto add = [&](const std::string &entry) {
        total += long(entry.size()) + 4;
        if (total > kMaxRecordBytes) {
            ShowMessage(owner_, "DocumentIsTooBig", "");
            return false;
        }
        char length[8];
        std::snprintf(length, sizeof length, "%04d", int(entry.size()) % 10000);
        data += length;
        data += entry;
        ++count;
        return true;
    };
    for (const std::string &cat : cat_) {
        std::string entry = cat;
        // A CAT line is held in file layout, with blanks at columns 5 and 7 around the alphabet
        // letter; the wire form has neither. The first erase shifts the rest left by one, so the
        // second blank is then at 6: "CAT   L abc" becomes "CAT  Labc".
        if (entry.size() > 5) entry.erase(5, 1);
        if (entry.size() > 6) entry.erase(6, 1);
        if (!add(entry)) return 0;
    }
    if (!add("FMT  L" + formatCode)) return 0;

    const int cursorField = FieldStartOf(cursorLine);
    std::string entry;
    bool open = false, skipping = false;
    for (int i = 0; i < LineCount(); ++i) {
        const std::u16string &line = lines_[size_t(i)];
        if (i == 0 || !IsContinuation(line)) {
            // An entry can be added only when the next field begins, because continuation lines
            // keep extending it. The last field has no successor, so the add after the loop closes
            // it.
            if (open && !add(entry)) return 0;
            open = false;
            std::u16string tag = line.substr(1, 5);
            // The library and the number are no entries of the wire form; the number travels in
            // doc_number. The flag stays set until the next field starts, so continuation lines of
            // these two are passed over as well.
            skipping = tag == u"DB   " || tag == u"SYSID";
            if (skipping) continue;
            // The 1-based number of the entry about to be built, with CAT and FMT entries counted:
            // after two CAT lines and FMT, count is 3 and the first field gets 4. It stays 0 when
            // the cursor is on a DB or SYSID field.
            if (i == cursorField) position = count + 1;
            entry = NarrowUnits(tag) + char(line.empty() ? ' ' : line[0] & 0xFF);
            open = true;
        }
        if (skipping || !open) continue;
        std::u16string units = line.size() > size_t(kTextStart) ? line.substr(kTextStart) : u"";
        std::string text = RecordUtf8(units, size_t(kMaxFlatField));
        if (trim) {
            text.erase(0, text.find_first_not_of(' ') == std::string::npos
                              ? text.size()
                              : text.find_first_not_of(' '));
            // The subfield code is dropped together with its blank text. The field itself is still
            // added even if all its subfields go, as an entry of just tag and attribute, 6 bytes,
            // the shortest UnpackRecordReply takes.
            if (text.empty()) continue;
        }
        char code = line.size() > 6 ? char(line[6] & 0xFF) : ' ';
        if (entry.size() + text.size() + 1 > size_t(kMaxFlatField)) {
            // A field past the limit would lose subfields on the way; the pack is refused.
            std::string tag = entry.substr(0, 3);
            ShowMessage(owner_, "FieldLengExceeded", "s",
                        {code == ' ' ? tag : tag + "$" + std::string(1, code)});
            return 0;
        }
        if (code != ' ') entry += std::string("$$") + code;
        entry += text;
    }
    if (open && !add(entry)) return 0;

    // Total equals data.size(), as each length prefix is exactly four characters. The copy
    // therefore fits as long as kMaxRecordBytes is no larger than doc_data. Clearing the buffer
    // first keeps the tail of a longer, earlier record from staying behind this one.
    out.doc_number = documentNumber;
    out.doc_nr_lines = count;
    out.doc_dlen = int32_t(total);
    std::memset(out.doc_data, 0, sizeof out.doc_data);
    std::memcpy(out.doc_data, data.data(), data.size());
    return 1;
}

// Replaces the whole document with the entries of a reply. The old lines are cleared before
// anything is examined, so a reply damaged at its first entry leaves no fields. The cursor goes to
// the top of the record; callers that want to keep it must save it themselves.
int RecordDocument::UnpackRecordReply(const FlatRecordBuffer &packed) {
    ClearLines();
    overflow_ = false;
    // The length named in the reply is held to the buffer's size, so the walk below cannot read
    // past doc_data whatever doc_dlen says. A negative length counts as nothing held.
    const size_t held = size_t(std::clamp<int32_t>(packed.doc_dlen, 0, FlatRecordBuffer::kData));
    const char *text = packed.doc_data;
    size_t at = 0;
    for (int32_t i = 0; i < packed.doc_nr_lines && !overflow_; ++i) {
        if (at + 4 > held) break;
        int length = 0;
        bool digits = true;
        for (size_t k = 0; k < 4; ++k) {
            char c = text[at + k];
            digits = digits && c >= '0' && c <= '9';
            length = length * 10 + (c - '0');
        }
        // A damaged reply ends the walk; the entries before it stay.
        if (!digits || length < 6 || at + 4 + size_t(length) > held) {
            std::fprintf(stderr, "RecordDocument: entry %d of record %d is damaged; the rest "
                                 "is left out\n", int(i + 1), int(packed.doc_number));
            break;
        }
        std::string tag(text + at + 4, 5);
        // The attribute is the field's alphabet letter; Server's own records carry a field
        // attribute there that is no letter (0x01 on imported records), which would lay every
        // field out right to left: such a field is plain text, "L".
        char attribute = text[at + 9];
        if (!((attribute >= 'A' && attribute <= 'Z') || (attribute >= 'a' && attribute <= 'z'))) attribute = 'L';
        const char *data = text + at + 10;
        // Six bytes of the entry are the five of the tag and the attribute. For "0008FMT  LBK" the
        // data is the 2 bytes "BK", and the walk moves on by 12.
        const int dataLength = length - 6;
        at += 4 + size_t(length);
        if (tag == "CAT  ") {
            // Puts back the two blanks that packing takes out, so CAT lines are again in the
            // layout of the local file, which writes them as they are.
            AddCatLine("CAT   " + std::string(1, attribute) + " " + std::string(data, size_t(dataLength)));
            continue;
        }
        int first = LineCount();
        InsertFieldFromText(tag, attribute, data, dataLength, first);
        // Keeps the 1-based entry number on the field's first line, in the same numbering as the
        // cursor position sent by PackRecordForRequest. An entry that added no line has nothing to
        // mark; without the test its number would go to a line that is not its own.
        if (LineCount() > first) entries_[size_t(first)] = i + 1;
    }
    TidyAfterLoad();
    if (overflow_) return LoadFailed();
    markedLine = -1;
    cursorColumn = kTextStart;
    cursorLine = 0;
    documentNumber = packed.doc_number;
    return 1;
}

// The common path of all record conversations: pack the document, send it, take the reply back as
// the document and write the local copy. Modes 1 and 2 send the same check and differ in the
// cursor position; 5 and 6 send the same sort and differ in trimming. Returns 0 on failure, 1 when
// done, and 2 when an update ended with messages and nothing was stored.
int RecordDocument::FetchRecord(int mode, const std::string &fixName) {
    // Indexed by mode; entry 0 only fills the place, as modes start at 1. Update (4), the second
    // sort (6) and the cataloguing check (7) send trimmed text.
    static const int kTrim[8] = {0, 0, 0, 0, 1, 0, 1, 1};
    if (mode < 1 || mode > 7) return 0;
    RequestC0203 &request = *RequestC0203::Instance();
    request.rec_doc_pos = 0;
    int32_t position = 0;
    if (!PackRecordForRequest(request.Flat(), position, kTrim[mode])) return 0;
    request.rec_doc_pos = mode == 2 || mode == 3 ? position : 0;
    const std::string library = libraryCode;
    bool done = Call(owner_, [&](RequestResult &out) {
        switch (mode) {
        case 1:
        case 2: request.Check(out, library); break;
        case 3: request.Fix(out, library, fixName); break;
        case 4: request.Update(out, library, true); break;
        case 5:
        case 6: request.Sort(out, library); break;
        default: request.CheckCat(out, library); break;
        }
    });
    if (!done) return 0;
    // The local file is written after the unpacking, so it holds the record as it came back. The
    // bar text is used only for a record with a number; without one the title stays.
    auto takeBack = [&] {
        if (!UnpackRecordReply(request.Flat())) return false;
        WriteLocalRecordFile(0);
        if (documentNumber != 0) titleText = request.BarText();
        return true;
    };
    // The first update asks for a check. If it names messages the user decides: 1 from the dialog
    // sends the update again unchecked, while another answer takes the record back and returns 2.
    // If the dialog cannot be made, the document is left untouched.
    if (mode == 4 && request.NumberCount() != 0) {
        CheckDocErrorsArgs args{libraryCode, request.CheckType(),
                                std::vector<int32_t>(request.Numbers(),
                                                     request.Numbers() + request.NumberCount()),
                                request.Replacements(), request.Positions()};
        std::unique_ptr<CheckDocErrorsDialog> dialog = MakeCheckDocErrors(owner_, args);
        if (!dialog || dialog->Status() != 0) return 0;
        if (dialog->RunModal() != 1) return takeBack() ? 2 : 0;
        if (!Call(owner_, [&](RequestResult &out) { request.Update(out, library, false); }))
            return 0;
        // Stored only when the unchecked update's own reply names no messages: Server stores
        // nothing while its check still finds errors, and those messages are shown.
        if (request.NumberCount() != 0) return takeBack() ? 2 : 0;
    }
    // Must come before takeBack, which writes libraryCode into the DB line of the local copy.
    if (mode == 3) libraryCode = request.FixLibrary();
    // Modes 1, 2 and 7 take back the record as packed: the request class keeps it then.
    return takeBack() ? 1 : 0;
}

namespace {
// Turns the message numbers left in the shared RequestC0203 by the last check or update into lines
// in checkMessages. It has to run before another conversation uses that instance, or the numbers
// would belong to something else.
bool AskCheckLines(RecordDocument &doc) {
    RequestC0203 &request = *RequestC0203::Instance();
    return Call(doc.Owner(), [&](RequestResult &out) {
        doc.checkMessages.Send(out, doc.libraryCode, request.CheckType(), request.Numbers(),
                               request.NumberCount(), request.Replacements(), request.Positions());
    });
}
} // namespace

int RecordDocument::CheckRecord() {
    // Unpacking the reply moves the cursor to the top, so it is saved here and put back even when
    // the check fails.
    const int32_t column = cursorColumn, line = cursorLine;
    int rc = FetchRecord(1);
    cursorColumn = column;
    cursorLine = line;
    if (rc == 0) return 0;
    if (AskCheckLines(*this)) checkShown = true;
    return 1;
}

// Returns the number of messages for the field under the cursor, 0 when there are none, or -1 when
// either the check or the fetching of the message lines failed.
int RecordDocument::CheckAtCursor() {
    const int32_t column = cursorColumn, line = cursorLine;
    int rc = FetchRecord(2);
    cursorColumn = column;
    cursorLine = line;
    if (rc == 0 || !AskCheckLines(*this)) return -1;
    checkShown = true;
    return RequestC0203::Instance()->NumberCount();
}

// Returns 1 when the record is stored, 2 when messages kept it from being stored, 0 on failure.
// Only a stored record sets savedFlag and drops the messages of earlier checks; on 2 the new
// messages are fetched instead.
int RecordDocument::SaveWithCheck() {
    int rc = FetchRecord(4);
    if (rc == 0) return 0;
    if (rc == 2) {
        if (AskCheckLines(*this)) checkShown = true;
        return 2;
    }
    savedFlag = true;
    EmptyCheckLines(checkMessages);
    checkShown = false;
    return 1;
}

int RecordDocument::SortRecord() {
    int rc = FetchRecord(5);
    if (rc != 0) {
        EmptyCheckLines(checkMessages);
        checkShown = false;
    }
    return rc;
}

int RecordDocument::SortRecordTrimmed() {
    int rc = FetchRecord(6);
    if (rc != 0) {
        EmptyCheckLines(checkMessages);
        checkShown = false;
    }
    return rc;
}

int RecordDocument::FixRecord(const std::string &routine) {
    int rc = FetchRecord(3, routine);
    if (rc != 0) {
        EmptyCheckLines(checkMessages);
        checkShown = false;
    }
    return rc;
}

// Returns 1 or 0 for the answer and -1 on failure. The question also changes the document: the
// trimmed record is taken back, and the cursor goes to the top.
int RecordDocument::CheckCataloguing() {
    if (FetchRecord(7) == 0) return -1;
    return RequestC0203::Instance()->LastCatalogued() ? 1 : 0;
}

int RecordDocument::OpenFromServer(const std::string &library, int32_t number) {
    RequestC0202 &request = *RequestC0202::Instance();
    if (!Call(owner_, [&](RequestResult &out) { request.Send(out, library, number, false); }))
        return 0;
    // These three only inform the user; the record is opened all the same, with the lock kept in
    // lockedFlag.
    if (request.Locked()) ShowMessage(owner_, "DocumentIsLocked", "");
    if (request.Level()) ShowMessage(owner_, "DocumentIsHighLevel", "");
    if (request.Own()) ShowMessage(owner_, "DocumentIsOwnDenied", "");
    lockedFlag = request.Locked();
    titleText = request.BarText();
    if (!UnpackRecordReply(request.Flat())) return 0;
    libraryCode = library.substr(0, kLibraryChars);
    // An opened record gets a local name of its own, so writing its copy does not go over the file
    // of the record shown before.
    NewLocalName(localFileName, owner_);
    return 1;
}

void RecordDocument::RefreshTitleBar() {
    if (documentNumber == 0) {
        titleText = LocalTitle();
        return;
    }
    RequestC0203 &request = *RequestC0203::Instance();
    int32_t position = 0;
    // Packing here overwrites the record held in the shared RequestC0203, so results of an earlier
    // conversation must be taken out before the title is refreshed.
    if (!PackRecordForRequest(request.Flat(), position, 0)) return;
    const std::string library = libraryCode;
    // A record not stored yet has no bar text: the title stays.
    if (Call(owner_, [&](RequestResult &out) { request.GetBar(out, library); }, false) &&
        request.BarText()[0] != '\0')
        titleText = request.BarText();
}

int RecordDocument::Print(const std::string &printText) {
    PrintUtility *utility = RecordPrintUtility();
    if (!utility) {
        std::fprintf(stderr, "RecordDocument::Print: no print utility is set up\n");
        return 0;
    }
    utility->SelectPrintoutParams("DocPrint");
    // Only the first eight characters are compared, so "INTERNAL" with anything after it also
    // prints from the local copy and sends nothing to Server.
    if (printText.compare(0, 8, "INTERNAL") == 0) {
        PrintInternal();
        return 1;
    }
    RequestC0204 &request = *RequestC0204::Instance();
    int32_t position = 0;
    if (!PackRecordForRequest(request.Flat(), position, 0)) return 0;
    RequestC0204::ParameterBlock block;
    PrintSelection selection = utility->Selection();
    block.print_id = selection.number;
    // All ten printer names go along with the selected number, each cut to 10 bytes.
    for (size_t i = 0; i < 10; ++i)
        std::snprintf(block.parameters[i], sizeof block.parameters[i], "%.10s",
                      selection.printers[i].c_str());
    const std::string library = libraryCode;
    if (!Call(owner_, [&](RequestResult &out) { request.Print(out, library, printText, block); }))
        return 0;
    utility->FetchAndPrint(libraryCode, request.PrintFile(), true);
    return 1;
}
