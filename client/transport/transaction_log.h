// The bounded list of one line per server call that the job manager shows, kept across starts
// in server_trans.log.
//
// server_trans.log, oldest entry first, one line per entry:
//   off  width  content
//     0      4  the entry's length n (1 to 996), decimal, zero-filled
//     4      n  the entry's bytes
//   then "\n". A line shorter than its length reads padded with blanks; a line whose length is
//   0, above 996 or not a number is skipped.
#pragma once

#include <deque>
#include <string>

class TransactionLog {
public:
    explicit TransactionLog(size_t capacity) : capacity_(capacity) {}
    /// Keeps a copy; when full, the oldest entry goes first.
    void Append(const char *bytes, size_t length);
    /// The entry (0 the oldest), null beyond the count.
    const std::string *GetLine(size_t index) const;
    size_t Count() const { return lines_.size(); }
    void RemoveAt(size_t index);
    void Clear() { lines_.clear(); }
    /// Clears, then reads the file: the newest capacity entries stay. 0, or -1 when it cannot
    /// be opened.
    int Load(const std::string &path);
    /// Replaces the file whole (a crash during the save keeps the old one). 0, or -1.
    int Save(const std::string &path) const;

private:
    size_t capacity_;
    std::deque<std::string> lines_;
};
