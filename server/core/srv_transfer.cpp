// File transfer on the request connection (protocol and rules in srv_transfer.h): the checks,
// the fetch with its compression in slices, the store into a temporary file, and the steps the
// loop runs for a transfer under way.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/frame/ios.h"
#include "server/core/srv_internal.h"
#include "server/core/srv_transfer.h"
#include "server/frame/svc.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/secret.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"
#include "server/dictionary/usr_rights.h"

// A transfer under way on one connection. Whatever it leaves behind when it ends early (a
// half-written store, a gzip file) goes with it.
struct SrvTransfer {
    SrvTransferPhase phase = SrvTransferPhase::NONE;
    int slot_number = 0;
    std::string path; // the requested file, resolved
    bool take_away = false;
    bool finished = false;    // the file's end was read and the fetch's files dealt with
    bool close_after = false; // close the connection once the transfer ended
    int fd = -1;              // file being sent, or store being written
    int64_t remaining = 0;    // bytes still to send or to receive
    std::string temp;         // gzip file of a fetch or temporary file of a store
    int64_t progress = 0;     // ms of the last bytes received
    // Compression.
    int source = -1;
    int64_t source_left = 0;
    z_stream zs{};
    bool deflating = false;

    ~SrvTransfer() {
        if (deflating) deflateEnd(&zs);
        if (source >= 0) close(source);
        if (fd >= 0) close(fd);
        if (!temp.empty()) unlink(temp.c_str());
    }
};

