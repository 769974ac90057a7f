// LibraryDirectory (library_directory.h).
#include "client/transport/library_directory.h"
#include "client/core/fields.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/transport/server_connection.h"
#include "server/codecs/fields.h"
#include "server/codecs/secrets.h"
#include "server/foundation/dat.h"

namespace {

// Loads the library table and the program's own list at construction, then answers lookups by a
// linear search of that table. ServerCall ties the parts together: it resolves the code to an
// address, tries the reply cache, and otherwise makes the call between two traffic-log writes and
// keeps a successful reply. Meanwhile it fills a 100-byte transaction line, which is appended
// last; a cache hit returns before that point. The destructor saves the transaction log to the
// path the constructor loaded it from.
constexpr size_t kIniLineMax = 202;
constexpr size_t kPerLibLineMax = 199;
constexpr int kAnsiCodePage = 1252;

// Overwrites in place and does not lengthen the line, which must already reach at + width. Longer
// text is cut at width; shorter text leaves the blanks that were there.
void Put(std::string &line, size_t at, const std::string &text, size_t width) {
    for (size_t i = 0; i < width && i < text.size(); ++i) line[at + i] = text[i];
}

} // namespace

int32_t LengthWithoutTrailingBlanks(const char *data, int32_t length) {
    while (length > 0 && data[length - 1] == ' ') --length;
    return length;
}

LibraryDirectory::LibraryDirectory() {
    LoadLibraryIni(BuildPathFor(ProgramNumber(), 4, {"tab", "library.ini"}));
    LoadPerLibIni(BuildPathFor(ProgramNumber(), 3, {"tab", "per_lib.ini"}));
    transPath_ = BuildPathFor(ProgramNumber(), 1, {"files", "server_trans.log"});
    // An empty path skips loading here and saving in the destructor, so the log then lives in
    // memory only.
    if (!transPath_.empty()) transactions_.Load(transPath_);
    char raw[2];
    ReadCommonSetting("General", "RawLog", "", raw, sizeof raw, 1, false);
    if (raw[0] == 'Y') rawPath_ = BuildDataProgramPath({"files", "pc_server_io.log"});
}

void LibraryDirectory::WriteRawLog(const char *data, int32_t length, int direction,
                                   bool request) {
    // A negative length would become a huge size_t in the append below.
    if (rawPath_.empty() || length < 0) return;
    // The masking reads a payload: the record behind a blank envelope.
    std::string payload(100, ' ');
    payload.append(data, static_cast<size_t>(length));
    // The record's first five bytes, or fewer in a shorter record, select the layout for masking;
    // for an unknown code a null layout is passed.
    const CodecCode *code = CDC_FindCode(std::string(data, length < 5 ? length : 5).c_str());
    // Masking works on the copy, so the caller's buffer keeps the real values it still has to send
    // or return.
    CDC_MaskSecrets(payload.data(), static_cast<int32_t>(payload.size()),
                    code != nullptr ? code->desc : nullptr, request ? 1 : 0);
    // Counted after masking and past the 100 envelope blanks, so neither the envelope nor the
    // record's blank padding reaches the log.
    int32_t kept = LengthWithoutTrailingBlanks(payload.data() + 100, length);
    time_t now = DAT_Now();
    tm local{};
    localtime_r(&now, &local);
    char head[64];
    std::snprintf(head, sizeof head, "%s [%02d.%02d.%04d %02d:%02d:%02d] ",
                  direction == 0 ? "OUT " : "IN  ", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    std::string line = head;
    line.append(payload, 100, static_cast<size_t>(kept));
    line += '\n';
    // The mode applies only when this call creates the file; an existing log keeps its
    // permissions.
    int fd = open(rawPath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    (void)!write(fd, line.data(), line.size());
    close(fd);
}

LibraryDirectory::~LibraryDirectory() {
    if (transPath_.empty()) return;
    BuildDataProgramPath({"files", ""}); // the folder, made when missing
    transactions_.Save(transPath_);
}

void LibraryDirectory::LoadLibraryIni(const std::string &path) {
    entries_.clear();
    if (path.empty()) return;
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (line.size() > kIniLineMax) line.resize(kIniLineMax);
        line = TrimmedEnd(line, " \t\r");
        // The host begins at column 37, so a line must have at least 38 characters left after
        // trimming. This also keeps the fixed substr offsets below within the line.
        if (line.empty() || line[0] == '!' || line.size() <= 37) continue;
        LibraryEntry entry;
        std::string name = TrimmedEnd(line.substr(0, 30), " \t\r");
        // One byte of code page 1252 can take three in UTF-8, as the euro sign does; the eight
        // extra bytes leave room for the terminator. If the conversion fails, the name keeps its
        // original bytes.
        std::vector<char> utf8(name.size() * 3 + 8);
        if (CodePageToUtf8(kAnsiCodePage, name.c_str(), static_cast<int>(name.size()), utf8.data(),
                           static_cast<int>(utf8.size())) >= 0)
            name = utf8.data();
        entry.name = Utf8Cut(name, 30);
        entry.code = TrimmedEnd(line.substr(31, 5), " \t\r");
        std::string rest = line.substr(37);
        size_t colon = rest.find(':');
        // Without a colon, substr(0, npos) takes the whole rest. "gw1:4001" gives host "gw1" and
        // port "4001"; "gw1" and "gw1:" both give port "0".
        entry.host = rest.substr(0, colon).substr(0, 60);
        entry.port = colon == std::string::npos ? "" : rest.substr(colon + 1, 6);
        if (entry.port.empty()) entry.port = "0";
        entries_.push_back(entry);
    }
}

void LibraryDirectory::LoadPerLibIni(const std::string &path) {
    perLib_.clear();
    if (path.empty()) return;
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (line.size() > kPerLibLineMax) line.resize(kPerLibLineMax);
        if (line.empty() || line[0] == '!') continue;
        std::string code = TrimmedEnd(line.substr(0, 5), " \t\r");
        // A line that is blank in its first five columns passes the test above but adds no
        // library.
        if (!code.empty()) perLib_.push_back(code);
    }
}

