// Files and folders of the client (rules in files.h).
#include "client/core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"

namespace {

std::string FolderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Removes everything inside the open folder; entries are examined without following links.
bool EmptyFolder(int folder) {
    int listing = ::dup(folder);
    if (listing < 0) return false;
    DIR *dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return false;
    }
    std::vector<std::string> names;
    while (struct dirent *entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    bool all = true;
    for (const std::string &name : names) {
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            all = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            int child = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            bool emptied = child >= 0 && EmptyFolder(child);
            if (child >= 0) ::close(child);
            all = emptied && ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 && all;
        } else {
            all = ::unlinkat(folder, name.c_str(), 0) == 0 && all;
        }
    }
    return all;
}

// A folder of this user that is no link; created with mode 0700 when missing. ownerOnly also
// asks for mode 0700 (tightened when it is wider).
bool UsableTempFolder(const std::string &folder, bool ownerOnly) {
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if (ownerOnly && (st.st_mode & 0777) != 0700) return ::chmod(folder.c_str(), 0700) == 0;
    return true;
}

std::string DefaultTempFolder() {
    const char *system = std::getenv("TMPDIR");
    std::string base = system != nullptr && system[0] == '/' ? system : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/korvella-" + std::to_string(::geteuid());
}

} // namespace

int CopyFileData(const char *sourcePath, const char *targetPath) {
    if (sourcePath == nullptr || targetPath == nullptr || targetPath[0] == '\0') return 0;
    char *temp = BIO_TmpFile(FolderOf(targetPath).c_str(), 1);
    if (temp == nullptr) return 0;
    bool done = BIO_Copy(sourcePath, temp) == 0 && BIO_Rename(temp, targetPath) == 0;
    if (!done) BIO_Delete(temp);
    MEM_Free(temp);
    return done ? 1 : 0;
}

int DeletePathTree(const char *path) {
    if (path == nullptr || path[0] == '\0') return 0;
    // A trailing "/" would make the system follow a link at the end of the path.
    std::string clean = path;
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    struct stat st {};
    if (::lstat(clean.c_str(), &st) != 0) return 0;
    if (!S_ISDIR(st.st_mode)) return ::unlink(clean.c_str()) == 0 ? 1 : 0;
    int folder = ::open(clean.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return 0;
    bool emptied = EmptyFolder(folder);
    ::close(folder);
    return emptied && ::rmdir(clean.c_str()) == 0 ? 1 : 0;
}

int CreateFolderPath(const char *path) {
    if (path == nullptr || path[0] != '/') return 0;
    std::string full = path;
    for (size_t slash = full.find('/', 1); ; slash = full.find('/', slash + 1)) {
        std::string prefix = full.substr(0, slash);
        if (!prefix.empty() && prefix.back() != '/') BIO_Mkdir(prefix.c_str());
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

bool MakeUniqueTempPath(std::string &out) {
    out.clear();
    char configured[260];
    bool own = ReadCommonSetting("Main", "TempDir", "", configured, sizeof configured, 1, false) !=
               SettingsLevel::Default;
    std::string folder = own ? configured : DefaultTempFolder();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!UsableTempFolder(folder, !own)) return false;
    char *name = BIO_TmpFile(folder.c_str(), 1);
    if (name == nullptr) return false;
    out = name;
    MEM_Free(name);
    return true;
}