namespace {

// Source bytes compressed per pass: a slice takes a few milliseconds, which is what another
// client may wait for meanwhile.
constexpr int32_t COMPRESS_SLICE = 64 * 1024;
constexpr int ZLIB_GZIP_WINDOW = 15 + 16;      // deflate window with the gzip wrapper

// The piece buffer: one piece read from a file or from the socket at a time (one thread).
std::vector<char> pieceBuffer;

char *piece() {
    if (pieceBuffer.empty()) pieceBuffer.resize(SRV_FTP_PIECE);
    return pieceBuffer.data();
}

const char *now() {
    return DAT_Sysdate(nullptr);
}

bool inTable(const ConnectionSlot *slot) {
    return slot->slot_number > 0 && static_cast<size_t>(slot->slot_number - 1) < SRV.io.size();
}

// The path as a printable text (up to a NUL byte).
std::string printable(const std::string &path) {
    return std::string(path.c_str());
}

std::string directorySetting(const char *key) {
    return PAR_GetString(PAR_MAINSET, "Directories", key);
}

// The directory resolved with its links; empty when it does not exist.
std::string resolved(const std::string &path) {
    if (path.empty()) return "";
    char out[PATH_MAX];
    if (realpath(path.c_str(), out) == nullptr) return "";
    return out;
}

bool inside(const std::string &path, const std::string &dir) {
    if (dir.empty()) return false;
    if (dir == "/") return path.size() > 1 && path[0] == '/';
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           path[dir.size()] == '/';
}

// The client-service folders, resolved: GUIService once per language code of Messages.
std::vector<std::string> clientDirectories() {
    std::vector<std::string> dirs;
    std::string gui = directorySetting("GUIService");
    if (!gui.empty()) {
        size_t mark = gui.find("%s");
        if (mark == std::string::npos) {
            std::string d = resolved(gui);
            if (!d.empty()) dirs.push_back(d);
        } else {
            ParamList list;
            list.section = "Messages";
            if (PAR_GetList(PAR_MAINSET, &list) == 0)
                for (ParamEntry *e = list.first; e != nullptr; e = e->next) {
                    std::string named = gui;
                    named.replace(mark, 2, e->name);
                    std::string d = resolved(named);
                    if (!d.empty()) dirs.push_back(d);
                }
            PAR_FreeList(&list);
        }
    }
    return dirs;
}

// The permitted directories, resolved.
std::vector<std::string> permittedDirectories() {
    std::vector<std::string> dirs;
    for (const char *key : {"Print", "Temp", "ClientVersion", "BorPict"}) {
        std::string d = resolved(directorySetting(key));
        if (!d.empty()) dirs.push_back(d);
    }
    for (const std::string &d : clientDirectories())
        dirs.push_back(d);
    return dirs;
}

// A store into the client-service folders (menus, definitions, print templates) or the print
// folder changes what every client and print job uses: it asks the set-up right of the user
// whose check the connection passed.
bool storeAllowed(const ConnectionSlot *slot, const std::string &real) {
    std::vector<std::string> guarded = clientDirectories();
    std::string print = resolved(directorySetting("Print"));
    if (!print.empty()) guarded.push_back(print);
    bool inGuarded = false;
    for (const std::string &dir : guarded)
        if (inside(real, dir)) inGuarded = true;
    if (!inGuarded) return true;
    for (const UserEntry *u = COMM.user_table.entries; u != nullptr; u = u->next)
        if (std::strcmp(u->name, slot->checked_user) == 0)
            return USR_CheckPerm(u, USR_RIGHT_ADMIN) == 0;
    return false;
}

// The largest store, in bytes: [Communication] MaxStore (default 10,000,000).
int64_t storeLimit() {
    int limit = PAR_GetInt(PAR_MAINSET, "Communication", "MaxStore");
    return limit > 0 ? limit : 10000000;
}

bool hasDotDot(const std::string &path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end - start == 2 && path.compare(start, 2, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

// Queues a status token; 0 or nonzero when the connection is gone.
int token(ConnectionSlot *slot, const char *text) {
    return SRV_QueueOutput(slot, text, 10);
}

int refuse(ConnectionSlot *slot, const std::string &path, const char *tok, const char *line) {
    int rc = token(slot, tok);
    SVC_Printf(SVC_ERROR, line, now(), slot->slot_number, printable(path).c_str());
    return rc != 0 ? rc : -3;
}

// The checks of both commands: version, client (user check passed, IP filter of its
// application) and path. The resolved path, or empty after the "PATH" token.
bool checked(ConnectionSlot *slot, const std::string &path, bool store, std::string &real,
             int &rc) {
    real.clear();
    bool ok = inTable(slot) && SRV_CheckVersion(slot) == 0 && slot->checked_user[0] != 0 &&
              IOS_CheckIP(slot->client_address, slot->checked_application) == 0;
    if (ok) real = SRV_PermittedPath(path, store);
    if (!real.empty()) return true;
    rc = refuse(slot, path, "PATH      ", "%s Server [%d] Can not stat file %s\n");
    return false;
}

// Ends a fetch whose last bytes are read: the gzip file goes, a taken-away file goes to
// Scratch (kept there) or is deleted. It runs before those bytes are queued, so that a client
// holding the whole file finds it gone. The result of taking it away.
int finishFetch(SrvTransfer &t) {
    if (t.finished) return 0;
    t.finished = true;
    int rc = 0;
    if (t.fd >= 0) close(t.fd);
    t.fd = -1;
    if (!t.temp.empty()) {
        SRV_RemoveFile(t.slot_number, t.temp.c_str());
        t.temp.clear();
    }
    if (t.take_away) {
        std::string scratch = directorySetting("Scratch");
        if (!scratch.empty()) {
            size_t slash = t.path.rfind('/');
            std::string target = scratch + "/" + t.path.substr(slash + 1);
            SVC_Printf(SVC_TRAFFIC, "%s Server [%d] moving file %s to %s\n", now(), t.slot_number,
                       t.path.c_str(), target.c_str());
            if (BIO_Rename(t.path.c_str(), target.c_str()) != 0) {
                SVC_Printf(SVC_ERROR, "%s Server [%d] can not move file %s to %s\n", now(),
                           t.slot_number, t.path.c_str(), target.c_str());
                rc = -3;
            }
        } else {
            rc = SRV_RemoveFile(t.slot_number, t.path.c_str());
        }
    }
    return rc;
}

// Queues the size token and the first piece of the open file t.fd.
int startSending(ConnectionSlot *slot, SlotIo &io, char flag, int64_t size) {
    char head[16];
    std::snprintf(head, sizeof head, "%c%.9lld", flag, static_cast<long long>(size));
    SrvTransfer &t = *io.transfer;
    t.phase = SrvTransferPhase::SENDING;
    t.remaining = size;
    if (token(slot, head) != 0) return -1;
    return SRV_TransferRefill(slot, io, SRV_NowMs()) < 0 ? -1 : 0;
}

// Ends a compression that failed: "OPEN" and nothing follows.
int compressFailed(ConnectionSlot *slot, SlotIo &io) {
    SrvTransfer &t = *io.transfer;
    SVC_Printf(SVC_ERROR, "%s Server [%d] can not compress file %s\n", now(), slot->slot_number,
               t.path.c_str());
    bool closeAfter = t.close_after;
    io.transfer.reset();
    if (token(slot, "OPEN      ") != 0) return -1;
    if (closeAfter) io.close_after_output = true;
    return 1;
}

bool writeAll(int fd, const char *data, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// A store that received every byte: its temporary file becomes the target.
bool finishStore(SrvTransfer &t) {
    bool ok = close(t.fd) == 0;
    t.fd = -1;
    if (ok) ok = rename(t.temp.c_str(), t.path.c_str()) == 0;
    if (ok) t.temp.clear(); // renamed: nothing left to remove
    return ok;
}

void receiveFailed(const SrvTransfer &t) {
    SVC_Printf(SVC_ERROR, "%s Server [%d] - Error receiving file %s\n", now(), t.slot_number,
               t.path.c_str());
}

// Takes store data from data[0..n): -1 writing or renaming failed, 0 more is awaited or the
// store ended, 1 the store ended and the connection is to close now. A finished store is
// renamed into place and the transfer ends.
int storeBytes(ConnectionSlot *slot, SlotIo &io, const char *data, size_t n) {
    SrvTransfer &t = *io.transfer;
    if (!writeAll(t.fd, data, n)) return -1;
    t.remaining -= static_cast<int64_t>(n);
    if (t.remaining > 0) return 0;
    if (!finishStore(t)) return -1;
    bool closeAfter = t.close_after;
    io.transfer.reset();
    slot->state = io.input.size() > 0 ? SRV_READING : SRV_WAITING;
    if (!closeAfter) return 0;
    io.close_after_output = true;
    return io.output.size() > io.sent ? 0 : 1; // with output pending it closes after it
}

} // namespace

std::string SRV_PermittedPath(const std::string &path, bool store) {
    if (path.empty() || path.size() > SRV_FTP_PATH_MAX) return "";
    if (path.find('\0') != std::string::npos || hasDotDot(path)) return "";
    std::string real = store ? "" : resolved(path);
    if (real.empty()) {
        // The folder resolved, the name as given: a file still to be stored (the temporary
        // file is renamed over the name, so a link there is replaced, never followed), or one
        // to fetch that is missing (answered "OPEN").
        size_t slash = path.rfind('/');
        std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.empty() || name == ".") return "";
        std::string dir = resolved(folder);
        if (dir.empty()) return "";
        real = (dir == "/" ? "" : dir) + "/" + name;
        struct stat st{};
        if (lstat(real.c_str(), &st) == 0 && (!store || S_ISDIR(st.st_mode))) return "";
    }
    if (store) {
        std::string name = real.substr(real.rfind('/') + 1);
        std::string clientFiles = resolved(directorySetting("ClientVersion"));
        if (!clientFiles.empty() && (inside(real, clientFiles) || real == clientFiles)) return "";
        std::string temp = resolved(directorySetting("Temp"));
        if (!temp.empty() && inside(real, temp) && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".lck") == 0)
            return "";
    }
    SecretFiles secrets;
    SEC_Collect(PAR_MAINSET, &secrets);
    if (SEC_IsSecret(secrets, real.c_str())) return "";
    for (const std::string &dir : permittedDirectories())
        if (inside(real, dir)) return real;
    return "";
}

namespace {
// The hosts of the front ends: address -> when a marked front end last passed a check there.
std::unordered_map<std::string, int64_t> frontEndHosts;
constexpr int64_t kFrontEndHostMs = 10 * 60 * 1000;
} // namespace

bool SRV_FrontEndHost(const char *address, int64_t now) {
    auto it = frontEndHosts.find(address != nullptr ? address : "");
    return it != frontEndHosts.end() && now - it->second < kFrontEndHostMs;
}

int SRV_NoteUserCheck(const char *user) {
    ConnectionSlot *slot = COMM.slot;
    if (slot == nullptr || user == nullptr) return 0;
    const bool inTable = slot->slot_number > 0 && static_cast<size_t>(slot->slot_number) <= SRV.io.size();
    SlotIo *io = inTable ? &SRV_Io(slot) : nullptr;
    if (io != nullptr && io->past_address_cap && slot->front_end_user[0] == 0) {
        // Let in past its address's limit for a front end, it serves somebody else: closed.
        SVC_Printf(SVC_ERROR,
                   "%s Server [%d] Address %s holds its connections already, '%.10s' is no front "
                   "end - closed\n",
                   now(), slot->slot_number, slot->client_address, user);
        io->close_after_output = true;
        return -1;
    }
    std::snprintf(slot->checked_user, sizeof slot->checked_user, "%.10s", user);
    if (slot->checked_user[0] == 0) std::snprintf(slot->checked_user, sizeof slot->checked_user, " ");
    std::snprintf(slot->checked_application, sizeof slot->checked_application, "%s",
                  slot->application_id);
    return 0;
}

void SRV_NoteFrontEnd(const char *user) {
    ConnectionSlot *slot = COMM.slot;
    if (slot == nullptr || user == nullptr || user[0] == 0) return;
    std::snprintf(slot->front_end_user, sizeof slot->front_end_user, "%.10s", user);
    if (frontEndHosts.size() > 4096) frontEndHosts.clear();
    frontEndHosts[slot->client_address] = SRV_NowMs();
}

const char *SRV_FrontEndConnection() {
    const ConnectionSlot *slot = COMM.slot;
    return slot != nullptr && slot->front_end_user[0] != 0 ? slot->front_end_user : nullptr;
}

int SRV_RemoveFile(int slotNumber, const char *path) {
    SVC_Printf(SVC_TRAFFIC, "%s Server [%d] deleting file %s\n", now(), slotNumber, path);
    if (unlink(path) != 0) {
        SVC_Printf(SVC_ERROR, "%s Server [%d] can not remove file %s: %s", now(), slotNumber, path,
                   std::strerror(errno));
        return -3;
    }
    return 0;
}

int SRV_SendFile(ConnectionSlot *slot) {
    bool takeAway = slot->buffer[2] == 'X';
    std::string path(slot->buffer + 3, static_cast<size_t>(slot->length - 3));
    SVC_Printf(SVC_TRAFFIC, "%s Server [%d] - FTP Send - file %s\n", now(), slot->slot_number,
               printable(path).c_str());
    std::string real;
    int rc = 0;
    if (!checked(slot, path, false, real, rc)) return rc;
    if (BIO_GetLength(real.c_str()) < 0)
        return refuse(slot, path, "OPEN      ", "%s Server [%d] Can not stat file %s\n");

    int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return refuse(slot, path, "OPEN      ", "%s Server [%d] - Can not open file %s\n");
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return refuse(slot, path, "OPEN      ", "%s Server [%d] - Can not stat file %s\n");
    }
    if (st.st_size == 0) {
        close(fd);
        return refuse(slot, path, "SIZE      ", "%s Server [%d] - File %s is 0 bytes\n");
    }

