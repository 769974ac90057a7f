/*
 * Sends the requests that lend and return items and read or change loan dates, and keeps the
 * dates, flags and lines of their replies. Codes 0 and 20 are both taken as replies with usable
 * fields; after any other code the members keep their earlier values, so callers go by the result
 * first. Single fields come from the decoded message, most line lists from the raw reply. C0445
 * and C0440 work on a record that lasts between calls: Get loads it, and the later changes send it
 * again with new values, so the order of calls matters.
 */
#include "client/requests/circulation/loan_requests.h"

#include <cstring>

namespace {

// Wire offsets of the reply lists (header included).
constexpr int32_t kC0441LoanLines = 11139;
// The loan lines have 2000 characters of room: 11139 + 2000 = 13139, where the error lines start.
constexpr int32_t kC0441ErrorLines = 13139;
constexpr int32_t kC0445DataLines = 2470;
// The same room as in C0441: 2470 + 2000 = 4470.
constexpr int32_t kC0445ErrorLines = 4470;
constexpr int32_t kC0440DataLines = 2614;
// Here the data lines have 10000 characters, 2614 + 10000 = 12614, so the room passed to
// SplitEntries differs from that of C0445.
constexpr int32_t kC0440ErrorLines = 12614;
// Most entries a list keeps: one line a list field can hold at the least (five characters).
constexpr int32_t kLinesRoom = 2000;

// With 20 the error lines, flags and permission mark are stored just as with 0; the caller still
// learns the code through the result.
bool takesReply(int32_t code) { return code == 0 || code == 20; }

// A template because C0441 and C0442 pass line entries of different message types. The count comes
// from the reply, so room bounds it: with room for 20 a count of 25 gives 20 flags, and a negative
// count gives none.
template <class Entry>
std::vector<CirculationFlag> flagsOf(const Entry *lines, int32_t room, int32_t count) {
    std::vector<CirculationFlag> flags;
    for (int32_t i = 0; i < count && i < room; ++i)
        flags.push_back({lines[i].flag_name, lines[i].flag_val, lines[i].flag_code,
                         lines[i].flag_text});
    return flags;
}

// Looks up a flag by name; the first match decides and later ones of that name are ignored. Text
// and code are handed out even if the value isn't "Y", so a false result with a text means the
// flag is there but not set. Both pointers may be null.
bool hasFlag(const std::vector<CirculationFlag> &flags, const std::string &name,
             std::string *text, std::string *code) {
    // Emptied before the search, so an unknown name doesn't leave the caller's old text standing.
    if (text != nullptr) text->clear();
    if (code != nullptr) code->clear();
    for (const CirculationFlag &f : flags) {
        if (f.name != name) continue;
        if (text != nullptr) *text = f.text;
        if (code != nullptr) *code = f.code;
        return f.value == "Y";
    }
    return false;
}

} // namespace

// ---- C0441 ----

RequestResult RequestC0441::Send(RequestResult &out, const std::string &library,
                                 const std::string &borrowerId, const std::string &barcode,
                                 bool override) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0441Message &m = record_.Msg();
    m.id = BorrowerNumber(borrowerId);
    SetRequestField(m.barcode, 30, barcode);
    m.loan_days = 0;
    SetRequestField(m.force, 1, override ? "Y" : "N");
    // The list belongs to the object, not to the call: it goes out with each Send until
    // ClearOverrides empties it.
    SetRequestField(m.buf_error, OverrideList::kLength, overrides_.Text());
    int32_t received = 0;
    if (takesReply(Exchange(record_, library, false, received))) {
        // Borrower and barcode are kept as the caller gave them, while the document number and
        // item sequence come from the reply.
        borrowerId_ = borrowerId;
        barcode_ = barcode;
        docNumber_ = m.doc_number;
        itemSequence_ = m.item_sequence;
        overPermission_ = m.over_permission[0] == 'Y';
        const char *wire = record_.Wire();
        loanLines_ = SplitEntries(wire, kC0441LoanLines, 2000, received, m.no_loan_lines,
                                  kLinesRoom);
        // 10000 characters at five to the shortest line make 2000 entries, which is where
        // kLinesRoom comes from.
        errorLines_ = SplitEntries(wire, kC0441ErrorLines, 10000, received, m.no_error_lines,
                                   kLinesRoom);
        flags_ = flagsOf(m.flag_line, 20, m.no_flags);
    }
    return ResultOf(out, record_);
}

