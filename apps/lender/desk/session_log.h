// The desk's session logs: a ring of fixed-width text records in memory, bounded by its
// capacity, kept in one file per library. The loan log holds 179-character loan records, the
// return log 203-character return records; texts are left-justified and blank-padded, numbers
// zero-padded (a number longer than its field keeps its leftmost digits).
//
// File: one record a line, "%04d" of its length, the record byte for byte, CR LF; the oldest
// first. On reading, a CR before the LF is dropped, so files written with either line end load.
//
// Loan record (179):   0 barcode 30 | 30 document 9 | 39 sequence 6 | 45 patron id 12 |
//                      57 title 10 | 67 name 100 | 167 date YYYYMMDD 8 | 175 time HHMM 4
// Return record (203): 0 barcode 30 | 30 document 9 | 39 sequence 6 | 45 patron id 12 |
//                      57 proxy id 12 | 69 title 10 | 79 name 100 | 179 returned date 8 |
//                      187 returned hour 4 | 191 due date 8 | 199 due hour 4
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

class SessionLog {
public:
    static constexpr int kDefaultCapacity = 400;
    static constexpr int kMaxCapacity = 5000;
    static constexpr size_t kMaxLine = 999;     // longer lines are read cut to this
    static constexpr int kMaxRecord = 996;      // kMaxLine less the length prefix

    /// A capacity outside 1 to 5000 gives 400.
    explicit SessionLog(int capacity);
    virtual ~SessionLog() = default;

    int Capacity() const { return capacity_; }
    int Count() const { return int(records_.size()); }
    /// Appends a record; when the ring is full the oldest record goes first.
    void Append(const char *bytes, size_t length);
    /// Removes the record at index (0 the oldest); out-of-range indexes are ignored.
    void RemoveAt(int index);
    /// The record at index, or null when the index is not below the count.
    const std::string *Get(int index) const;
    void Clear() { records_.clear(); }
    /// Empties the ring and reads the file: 0, or -1 when it cannot be opened. Lines of at most
    /// 4 characters and lengths outside 1 to 996 are skipped; a short line is blank-padded.
    int Load(const std::string &path);
    /// Writes the ring to a temporary file beside path (mode 0600) and renames it over path:
    /// 0, or -1 when it cannot be written (the old file then stays as it was).
    int Save(const std::string &path) const;

private:
    int capacity_;
    std::deque<std::string> records_;
};

/// The fields of a loan record, as GetLoanRecord gives them back.
struct LoanLogFields {
    std::string barcode, patronId, title, name;
    long document = 0, sequence = 0, date = 0, time = 0;
};

/// The fields of a return record, as GetReturnRecord gives them back.
struct ReturnLogFields {
    std::string barcode, patronId, proxyId, title, name;
    long document = 0, sequence = 0, returnedDate = 0, returnedHour = 0, dueDate = 0, dueHour = 0;
};

class LoanLog : public SessionLog {
public:
    static constexpr size_t kRecordLength = 179;
    explicit LoanLog(int capacity) : SessionLog(capacity), selected(size_t(Capacity()), 0) {}
    void AddLoanRecord(const std::string &barcode, const std::string &patronId, const std::string &title,
                       const std::string &name, long document, long sequence, long date, long time);
    /// The record at index with its fields into *fields when given; null past the count.
    const std::string *GetLoanRecord(int index, LoanLogFields *fields) const;
    /// The rows the loan history view has selected (its buffer, one slot per record).
    std::vector<int> selected;
};

class ReturnLog : public SessionLog {
public:
    static constexpr size_t kRecordLength = 203;
    explicit ReturnLog(int capacity) : SessionLog(capacity), selected(size_t(Capacity()), 0) {}
    void AddReturnRecord(const std::string &barcode, const std::string &patronId, const std::string &proxyId,
                         const std::string &title, const std::string &name, long document, long sequence,
                         long returnedDate, long returnedHour, long dueDate, long dueHour);
    const std::string *GetReturnRecord(int index, ReturnLogFields *fields) const;
    std::vector<int> selected;
};
