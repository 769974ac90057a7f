/*
 * Sends one request per call and keeps what came back: a call resets the class's record, writes
 * the header and the key fields, exchanges the record with Server and reports through ResultOf.
 * C1503 and C1505 copy the check messages out whatever the exchange returned, while C1504 takes
 * its lines only after a success. C1506 and C9017 leave the reply in the record for the caller to
 * read, so it has to be used before the next call on the same object resets it.
 */
#include "client/requests/cataloguing/tree_object_requests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "client/requests/cataloguing/catalogue_support.h"

using cataloguing::CopyText;

namespace {

// A record key into its fields: the library (the first five characters, trailing blanks cut)
// and the nine digits after it.
void ReadRecordKey(const std::string &key, char *library, int32_t &number) {
    // For example "ABC  000000123" gives "ABC" and 123. A key of five characters or fewer gives
    // number 0, and strtol stops at the first character that is no digit; nine digits cannot
    // overflow an int32_t.
    SetRequestField(library, 5, key.substr(0, std::min<size_t>(key.size(), 5)));
    size_t n = std::strlen(library);
    while (n > 0 && library[n - 1] == ' ')
        library[--n] = '\0';
    std::string digits = key.size() > 5 ? key.substr(5, 9) : std::string();
    number = static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 10));
}

// A data area's text (up to its used length or a terminator) into a field of width + 1.
void CopyArea(char *field, size_t width, const DataBuffer &area) {
    // An area without data gives an empty field. The text is built from a counted number of bytes,
    // so the area needs no terminator; if it holds a zero byte, c_str() ends the copy there.
    size_t n = area.data != nullptr ? std::min<size_t>(area.length, width) : 0;
    std::string text(area.data != nullptr ? area.data : "", n);
    CopyText(field, width, text.c_str());
}

} // namespace

// ---- C1503 ----

RequestResult RequestC1503::Send(RequestResult &out, const std::string &library,
                                 const std::string &secondType, const std::string &secondRecord,
                                 const std::string &firstType, const std::string &firstRecord) {
    record_.Reset();
    FillHeader(record_, "", library);
    C1503Message &m = record_.Msg();
    // The parameters name the second record first, but the first record fills src and the second
    // dst; swapping them would turn the link round.
    ReadRecordKey(firstRecord, m.src_library, m.src_doc_number);
    SetRequestField(m.src_type, 10, firstType);
    ReadRecordKey(secondRecord, m.dst_library, m.dst_doc_number);
    SetRequestField(m.dst_type, 10, secondType);
    Exchange(record_, library, false);
    number_count_ = cataloguing::ReadCheckNumbers(m.check_codes, numbers_, kNumbers);
    CopyText(texts_, 2000, m.check_texts);
    return ResultOf(out, record_);
}

// ---- C1504 ----

RequestResult RequestC1504::Send(RequestResult &out, const std::string &library,
                                 const int32_t *numbers, int32_t count,
                                 const std::string &entries) {
    record_.Reset();
    // Emptied before the exchange, so that LineCount is 0 after a failure.
    lines_.clear();
    FillHeader(record_, "", library);
    C1504Message &m = record_.Msg();
    // 162 is the two-digit count and 40 numbers of four digits.
    SetRequestField(m.check_codes, 162, cataloguing::CheckNumbersField(numbers, count));
    SetRequestField(m.check_texts, 2000, entries);
    if (Exchange(record_, library, false) == 0) {
        // The clamp keeps a negative count from turning into a huge size. The slots must exist
        // before SplitLines writes into them, and the resize then cuts the list to what was split:
        // with no_lines 5 and three lines in the reply, LineCount is 3.
        int32_t n = std::clamp(m.no_lines, 0, 9999);
        lines_.assign(static_cast<size_t>(n), nullptr);
        lines_.resize(static_cast<size_t>(
            cataloguing::SplitLines(m.lines, nullptr, n, lines_.data(), n)));
    }
    return ResultOf(out, record_);
}

// ---- C1505 ----

RequestResult RequestC1505::Delete(RequestResult &out, const std::string &library,
                                   int32_t recordNumber, bool markOnly) {
    record_.Reset();
    FillHeader(record_, "", library);
    C1505Message &m = record_.Msg();
    m.doc_number = recordNumber;
    SetRequestField(m.mark_deleted, 1, markOnly ? "Y" : "N");
    Exchange(record_, library, false);
    CopyArea(codes_, 162, m.check_codes);
    // Read from the copy in codes_, because the message holds this field as a data area with its
    // own length; CheckField hands out the same copy.
    number_count_ = cataloguing::ReadCheckNumbers(codes_, numbers_, kNumbers);
    CopyArea(texts_, 2000, m.check_texts);
    CopyArea(positions_, 720, m.check_positions);
    CopyText(bib_base_, 20, m.bib_base);
    // Held to the 500 slots of affected_. Slots past the count keep what an earlier deletion left
    // there, so read only below AffectedCount.
    affected_count_ = std::clamp(m.no_deleted, 0, kRecords);
    for (int32_t i = 0; i < affected_count_; ++i) {
        affected_[i].record_number = m.deleted_doc_number[i];
        CopyText(affected_[i].library, 5, m.deleted_library[i]);
    }
    return ResultOf(out, record_);
}

std::string RequestC1505::CheckField() const { return codes_; }

// ---- C1506 ----

RequestResult RequestC1506::Send(RequestResult &out, const std::string &library,
                                 int32_t recordNumber) {
    record_.Reset();
    FillHeader(record_, "", library);
    record_.Msg().src_doc_number = recordNumber;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

int32_t RequestC1506::LineCount() const {
    // After a failure no rows count, whatever reply_no_lines holds.
    if (result_.error_code != 0) return 0;
    return std::clamp(record_.Msg().reply_no_lines, 0, kLines);
}

// ---- C9017 ----

C9017Message &RequestC9017::start(const char *action, int32_t recordNumber,
                                  const std::string &library) {
    // The reset keeps the file names of an earlier Update out of a later Props, which sets neither
    // pc_file nor ftp_file.
    record_.Reset();
    FillHeader(record_, action, library);
    C9017Message &m = record_.Msg();
    m.doc_number = recordNumber;
    return m;
}

RequestResult RequestC9017::Get(RequestResult &out, int32_t recordNumber,
                                const std::string &library) {
    start("", recordNumber, library);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC9017::Update(RequestResult &out, int32_t recordNumber,
                                   const std::string &library, const std::string &clientFile,
                                   const std::string &serverFile, const std::string &permission,
                                   const std::string &description) {
    C9017Message &m = start("UPDATE", recordNumber, library);
    SetRequestField(m.pc_file, 200, clientFile);
    SetRequestField(m.ftp_file, 200, serverFile);
    SetRequestField(m.permission, 1, permission);
    SetRequestField(m.urltext, 200, description);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC9017::Props(RequestResult &out, int32_t recordNumber,
                                  const std::string &library, const std::string &permission,
                                  const std::string &description) {
    C9017Message &m = start("PROPS", recordNumber, library);
    SetRequestField(m.permission, 1, permission);
    SetRequestField(m.urltext, 200, description);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC9017::Delete(RequestResult &out, int32_t recordNumber,
                                   const std::string &library) {
    start("DELETE", recordNumber, library);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}