    SlotIo &io = SRV_Io(slot);
    io.transfer = std::make_shared<SrvTransfer>();
    SrvTransfer &t = *io.transfer;
    t.slot_number = slot->slot_number;
    t.path = real;
    t.take_away = takeAway;
    if (st.st_size <= SRV_FTP_PLAIN_MAX) {
        t.fd = fd;
        // Exactly the size announced: a file that grows meanwhile is cut there.
        if (startSending(slot, io, '-', st.st_size) != 0) return -1;
        return 0;
    }

    // Compressed into a gzip file of its own in Temp, a slice per pass of the loop.
    t.source = fd;
    t.source_left = st.st_size;
    std::string temp = directorySetting("Temp");
    std::string name = (temp.empty() ? std::string(".") : temp) + "/ftp." +
                       std::to_string(static_cast<unsigned>(getpid())) + ".XXXXXX.gz";
    std::vector<char> templ(name.begin(), name.end());
    templ.push_back(0);
    int gz = mkostemps(templ.data(), 3, O_CLOEXEC);
    t.phase = SrvTransferPhase::COMPRESSING;
    if (gz < 0) return compressFailed(slot, io) < 0 ? -1 : -3;
    t.fd = gz;
    t.temp = templ.data();
    if (deflateInit2(&t.zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, ZLIB_GZIP_WINDOW, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return compressFailed(slot, io) < 0 ? -1 : -3;
    t.deflating = true;
    return 0;
}

int SRV_RecvFile(ConnectionSlot *slot) {
    const char *body = slot->buffer;
    int64_t size = 0;
    bool digits = slot->length >= 13;
    for (int i = 4; digits && i < 13; ++i) {
        if (body[i] < '0' || body[i] > '9')
            digits = false;
        else
            size = size * 10 + (body[i] - '0');
    }
    std::string path = slot->length > 13 ? std::string(body + 13, static_cast<size_t>(slot->length - 13)) : "";
    while (!path.empty() && path.back() == ' ')
        path.pop_back();
    SVC_Printf(SVC_TRAFFIC, "%s Server [%d] - FTP Receive - file %s\n", now(), slot->slot_number,
               printable(path).c_str());
    std::string real;
    int rc = 0;
    if (!digits) return refuse(slot, path, "PATH      ", "%s Server [%d] Can not stat file %s\n");
    if (!checked(slot, path, true, real, rc)) return rc;
    if (!storeAllowed(slot, real))
        return refuse(slot, path, "PATH      ",
                      "%s Server [%d] - store of file %s refused: the set-up right is missing\n");
    if (size > storeLimit())
        return refuse(slot, path, "SIZE      ",
                      "%s Server [%d] - store of file %s refused: larger than MaxStore\n");

    // A temporary file beside the target, created exclusively.
    size_t slash = real.rfind('/');
    std::string name = real.substr(0, slash + 1) + "." + real.substr(slash + 1) + ".XXXXXX";
    std::vector<char> templ(name.begin(), name.end());
    templ.push_back(0);
    int fd = mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) return refuse(slot, path, "OPEN      ", "%s Server [%d] - Can not open file %s\n");
    fchmod(fd, 0640); // the owner writes, the group reads

    SlotIo &io = SRV_Io(slot);
    io.transfer = std::make_shared<SrvTransfer>();
    SrvTransfer &t = *io.transfer;
    t.slot_number = slot->slot_number;
    t.path = real;
    t.fd = fd;
    t.temp = templ.data();
    t.remaining = size;
    t.phase = SrvTransferPhase::RECEIVING;
    t.progress = SRV_NowMs();
    if (token(slot, "OK        ") != 0) return -1;
    // Data that came with the command, up to the announced size; what follows is the next
    // frame.
    int32_t ready = io.input.size();
    int32_t take = static_cast<int32_t>(size < ready ? size : ready);
    int stored = storeBytes(slot, io, io.input.data(), static_cast<size_t>(take));
    io.input.consume(take);
    if (stored < 0) {
        receiveFailed(t);
        return -1;
    }
    return 0;
}

bool SRV_TransferBusy(ConnectionSlot *slot) {
    return inTable(slot) && SRV_Io(slot).transfer != nullptr;
}

void SRV_TransferCloseAfter(ConnectionSlot *slot, bool closeAfter) {
    if (SRV_TransferBusy(slot)) SRV_Io(slot).transfer->close_after = closeAfter;
}

SrvTransferPhase SRV_TransferPhase(const SlotIo &io) {
    return io.transfer ? io.transfer->phase : SrvTransferPhase::NONE;
}

int64_t SRV_TransferProgress(const SlotIo &io) {
    return io.transfer ? io.transfer->progress : 0;
}

int SRV_TransferCompress(ConnectionSlot *slot, SlotIo &io) {
    SrvTransfer &t = *io.transfer;
    slot->last_activity = SRV_NowMs() / 1000;
    char out[64 * 1024];
    char *in = piece();
    int64_t want = t.source_left < COMPRESS_SLICE ? t.source_left : COMPRESS_SLICE;
    ssize_t n = 0;
    if (want > 0) {
        do {
            n = read(t.source, in, static_cast<size_t>(want));
        } while (n < 0 && errno == EINTR);
        if (n < 0) return compressFailed(slot, io);
        t.source_left -= n;
    }
    // A file that shrinks meanwhile ends where its reading ends; one that grows is cut at the
    // size it had.
    bool last = n == 0 || t.source_left == 0;
    t.zs.next_in = reinterpret_cast<Bytef *>(in);
    t.zs.avail_in = static_cast<uInt>(n);
    int zr;
    do {
        t.zs.next_out = reinterpret_cast<Bytef *>(out);
        t.zs.avail_out = sizeof out;
        zr = deflate(&t.zs, last ? Z_FINISH : Z_NO_FLUSH);
        if (zr == Z_STREAM_ERROR) return compressFailed(slot, io);
        size_t have = sizeof out - t.zs.avail_out;
        if (have > 0 && !writeAll(t.fd, out, have)) return compressFailed(slot, io);
    } while (t.zs.avail_out == 0 || (last && zr != Z_STREAM_END));
    if (!last) return 0;

    deflateEnd(&t.zs);
    t.deflating = false;
    close(t.source);
    t.source = -1;
    struct stat st{};
    if (fstat(t.fd, &st) != 0 || lseek(t.fd, 0, SEEK_SET) != 0) return compressFailed(slot, io);
    SVC_Printf(SVC_TRAFFIC, "%s Server [%d] compressed file %s into file %s\n", now(),
               slot->slot_number, t.path.c_str(), t.temp.c_str());
    return startSending(slot, io, '+', st.st_size) != 0 ? -1 : 1;
}

int SRV_TransferRefill(ConnectionSlot *slot, SlotIo &io, int64_t nowMs) {
    if (SRV_TransferPhase(io) != SrvTransferPhase::SENDING) return 0;
    SrvTransfer &t = *io.transfer;
    slot->last_activity = SRV_NowMs() / 1000;
    if (t.remaining == 0) {
        finishFetch(t);
        bool closeAfter = t.close_after;
        io.transfer.reset();
        if (closeAfter) io.close_after_output = true;
        return 0;
    }
    char *buf = piece();
    int64_t want = t.remaining < SRV_FTP_PIECE ? t.remaining : SRV_FTP_PIECE;
    ssize_t n;
    do {
        n = read(t.fd, buf, static_cast<size_t>(want));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        // The file shrank below the size announced: the client cannot tell the rest from the
        // next frame, so the connection closes.
        SVC_Printf(SVC_ERROR, "%s Server [%d] - Error sending file %s\n", now(), slot->slot_number,
                   t.path.c_str());
        return -1;
    }
    t.remaining -= n;
    if (t.remaining == 0) finishFetch(t);
    if (io.sent >= io.output.size()) {
        io.output.clear();
        io.sent = 0;
    }
    io.output.append(buf, static_cast<size_t>(n));
    io.write_progress = nowMs;
    return 1;
}

bool SRV_TransferRead(ConnectionSlot *slot, SlotIo &io, int64_t nowMs) {
    SrvTransfer &t = *io.transfer;
    char *buf = piece();
    int64_t want = t.remaining < SRV_FTP_PIECE ? t.remaining : SRV_FTP_PIECE;
    ssize_t n;
    do {
        n = recv(slot->socket, buf, static_cast<size_t>(want), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) {
        receiveFailed(t);
        SRV_CloseSlot(slot); // the temporary file goes with the transfer
        return false;
    }
    t.progress = nowMs;
    slot->last_activity = SRV_NowMs() / 1000;
    int stored = storeBytes(slot, io, buf, static_cast<size_t>(n));
    if (stored < 0) receiveFailed(t);
    if (stored == 0) return true;
    SRV_CloseSlot(slot);
    return false;
}
