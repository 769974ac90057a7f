// Job log: entries of a ring file, numbered by a sequence-counter file (layouts in job.h).
#include "server/dictionary/job.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <unistd.h>

#include "server/dictionary/ctx.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/foundation/counter_file.h"

namespace {

// Keeps a history of batch jobs in a binary ring file through one process-wide record, gLog, which
// holds the paths, the descriptor and the state. JOB_Init has to open the file before entries can
// be written or read. JOB_Open takes a number from the sequence file and writes a running entry,
// which JOB_Close later completes in place. Reading goes through JOB_Get; the two stepping
// functions reach it by way of step, which works out the neighbouring number first.
enum class LogState { NotSetUp, NoFile, Open };

struct JobLog {
    LogState state = LogState::NotSetUp;
    std::string logPath;
    std::string seqPath;
    BioFile file{BIO_NO_FD, nullptr, {}};
};

JobLog gLog;

int32_t maxJobNo() {
    int n = PAR_GetInt(COMM.config_set, "Limits", "MaxJobNo");
    return n > 0 ? n : JOB_DEFAULT_MAX;
}

// Reads or writes exactly n bytes at offset; false on any shortfall.
// Entries are read and written at their position in one call (pread/pwrite): the descriptor's
// offset is shared with forked processes, so a seek followed by a write could land elsewhere.
bool readAt(BioFile *f, int64_t offset, void *buffer, int n) {
    auto *p = static_cast<char *>(buffer);
    while (n > 0) {
        ssize_t got = pread(f->descriptor, p, static_cast<size_t>(n), offset);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the end of the file, so an entry beyond it counts as unreadable, not as
        // empty.
        if (got <= 0) return false;
        // A short read goes on where it stopped: after 20 of 36 bytes the next call asks for 16
        // bytes at offset + 20.
        p += got;
        offset += got;
        n -= static_cast<int>(got);
    }
    return true;
}

bool writeAt(BioFile *f, int64_t offset, const void *data, int n) {
    auto *p = static_cast<const char *>(data);
    while (n > 0) {
        ssize_t put = pwrite(f->descriptor, p, static_cast<size_t>(n), offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        offset += put;
        n -= static_cast<int>(put);
    }
    return true;
}

// ---- Entries ----

int64_t entryOffset(int32_t jobNo) {
    // Widened before the multiplication so that the product is 64-bit. Job 1 starts at byte 0, job
    // 3 at byte 72; callers must rule out numbers below 1, which would give a negative offset.
    return static_cast<int64_t>(jobNo - 1) * JOB_ENTRY_SIZE;
}

// A name into its 10-byte field, zero-padded; longer names are cut at the field's end.
void putName(unsigned char *field, const char *name) {
    // Cleared first because JOB_Open passes an uninitialised entry; a null name leaves the field
    // all zero.
    std::memset(field, 0, JOB_NAME_LEN);
    if (name != nullptr) std::memcpy(field, name, strnlen(name, JOB_NAME_LEN));
}

std::string getName(const unsigned char *field) {
    // Bounded by the field, because a name of 10 characters has no terminator and runs straight
    // into the next field.
    return std::string(reinterpret_cast<const char *>(field),
                       strnlen(reinterpret_cast<const char *>(field), JOB_NAME_LEN));
}

// "DD.MM.YYYY HH:MI:SS" of a time key in local time; 19 blanks for 0.
std::string formatTime(UtiTimeKey key) {
    // A running job has end key 0; the blanks keep its line as wide as that of a finished job.
    if (key == 0) return std::string(19, ' ');
    time_t t = UTI_GetTime(key);
    struct tm tm {};
    localtime_r(&t, &tm);
    char text[40];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

bool isOpen() {
    return gLog.state == LogState::Open;
}

} // namespace

int JOB_Init(const char *logPath, const char *seqPath) {
    if (gLog.state == LogState::Open) BIO_LClose(&gLog.file);
    gLog.state = LogState::NoFile;
    gLog.logPath = logPath != nullptr ? logPath : "";
    gLog.seqPath = seqPath != nullptr ? seqPath : "";
    BIO_Init(&gLog.file);
    if (gLog.logPath.empty()) return 0;
    if (!BIO_FileExist(gLog.logPath.c_str())) {
        if (BIO_LOpenMode(&gLog.file, gLog.logPath.c_str(), 'X', 'B', BIO_PRIVATE) != 0) return 0;
        // JOB_Clear refuses to work unless the state is Open, so the state is set before the call.
        gLog.state = LogState::Open;
        JOB_Clear();
        return 0;
    }
    if (BIO_LOpen(&gLog.file, gLog.logPath.c_str(), 'U', 'B') == 0) gLog.state = LogState::Open;
    return 0;
}

int JOB_End() {
    if (gLog.state == LogState::Open) BIO_LClose(&gLog.file);
    if (gLog.state != LogState::NotSetUp) gLog.state = LogState::NoFile;
    return 0;
}

int JOB_Clear() {
    if (!isOpen()) return -1;
    int32_t max = maxJobNo();
    // With the default of 100 this makes 101 * 36 = 3636 zero bytes; JOB_Get takes a zero job
    // number for an empty entry.
    std::string zeros(static_cast<size_t>(max + 1) * JOB_ENTRY_SIZE, '\0');
    if (!writeAt(&gLog.file, 0, zeros.data(), static_cast<int>(zeros.size()))) return -1;
    // The counter is reset only after the entries are blank, so a failed write leaves the
    // numbering as it was.
    return SQC_Init(gLog.seqPath.c_str(), 1, max) == 0 ? 0 : -1;
}

int JOB_Open(int32_t *jobNo, const char *command, const char *user) {
    if (!isOpen() || jobNo == nullptr) return -1;
    long taken = 0;
    if (SQC_Next(gLog.seqPath.c_str(), &taken) != 0 || taken < 1) return -1;
    int32_t number = static_cast<int32_t>(taken);
    unsigned char entry[JOB_ENTRY_SIZE];
    MEM_PutFW(entry, number);
    putName(entry + 4, command);
    putName(entry + 14, user);
    MEM_PutFW(entry + 24, static_cast<int32_t>(UTI_TimeKey()));
    MEM_PutFW(entry + 28, 0);
    MEM_PutFW(entry + 32, 1);
    // Once the numbers have wrapped, this replaces the older entry with the same number. If the
    // write fails, the number stays used up and *jobNo is left unchanged.
    if (!writeAt(&gLog.file, entryOffset(number), entry, JOB_ENTRY_SIZE)) return -1;
    *jobNo = number;
    return 0;
}

int JOB_Close(int32_t jobNo, int32_t result) {
    if (!isOpen() || jobNo < 1) return -1;
    unsigned char entry[JOB_ENTRY_SIZE];
    // The whole entry is read back so that number, names and start time survive; only bytes 28 to
    // 35 change.
    if (!readAt(&gLog.file, entryOffset(jobNo), entry, JOB_ENTRY_SIZE)) return -1;
    MEM_PutFW(entry + 28, static_cast<int32_t>(UTI_TimeKey()));
    MEM_PutFW(entry + 32, result);
    return writeAt(&gLog.file, entryOffset(jobNo), entry, JOB_ENTRY_SIZE) ? 0 : -1;
}

int JOB_Get(int32_t jobNo, char *text) {
    if (!isOpen() || text == nullptr || jobNo < 1) return -1;
    unsigned char entry[JOB_ENTRY_SIZE];
    if (!readAt(&gLog.file, entryOffset(jobNo), entry, JOB_ENTRY_SIZE)) return -1;
    long number = MEM_GetFW(entry);
    if (number == 0) return -1;
    std::string start = formatTime(static_cast<UtiTimeKey>(MEM_GetFW(entry + 24)));
    std::string end = formatTime(static_cast<UtiTimeKey>(MEM_GetFW(entry + 28)));
    // Zero padding keeps the columns aligned: job 7 prints as 000007, result 1 as 0001 and result
    // -5 as -005.
    std::snprintf(text, JOB_TEXT_SIZE, "%06ld %-10s %-10s %04ld %s %s", number,
                  getName(entry + 4).c_str(), getName(entry + 14).c_str(),
                  static_cast<long>(MEM_GetFW(entry + 32)), start.c_str(), end.c_str());
    return 0;
}

namespace {

int step(int32_t *jobNo, char *text, int direction) {
    if (jobNo == nullptr) return -1;
    int32_t max = maxJobNo();
    int32_t number = *jobNo;
    // 0 asks for the newest job in either direction. After a clear the counter itself is 0, which
    // JOB_Get rejects, so the call answers -1.
    if (number == 0) {
        long last = 0;
        if (SQC_LastValue(gLog.seqPath.c_str(), &last) != 0) return -1;
        number = static_cast<int32_t>(last);
    } else {
        number += direction;
        // With a maximum of 100, going forward from 100 gives 101 and so 1; going back from 1
        // gives 0 and so 100.
        if (number > max) number = 1;
        if (number < 1) number = max;
    }
    if (JOB_Get(number, text) != 0) return -1;
    *jobNo = number;
    return 0;
}

} // namespace

int JOB_GetNext(int32_t *jobNo, char *text) {
    return step(jobNo, text, 1);
}

int JOB_GetPrev(int32_t *jobNo, char *text) {
    return step(jobNo, text, -1);
}
