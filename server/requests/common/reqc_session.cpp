// Session start (C0101), login check (C0111) and the client program files (C0112).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "server/codecs/gen/c01.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/usr.h"
#include "server/dictionary/usr_rights.h"
#include "server/frame/svc.h"
#include "server/services/utl.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/requests/common/frame.h"
#include "server/requests/common/reqc.h"

namespace {

// Answers what a client asks around signing on. Each IFC_ function owns a message for one call and
// passes it to REQC_Frame with its codec functions and a handler; the handler fills the message in
// place and returns 0 or an error code. The handlers depend on the shared COMM for the current
// pool, file, user and configuration set. The program file listing passes one Walk through a
// recursive directory walk, where the message's own counter limits the whole tree and not a single
// folder.
constexpr int VERSION_MAJOR = 5, VERSION_MINOR = 0, VERSION_PATCH = 3;
constexpr const char *BUILD_DATE = "Dec 11 2018";
constexpr int MAX_LANGUAGES = 10;
constexpr int MAX_FIND_CODES = 8;
constexpr int MAX_FILES = 100;
constexpr size_t MAX_PATH_TEXT = 200;

int sessionStart(C0101Message &m, char *) {
    ApplDictPool *pool = COMM.current_pool;
    // Relation: a library that names the bibliographic file.
    const char *bib = pool != nullptr ? GEN_ADName(pool->names, "BIBLS") : nullptr;
    // The length test keeps library + 2 inside the string. The three characters after the first
    // two must equal the name, so "XXBIB" matches "BIB"; an empty name is excluded because it
    // would match a library of just two characters.
    if (bib != nullptr && std::strlen(m.header.library) >= 2 &&
        std::strncmp(m.header.library + 2, bib, 3) == 0 && bib[0] != 0) {
        std::strcpy(m.relation_type, "BIB");
        m.number_relations = 1;
        std::snprintf(m.relation_library, sizeof m.relation_library, "%s", m.header.library);
    }
    // The widths are fixed, so 5, 0 and 3 give "  500 3": the major number padded to three places,
    // the minor with a leading zero, the patch with a leading blank.
    std::snprintf(m.header.action, sizeof m.header.action, "%3d%02d%2d", VERSION_MAJOR,
                  VERSION_MINOR, VERSION_PATCH);
    // The error and message texts of the header carry the build date and the system version in
    // this answer, not an error.
    std::snprintf(m.header.error_text, sizeof m.header.error_text, "%s", BUILD_DATE);
    char os[257] = ""; // at most 256 characters and the terminator
    REG_UnixVersion(os);
    std::snprintf(m.header.message_text, sizeof m.header.message_text, "%s", os);
    if (pool != nullptr) {
        m.date_display_style = pool->date_form;
        m.time_display_style = pool->time_form;
    }
    std::snprintf(m.sub_library, sizeof m.sub_library, "%s", COMM.sublibrary);

    ParamList list;
    list.section = "Messages";
    // The result is kept and not returned at once, so that the list is freed and the month names
    // are filled in whatever it says.
    int listed = PAR_GetList(COMM.config_set, &list);
    for (ParamEntry *e = list.first; listed == 0 && e != nullptr && m.no_languages < MAX_LANGUAGES;
         e = e->next)
        std::snprintf(m.languages[m.no_languages++], sizeof m.languages[0], "%.3s", e->name);
    PAR_FreeList(&list);

    // Message numbers run from 1 to 12, the array from 0: the text of month 1 goes to
    // month_line[0].
    for (int month = 1; month <= 12; ++month)
        std::snprintf(m.month_line[month - 1], sizeof m.month_line[0], "%s",
                      MSG_Text("C0101_MONTHS", month));
    m.no_months = 12;

    if (UTL_FindFile("ITEMS") == nullptr) return 0;
    if (listed != 0) return listed;
    if (COMM.current_file == nullptr) return 0;
    for (ApplDictIndex *ix = COMM.current_file->indexes;
         ix != nullptr && m.no_find_codes < MAX_FIND_CODES; ix = ix->next) {
        // An index without items takes no slot, so the limit of eight counts just the codes that
        // are sent.
        if (!ix->items) continue;
        int i = m.no_find_codes++;
        std::snprintf(m.find_code[i], sizeof m.find_code[0], "%s", ix->name);
        // A text that is missing or merely repeats the index name goes out empty.
        const char *text = GTX_Text("Indexes", ix->name);
        std::snprintf(m.find_code_text[i], sizeof m.find_code_text[0], "%s",
                      text != nullptr && std::strcmp(text, ix->name) != 0 ? text : "");
    }
    return 0;
}

// ---- Client program files ----

struct Walk {
    // Borrowed from the handler for the length of the walk. Its no_files is both the next free
    // slot and the count that ends every level of the recursion.
    C0112Message *msg;
    time_t fixedTime; // 0: each file's own modification time
};

// Relies on walkDir having checked that a slot is free; the arrays are not checked again here.
void addFile(Walk &w, const std::string &path, const struct stat &st) {
    C0112Message &m = *w.msg;
    // A cut name would name another file: one that does not fit is not listed.
    if (path.size() > MAX_PATH_TEXT) return;
    int i = m.no_files++;
    std::snprintf(m.file_name[i], sizeof m.file_name[0], "%.*s", static_cast<int>(MAX_PATH_TEXT),
                  path.c_str());
    // Both texts come from this one time in the server's local zone: 5 March 2024, 14:07 becomes
    // "202403051407" and, with English month names, "05 Mar 2024 14:07".
    time_t t = w.fixedTime != 0 ? w.fixedTime : st.st_mtime;
    struct tm tmv;
    localtime_r(&t, &tmv);
    std::strftime(m.file_time[i], sizeof m.file_time[0], "%Y%m%d%H%M", &tmv);
    std::strftime(m.file_time_text[i], sizeof m.file_time_text[0], "%d %b %Y %H:%M", &tmv);
    m.file_size[i] = static_cast<int32_t>(st.st_size);
}

// Depth first in directory order, relative to an open directory: the working directory is
// never changed and no symbolic link is followed.
void walkDir(Walk &w, int dirfd, const std::string &path, int depth) {
    if (depth > 64) return;
    // fdopendir takes over the descriptor, so closedir below also closes it. If it fails, the
    // descriptor still belongs to this call and is closed here.
    DIR *dir = fdopendir(dirfd);
    if (dir == nullptr) {
        close(dirfd);
        return;
    }
    // Tested before each entry, so a level that resumes after a subfolder has filled the list
    // stops at once.
    while (w.msg->no_files < MAX_FILES) {
        dirent *e = readdir(dir);
        if (e == nullptr) break;
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
            continue;
        struct stat st;
        if (fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        std::string full = path + "/" + e->d_name;
        // A link was examined as itself, so it is neither a file nor a directory here and drops
        // out. Regular files with a leading dot are listed, but directories with one are not
        // entered.
        if (S_ISREG(st.st_mode)) {
            addFile(w, full, st);
        } else if (S_ISDIR(st.st_mode) && e->d_name[0] != '.') {
            // The entry may have been replaced by a link since it was examined; O_NOFOLLOW then
            // makes the open fail and the entry is passed over.
            int sub = openat(dirfd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) walkDir(w, sub, full, depth + 1);
        }
    }
    closedir(dir);
}

// A missing setting, a folder that cannot be fetched from or one that does not open gives an empty
// list and 0, not an error.
int clientFiles(C0112Message &m, char *) {
    m.no_files = 0;
    std::string dir = PAR_GetString(COMM.config_set, "Directories", "ClientVersion");
    if (dir.empty()) return 0;
    // Backslashes are turned first so that the loop below also removes a trailing one:
    // "..\client\" becomes "../client". A lone "/" is kept.
    for (char &c : dir)
        if (c == '\\') c = '/';
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    // The folder's real path, as the file transfer accepts it (no "..", no link on the way).
    dir = UTI_FetchablePath(dir, MAX_PATH_TEXT);
    if (dir.empty()) return 0;
    Walk w{&m, 0};
    const char *versionTime = PAR_GetString(COMM.config_set, "Templates", "VersionTime");
    // Read once before the walk, so that all files of one answer carry the same time.
    if (versionTime[0] == 'N') w.fixedTime = DAT_Now();
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    walkDir(w, fd, dir, 0);
    return 0;
}

// C0111: the set-up has checked the login (a refused one never gets here). A function the
// client names (with its sub-function) must be granted to the user by the permission the
// function table gives it; a function without a line there is refused, none at all asks
// the login alone.
int loginCheck(C0111Message &m) {
    if (COMM.current_user == nullptr) return USR_E_PASSWORD;
    std::string function = m.global_func;
    // A name of blanks alone counts as no function.
    if (function.find_first_not_of(' ') == std::string::npos) return 0;
    const char *table = PAR_GetString(COMM.config_set, "Files", "FunctionTab");
    int right = USR_FunctionRight(table, m.global_func, m.global_sub_func);
    if (right < 0) {
        SVC_Printf(SVC_ERROR, "%s Login of %.10s for function %.20s/%.20s - refused: no such function\n",
                   DAT_Sysdate(nullptr), COMM.current_user->name, m.global_func, m.global_sub_func);
        return USR_E_PERM;
    }
    return USR_CheckPerm(COMM.current_user, right);
}

} // namespace

int IFC_C0101(int32_t &length, char *record) {
    CodecOwned<C0101Message> startMsg(CDC_DescC0101);
    // These codec functions take a fourth argument; the lambdas set it to 0 and give REQC_Frame
    // the three-argument form it calls.
    return REQC_Frame(
        length, record, startMsg, IFC_IniC0101,
        [](int32_t &r, char *&c, C0101Message *m) { return IFC_GetC0101(r, c, m, 0); },
        [](int32_t &l, char *&c, C0101Message *m) { return IFC_PutC0101(l, c, m, 0); },
        sessionStart);
}

int IFC_C0111(int32_t &length, char *record) {
    CodecOwned<C0111Message> loginMsg(CDC_DescC0111);
    return REQC_Frame(length, record, loginMsg, IFC_IniC0111, IFC_GetC0111, IFC_PutC0111,
                      [](C0111Message &m, char *) { return loginCheck(m); });
}

int IFC_C0112(int32_t &length, char *record) {
    CodecOwned<C0112Message> filesMsg(CDC_DescC0112);
    return REQC_Frame(
        length, record, filesMsg, IFC_IniC0112,
        [](int32_t &r, char *&c, C0112Message *m) { return IFC_GetC0112(r, c, m, 0); },
        [](int32_t &l, char *&c, C0112Message *m) { return IFC_PutC0112(l, c, m, 0); },
        clientFiles);
}
