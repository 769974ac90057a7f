// Exchange files of the export jobs: written without a name beside their target and given the
// target's name only when complete, so that a reader never meets a half-written export.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/batch/bat.h"
#include "server/foundation/bio.h"
#include "server/interchange/xml/xmarc.h"
#include "server/services/util/file.h"

namespace {

constexpr int kOpen = BAT_E_REFUSED; // -13: the file cannot be created
constexpr int kWrite = BAT_E_WRITE;  // -16: it cannot be written, synced or named

std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string procName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file of the folder that no listing shows and that vanishes with the process: O_TMPFILE.
// Where the file system cannot hold one, a named file beside the target, created exclusively.
int createHidden(const std::string &target, std::string *named) {
    named->clear();
    std::string folder = folderOf(target);
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0640);
    if (fd >= 0) return fd;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    std::string temp = folder + "/." + baseOf(target) + "." + std::to_string(getpid()) + ".tmp";
    fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    if (fd >= 0) *named = temp;
    return fd;
}

// The name a writer opens to reach the file behind fd (or the named temporary file).
std::string reachable(int fd, const std::string &named) {
    return named.empty() ? procName(fd) : named;
}

// Gives the unnamed file behind fd the target's name (replacing an old file of that name).
int publish(int fd, const std::string &named, const std::string &target) {
    if (fsync(fd) != 0) return kWrite;
    if (!named.empty()) return std::rename(named.c_str(), target.c_str()) == 0 ? 0 : kWrite;
    // A link cannot replace a file: link under a fresh hidden name, then rename over the target.
    std::string folder = folderOf(target);
    std::string link = folder + "/." + baseOf(target) + "." + std::to_string(getpid()) + ".new";
    ::unlink(link.c_str());
    if (linkat(AT_FDCWD, procName(fd).c_str(), AT_FDCWD, link.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return kWrite;
    if (std::rename(link.c_str(), target.c_str()) != 0) {
        ::unlink(link.c_str());
        return kWrite;
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    return 0;
}

bool endsWith(int fd, const char *tail) {
    struct stat st{};
    size_t n = std::strlen(tail);
    if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(n)) return false;
    std::string got(n, '\0');
    return pread(fd, got.data(), n, st.st_size - static_cast<off_t>(n)) ==
               static_cast<ssize_t>(n) &&
           got == tail;
}

void drop(int fd, const std::string &named) {
    if (fd >= 0) ::close(fd);
    if (!named.empty()) ::unlink(named.c_str());
}

} // namespace

int BAT_OutOpen(BatchOutFile *out, const char *path, int xml) {
    if (out == nullptr || path == nullptr || path[0] == '\0') return BAT_E_PARAM;
    std::memset(out, 0, sizeof *out);
    BIO_Init(&out->file);
    out->descriptor = -1;
    out->xml = xml;
    if (std::strlen(path) >= sizeof out->target) return BAT_E_PARAM;
    std::strcpy(out->target, path);
    std::string named;
    int fd = createHidden(path, &named);
    if (fd < 0) return kOpen;
    std::string name = reachable(fd, named);
    if (name.size() >= sizeof out->temp || name.size() >= sizeof out->file.name) {
        drop(fd, named);
        return kOpen;
    }
    out->descriptor = fd;
    std::strcpy(out->temp, named.c_str());
    std::strcpy(out->file.name, name.c_str());
    int rc = xml ? XMARC_OpenFile(&out->file) : BIO_Open(&out->file, out->file.name, 'O', 'B');
    if (rc != 0) {
        drop(fd, named);
        out->descriptor = -1;
        return kOpen;
    }
    return 0;
}

int BAT_OutClose(BatchOutFile *out, int keep, const char *table) {
    if (out == nullptr || out->descriptor < 0) return 0;
    int rc = 0;
    if (out->file.stream != nullptr) {
        // The writers do not report every failed write: the stream's error state does.
        if (std::fflush(out->file.stream) != 0 || std::ferror(out->file.stream) != 0) rc = kWrite;
        if (out->xml) {
            XMARC_CloseFile(&out->file);
        } else if (BIO_Close(&out->file) != 0) {
            rc = kWrite;
        }
        // The end tags went out after the check above: the file must end with them.
        if (rc == 0 && out->xml && !endsWith(out->descriptor, "</collection>\n")) rc = kWrite;
    }
    int fd = out->descriptor;
    std::string named = out->temp;
    out->descriptor = -1;
    if (!keep || rc != 0) {
        drop(fd, named);
        return rc;
    }
    if (table != nullptr && table[0] != '\0') {
        // The translation is part of the export: a second unnamed file takes its result and
        // becomes the export; the untranslated one is dropped.
        std::string named2;
        int fd2 = createHidden(out->target, &named2);
        if (fd2 < 0) {
            drop(fd, named);
            return kOpen;
        }
        rc = UTL_TranslFile(reachable(fd, named).c_str(), reachable(fd2, named2).c_str(), table);
        drop(fd, named);
        if (rc != 0) {
            drop(fd2, named2);
            return rc;
        }
        fd = fd2;
        named = named2;
    }
    rc = publish(fd, named, out->target);
    if (rc != 0) {
        drop(fd, named);
        return rc;
    }
    ::close(fd);
    return 0;
}
