// The desk's session logs (session_log.h).
#include "apps/lender/desk/session_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "client/core/replace_file.h"

namespace {

// A text at its width: cut, blank-padded.
void PutText(std::string &record, size_t at, size_t width, const std::string &text) {
    // The replacement has exactly the field's width, so the record keeps its length and later
    // offsets still hold. At width 5, "AB" becomes "AB" and three blanks; at width 10, a text of
    // 12 characters is cut to 10 and gets no blanks.
    record.replace(at, width, text.substr(0, width) + std::string(width - std::min(width, text.size()), ' '));
}

// A number at its width, zero-padded; a longer one keeps its leftmost digits.
void PutNumber(std::string &record, size_t at, size_t width, long value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*ld", int(width), value);
    // At width 4, 930 is stored as "0930", while 12345 would be stored as "1234".
    record.replace(at, width, std::string(digits).substr(0, width));
}

// Strips the padding PutText added, so blanks that ended the original text are lost too; leading
// blanks stay. The record must reach at least to the offset, or substr throws, which is why the
// readers resize first.
std::string TextAt(const std::string &record, size_t at, size_t width) {
    std::string text = record.substr(at, width);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

long NumberAt(const std::string &record, size_t at, size_t width) {
    // The number is cut out before parsing because numeric fields touch: document "000000012" is
    // followed directly by the sequence "000003", and strtol would run on into it.
    return std::strtol(record.substr(at, width).c_str(), nullptr, 10);  // all blank: 0
}

}  // namespace

// The capacity is at least 1 after this, which Append relies on: with 0 its loop would pop from an
// empty ring.
SessionLog::SessionLog(int capacity)
    : capacity_(capacity >= 1 && capacity <= kMaxCapacity ? capacity : kDefaultCapacity) {}

// Once the ring is full, each append moves every remaining record down one index, so an index kept
// from before then names the next newer record. A null pointer is ignored before anything is
// dropped.
void SessionLog::Append(const char *bytes, size_t length) {
    if (!bytes) return;
    while (int(records_.size()) >= capacity_) records_.pop_front();
    records_.emplace_back(bytes, length);
}

// Later records move down by one, so several removals by index must run from the highest to the
// lowest.
void SessionLog::RemoveAt(int index) {
    if (index >= 0 && index < Count()) records_.erase(records_.begin() + index);
}

// The pointer leads into the ring itself; don't keep it past a call that removes or drops records.
const std::string *SessionLog::Get(int index) const {
    return index >= 0 && index < Count() ? &records_[size_t(index)] : nullptr;
}

// The ring is emptied before the file is read, so after -1 it is empty, not as it was. Lines go
// through Append, so a file of 500 records read into a capacity of 400 leaves the last 400.
int SessionLog::Load(const std::string &path) {
    Clear();
    std::string content;
    if (!ReadWholeFile(path, content)) return -1;
    std::istringstream in(content);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxLine) line.resize(kMaxLine);
        if (line.size() <= 4) continue;
        // Just the first four characters are parsed, since the barcode's digits may follow
        // directly. A prefix that is no number gives 0 and the line is skipped.
        long length = std::strtol(line.substr(0, 4).c_str(), nullptr, 10);
        if (length < 1 || length > kMaxRecord) continue;
        std::string record = line.substr(4, size_t(length));
        // The prefix decides the length, not the line: after "0179", 170 characters get 9 blanks,
        // and 190 are cut to 179.
        record.resize(size_t(length), ' ');
        Append(record.data(), record.size());
    }
    return 0;
}

int SessionLog::Save(const std::string &path) const {
    // The logs hold patron ids and names: a new file is the user's alone.
    int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The open serves only to create the file with its mode. It fails when the file already
    // exists, which is no error here; the result of the save rests on the replacement below.
    if (made >= 0) ::close(made);
    std::string content;
    for (const std::string &record : records_) {
        char prefix[8];
        // The remainder keeps the prefix four digits wide, as Load expects; a loan record gets
        // "0179".
        std::snprintf(prefix, sizeof prefix, "%04d", int(record.size()) % 10000);
        content += prefix + record + "\r\n";
    }
    // The old content is overwritten, not merged: the ring alone decides what the file holds.
    bool saved = ReplaceFileLocked(path, [&](std::string &old) {
        old = content;
        return true;
    });
    if (!saved) return -1;
    ::chmod(path.c_str(), 0600);
    return 0;
}