bool RequestC0441::HasFlag(const std::string &name, std::string *text, std::string *code) const {
    return hasFlag(flags_, name, text, code);
}

void RequestC0441::ClearOverrides() {
    overrides_.Clear();
    // The count is stored beside the list, so whatever changes overrides_ has to set it as well.
    overrideCount_ = 0;
}

void RequestC0441::MergeOverrides(const OverrideList &other) {
    overrides_.Merge(other);
    // Read from the merged list and not added up from the two, so it matches what Merge really
    // kept.
    overrideCount_ = overrides_.Count();
}

// ---- C0442 ----

RequestResult RequestC0442::Send(RequestResult &out, const std::string &library,
                                 const std::string &barcode, bool override, int32_t returnDate,
                                 int32_t returnHour) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0442Message &m = record_.Msg();
    SetRequestField(m.barcode, 30, barcode);
    SetRequestField(m.override, 1, override ? "Y" : "N");
    PutNumberText(m.returned_date, 8, returnDate);
    PutNumberText(m.returned_hour, 4, returnHour);
    // No received count is asked for, since this reply is read from the decoded message alone.
    int32_t code = Exchange(record_, library, false);
    // The two codes part here: 20 brings only the flags, while borrower and item lines are
    // replaced on 0 alone. After a 20 these two still belong to an earlier return.
    if (takesReply(code)) flags_ = flagsOf(m.flag_line, 30, m.no_flags);
    if (code == 0) {
        borrowerId_ = m.id;
        // A reply without item lines can leave the pointer null, and a std::string must not be
        // built from null. The copy also keeps the text independent of the record, which the next
        // call resets.
        itemLines_ = m.item_lines.data != nullptr ? std::string(m.item_lines.data) : "";
    }
    return ResultOf(out, record_);
}

bool RequestC0442::HasFlag(const std::string &name, std::string *text, std::string *code) const {
    return hasFlag(flags_, name, text, code);
}

// ---- C0445 ----

