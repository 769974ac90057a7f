// The counter file: lock, tolerant reading, counting and writing back.
#include "server/interchange/web/cnt.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr int RECORD_SIZE = 10;

BioFile file;
bool locked = false;
std::vector<std::pair<char, long>> records;
// Accesses counted by this run and not yet written: the lock is held only while the file is
// read and written back, so they are added to what the file holds at the next unlock.
std::vector<std::pair<char, long>> pending;

void add(std::vector<std::pair<char, long>> &list, char letter, long n) {
    for (auto &r : list)
        if (r.first == letter) {
            r.second += n;
            return;
        }
    list.emplace_back(letter, n);
}
char formatted[TXT_RESULT_MAX + 1];

int fail(int line, const char *value) {
    ERR_Appl(__FILE__, "CNT_Lock", line, WWW_ERR_COUNTER, value);
    return WWW_ERR_COUNTER;
}

char libraryLetter() { return WWW_Library()[0]; }

bool capital(char c) { return c >= 'A' && c <= 'Z'; }

void parse(const std::string &bytes) {
    records.clear();
    int digits = 0;
    for (char c : bytes) {
        if (capital(c)) {
            records.emplace_back(c, 0);
            digits = 0;
        } else if (c >= '0' && c <= '9' && !records.empty() && digits < 9) {
            records.back().second = records.back().second * 10 + (c - '0');
            ++digits;
        }
    }
}

} // namespace

int CNT_Lock() {
    const char *path = PAR_GetString(PAR_MAINSET, "WebApp", "Counter");
    if (path[0] == 0) return fail(__LINE__, "OPEN");
    BIO_Init(&file);
    if (BIO_SHOpen(&file, path, 'R', 'B', 0) != 0 && BIO_SHOpen(&file, path, 'C', 'B', 0) != 0)
        return fail(__LINE__, "OPEN");
    if (BIO_LSetPos(&file, 0, 'B') < 0) {
        BIO_LClose(&file);
        return fail(__LINE__, "SEEK");
    }
    if (BIO_LLock(&file, 1) != 0) {
        BIO_LClose(&file);
        return fail(__LINE__, "LOCK");
    }
    std::string bytes;
    try {
        char piece[4096];
        int n;
        while ((n = BIO_LRead(&file, piece, sizeof piece)) > 0) bytes.append(piece, static_cast<size_t>(n));
        if (bytes.empty()) {
            // A new file gets the current library's record; it is written under the lock, so
            // a run that created the file at the same time cannot overwrite counted accesses.
            char first[RECORD_SIZE + 1];
            std::snprintf(first, sizeof first, "%c%09ld", libraryLetter(), 0L);
            BIO_LSetPos(&file, 0, 'B');
            BIO_LWrite(&file, first, RECORD_SIZE);
            bytes.assign(first, RECORD_SIZE);
        }
        parse(bytes);
    } catch (...) {
        BIO_LClose(&file);
        ERR_Appl(__FILE__, "CNT_Lock", __LINE__, WWW_ERR_MEMORY, nullptr);
        return WWW_ERR_MEMORY;
    }
    locked = true;
    return 0;
}

int CNT_Unlock() {
    if (!locked) return 0;
    if (BIO_LSetPos(&file, 0, 'B') < 0) {
        ERR_Appl(__FILE__, "CNT_Unlock", __LINE__, WWW_ERR_COUNTER, "SEEK");
        return WWW_ERR_COUNTER;
    }
    for (const auto &p : pending) add(records, p.first, p.second);
    pending.clear();
    std::string out;
    for (const auto &r : records) {
        char rec[24];
        std::snprintf(rec, sizeof rec, "%c%09ld", r.first, r.second % 1000000000L);
        out.append(rec, RECORD_SIZE);
    }
    // The records stay as written: a page of the run shows the count as of its session's
    // reading, with what the run counted since.
    if (!out.empty()) BIO_LWrite(&file, out.data(), static_cast<int>(out.size()));
    // Bytes behind the records (passed over when read) would be read again next time.
    if (!out.empty() && ftruncate(file.descriptor, static_cast<off_t>(out.size())) != 0) {
    }
    BIO_LSetPos(&file, 0, 'B');
    BIO_LUnlock(&file, 1);
    BIO_LClose(&file);
    locked = false;
    return 0;
}

int CNT_Access() {
    char letter = libraryLetter();
    if (!capital(letter)) return 0;
    add(pending, letter, 1);
    return 0;
}

int CNT_FrmCounter(const char **out) {
    *out = nullptr;
    std::string format = TXT_Get(250);
    if (format.empty()) {
        ERR_Appl(__FILE__, "CNT_FrmCounter", __LINE__, WWW_ERR_COUNTFMT, "COUNTER");
        return WWW_ERR_COUNTFMT;
    }
    int places = 0;
    for (size_t at = format.find("%c"); at != std::string::npos; at = format.find("%c", at + 2))
        ++places;
    if (places == 0) {
        ERR_Appl(__FILE__, "CNT_FrmCounter", __LINE__, WWW_ERR_COUNTPH, "COUNTER");
        return WWW_ERR_COUNTPH;
    }
    long count = 0;
    char letter = libraryLetter();
    if (capital(letter)) {
        for (const auto &r : records)
            if (r.first == letter) count = r.second;
        for (const auto &p : pending)
            if (p.first == letter) count += p.second;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09ld", count % 1000000000L);
    std::string result;
    if (places >= 6 && places <= 9) {
        size_t next = static_cast<size_t>(9 - places);
        for (size_t i = 0; i < format.size(); ++i) {
            if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'c') {
                char c = digits[next++];
                result += (c >= '0' && c <= '9') ? c : '0';
                ++i;
            } else {
                result += format[i];
            }
        }
    }
    std::snprintf(formatted, sizeof formatted, "%s", result.c_str());
    *out = formatted;
    return 0;
}