int LibraryDirectory::FindLibrary(const std::string &code) const {
    // When a code occurs twice, the entry nearer the top of library.ini wins.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].code == code) return static_cast<int>(i);
    return -1;
}

bool LibraryDirectory::GetLibraryName(const std::string &code, std::string &name) const {
    int i = FindLibrary(code);
    name = i >= 0 ? entries_[static_cast<size_t>(i)].name : "";
    return i >= 0;
}

bool LibraryDirectory::GetServerAddress(const std::string &code, std::string &address) const {
    int i = FindLibrary(code);
    address = i >= 0 ? entries_[static_cast<size_t>(i)].host + ":" + entries_[static_cast<size_t>(i)].port
                     : "";
    return i >= 0;
}

int LibraryDirectory::ServerCall(const std::string &code, char *buffer, int32_t &length,
                                 int32_t size, bool cache) {
    std::string line(100, ' ');
    Put(line, 0, code, 5);
    Put(line, 5, DAT_Sysdate("YYYYMMDD"), 8);
    Put(line, 13, DAT_Sysdate("HHMI"), 4);
    // The length is clamped to 0..10 before the copy, so a negative length gives an empty request
    // code and a long record only its first ten bytes.
    Put(line, 17, std::string(buffer, static_cast<size_t>(length < 10 ? (length > 0 ? length : 0) : 10)),
        10);
    SetLastRequestText(buffer, length);

    std::string address;
    // Stays the result when the code is not in the table: no call is made, but the transaction
    // line is still appended, with module and service blank.
    int result = kCallNoLibrary;
    if (GetServerAddress(code, address)) {
        // Copied now because the call overwrites buffer with the reply, while the cache needs the
        // request as its key.
        std::string request(buffer, static_cast<size_t>(length > 0 ? length : 0));
        if (cache) {
            for (const CacheSlot &slot : cache_) {
                if (!slot.used || slot.code != code || slot.request != request) continue;
                int32_t n = static_cast<int32_t>(slot.reply.size());
                // This caller may offer less room than the one whose reply was stored, so the
                // cached reply is cut to the present size.
                if (n > size) n = size;
                std::memcpy(buffer, slot.reply.data(), static_cast<size_t>(n));
                length = n;
                return kCallReplied;
            }
        }
        WriteRawLog(buffer, length, 0, true);
        result = CallServerConnection(address.c_str(), buffer, length, size);
        // Without a reply the buffer holds the request again, so it must be masked by the request
        // layout; a reply uses the reply layout.
        WriteRawLog(buffer, length, 1, result != kCallReplied);
        std::string module, service;
        GetReplyModuleAndService(module, service);
        Put(line, 30, module, 20);
        Put(line, 50, service, 50);
        if (cache && result == kCallReplied) {
            // The slots form a ring: after slot 39 the index returns to 0 and the oldest reply is
            // replaced. Failed calls are not stored, so repeating one goes to the server again.
            CacheSlot &slot = cache_[nextSlot_];
            slot.used = true;
            slot.code = code;
            slot.request = request;
            slot.reply.assign(buffer, static_cast<size_t>(length));
            nextSlot_ = (nextSlot_ + 1) % 40;
        }
    }
    char text[8];
    int magnitude = result < 0 ? -result : result;
    // Three characters for the three columns: 1 becomes " 01" and -7 becomes "-07". Only the last
    // two digits are kept, so -105 would show as "-05".
    std::snprintf(text, sizeof text, "%c%02d", result < 0 ? '-' : ' ', magnitude % 100);
    Put(line, 27, text, 3);
    transactions_.Append(line.data(), line.size());
    return result;
}