RequestResult RequestC0445::Send(RequestResult &out, const char *word, bool reset,
                                 const std::string &library, int32_t docNumber,
                                 int32_t itemSequence, int32_t lineNumber, int32_t borrower,
                                 int32_t dueDate, int32_t dueHour, const char *override) {
    // GET and CHECK start from a blank record. The other words keep the loaded one and drop only
    // the errors of the last reply, because Put, Auto, ForceAuto and Extend take values from it.
    if (reset)
        record_.Reset();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, word, library);
    C0445Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    m.line_number = lineNumber;
    m.id = borrower;
    PutNumberText(m.due_date, 8, dueDate);
    PutNumberText(m.due_hour, 4, dueHour);
    // Extend alone passes "Y" or "N"; the other words leave this field empty.
    SetRequestField(m.override, 1, override);
    // Goes out with every action word, so a list stored by an Auto or ForceAuto call is sent again
    // by later calls while it stays in overrides_.
    SetRequestField(m.override_list, OverrideList::kLength, overrides_.Text());
    int32_t received = 0;
    if (takesReply(Exchange(record_, library, false, received))) {
        docNumber_ = docNumber;
        itemSequence_ = itemSequence;
        // Read back after the exchange, so these are the date and hour of the reply, which may
        // differ from those asked for.
        dueDate_ = NumberText(m.due_date);
        dueHour_ = NumberText(m.due_hour);
        overPermission_ = m.over_permission[0] == 'Y';
        // This is the number the reply states; errorLines_ can hold fewer, as its split is bounded
        // by the bytes received and by kLinesRoom.
        errorCount_ = m.no_error_lines;
        const char *wire = record_.Wire();
        dataLines_ = SplitEntries(wire, kC0445DataLines, 2000, received, m.no_lines, kLinesRoom);
        errorLines_ = SplitEntries(wire, kC0445ErrorLines, 10000, received, m.no_error_lines,
                                   kLinesRoom);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0445::Get(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence) {
    return Send(out, "GET", true, library, docNumber, itemSequence, 0, 0, 0, 0, "");
}

RequestResult RequestC0445::Put(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence, int32_t dueDate,
                                int32_t dueHour) {
    // Line number and borrower come from the record, so a call that loaded this loan, normally
    // Get, has to come first. They are passed by value, and Send can therefore write to the same
    // record.
    const C0445Message &m = record_.Msg();
    return Send(out, "PUT", false, library, docNumber, itemSequence, m.line_number, m.id,
                dueDate, dueHour, "");
}

RequestResult RequestC0445::Auto(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence, int32_t dueDate,
                                 int32_t dueHour, int32_t lineNumber) {
    // Unlike Put, the caller chooses the line number; the borrower still comes from the record
    // loaded before.
    return Send(out, "AUTO", false, library, docNumber, itemSequence, lineNumber,
                record_.Msg().id, dueDate, dueHour, "");
}

namespace {

// The first count codes of a caller's list.
OverrideList firstCodes(const OverrideList &list, int32_t count) {
    // Builds the list's text form, a two-digit count and then four characters a code, and has
    // FromText read it. A count of 0 or less gives an empty list, one above list.Count() the whole
    // list.
    OverrideList kept;
    std::string text = "00";
    for (int32_t i = 0; i < count && i < list.Count(); ++i)
        text += list.Code(i);
    // Three codes make a text of 2 + 12 = 14 characters, and (14 - 2) / 4 = 3 puts "03" in front.
    // The two digits are written singly, 12 as '1' and '2', and the rest is filled with '0' up to
    // kLength.
    size_t codes = (text.size() - 2) / 4;
    text[0] = static_cast<char>('0' + codes / 10);
    text[1] = static_cast<char>('0' + codes % 10);
    return OverrideList::FromText(text + std::string(OverrideList::kLength - text.size(), '0'));
}

} // namespace

RequestResult RequestC0445::Auto(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence, int32_t dueDate,
                                 int32_t dueHour, int32_t lineNumber,
                                 const OverrideList &overrides, int32_t count) {
    // Replaces the stored list, it doesn't add to it. This has to happen before the call below,
    // since Send takes the codes from overrides_.
    overrides_ = firstCodes(overrides, count);
    return Auto(out, library, docNumber, itemSequence, dueDate, dueHour, lineNumber);
}

RequestResult RequestC0445::ForceAuto(RequestResult &out, const std::string &library,
                                      int32_t docNumber, int32_t itemSequence, int32_t dueDate,
                                      int32_t dueHour, int32_t lineNumber) {
    // Differs from Auto in the action word only; the override field stays empty here too.
    return Send(out, "FORCE-AUTO", false, library, docNumber, itemSequence, lineNumber,
                record_.Msg().id, dueDate, dueHour, "");
}

RequestResult RequestC0445::ForceAuto(RequestResult &out, const std::string &library,
                                      int32_t docNumber, int32_t itemSequence, int32_t dueDate,
                                      int32_t dueHour, int32_t lineNumber,
                                      const OverrideList &overrides, int32_t count) {
    overrides_ = firstCodes(overrides, count);
    return ForceAuto(out, library, docNumber, itemSequence, dueDate, dueHour, lineNumber);
}

namespace {

// The document number and item sequence of a 15-digit key (0 and 0 for another text).
void splitKey(const std::string &key, int32_t &docNumber, int32_t &itemSequence) {
    // Both are set to 0 first, so the early returns below leave 0 and 0 and never half a key.
    docNumber = itemSequence = 0;
    // A longer key is accepted, and what follows its first 15 characters is ignored.
    if (key.size() < 15) return;
    for (size_t i = 0; i < 15; ++i)
        if (key[i] < '0' || key[i] > '9') return;
    // "000000123000010" gives document 123 and item sequence 10. Nine digits reach 999999999 at
    // most, which fits an int32_t.
    docNumber = NumberText(key.substr(0, 9).c_str());
    itemSequence = NumberText(key.substr(9, 6).c_str());
}

} // namespace

RequestResult RequestC0445::AutoByKey(RequestResult &out, const std::string &library,
                                      const std::string &key, int32_t dueDate, int32_t dueHour,
                                      int32_t lineNumber) {
    int32_t doc = 0, sequence = 0;
    // The outcome isn't tested: a key that can't be split goes out as document 0, item 0.
    splitKey(key, doc, sequence);
    return Auto(out, library, doc, sequence, dueDate, dueHour, lineNumber);
}

RequestResult RequestC0445::ForceAutoByKey(RequestResult &out, const std::string &library,
                                           const std::string &key, int32_t dueDate,
                                           int32_t dueHour, int32_t lineNumber) {
    int32_t doc = 0, sequence = 0;
    splitKey(key, doc, sequence);
    return ForceAuto(out, library, doc, sequence, dueDate, dueHour, lineNumber);
}

RequestResult RequestC0445::Extend(RequestResult &out, const std::string &library,
                                   int32_t docNumber, int32_t itemSequence, int32_t dueDate,
                                   int32_t dueHour, bool override) {
    // Like Put, it relies on the line number and borrower that an earlier call left in the record.
    const C0445Message &m = record_.Msg();
    return Send(out, "EXTEND", false, library, docNumber, itemSequence, m.line_number, m.id,
                dueDate, dueHour, override ? "Y" : "N");
}

RequestResult RequestC0445::Check(RequestResult &out, const std::string &library,
                                  const std::string &borrowerId) {
    // Asks about a borrower without an item. It resets the record, and an accepted reply sets the
    // stored item key to 0, so a Put for a loan loaded earlier needs a new Get.
    return Send(out, "CHECK", true, library, 0, 0, 0, BorrowerNumber(borrowerId), 0, 0, "");
}

// ---- C0440 ----

RequestResult RequestC0440::Send(RequestResult &out, const char *word,
                                 const std::string &library, int32_t docNumber,
                                 int32_t itemSequence, int32_t newDate, int32_t newHour) {
    // Doesn't clear the record itself: Get resets it fully, Put only drops the old errors, and
    // each must do so before it comes here.
    FillHeader(record_, word, library);
    C0440Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    PutNumberText(m.new_date, 8, newDate);
    PutNumberText(m.new_hour, 4, newHour);
    int32_t received = 0;
    if (takesReply(Exchange(record_, library, false, received))) {
        docNumber_ = docNumber;
        itemSequence_ = itemSequence;
        // Taken from the reply, while the item key above is the caller's.
        newDate_ = NumberText(m.new_date);
        newHour_ = NumberText(m.new_hour);
        overPermission_ = m.over_permission[0] == 'Y';
        const char *wire = record_.Wire();
        dataLines_ = SplitEntries(wire, kC0440DataLines, 10000, received, m.no_lines,
                                  kLinesRoom);
        errorLines_ = SplitEntries(wire, kC0440ErrorLines, 10000, received, m.no_error_lines,
                                   kLinesRoom);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0440::Get(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence) {
    // The full reset keeps fields of the loan handled before out of this request; date and hour go
    // as 0 because GET only reads.
    record_.Reset();
    return Send(out, "GET", library, docNumber, itemSequence, 0, 0);
}

RequestResult RequestC0440::Put(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence, int32_t newDate,
                                int32_t newHour) {
    // A full reset here would lose what Get loaded. Only the errors of the last reply go, so they
    // can't be taken for those of this change.
    ClearReplyErrors(record_);
    return Send(out, "PUT", library, docNumber, itemSequence, newDate, newHour);
}
