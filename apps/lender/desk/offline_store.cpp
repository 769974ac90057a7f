// The offline desk's files (offline_store.h).
#include "apps/lender/desk/offline_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/requests/circulation/desk_requests.h"

namespace {

// Records one library's offline loans and returns as fixed-width lines and moves them to Server in
// blocks. AddLoan and AddReturn build a line and append it; PrepareUpload splits the pending lines
// into block sizes, and each SendNextBlock call sends the lines now at the head of the file, logs
// the answers and takes the lines off. Both read through ReadPending, which first applies the
// count in offlender.sent, so accepted lines still in the file are passed over. PrepareUpload must
// run before SendNextBlock, as it fills blockLines_ and resets next_.
constexpr size_t kLogMinimum = 100;  // a log line needs more than barcode and patron id

// The path itself is the error text, so the desk can name the file that failed; a long path is cut
// to the field.
RequestResult FileError(const std::string &path) {
    RequestResult out;
    out.error_code = kOfflineFileError;
    std::snprintf(out.error_text, sizeof out.error_text, "%s", path.c_str());
    return out;
}

// Gives exactly width characters: "AB" at 4 becomes "AB" and two blanks, "ABCDE" at 4 becomes
// "ABCD". The fixed offsets of a record rest on this.
std::string Field(const std::string &text, size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, ' ');
    return f;
}