// Each field starts where the one before ends, up to 175 + 4 = 179. Offsets and widths must match
// GetLoanRecord, and a change to them would misread files already saved.
void LoanLog::AddLoanRecord(const std::string &barcode, const std::string &patronId, const std::string &title,
                            const std::string &name, long document, long sequence, long date, long time) {
    std::string record(kRecordLength, ' ');
    PutText(record, 0, 30, barcode);
    PutNumber(record, 30, 9, document);
    PutNumber(record, 39, 6, sequence);
    PutText(record, 45, 12, patronId);
    PutText(record, 57, 10, title);
    PutText(record, 67, 100, name);
    PutNumber(record, 167, 8, date);
    PutNumber(record, 175, 4, time);
    Append(record.data(), record.size());
}

const std::string *LoanLog::GetLoanRecord(int index, LoanLogFields *fields) const {
    const std::string *found = Get(index);
    if (!found || !fields) return found;
    std::string record = *found;
    // A record loaded from a file may be shorter than the layout. Padding a copy lets each offset
    // be read, with missing numbers coming back as 0, and leaves the stored record unchanged.
    record.resize(kRecordLength, ' ');
    fields->barcode = TextAt(record, 0, 30);
    fields->document = NumberAt(record, 30, 9);
    fields->sequence = NumberAt(record, 39, 6);
    fields->patronId = TextAt(record, 45, 12);
    fields->title = TextAt(record, 57, 10);
    fields->name = TextAt(record, 67, 100);
    fields->date = NumberAt(record, 167, 8);
    fields->time = NumberAt(record, 175, 4);
    return found;
}

// The layout follows the loan record up to the patron id; the proxy id then shifts title, name and
// dates by 12, and the due date and hour add another 12, giving 203. GetReturnRecord reads the
// same offsets.
void ReturnLog::AddReturnRecord(const std::string &barcode, const std::string &patronId,
                                const std::string &proxyId, const std::string &title, const std::string &name,
                                long document, long sequence, long returnedDate, long returnedHour, long dueDate,
                                long dueHour) {
    std::string record(kRecordLength, ' ');
    PutText(record, 0, 30, barcode);
    PutNumber(record, 30, 9, document);
    PutNumber(record, 39, 6, sequence);
    PutText(record, 45, 12, patronId);
    PutText(record, 57, 12, proxyId);
    PutText(record, 69, 10, title);
    PutText(record, 79, 100, name);
    PutNumber(record, 179, 8, returnedDate);
    PutNumber(record, 187, 4, returnedHour);
    PutNumber(record, 191, 8, dueDate);
    PutNumber(record, 199, 4, dueHour);
    Append(record.data(), record.size());
}

// Without a fields pointer this is a plain Get. The returned pointer is to the stored record, not
// to the padded copy the fields are read from.
const std::string *ReturnLog::GetReturnRecord(int index, ReturnLogFields *fields) const {
    const std::string *found = Get(index);
    if (!found || !fields) return found;
    std::string record = *found;
    record.resize(kRecordLength, ' ');
    fields->barcode = TextAt(record, 0, 30);
    fields->document = NumberAt(record, 30, 9);
    fields->sequence = NumberAt(record, 39, 6);
    fields->patronId = TextAt(record, 45, 12);
    fields->proxyId = TextAt(record, 57, 12);
    fields->title = TextAt(record, 69, 10);
    fields->name = TextAt(record, 79, 100);
    fields->returnedDate = NumberAt(record, 179, 8);
    fields->returnedHour = NumberAt(record, 187, 4);
    fields->dueDate = NumberAt(record, 191, 8);
    fields->dueHour = NumberAt(record, 199, 4);
    return found;
}
