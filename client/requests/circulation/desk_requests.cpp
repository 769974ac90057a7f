/*
 * Runs the circulation desk's requests, each as one or more exchanges over a record that the
 * request object keeps between calls. An operation prepares the record, writes the header and its
 * fields, calls Exchange and returns what ResultOf makes of the record. Reply values are mostly
 * copied into members after an Exchange of 0, so a failed call can leave the values of an earlier
 * one standing. Operations that reset the record start from nothing, while those that call
 * ClearReplyErrors instead send on what the caller or an earlier reply put there. Records with
 * numeric client fields translate them to and from the message's text fields in Pack and Unpack.
 */
#include "client/requests/circulation/desk_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "server/foundation/mem.h"

namespace {

// Wire offsets (header included) of the reply lists and of C0434's line field.
constexpr int32_t kC0434Lines = 2271;
constexpr int32_t kC0434LineRoom = 50000;
constexpr int32_t kC0453Entries = 2511;
constexpr int32_t kC0453EntryRoom = 1000;
// The confirmed numbers travel in a two-digit count and four digits each.
constexpr int32_t kConfirmedMax = 99;
// Offline lines are 113 characters: at most as many entries as lines fit the field.
constexpr int32_t kAnswerRoom = kC0434LineRoom / 5;


} // namespace

// ---- C0434 ----

void RequestC0434::SetLines(const std::string &lines) {
    // Must run before Send, which sends the area as it stands. Text past 49999 characters is cut
    // off, wherever in a line that falls, and a failed copy leaves the area empty rather than
    // partly filled.
    DataBuffer &area = record_.Msg().transaction_lines;
    MEM_DataClear(&area);
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(lines.size(), 49999));
    if (MEM_DataMoveX(&area, n, 4096, lines.data()) != 0) MEM_DataClear(&area);
}

RequestResult RequestC0434::Send(RequestResult &out, const std::string &library, int32_t date,
                                 int32_t time, int32_t lineCount) {
    // The record is not reset here, because SetLines has already put the lines to be sent into it.
    ClearReplyErrors(record_);
    FillHeader(record_, "", library);
    C0434Message &m = record_.Msg();
    PutNumberText(m.block_date, 8, date);
    PutNumberText(m.block_hour, 4, time);
    m.no_lines = lineCount;
    // Server takes the whole field as lines: nothing of an earlier reply may stand after them.
    MEM_DataClear(&m.error_lines);
    std::fill(record_.Wire() + kC0434Lines, record_.Wire() + record_.Size(), ' ');
    int32_t received = 0;
    // The count in no_lines went out as the caller's number of lines and is read again after the
    // exchange as the limit on entries. SplitEntries also stops at the received length, so a count
    // larger than the list does no harm to the walk. After a failure entries_ keeps the earlier
    // list.
    if (Exchange(record_, library, false, received) == 0)
        entries_ = SplitEntries(record_.Wire(), kC0434Lines, kC0434LineRoom, received,
                                m.no_lines, kAnswerRoom);
    return ResultOf(out, record_);
}

// ---- C0453 ----

void RequestC0453::AddConfirmedNumber(int32_t number) {
    // A number confirmed twice is kept once, and the order of confirming is the order of sending.
    if (std::find(confirmed_.begin(), confirmed_.end(), number) == confirmed_.end())
        confirmed_.push_back(number);
}

// Forgetting the patron as well makes the next Loan for a non-empty id count as a change of
// patron. The print file name and the override flag of the last reply stay.
void RequestC0453::ClearAll() {
    lastPatron_.clear();
    entries_.clear();
    checkTexts_.clear();
    confirmed_.clear();
}