// Opens the file for the flags, a new one created 0600; a link is never followed.
int OpenPrivate(const std::string &path, int flags) {
    return ::open(path.c_str(), flags | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Makes the file when missing (0600, the folders on the way too); true when it is there.
bool EnsureFile(const std::string &path) {
    std::error_code ignored;
    // The folder error can be dropped: without the folder the open below fails and reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    int fd = OpenPrivate(path, O_RDONLY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// A write may take only part of the data, so the loop goes on from done, and an interrupted call
// is repeated. Empty data succeeds without a write, as when DropLeadingLines has nothing left to
// keep.
bool WriteAll(int fd, const std::string &data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool Truncate(const std::string &path) {
    int fd = OpenPrivate(path, O_WRONLY | O_TRUNC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// A missing file is a failure here, not empty content, as nothing is created. After a read error
// content may hold the first part of the file.
bool ReadFile(const std::string &path, std::string &content) {
    content.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        content.append(buffer, size_t(n));
    }
    ::close(fd);
    return true;
}

// The lines of a text, each without its newline and a CR before it (files of a Windows
// station end their lines with CR LF); a last line without a newline counts too.
std::vector<std::string> SplitLines(const std::string &content) {
    // Blank lines count, but a closing newline adds none: "A\r\nB\n" gives "A" and "B". AfterLines
    // must count lines the same way, or a block would cut the file at another place than it was
    // sent from.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < content.size()) {
        size_t end = content.find('\n', at);
        std::string line = content.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

std::string ResumePath(const std::string &dataPath) {
    return (std::filesystem::path(dataPath).parent_path() / "offlender.resume").string();
}

std::string SentPath(const std::string &dataPath) {
    return (std::filesystem::path(dataPath).parent_path() / "offlender.sent").string();
}

// The text after the first count lines.
size_t AfterLines(const std::string &content, int count) {
    // The result is an offset: 2 for "A\nB\n" and count 1. With fewer lines than count it is
    // content.size(), so cutting there leaves nothing.
    size_t at = 0;
    for (int i = 0; i < count && at < content.size(); ++i) {
        size_t end = content.find('\n', at);
        at = end == std::string::npos ? content.size() : end + 1;
    }
    return at;
}

}  // namespace

std::string OfflineLenderRecord::Build(const std::string &date, const std::string &time, char kind,
                                       const std::string &barcode, const std::string &patronId) {
    // The widths 8 + 4 + 1 + 80 + 20 add up to kLength, 113. An empty patron id, as in a return,
    // becomes 20 blanks.
    std::string line = Field(date, 8) + Field(time, 4) + std::string(1, kind) + Field(barcode, kBarcode) +
                       Field(patronId, kPatron);
    return line;
}

// Without "/" and "." among the allowed characters the code stays a single folder name below
// files.
bool IsOfflineLibraryCode(const std::string &code) {
    if (code.empty() || code.size() > 5) return false;
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

// Either pointer may be null. A refused code sets both paths empty, so a caller's old values do
// not survive.
bool OfflinePaths(const std::string &library, std::string *dataPath, std::string *logPath) {
    std::string data, log;
    if (IsOfflineLibraryCode(library)) {
        data = BuildDataProgramPathFor(ProgramNumber(), {"files", library, "offlender.dat"});
        log = BuildDataProgramPathFor(ProgramNumber(), {"files", library, "offlender.log"});
    }
    if (dataPath) *dataPath = data;
    if (logPath) *logPath = log;
    return !data.empty() && !log.empty();
}

// The data file is created here, the log file not before LoadLog or an upload needs it. With an
// empty data path nothing is created and hasData_ stays false.
OfflineStore::OfflineStore(const std::string &dataPath, const std::string &logPath, const std::string &library)
    : dataPath_(dataPath.substr(0, 100)), logPath_(logPath.substr(0, 100)), library_(library.substr(0, 5)) {
    if (!dataPath_.empty()) EnsureFile(dataPath_);
    CheckData();
}

// Goes through ReadPending, so a file whose lines were all accepted counts as empty. The check can
// therefore rewrite the data file.
void OfflineStore::CheckData() {
    hasData_ = false;
    std::string content;
    if (dataPath_.empty() || !ReadPending(content)) return;
    hasData_ = !content.empty();
}

int OfflineStore::SentLines() const {
    if (dataPath_.empty()) return 0;
    std::string text;
    if (!ReadFile(SentPath(dataPath_), text)) return 0;
    long n = std::strtol(text.c_str(), nullptr, 10);
    // No number, zero, a negative number or 1000000000 and more count as no accepted lines, just
    // like a missing file.
    return n > 0 && n < 1000000000L ? int(n) : 0;
}

bool OfflineStore::SetSentLines(int count) {
    const std::string path = SentPath(dataPath_);
    // Zero is stored as the absence of the file, so one already gone is a success.
    if (count <= 0) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    const std::string temp = path + ".tmp";
    ::unlink(temp.c_str());
    // O_EXCL demands a new file, hence the unlink of a leftover before it. The count is forced to
    // disk before the rename, so a reader finds the old count or the new one, not half a number.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool written = WriteAll(fd, std::to_string(count) + "\n") && ::fsync(fd) == 0;
    if (::close(fd) != 0) written = false;
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool OfflineStore::DropSentLines() {
    int sent = SentLines();
    if (sent == 0) return true;
    // When the rewrite fails the count stays, and ReadPending skips the lines by it.
    if (!DropLeadingLines(sent)) return false;
    // Taken off: a journal left behind would take the next lines off too.
    return SetSentLines(0);
}

bool OfflineStore::ReadPending(std::string &content) {
    DropSentLines(); // when it fails, the accepted lines are passed over below
    if (!ReadFile(dataPath_, content)) return false;
    // Normally the count is 0 by now and nothing is cut. If 200 accepted lines could not be taken
    // off, the first 200 go from this copy and the file keeps them.
    content.erase(0, AfterLines(content, SentLines()));
    return true;
}

RequestResult OfflineStore::Append(const std::string &line) {
    if (dataPath_.empty() || !EnsureFile(dataPath_)) return FileError(dataPath_);
    int fd = OpenPrivate(dataPath_, O_WRONLY | O_APPEND);
    if (fd < 0) return FileError(dataPath_);
    bool written = WriteAll(fd, line + "\n");
    if (::close(fd) != 0) written = false;
    if (!written) return FileError(dataPath_);
    hasData_ = true;
    return RequestResult{};
}

RequestResult OfflineStore::AddLoan(const std::string &patronId, const std::string &barcode) {
    DateFormat dates;
    std::string date = dates.Today(), time = dates.NowTime();
    // Build takes the barcode before the patron id, the reverse of this method's parameters; both
    // are strings, so a swap would compile.
    return Append(OfflineLenderRecord::Build(date, time, 'L', barcode, patronId));
}

RequestResult OfflineStore::AddReturn(const std::string &barcode) {
    DateFormat dates;
    std::string date = dates.Today(), time = dates.NowTime();
    return Append(OfflineLenderRecord::Build(date, time, 'R', barcode, ""));
}

// The sent count must go with the lines: kept beside an emptied file, it would take off loans
// recorded later.
void OfflineStore::ClearData() {
    if (!dataPath_.empty()) Truncate(dataPath_);
    if (!dataPath_.empty()) SetSentLines(0);
    SetResume(false);
    hasData_ = false;
    blockLines_.clear();
    next_ = 0;
    sending_ = false;
}

void OfflineStore::TakeImported() {
    // The imported lines replaced the data file: none of them was sent yet.
    if (!dataPath_.empty()) SetSentLines(0);
    SetResume(false);
    blockLines_.clear();
    next_ = 0;
    sending_ = false;
    // Comes after the count is cleared, since CheckData would otherwise drop that many of the
    // imported lines. Call this method once the new file is in place.
    CheckData();
}

RequestResult OfflineStore::LoadLog() {
    entries_.clear();
    if (logPath_.empty() || !EnsureFile(logPath_)) return FileError(logPath_);
    std::string content;
    if (!ReadFile(logPath_, content)) return FileError(logPath_);
    for (const std::string &line : SplitLines(content)) {
        // A line of 101 characters is the shortest accepted: its kind is at 100 and its text, from
        // 101, is empty.
        if (line.size() <= kLogMinimum || line[0] == ' ') continue;
        OfflineLogEntry e;
        e.barcode = line.substr(0, 80);
        e.patronId = line.substr(80, 20);
        e.kind = line[100];
        e.text = line.substr(101);
        entries_.push_back(std::move(e));
    }
    return RequestResult{};
}

void OfflineStore::ClearLog() {
    if (!logPath_.empty()) Truncate(logPath_);
    entries_.clear();
}

int OfflineStore::BlockSizeOf(const std::string &setting) {
    char *end = nullptr;
    // strtol stops at the first character that is no digit, so "20 lines" gives 20. An empty
    // setting, "0" and "1001" give 200; "500" is in range and is then held to 442, because 442
    // lines of 113 characters make 49946.
    long n = setting.empty() ? 0 : std::strtol(setting.c_str(), &end, 10);
    if (n < 1 || n > 1000) n = kDefaultBlockSize;
    return int(n > kMaxBlockLines ? kMaxBlockLines : n);
}

bool OfflineStore::ResumePending() const {
    if (dataPath_.empty()) return false;
    struct stat st {};
    // The marker's existence is the whole message; its content is not read.
    return ::lstat(ResumePath(dataPath_).c_str(), &st) == 0;
}

void OfflineStore::SetResume(bool pending) {
    if (dataPath_.empty()) return;
    std::string path = ResumePath(dataPath_);
    if (!pending) {
        ::unlink(path.c_str());
        return;
    }
    int fd = OpenPrivate(path, O_WRONLY);
    if (fd >= 0) ::close(fd);
}

// Discards an upload prepared before, even when reading the data file then fails. Nothing is sent
// yet.
RequestResult OfflineStore::PrepareUpload(int blockSize) {
    blockLines_.clear();
    next_ = 0;
    sending_ = false;
    blockSize_ = blockSize < 1 ? 1 : blockSize > kMaxBlockLines ? kMaxBlockLines : blockSize;
    std::string content;
    if (dataPath_.empty() || !ReadPending(content)) return FileError(dataPath_);
    // A log that holds the answers of blocks already taken off the data file is kept.
    if (!ResumePending() && !logPath_.empty()) Truncate(logPath_);
    // For 450 pending lines and blocks of 200 this notes 200, 200 and 50; for an empty file it
    // notes no block.
    int count = int(SplitLines(content).size());
    for (int left = count; left > 0; left -= blockSize_)
        blockLines_.push_back(left < blockSize_ ? left : blockSize_);
    return RequestResult{};
}

bool OfflineStore::DropLeadingLines(int count) {
    std::string content;
    if (!ReadFile(dataPath_, content)) return false;
    size_t at = AfterLines(content, count);
    // The rest goes through a temporary file beside the data file, renamed over it whole.
    std::string temp = dataPath_ + ".tmp";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The rest must be on disk before the rename, or a crash could leave the new name on
    // unfinished data.
    bool written = WriteAll(fd, content.substr(at)) && ::fsync(fd) == 0;
    if (::close(fd) != 0) written = false;
    if (!written || std::rename(temp.c_str(), dataPath_.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Call it repeatedly while Sending() holds. Each call reads the file anew, as the block before has
// left it.
RequestResult OfflineStore::SendNextBlock(const std::string &library) {
    if (next_ >= int(blockLines_.size())) {
        sending_ = false;
        return RequestResult{};
    }
    sending_ = true;
    std::string content;
    if (!ReadPending(content)) {
        sending_ = false;
        return FileError(dataPath_);
    }
    if (logPath_.empty() || !EnsureFile(logPath_)) {
        sending_ = false;
        return FileError(logPath_);
    }
    // The accepted blocks have left the file: the current block is its first lines.
    std::vector<std::string> lines = SplitLines(content);
    int count = blockLines_[size_t(next_)];
    // The file may hold fewer lines by now than PrepareUpload counted; the number sent and the
    // number taken off both follow the smaller value.
    if (count > int(lines.size())) count = int(lines.size());
    std::string block;
    // Lines go without a separator, so each must fill 113 characters: line i starts at i * 113.
    for (int i = 0; i < count; ++i) block += Field(lines[size_t(i)], OfflineLenderRecord::kLength);
    DateFormat dates;
    RequestC0434 &request = *RequestC0434::Instance();
    request.SetLines(block);
    RequestResult out;
    request.Send(out, library, int32_t(dates.TodayNumber()), int32_t(dates.NowTimeNumber()), count);
    // The resume marker stays as the block before set it: if one was accepted, the next upload
    // keeps its answers in the log.
    if (out.error_code != 0) {
        // The block and the later ones stay in the data file for the next upload.
        blockLines_.clear();
        next_ = 0;
        sending_ = false;
        return out;
    }
    int fd = OpenPrivate(logPath_, O_WRONLY | O_APPEND);
    // A log that cannot be written does not stop the method here, since the lines are booked and
    // must still leave the data file. The error is returned at the end, when next_ has already
    // moved on.
    bool logged = fd >= 0;
    if (logged) {
        std::string answers;
        for (const std::string &entry : request.Entries()) answers += entry + "\n";
        logged = WriteAll(fd, answers);
        if (::close(fd) != 0) logged = false;
    }
    ++next_;
    bool more = next_ < int(blockLines_.size());
    // Server has booked the block: its lines must not go a second time. They are noted as sent
    // first, so that a rewrite of the data file that fails cannot bring them back.
    bool dropped = SetSentLines(SentLines() + count) && DropSentLines();
    SetResume(more);
    if (!more) sending_ = false;
    if (!dropped) {
        blockLines_.clear();
        next_ = 0;
        sending_ = false;
        return FileError(dataPath_);
    }
    CheckData();
    if (!logged) return FileError(logPath_);
    return out;
}
