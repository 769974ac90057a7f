// CompareLocalFileDate (local_files.h): the marker folder, the plain-name check of the rest,
// the canonical check against the installation root, the local file's times.
#include "apps/updater/local_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "client/core/settings.h"

namespace fs = std::filesystem;

namespace {

// Turns a server path into a local path and a local time in two stages. The text after the marker
// is checked first, then the place it resolves to on disk, and the file's time is read only when
// both hold. InstallRoot() is read on each call, so it must be set beforehand; while it is empty,
// a path with a marker is refused.
constexpr const char *kMissingTime = "000000000000";
constexpr const char *kUpTwo = "../../";

// Every segment a plain name: not empty, not "." or "..", no leading "/" (an empty first
// segment), no backslash that another system would read as a separator.
bool plainRest(const std::string &rest) {
    if (rest.empty()) return false;
    size_t at = 0;
    while (true) {
        size_t end = rest.find('/', at);
        std::string segment = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find('\\') != std::string::npos)
            return false;
        if (end == std::string::npos) return true;
        at = end + 1;
    }
}

// Whether path, its links resolved as far as it exists, lies strictly below root.
bool below(const fs::path &root, const fs::path &path) {
    std::error_code ec;
    // Both sides are resolved, so a root that is itself reached through a link still matches; the
    // weak form also accepts a file that does not exist yet.
    fs::path base = fs::weakly_canonical(root, ec);
    if (ec) return false;
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto b = base.begin(), r = resolved.begin();
    for (; b != base.end(); ++b, ++r) {
        if (b->empty() && std::next(b) == base.end()) break; // a trailing separator
        // Whole path elements are compared, not characters: /opt/kv2/x does not pass as lying
        // below /opt/kv.
        if (r == resolved.end() || *b != *r) return false;
    }
    return r != resolved.end();
}

// Seconds are dropped, so 05:06:30 and 05:06:00 give the same text.
std::string formatTime(time_t t, bool text) {
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    tm local{};
    localtime_r(&t, &local);
    char out[32];
    if (text)
        std::snprintf(out, sizeof out, "%02d %s %04d %02d:%02d", local.tm_mday, kMonths[local.tm_mon],
                      local.tm_year + 1900, local.tm_hour, local.tm_min);
    else
        std::snprintf(out, sizeof out, "%04d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min);
    return out;
}

} // namespace

LocalFileMatch CompareLocalFileDate(const std::string &type, const std::string &serverPath,
                                    LocalFile &out) {
    // Cleared first, so the early returns leave no values of an earlier call in out.
    out = LocalFile{};
    const std::string marker = "/" + (type.empty() ? std::string("version") : type) + "/";
    size_t at = serverPath.find(marker);
    if (at == std::string::npos) return LocalFileMatch::NoMarker;
    std::string rest = serverPath.substr(at + marker.size());
    if (!plainRest(rest)) return LocalFileMatch::Refused;
    const std::string target = LocalFileTarget(InstallRoot(), kUpTwo + rest);
    // With an empty root the target would be "/" plus the rest, a path anywhere on the system.
    if (InstallRoot().empty() || !below(InstallRoot(), target)) return LocalFileMatch::Refused;
    out.path = kUpTwo + rest;
    struct stat st{};
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        out.time = formatTime(st.st_mtime, false);
        out.timeText = formatTime(st.st_mtime, true);
    } else {
        // Twelve zeros sort before the digits of a real date, so a missing file compares as older
        // than the server's.
        out.time = kMissingTime;
        out.timeText = "NEW";
    }
    return LocalFileMatch::Mapped;
}

std::string LocalFileTarget(const std::string &installRoot, const std::string &localPath) {
    // The 6 is the length of "../../"; a path without that prefix is taken as it is. "/opt/kv/"
    // with "../../bin/x.so" gives /opt/kv/bin/x.so.
    std::string rest = localPath.rfind(kUpTwo, 0) == 0 ? localPath.substr(6) : localPath;
    std::string root = installRoot;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root + "/" + rest;
}
