// Whole-file replacement under a lock (the files beside the target in replace_file.h).
#include "client/core/replace_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// A descriptor closed when it goes out of scope (which also drops its flock).
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself durable.
void SyncFolder(const std::string &path) {
    Descriptor dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok()) ::fsync(dir.get());
}

int LockWaiting(int fd) {
    int rc;
    do rc = ::flock(fd, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

bool ReadWholeFile(const std::string &path, std::string &content) {
    content.clear();
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) return false;
    char chunk[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        content.append(chunk, static_cast<size_t>(n));
    }
}

bool ReplaceFileLocked(const std::string &path, const std::function<bool(std::string &)> &change) {
    if (path.empty()) return false;
    Descriptor lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!lock.ok() || LockWaiting(lock.get()) != 0) return false;

    std::string content;
    struct stat old {};
    bool existed = ::stat(path.c_str(), &old) == 0;
    if (existed && !ReadWholeFile(path, content)) return false;
    if (!change(content)) return true;

    // Under the lock no other writer uses the temporary name: what lies there is a remnant of
    // a killed writer.
    const std::string temp = path + ".tmp";
    ::unlink(temp.c_str());
    Descriptor out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.ok()) return false;
    bool written = WriteAll(out.get(), content) &&
                   (!existed || ::fchmod(out.get(), old.st_mode & 07777) == 0) &&
                   ::fsync(out.get()) == 0;
    if (::close(out.release()) != 0) written = false;
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(path);
    return true;
}
