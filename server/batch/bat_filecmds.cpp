// File transfer (FILE_PUT, FILE_GET), print directory and mail commands.
//
// FILE_PUT and FILE_GET carry a text file in the reply data for the administrators (the user
// table's flag 9). Their PATH= is resolved (".." steps and links) and then taken only inside
// the transfer folders: [Files] TransferDir (repeatable), else the configuration's folder,
// ../tables and every [Directories] folder. A path outside them, the user table and its lock
// file, the key file, the pools' block and journal files and every file holding secrets (user
// tables, key files, web session stores and their files, wherever they are) are refused (-13,
// the reply's text naming the path and the rule); each access is logged with its path. A
// configuration file is fetched with its secret values masked, and a masked value stored back
// keeps the value the file holds. FILE_PUT writes a temporary file beside the target, syncs it and
// renames it over the target, so a failed write leaves the old file whole.
//
// PRINT_DIR and MAIL_DIR list a folder's print files newest first, 40 window lines a page;
// DEL_FILE deletes one of them. A NAME= must be a plain name in its folder, also after its
// conversion to Latin-1. MAIL_FILE sends each printout of a print file whose "## - HTML" line
// is followed at once by its address and subject lines as one HTML mail; an address that is
// not one plain address is logged and that printout not sent.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/usr.h"
#include "server/foundation/bio.h"
#include "server/foundation/charset.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/secret.h"
#include "server/foundation/uti.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/mail.h"
#include "server/records/format_lookup.h"
#include "server/records/list_lines.h"
#include "server/records/sorting.h"
#include "server/services/utl.h"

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

// The real path of a transfer target: the file's own when it is there (links and ".." steps
// resolved), else that of its folder with the file's name; empty when neither resolves or
// the name itself is "." or "..".
std::string resolvedTarget(const std::string &path) {
    char out[PATH_MAX];
    if (realpath(path.c_str(), out) != nullptr) return out;
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return "";
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) return ""; // a link that leads nowhere
    if (realpath(folder.c_str(), out) == nullptr) return "";
    std::string r = out;
    return r == "/" ? "/" + name : r + "/" + name;
}

bool within(const std::string &target, const std::string &folder) {
    return target == folder ||
           (target.size() > folder.size() && target.compare(0, folder.size(), folder) == 0 &&
            (folder.back() == '/' || target[folder.size()] == '/'));
}

// Refuses with the path and the rule it breaks as the reply's text; -13.
int refuse(BatchReply *reply, const char *name, const std::string &path, const char *rule) {
    std::string text = std::string(name) + " PATH=" + path + " refused: " + rule;
    BAT_MsgLog(text.c_str(), 0);
    std::snprintf(reply->error_text, sizeof reply->error_text, "%s", text.c_str());
    return BAT_E_REFUSED;
}

// PATH= in Latin-1, checked: 0 with the path, -11 without one, -13 when refused (the reply's
// text names the path and the rule). The path is resolved first (".." steps and links), then
// it must lie inside a transfer folder (each resolved as well) and be no protected file.
int transferPath(BatchParmList *command, const char *name, std::string *path,
                 BatchReply *reply) {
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
    if (path->size() > static_cast<size_t>(BAT_TRANSFER_PATH))
        return refuse(reply, name, *path, "longer than 100 characters");
    std::string target = resolvedTarget(*path);
    if (target.empty()) return refuse(reply, name, *path, "no such folder");
    bool inside = false;
    for (const std::string &f : transferFolders()) {
        char folder[PATH_MAX];
        if (realpath(f.c_str(), folder) != nullptr && within(target, folder)) inside = true;
    }
    if (!inside) return refuse(reply, name, *path, "outside the allowed folders");
    for (const Guarded &g : guardedFiles())
        if (target == g.path || (g.prefix && target.compare(0, g.path.size(), g.path) == 0))
            return refuse(reply, name, *path, "a protected file");
    SecretFiles secrets;
    SEC_Collect(COMM.config_set, &secrets);
    if (SEC_IsSecret(secrets, path->c_str()) || SEC_IsSecret(secrets, target.c_str()))
        return refuse(reply, name, *path, "a file holding secrets");
    *path = target;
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
    return UTI_FileBackup(path, PAR_GetString(COMM.config_set, "Directories", "Backup"));
}

