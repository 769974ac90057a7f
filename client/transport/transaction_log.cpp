// TransactionLog (transaction_log.h).
#include "client/transport/transaction_log.h"

#include <cstdio>
#include <fstream>

#include "client/core/replace_file.h"

namespace {

constexpr size_t kLineMax = 999;
constexpr int kEntryMax = 996;

} // namespace

void TransactionLog::Append(const char *bytes, size_t length) {
    // With capacity 0 the loop below would never see its condition turn false and would pop from
    // an empty deque.
    if (capacity_ == 0) return;
    while (lines_.size() >= capacity_) lines_.pop_front();
    lines_.emplace_back(bytes, length);
}

// The pointer leads into the deque, so use it before the log is changed again.
const std::string *TransactionLog::GetLine(size_t index) const {
    return index < lines_.size() ? &lines_[index] : nullptr;
}

void TransactionLog::RemoveAt(size_t index) {
    if (index < lines_.size()) lines_.erase(lines_.begin() + static_cast<long>(index));
}

int TransactionLog::Load(const std::string &path) {
    // Cleared before the file is opened, so a failed load leaves an empty log, not the previous
    // entries.
    Clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) return -1;
    std::string line;
    while (std::getline(file, line)) {
        if (line.size() > kLineMax) line.resize(kLineMax);
        if (line.size() <= 4) continue;
        int n = 0;
        bool digits = true;
        for (int i = 0; i < 4; ++i) {
            if (line[i] < '0' || line[i] > '9') digits = false;
            n = n * 10 + (line[i] - '0');
        }
        // For a prefix with other characters n is meaningless, but it is dropped here before any
        // use.
        if (!digits || n < 1 || n > kEntryMax) continue;
        // "0002abcd" gives "ab"; "0005ab" gives "ab" followed by three blanks.
        std::string entry = line.substr(4, static_cast<size_t>(n));
        entry.resize(static_cast<size_t>(n), ' ');
        Append(entry.data(), entry.size());
    }
    return 0;
}

int TransactionLog::Save(const std::string &path) const {
    if (path.empty()) return -1;
    bool saved = ReplaceFileLocked(path, [this](std::string &content) {
        // The content handed in is discarded, as the deque holds the whole log.
        content.clear();
        char length[8];
        for (const std::string &entry : lines_) {
            // Only the written copy is cut to 996 bytes; the entry in memory stays whole. "abc" is
            // written as "0003abc".
            size_t n = entry.size() > static_cast<size_t>(kEntryMax) ? kEntryMax : entry.size();
            std::snprintf(length, sizeof length, "%04d", static_cast<int>(n));
            content += length;
            content.append(entry, 0, n);
            content += '\n';
        }
        return true;
    });
    return saved ? 0 : -1;
}
