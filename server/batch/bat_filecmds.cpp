// File transfer (FILE_PUT, FILE_GET), print directory and mail commands.
//
// FILE_PUT and FILE_GET carry a text file in the reply data for the administrators (the user
// table's flag 9). Their PATH= is taken only inside the transfer folders: [Files]
// TransferDir (repeatable), else the configuration's folder, ../tables and every
// [Directories] folder. A ".." step, a link leading out, the user table and its lock file,
// the key file and the pools' block and journal files are refused (-13); each access is
// logged with its path. FILE_PUT writes a temporary file beside the target, syncs it and
// renames it over the target, so a failed write leaves the old file whole.
// Until a command's service is built, its handler answers BAT_NotThere.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/usr.h"
#include "server/foundation/bio.h"
#include "server/foundation/charset.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"

namespace {

constexpr int ADM_FLAG = 9;

std::vector<std::string> transferFolders() {
    std::vector<std::string> folders;
    int n = 0;
    for (const char *v; (v = PAR_GetNext(COMM.config_set, "Files", "TransferDir", &n)) != nullptr;)
        if (v[0] != '\0') folders.emplace_back(v);
    if (!folders.empty()) return folders;
    folders = {"../etc", "../tables"};
    ParamList list;
    list.section = "Directories";
    if (PAR_GetList(COMM.config_set, &list) == 0)
        for (ParamEntry *e = list.first; e != nullptr; e = e->next)
            if (e->value != nullptr && e->value[0] != '\0') folders.emplace_back(e->value);
    PAR_FreeList(&list);
    return folders;
}

std::string real(const std::string &path) {
    char out[BAT_PATH_MAX];
    return BAT_RealPath(path.c_str(), out) == 0 ? std::string(out) : std::string();
}

// The files no transfer may touch: as real paths, and whether every name beginning with one
// counts (a pool's base name heads its block files).
struct Guarded {
    std::string path;
    bool prefix;
};

std::vector<Guarded> guardedFiles() {
    std::vector<Guarded> g;
    auto add = [&](const char *path, bool prefix) {
        if (path == nullptr || path[0] == '\0') return;
        std::string r = real(path);
        if (!r.empty()) g.push_back({r, prefix});
    };
    const char *users = PAR_GetString(COMM.config_set, "Files", "UserTab");
    add(users, false);
    char lock[BAT_PATH_MAX];
    if (users[0] != '\0' && USR_TempName(users, lock, sizeof lock) == 0) add(lock, false);
    add(PAR_GetString(COMM.config_set, "Communication", "DESKey"), false);
    for (DataDictPool *p = COMM.data_dict.pools; p != nullptr; p = p->next) {
        add(PAR_GetString(COMM.config_set, p->name, "Path"), true);
        add(PAR_GetString(COMM.config_set, p->name, "SaveFile"), true);
    }
    return g;
}

// PATH= in Latin-1, checked: 0 with the path, -11 without one, -13 when refused.
int transferPath(BatchParmList *command, const char *name, std::string *path) {
    const char *given = BAT_Param(command, "PATH");
    std::vector<char> iso(std::strlen(given) + 1, '\0');
    int length = static_cast<int>(iso.size());
    UTF_StrToIso(given, static_cast<int>(std::strlen(given)), iso.data(), &length);
    if (length < 0) length = 0;
    *path = std::string(iso.data(), static_cast<size_t>(length));
    if (path->empty()) return BAT_E_PARAM;
    std::string log = std::string(name) + " PATH=" + *path;
    BAT_MsgLog(log.c_str(), 0);
    // A longer path is refused, never cut to another name.
    if (path->size() > static_cast<size_t>(BAT_TRANSFER_PATH) || BAT_HasDotDot(path->c_str()))
        return BAT_E_REFUSED;
    bool inside = false;
    for (const std::string &f : transferFolders())
        if (BAT_PathInside(path->c_str(), f.c_str())) inside = true;
    std::string target = real(*path);
    if (!inside || target.empty()) return BAT_E_REFUSED;
    for (const Guarded &g : guardedFiles())
        if (target == g.path || (g.prefix && target.compare(0, g.path.size(), g.path) == 0))
            return BAT_E_REFUSED;
    return 0;
}

bool exists(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

bool writeAll(int fd, const char *data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Writes the text to a temporary file beside path, syncs it and renames it over path.
int replaceFile(const std::string &path, const std::string &text) {
    std::string folder = ".";
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) folder = slash == 0 ? "/" : path.substr(0, slash);
    std::string tmp = folder + "/.put_XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return BAT_E_REFUSED;
    struct stat st{};
    fchmod(fd, stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    bool ok = writeAll(fd, text.data(), text.size()) && fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (!ok || std::rename(name.data(), path.c_str()) != 0) {
        unlink(name.data());
        return ok ? BAT_E_REFUSED : BAT_E_WRITE;
    }
    return 0;
}

// Blanks a UTF-8 sequence that the cut at the end of text left unfinished.
void blankBrokenTail(std::string &text) {
    size_t n = text.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        unsigned char c = static_cast<unsigned char>(text[n - back]);
        if ((c & 0xC0) == 0x80) continue; // a continuation byte: look further back
        size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (need > back)
            for (size_t i = n - back; i < n; ++i)
                text[i] = ' ';
        return;
    }
}

bool isoWanted(BatchParmList *command) {
    char c = BAT_Param(command, "ISO")[0];
    return c != 'N' && c != 'n';
}

} // namespace

int BAT_FileBackup(const char *path) {
    std::string dir = PAR_GetString(COMM.config_set, "Directories", "Backup");
    if (dir.empty()) return 0;
    if (dir.back() != '/') dir += '/';
    std::string target = dir + UTI_Basename(path);
    int rc = BIO_Copy(path, target.c_str());
    if (rc != 0) return rc;
    std::string dated = target + DAT_Sysdate("YYMMDD");
    if (!exists(dated)) rc = BIO_Copy(path, dated.c_str());
    return rc;
}

int BAT_FilePut(BatchParmList *command, BatchReply *reply) {
    int rc = USR_CheckPerm(COMM.current_user, ADM_FLAG);
    if (rc < 0) return rc;
    std::string path;
    rc = transferPath(command, "FILE_PUT", &path);
    if (rc != 0) return rc;
    if (exists(path)) {
        char over = BAT_Param(command, "OVER")[0];
        if (over != 'Y' && over != 'y') return BAT_E_REFUSED;
        if (BAT_FileBackup(path.c_str()) != 0) return BAT_E_REFUSED;
    }
    std::string text;
    const DataBuffer &in = reply->reply;
    if (in.data != nullptr && in.length > 0) {
        if (isoWanted(command)) {
            int length = static_cast<int>(in.length);
            std::string utf(in.data, in.length);
            char *iso = UTF_DupToIso(utf.c_str(), &length);
            if (iso == nullptr) return BAT_E_MEMORY;
            text.assign(iso, static_cast<size_t>(length));
            MEM_Free(iso);
        } else {
            text.assign(in.data, in.length);
        }
    }
    std::string stored;
    stored.reserve(text.size());
    for (char c : text)
        if (c != '\r') stored += c;
    return replaceFile(path, stored);
}

int BAT_FileGet(BatchParmList *command, BatchReply *reply) {
    int rc = USR_CheckPerm(COMM.current_user, ADM_FLAG);
    if (rc < 0) return rc;
    std::string path;
    rc = transferPath(command, "FILE_GET", &path);
    if (rc != 0) return rc;
    // Never waits on a pipe or device: only a plain file is read.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return BAT_E_REFUSED;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return BAT_E_REFUSED;
    }
    // One byte more than the answer holds tells whether the text goes on.
    std::string text(static_cast<size_t>(BAT_TRANSFER_MAX) + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        ssize_t n = read(fd, &text[got], text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return BAT_E_READ;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    text.resize(got);
    if (isoWanted(command) && !text.empty()) {
        int length = static_cast<int>(text.size());
        char *utf = ISO_DupToUtf(text.data(), &length);
        if (utf == nullptr) return BAT_E_MEMORY;
        text.assign(utf, static_cast<size_t>(length));
        MEM_Free(utf);
    }
    if (text.size() > static_cast<size_t>(BAT_TRANSFER_MAX)) {
        text.resize(static_cast<size_t>(BAT_TRANSFER_MAX));
        blankBrokenTail(text);
        std::string note = "FILE_GET PATH=" + path + " cut to " +
                           std::to_string(BAT_TRANSFER_MAX) + " bytes";
        BAT_MsgLog(note.c_str(), 0);
    }
    DataBuffer &out = reply->reply;
    out.length = 0;
    if (MEM_DataMove(&out, static_cast<uint32_t>(text.size() + 1), text.c_str()) != 0)
        return BAT_E_MEMORY;
    out.length = static_cast<uint32_t>(text.size()); // the terminator stays behind the text
    return 0;
}

int BAT_DelFile(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_MailDir(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_MailFile(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
int BAT_PrintDir(BatchParmList *command, BatchReply *) { return BAT_NotThere(command); }