int BAT_FilePut(BatchParmList *command, BatchReply *reply) {
    int rc = USR_CheckPerm(COMM.current_user, ADM_FLAG);
    if (rc < 0) return rc;
    std::string path;
    rc = transferPath(command, "FILE_PUT", &path, reply);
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
    // A configuration comes to the administrator with its secrets masked: a value still
    // masked keeps the value the file holds.
    if (SEC_IsConfig(path.c_str())) {
        std::string old;
        if (FILE *in = std::fopen(path.c_str(), "r")) {
            char piece[8192];
            size_t n;
            while ((n = std::fread(piece, 1, sizeof piece, in)) > 0) old.append(piece, n);
            std::fclose(in);
        }
        stored = SEC_KeepSecrets(stored, old);
    }
    return replaceFile(path, stored);
}

int BAT_FileGet(BatchParmList *command, BatchReply *reply) {
    int rc = USR_CheckPerm(COMM.current_user, ADM_FLAG);
    if (rc < 0) return rc;
    std::string path;
    rc = transferPath(command, "FILE_GET", &path, reply);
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
    if (SEC_IsConfig(path.c_str())) text = SEC_MaskConfig(text);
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


// ---- Print directory and mailing of print files ----

namespace {

constexpr int PRINT_RIGHT = 10;      // batch position of the print directory commands
constexpr int DIR_ENTRIES = 2000;    // files a listing holds at most
constexpr int DIR_PAGE = 40;         // listing lines of one reply
constexpr size_t MAIL_ADDRESS = 100; // longest address taken from a printout
constexpr size_t MAIL_SUBJECT = 255; // longest subject taken from a printout

const char HTML_MARK[] = "## - HTML";
const char ADDRESS_MARK[] = "## - EMAIL_ADDRESS";
const char SUBJECT_MARK[] = "## - SUBJECT";

bool startsWith(const std::string &line, const char *mark) {
    return line.compare(0, std::strlen(mark), mark) == 0;
}

// Reads one line (without its line end) of any length; false at the end of the file.
bool readLine(FILE *in, std::string &line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// The number of lines of the file that begin with each mark.
void countMarks(const std::string &path, int *html, int *address) {
    *html = 0;
    if (address != nullptr) *address = 0;
    FILE *in = std::fopen(path.c_str(), "r");
    if (in == nullptr) return;
    std::string line;
    while (readLine(in, line)) {
        if (startsWith(line, HTML_MARK)) ++*html;
        if (address != nullptr && startsWith(line, ADDRESS_MARK)) ++*address;
    }
    std::fclose(in);
}

// A print file's name: a '.' followed by four digits.
bool hasPrintNumber(const char *name) {
    for (const char *p = std::strchr(name, '.'); p != nullptr; p = std::strchr(p + 1, '.')) {
        bool digits = true;
        for (int i = 1; i <= 4 && digits; ++i)
            digits = p[i] >= '0' && p[i] <= '9';
        if (digits) return true;
    }
    return false;
}

bool sameText(const char *a, const char *b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// What the directory filter of one listing accepts (the filter takes only a name).
enum class ListKind { PRINT, MAIL, OTHER };
struct ListFilter {
    ListKind kind = ListKind::PRINT;
    std::string folder;
    std::string suffix;
    SecretFiles secrets; // never listed
};
ListFilter filter;

int acceptName(const char *name) {
    if (SEC_IsSecret(filter.secrets, (filter.folder + "/" + name).c_str())) return 0;
    if (filter.kind == ListKind::OTHER) {
        const char *dot = std::strchr(name, '.');
        if (dot == nullptr || dot == name) return 0;
        return filter.suffix.empty() || sameText(dot + 1, filter.suffix.c_str()) ? 1 : 0;
    }
    if (!hasPrintNumber(name)) return 0;
    int html = 0, address = 0;
    countMarks(filter.folder + "/" + name, &html, filter.kind == ListKind::MAIL ? &address : nullptr);
    return (filter.kind == ListKind::MAIL ? address : html) > 0 ? 1 : 0;
}

std::string isoOf(const char *utf) {
    std::vector<char> iso(std::strlen(utf) + 1, '\0');
    int length = static_cast<int>(iso.size());
    UTF_StrToIso(utf, static_cast<int>(std::strlen(utf)), iso.data(), &length);
    return std::string(iso.data(), length > 0 ? static_cast<size_t>(length) : 0);
}

std::string utfOf(const char *iso) {
    std::vector<char> utf(std::strlen(iso) * 2 + 1, '\0');
    int length = static_cast<int>(utf.size());
    ISO_StrToUtf(iso, static_cast<int>(std::strlen(iso)), utf.data(), &length);
    std::string out(utf.data(), length > 0 ? static_cast<size_t>(length) : 0);
    if (out.size() > 255) {
        out.resize(255);
        blankBrokenTail(out);
    }
    return out;
}

// A plain file name of the folder: not empty, no '/', not "." or "..", in the given form and
// after its conversion to Latin-1 (which drops what it cannot carry), and its path inside
// the folder. 0 with the path, or -13.
int plainName(const std::string &folder, const char *name, std::string *path) {
    std::string iso = isoOf(name);
    for (const std::string &n : {std::string(name), iso})
        if (n.empty() || n.find('/') != std::string::npos || n == "." || n == "..")
            return BAT_E_REFUSED;
    *path = folder + "/" + iso;
    return BAT_PathInside(path->c_str(), folder.c_str()) ? 0 : BAT_E_REFUSED;
}

DataBuffer textValue(const std::string &text) {
    DataBuffer v{};
    v.data = const_cast<char *>(text.c_str());
    v.length = static_cast<uint32_t>(text.size());
    v.size = v.length;
    return v;
}

// The listing of PRINT_DIR and MAIL_DIR: newest first, DIR_PAGE lines from START=.
int listFolder(BatchParmList *command, BatchReply *reply, ListKind kind, const std::string &folder,
               const std::string &suffix) {
    std::vector<BioDirEntry> table;
    try {
        table.resize(DIR_ENTRIES);
    } catch (const std::bad_alloc &) {
        return -102;
    }
    filter = ListFilter{kind, folder, suffix, {}};
    SEC_Collect(COMM.config_set, &filter.secrets);
    int count = BIO_GetDirectory(folder.c_str(), table.data(), DIR_ENTRIES, 0, acceptName);
    if (count < 0) count = 0;
    if (count > 1)
        SRT_Table(table.data(), static_cast<uint32_t>(count), sizeof(BioDirEntry),
                  offsetof(BioDirEntry, mtime), 12, 0, 1);
    reply->total_number_lines = count;
    reply->number_lines = 0;
    long start = std::atol(BAT_Param(command, "START"));
    if (start < 1) start = 1;
    ApplDictFormat *form = FRM_GetTableForm("PRINTFILES");
    if (form == nullptr) return 0;
    int written = 0;
    for (long i = start - 1; i < count && i < start - 1 + DIR_PAGE; ++i) {
        const BioDirEntry &e = table[static_cast<size_t>(i)];
        std::string path = folder + "/" + e.name;
        char number[32];
        if (kind == ListKind::OTHER) {
            std::snprintf(number, sizeof number, "%.4d", 0);
        } else {
            int html = 0, address = 0;
            countMarks(path, &html, &address);
            if ((kind == ListKind::PRINT ? html : address) == 0) continue; // emptied since
            if (kind == ListKind::PRINT)
                std::snprintf(number, sizeof number, "%.4d", html);
            else
                std::snprintf(number, sizeof number, "%.4d(%.4d)", address, html);
        }
        std::string name = utfOf(e.name);
        std::string size = e.size;
        std::string mtime = e.mtime;
        std::string date = DAT_Format(mtime.substr(0, 8).c_str(), "");
        std::string time = mtime.substr(8, 2) + ":" + mtime.substr(10, 2);
        std::string num = number;
        DataBuffer v[5] = {textValue(name), textValue(num), textValue(size), textValue(date),
                           textValue(time)};
        const DataBuffer *values[5] = {&v[0], &v[1], &v[2], &v[3], &v[4]};
        DataBuffer supplement = textValue(name);
        if (WIN_Line(&reply->reply, form, WIN_KIND_DATA, 5, values, &supplement) != 0)
            return BAT_E_MEMORY;
        ++written;
    }
    reply->number_lines = written;
    return 0;
}

std::string folderOf(const char *key) {
    std::string dir = PAR_GetString(COMM.config_set, "Directories", key);
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

std::string dirKey(BatchParmList *command) {
    std::string key = BAT_Param(command, "DIR");
    if (key.empty()) key = BAT_ParmDefault(command, "DIR");
    if (key.size() > 10) key.resize(10);
    return key;
}

// One address, without control characters, blanks inside, ';' or ','; what the printout
// gives can then neither add recipients nor headers.
bool plainAddress(const std::string &address) {
    size_t at = address.find('@');
    if (address.empty() || at == std::string::npos || at == 0 || at + 1 == address.size() ||
        address.find('@', at + 1) != std::string::npos)
        return false;
    for (unsigned char c : address)
        if (c < 0x21 || c == 0x7F || c == ';' || c == ',' || c == '<' || c == '>' || c == '"')
            return false;
    return true;
}

// The value of a marker line: after the marker and one separator, leading blanks removed.
std::string markValue(const std::string &line, const char *mark, size_t limit) {
    size_t at = std::strlen(mark) + 1;
    std::string v = at < line.size() ? line.substr(at) : std::string();
    size_t b = v.find_first_not_of(' ');
    v = b == std::string::npos ? std::string() : v.substr(b);
    if (v.size() > limit) v.resize(limit);
    return v;
}

} // namespace

int BAT_PrintDir(BatchParmList *command, BatchReply *reply) {
    int rc = BAT_Permission(COMM.current_user, PRINT_RIGHT);
    if (rc != 0) return rc;
    std::string key = dirKey(command);
    std::string folder = folderOf(key.c_str());
    reply->number_lines = 0;
    reply->total_number_lines = 0;
    if (folder.empty()) return 0;
    bool print = sameText(key.c_str(), "Print");
    std::string suffix = BAT_Param(command, "SUFFIX");
    if (suffix.size() > 5) suffix.resize(5);
    return listFolder(command, reply, print ? ListKind::PRINT : ListKind::OTHER, folder,
                      print ? std::string() : suffix);
}

int BAT_MailDir(BatchParmList *command, BatchReply *reply) {
    int rc = BAT_Permission(COMM.current_user, PRINT_RIGHT);
    if (rc != 0) return rc;
    std::string folder = folderOf("Print");
    reply->number_lines = 0;
    reply->total_number_lines = 0;
    if (folder.empty()) return 0;
    return listFolder(command, reply, ListKind::MAIL, folder, "");
}

int BAT_DelFile(BatchParmList *command, BatchReply *) {
    int rc = BAT_Permission(COMM.current_user, PRINT_RIGHT);
    if (rc != 0) return rc;
    std::string folder = folderOf(dirKey(command).c_str());
    if (folder.empty()) return 0;
    const char *name = BAT_Param(command, "NAME");
    std::string path;
    rc = plainName(folder, name, &path);
    if (rc != 0) return rc;
    SecretFiles secrets;
    SEC_Collect(COMM.config_set, &secrets);
    if (SEC_IsSecret(secrets, path.c_str())) return BAT_E_REFUSED;
    std::string log = std::string("NAME=") + name;
    BAT_MsgLog(log.c_str(), 0);
    if (BIO_Delete(path.c_str()) != 0) return BAT_E_REFUSED;
    BAT_MsgLog(path.c_str(), 184);
    return 0;
}

int BAT_MailFile(BatchParmList *command, BatchReply *) {
    const char *pool = BAT_Param(command, "POOL");
    if (pool[0] != '\0') {
        ApplDictPool *p = GEN_ADPool(COMM.appl_dict.pools, pool);
        if (p == nullptr) return BAT_E_NO_POOL;
        COMM.current_pool = p;
    }
    int rc = BAT_Permission(COMM.current_user, PRINT_RIGHT);
    if (rc != 0) return rc;
    const char *name = BAT_Param(command, "NAME");
    std::string folder = folderOf("Print");
    if (name[0] == '\0' || folder.empty()) return 0;
    std::string path;
    rc = plainName(folder, name, &path);
    if (rc != 0) return rc;
    SecretFiles secrets;
    SEC_Collect(COMM.config_set, &secrets);
    if (SEC_IsSecret(secrets, path.c_str())) return BAT_E_REFUSED;
    std::string log = std::string("NAME=") + name;
    BAT_MsgLog(log.c_str(), 0);
    int counted = 0;
    if (hasPrintNumber(UTI_Basename(path.c_str()))) {
        int html = 0;
        countMarks(path, &html, &counted);
    }
    FILE *in = std::fopen(path.c_str(), "r");
    if (in == nullptr) return BAT_E_REFUSED;
    std::string from = UTL_LibConfig("WebApp", "MailFrom");
    std::string tempFolder = folderOf("Temp");
    std::string body;   // the body file's name, taken once
    FILE *out = nullptr;
    std::string address, subject;
    int state = 0, sent = 0, result = 0;
    auto send = [&]() {
        if (out == nullptr) return;
        bool ok = std::fclose(out) == 0;
        out = nullptr;
        if (!plainAddress(address)) {
            std::string t = "EMAIL_ADDRESS refused, not sent: " + address;
            for (char &c : t)
                if (static_cast<unsigned char>(c) < 0x20) c = ' ';
            BAT_MsgLog(t.c_str(), 0);
        } else if (ok) {
            int r = MAIL_SendMail(from.c_str(), address.c_str(), subject.c_str(), body.c_str(), nullptr);
            if (r == 0) {
                ++sent;
            } else {
                BAT_MsgLog(ERR_Form("%% %v%m (Code %e)"), 0);
                if (r < 0) result = r;
            }
        }
        BIO_Delete(body.c_str());
    };
    auto openBody = [&]() -> bool {
        if (body.empty()) {
            char *t = tempFolder.empty() ? nullptr : BIO_TmpFile(tempFolder.c_str(), 1);
            if (t == nullptr) return false;
            body = t;
            MEM_Free(t);
        }
        int fd = open(body.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        out = fd >= 0 ? fdopen(fd, "w") : nullptr;
        if (out == nullptr) {
            if (fd >= 0) close(fd);
            return false;
        }
        std::fputs("## - HTML\n\n", out);
        std::string t = "TO:" + address + " SUBJECT:" + subject;
        for (char &c : t)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        BAT_MsgLog(t.c_str(), 0);
        return true;
    };
    std::string line;
    while (result == 0 && readLine(in, line)) {
        if (startsWith(line, HTML_MARK)) {
            if (state == 3) send();
            address.clear();
            subject.clear();
            state = result == 0 ? 1 : 0;
            continue;
        }
        switch (state) {
        case 1:
            if (startsWith(line, ADDRESS_MARK)) {
                address = markValue(line, ADDRESS_MARK, MAIL_ADDRESS);
                state = 2;
            } else {
                state = 0;
            }
            break;
        case 2:
            if (startsWith(line, SUBJECT_MARK)) {
                subject = markValue(line, SUBJECT_MARK, MAIL_SUBJECT);
                if (!openBody()) {
                    result = BAT_E_REFUSED;
                    break;
                }
                state = 3;
            } else {
                state = 0;
            }
            break;
        case 3:
            std::fputs(line.c_str(), out);
            std::fputc('\n', out);
            break;
        default:
            break;
        }
    }
    if (state == 3 && result == 0) send();
    if (out != nullptr) {
        std::fclose(out);
        BIO_Delete(body.c_str());
    }
    std::fclose(in);
    char done[64];
    std::snprintf(done, sizeof done, "%d (%d)", sent, counted);
    BAT_MsgLog(done, 204);
    return result;
}
