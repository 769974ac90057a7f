// Record locks (lock.h). Lock files are created with O_CREAT | O_EXCL, so two processes on one
// storage never both take a lock.
#include "server/services/util/lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/ifc.h"
#include "server/foundation/par.h"

namespace {
// Finds out who holds a record's lock file and creates such files. LOCK_Check builds the path and
// keeps it here, so the pointer it hands out holds only until its next call. Its answer "free"
// reserves nothing: another process may come first, and the exclusive creation in LOCK_Take
// decides.
std::string lockPath;
}

int LOCK_Check(const char *record, long number, const char **path) {
    if (path != nullptr) *path = nullptr;
    const char *temp = PAR_GetString(COMM.config_set, "Directories", "Temp");
    if (temp == nullptr || temp[0] == 0) return -1;
    MessageHeader header;
    IFC_IniHdr(&header);
    int32_t unread = IFC_HDR_LEN;
    char *cursor = const_cast<char *>(record);
    IFC_GetHdr(unread, cursor, &header);
    const char *pool = COMM.current_pool != nullptr && COMM.current_pool->name != nullptr
                           ? COMM.current_pool->name
                           : "";
    int file = COMM.current_file != nullptr && COMM.current_file->dd_file != nullptr
                   ? COMM.current_file->dd_file->number
                   : 0;
    char name[4096];
    // Temp "/tmp", pool "P", file 7 and record 42 give "/tmp/P007000000042.lck".
    std::snprintf(name, sizeof name, "%s/%s%03d%09ld.lck", temp, pool, file, number);
    lockPath = name;
    if (path != nullptr) *path = lockPath.c_str();
    int fd = open(name, O_RDONLY | O_NOFOLLOW);
    // Only a missing file means free; any other failure to open it is an error.
    if (fd < 0) return errno == ENOENT ? 1 : -1;
    char holder[64] = "";
    ssize_t n = read(fd, holder, sizeof holder - 1);
    close(fd);
    if (n < 0) return -1;
    holder[n] = 0;
    return std::strcmp(holder, header.user_name) == 0 ? 0 : 2;
}

int LOCK_Take(const char *path, const char *user) {
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0) return errno == EEXIST ? 1 : -1;
    size_t n = std::strlen(user);
    bool ok = write(fd, user, n) == static_cast<ssize_t>(n);
    if (close(fd) != 0) ok = false;
    if (!ok) {
        // A partly written name would match no user and keep the record locked, so the file is
        // removed.
        unlink(path);
        return -1;
    }
    return 0;
}