// The common path of Loan and Return. It sends the confirmed numbers but does not change them;
// clearing them is up to the two callers.
RequestResult RequestC0453::Send(RequestResult &out, const char *word,
                                 const std::string &library, const std::string &patronId,
                                 const std::string &barcode, const std::string &force,
                                 const RequestPrintParams &print) {
    record_.Reset();
    FillHeader(record_, word, library);
    C0453Message &m = record_.Msg();
    SetPrintFields(m.print_id, m.printer_names, m.prtfile, print);
    SetRequestField(m.key_data, 20, patronId);
    SetRequestField(m.barcode, 30, barcode);
    SetRequestField(m.force, 1, force);
    // The confirmed numbers (Server does not read them).
    std::string numbers;
    int32_t count = 0;
    for (int32_t number : confirmed_) {
        if (count == kConfirmedMax) break;
        char code[8];
        // The sign is dropped and the last four digits are kept, so each code fills exactly four
        // characters: 37 and -37 both give "0037", and 12345 gives "2345". A longer code would
        // shift all that follow it.
        std::snprintf(code, sizeof code, "%04d", (number < 0 ? -number : number) % 10000);
        numbers += code;
        ++count;
    }
    // The same field carries the number of confirmed codes out and, after the exchange, limits the
    // entries read from the reply.
    m.no_error_lines = count;
    MEM_DataClear(&m.error_lines);
    MEM_DataMoveX(&m.error_lines, static_cast<uint32_t>(numbers.size()), 1024, numbers.data());
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0) {
        printFile_ = m.prtfile;
        overrideAllowed_ = m.force[0] == 'Y';
        entries_.clear();
        for (const std::string &e : SplitEntries(record_.Wire(), kC0453Entries, kC0453EntryRoom,
                                                 received, m.no_error_lines, kConfirmedMax)) {
            // An entry is a four-digit number, a Y flag, a kind character and then the text:
            // "0123YAHeld" gives number 123, confirmable, kind A and the text "Held". With fewer
            // than 6 characters the fixed part is incomplete, and this entry and those after it
            // are dropped. Exactly 6 give an empty text.
            if (e.size() < 6) break;
            Entry entry;
            entry.number = NumberText(e.substr(0, 4).c_str());
            entry.confirmable = e[4] == 'Y';
            entry.kind = e[5];
            entry.text = e.substr(6, kEntryText);
            entries_.push_back(entry);
        }
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0453::Loan(RequestResult &out, const std::string &library,
                                 const std::string &patronId, const std::string &barcode,
                                 const std::string &force, const RequestPrintParams &print) {
    // Confirmations given for one patron must not carry over to the next, so a different id clears
    // them before the request is built. Both sides of the comparison are cut to 20 characters, the
    // width in which the id is sent; without the cut a longer id would look like a new patron at
    // every loan.
    if (patronId.substr(0, 20) != lastPatron_) ClearConfirmedNumbers();
    RequestResult result = Send(out, "LOAN", library, patronId, barcode, force, print);
    // After an error lastPatron_ stays as it was, so the next Loan is still compared with the
    // earlier patron.
    if (result.error_code == 0) lastPatron_ = patronId.substr(0, 20);
    return result;
}

RequestResult RequestC0453::Return(RequestResult &out, const std::string &library,
                                   const std::string &barcode, const RequestPrintParams &print) {
    // A return starts from the barcode alone, so the patron, entries and confirmations of the
    // previous work go first. Unlike after a failed Loan, no old entries remain when this request
    // fails.
    ClearAll();
    RequestResult result = Send(out, "RETURN", library, "", barcode, "", print);
    // The patron comes from the reply here, since none was sent. A Loan for the same id that
    // follows keeps the numbers confirmed in between.
    if (result.error_code == 0) lastPatron_ = record_.Msg().key_data;
    return result;
}

// ---- C0423 ----

RequestResult RequestC0423::Send(RequestResult &out, const char *word, bool reset,
                                 const std::string &library, int32_t docNumber,
                                 int32_t itemSequence) {
    // Without a reset the other fields of the record go out as they stand, which Put and Lost rely
    // on; the two key numbers are overwritten in either case.
    if (reset)
        record_.Reset();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, word, library);
    C0423Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    if (Exchange(record_, library, false) == 0) {
        // The keys are taken from the record after the exchange, not from the arguments, so they
        // follow a reply that names another item.
        docNumber_ = m.doc_number;
        itemSequence_ = m.item_sequence;
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0423::Get(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence) {
    return Send(out, "GET", true, library, docNumber, itemSequence);
}

RequestResult RequestC0423::Put(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence) {
    // Sends the record as the caller left it, usually filled by Get and then edited. A reset here
    // would lose those edits.
    return Send(out, "PUT", false, library, docNumber, itemSequence);
}

RequestResult RequestC0423::Delete(RequestResult &out, const std::string &library,
                                   int32_t docNumber, int32_t itemSequence) {
    return Send(out, "DELETE", true, library, docNumber, itemSequence);
}

RequestResult RequestC0423::Claim(RequestResult &out, const std::string &library,
                                  int32_t docNumber, int32_t itemSequence) {
    return Send(out, "CLAIM", true, library, docNumber, itemSequence);
}

RequestResult RequestC0423::Lost(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence, double replacementSum) {
    // The order matters: reset first, then store the sum, then call Send with reset off. A reset
    // inside Send would come after the sum was stored.
    record_.Reset();
    record_.Msg().replacement_sum = replacementSum;
    return Send(out, "LOST", false, library, docNumber, itemSequence);
}

// ---- C0428 ----

void RequestC0428Record::Reset() {
    // The client fields live beside the message and Pack writes them over it, so clearing the
    // message alone would let old dates and keys go out again.
    Msg() = {};
    RequestRecordBase::Reset();
    sub_library.clear();
    item_status.clear();
    due_date_from = due_hour_from = due_date_to = due_hour_to = 0;
    new_due_date = new_due_hour = title_number = item_sequence = 0;
}

// Writes the client fields into the message before the base class packs it. A value set directly
// in one of these message fields is overwritten here, so callers must set the client field. The
// hour 930 goes out as "0930", and a negative or too long number goes out as zeros.
int RequestC0428Record::Pack() {
    C0428Message &m = Msg();
    SetRequestField(m.sub_library, 5, sub_library);
    SetRequestField(m.item_status, 2, item_status);
    PutNumberText(m.due_date_from, 8, due_date_from);
    PutNumberText(m.due_hour_from, 4, due_hour_from);
    PutNumberText(m.due_date_to, 8, due_date_to);
    PutNumberText(m.due_hour_to, 4, due_hour_to);
    PutNumberText(m.new_due_date, 8, new_due_date);
    PutNumberText(m.new_due_hour, 4, new_due_hour);
    m.spare_number_1 = title_number;
    m.spare_number_2 = item_sequence;
    return RequestRecordBase::Pack();
}

// The base class must unpack first, since the fields are read from the message it fills. They are
// copied whatever rc says, and the caller gets rc unchanged.
int RequestC0428Record::Unpack() {
    int rc = RequestRecordBase::Unpack();
    const C0428Message &m = Msg();
    sub_library = m.sub_library;
    item_status = m.item_status;
    due_date_from = NumberText(m.due_date_from);
    due_hour_from = NumberText(m.due_hour_from);
    due_date_to = NumberText(m.due_date_to);
    due_hour_to = NumberText(m.due_hour_to);
    new_due_date = NumberText(m.new_due_date);
    new_due_hour = NumberText(m.new_due_hour);
    title_number = m.spare_number_1;
    item_sequence = m.spare_number_2;
    return rc;
}

RequestResult RequestC0428::Send(RequestResult &out, const char *word,
                                 const std::string &library) {
    found_ = changed_ = 0;
    // The two position numbers are zeroed once, before the loop, and not between rounds: what the
    // record holds after one reply goes out with the next call. Zeroing them inside the loop would
    // start each round from the beginning.
    record_.title_number = 0;
    record_.item_sequence = 0;
    // Server echoes the continuation flag it receives, so one sent as "Y" would be asked
    // again for ever: it goes out blank and each reply is one call's counts.
    for (;;) {
        // A reset would wipe the sublibrary, status and dates the caller set, and each round needs
        // them again.
        ClearReplyErrors(record_);
        FillHeader(record_, word, library);
        record_.Msg().spare_flag[0] = '\0';
        if (Exchange(record_, library, false) != 0) break;
        // Each reply counts its own round, so the totals are summed: 100 found with "Y" and then
        // 40 without it give 140. If a later round fails, the totals still hold the rounds before
        // it, while the result reports the error.
        found_ += record_.Msg().no_found;
        changed_ += record_.Msg().no_changed;
        if (record_.Msg().spare_flag[0] != 'Y') break;
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0428::Check(RequestResult &out, const std::string &library) {
    return Send(out, "CHECK", library);
}

RequestResult RequestC0428::Change(RequestResult &out, const std::string &library) {
    return Send(out, "CHANGE", library);
}

// ---- C0413 ----

RequestResult RequestC0413::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence,
                                 const std::string &sortType) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0413Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    SetRequestField(m.sort_type, 20, sortType);
    if (Exchange(record_, library, false) == 0) {
        // Remembers the keys that were asked for, not those in the record, and only for a list
        // that arrived.
        docNumber_ = docNumber;
        itemSequence_ = itemSequence;
    }
    return ResultOf(out, record_);
}

// Gives the number as twelve digits, 4711 as "000000004711", a form BorrowerNumber reads back. A
// negative number is shown as zeros. The value is read from the record at the time of the call, so
// it changes with the next Send.
std::string RequestC0413::BorrowerId() const {
    char text[16];
    std::snprintf(text, sizeof text, "%012d", std::max(record_.Msg().bor_id, 0));
    return text;
}

// ---- C0469 ----

void RequestC0469Record::Reset() {
    RequestRecordBase::Reset();
    due_date = due_hour = new_due_date = new_due_hour = 0;
}

// The new due date and hour travel in the message's recall fields.
int RequestC0469Record::Pack() {
    C0469Message &m = Msg();
    PutNumberText(m.due_date, 8, due_date);
    PutNumberText(m.due_hour, 4, due_hour);
    PutNumberText(m.recall_due_date, 8, new_due_date);
    PutNumberText(m.recall_due_hour, 4, new_due_hour);
    // Put sends the record without a reset, so the file name of an earlier reply would otherwise
    // go out again.
    m.prtfile[0] = '\0';
    return RequestRecordBase::Pack();
}

int RequestC0469Record::Unpack() {
    int rc = RequestRecordBase::Unpack();
    const C0469Message &m = Msg();
    due_date = NumberText(m.due_date);
    due_hour = NumberText(m.due_hour);
    new_due_date = NumberText(m.recall_due_date);
    new_due_hour = NumberText(m.recall_due_hour);
    return rc;
}

RequestResult RequestC0469::Get(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence, int32_t recallMode) {
    record_.Reset();
    FillHeader(record_, "GET", library);
    C0469Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    m.spare_number = recallMode;
    // The return value is not needed, because no member is filled from this reply; the caller
    // reads the record and judges by the result.
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0469::Put(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence) {
    // Keeps the dates and other values that Get brought or the desk changed; only the header and
    // the two keys are written anew.
    ClearReplyErrors(record_);
    FillHeader(record_, "PUT", library);
    C0469Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    if (Exchange(record_, library, false) == 0) printFile_ = m.prtfile;
    return ResultOf(out, record_);
}

// ---- C0401 ----

RequestC0401Record::~RequestC0401Record() {
    // The record owns the line array, which Put allocates with MEM_Alloc. The pointer is cleared
    // so that nothing run later in the destruction meets freed memory.
    MEM_Free(Msg().lines);
    Msg().lines = nullptr;
}

namespace {

using PeriodLine = C0401Message::PeriodLine;

// An empty mode field becomes a blank, so a row holds a printable character and never a
// terminator. Number fields that are blank or not numeric become 0.
CalendarRow rowOf(const PeriodLine &l) {
    CalendarRow r;
    r.item_status = l.item_status;
    r.bor_status = l.bor_status;
    r.loan_mode = l.loan_type[0] != '\0' ? l.loan_type[0] : ' ';
    r.loan_days = NumberText(l.loan_period);
    r.loan_due_date = NumberText(l.loan_due_date);
    r.hour_mode = l.loan_hour_type[0] != '\0' ? l.loan_hour_type[0] : ' ';
    r.hour = NumberText(l.loan_hour_period);
    r.due_hour = NumberText(l.loan_due_hour);
    r.hold_mode = l.held_type[0] != '\0' ? l.held_type[0] : ' ';
    r.hold_days = NumberText(l.held_period);
    r.hold_due_date = NumberText(l.held_due_date);
    r.hold_hour_mode = l.held_hour_type[0] != '\0' ? l.held_hour_type[0] : ' ';
    r.hold_hour = NumberText(l.held_hour_period);
    r.hold_due_hour = NumberText(l.held_due_hour);
    return r;
}

// The reverse of rowOf. A number of 0 goes out as a field full of zeros, not as blanks, and rowOf
// reads it back as 0; a negative number also ends as 0.
void lineOf(const CalendarRow &r, PeriodLine &l) {
    SetRequestField(l.item_status, 2, r.item_status);
    SetRequestField(l.bor_status, 2, r.bor_status);
    SetRequestField(l.loan_type, 1, std::string(1, r.loan_mode));
    PutNumberText(l.loan_period, 8, r.loan_days);
    PutNumberText(l.loan_due_date, 8, r.loan_due_date);
    SetRequestField(l.loan_hour_type, 1, std::string(1, r.hour_mode));
    PutNumberText(l.loan_hour_period, 4, r.hour);
    PutNumberText(l.loan_due_hour, 4, r.due_hour);
    SetRequestField(l.held_type, 1, std::string(1, r.hold_mode));
    PutNumberText(l.held_period, 8, r.hold_days);
    PutNumberText(l.held_due_date, 8, r.hold_due_date);
    SetRequestField(l.held_hour_type, 1, std::string(1, r.hold_hour_mode));
    PutNumberText(l.held_hour_period, 4, r.hold_hour);
    PutNumberText(l.held_due_hour, 4, r.hold_due_hour);
}

} // namespace

RequestResult RequestC0401::Get(RequestResult &out, const std::string &library,
                                const std::string &sublibrary, int32_t date) {
    // Emptied before the exchange, so a failed Get leaves no rows of another sublibrary or date
    // that a following Put could send.
    rows_.clear();
    record_.Reset();
    FillHeader(record_, "GET", library);
    C0401Message &m = record_.Msg();
    SetRequestField(m.sub_library, 5, sublibrary);
    PutNumberText(m.today_date, 8, date);
    if (Exchange(record_, library, false) == 0) {
        sublibrary_ = m.sub_library;
        date_ = NumberText(m.today_date);
        // The pointer is tested because a reply may bring no lines, and the count in the message
        // is limited by kRows.
        for (int32_t i = 0; m.lines != nullptr && i < m.no_lines && i < kRows; ++i)
            rows_.push_back(rowOf(m.lines[i]));
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0401::Put(RequestResult &out, const std::string &library,
                                const std::string &sublibrary, int32_t date) {
    record_.Reset();
    FillHeader(record_, "PUT", library);
    C0401Message &m = record_.Msg();
    SetRequestField(m.sub_library, 5, sublibrary);
    PutNumberText(m.today_date, 8, date);
    // Rows past kRows are not sent; they stay in rows_.
    int32_t count = static_cast<int32_t>(std::min<size_t>(rows_.size(), kRows));
    if (count > 0) {
        m.lines = static_cast<PeriodLine *>(MEM_Alloc(sizeof(PeriodLine) * count));
        if (m.lines == nullptr) count = 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Gives each line a defined start, so nothing sent depends on what the allocated memory
        // held before.
        m.lines[i] = {};
        lineOf(rows_[static_cast<size_t>(i)], m.lines[i]);
    }
    m.no_lines = count;
    // Cleared before the exchange, so the row named by an earlier refusal is not reported again.
    errorIndex_ = 0;
    int32_t code = Exchange(record_, library, false);
    // A refusing reply may name the row it refused (Server answers a bad row with its message).
    if (code > 0) errorIndex_ = m.error_index;
    return ResultOf(out, record_);
}

// ---- C0411 ----

RequestResult RequestC0411::Send(RequestResult &out, const std::string &library,
                                 const std::string &borrowerId, const std::string &form,
                                 const RequestPrintParams &print) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0411Message &m = record_.Msg();
    SetPrintFields(m.print_id, m.printer_names, m.prtfile, print);
    // An id that is not a number becomes 0, and the request still goes out with it.
    m.id = BorrowerNumber(borrowerId);
    SetRequestField(m.form, 10, form);
    if (Exchange(record_, library, false) == 0) printFile_ = m.prtfile;
    return ResultOf(out, record_);
}
