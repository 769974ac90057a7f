// DownloadClientFile (download.h).
#include "apps/updater/download.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// Writes to a reserved temporary name, then checks and installs it in a fixed order: size, mode,
// rename. From mkstemp on, every failure leaves through fail, which unlinks the temporary file
// before handing back the code.
int DownloadClientFile(const FetchInto &fetch, const std::string &target, long listedSize,
                       bool newFileIsProgram) {
    std::error_code ec;
    fs::path folder = fs::path(target).parent_path();
    fs::create_directories(folder, ec);
    if (ec) return kDownloadLocal;
    // A name of its own beside the target: the rename stays on one file system.
    std::string temporary = (folder / ("." + fs::path(target).filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(temporary.data());
    if (fd < 0) return kDownloadLocal;
    // Only the reserved name is needed: fetch gets a path and opens the file itself.
    close(fd);
    auto fail = [&](int code) {
        unlink(temporary.c_str());
        return code;
    };
    if (!fetch(temporary)) return fail(kDownloadFailed);
    struct stat got{};
    if (stat(temporary.c_str(), &got) != 0) return fail(kDownloadFailed);
    if (got.st_size != static_cast<off_t>(listedSize)) return fail(kDownloadWrongSize);
    struct stat old{};
    // mkstemp creates its file with mode 0600, so the mode is set even for a new target, and
    // before the rename, so that the target never shows the temporary one.
    mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777)
                                                   : (newFileIsProgram ? 0755 : 0644);
    if (chmod(temporary.c_str(), mode) != 0) return fail(kDownloadLocal);
    if (rename(temporary.c_str(), target.c_str()) != 0) return fail(kDownloadLocal);
    return kDownloadInstalled;
}
