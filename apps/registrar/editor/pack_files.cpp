/*
 * Brings a library's table and print-template packages from Server into local folders and stores
 * its permission file as scrambled records. RefreshPackFiles takes the tables first and calls
 * RewritePermissionFile only when their import answers 1; the templates follow once the tables are
 * done. Library and language codes become parts of paths, so they are checked before a path is
 * built from them. A failure with the tables gives 0, while trouble with the templates leaves the
 * answer at 1.
 */
#include "apps/registrar/editor/pack_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "apps/registrar/record/registrar_settings.h"
#include "client/controls/request_fields.h"
#include "client/core/settings.h"
#include "client/frame/remote_package.h"
#include "client/frame/server_wait.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/print_requests.h"
#include "client/requests/request_base.h"
#include "client/transport/message_coding.h"

namespace {

constexpr size_t kPermissionLine = 40;
constexpr const char *kNoLibrary = "LOCAL"; // a local record's library code without a DB line
constexpr int kPiece = 999; // a line is read in pieces of at most 998 bytes

// The library code names a folder under libs and files: nothing that could leave it.
bool PlainLibrary(const std::string &library) {
    // The explicit length 3 brings the NUL character into the set; without it the string would end
    // after the backslash.
    return !library.empty() && library != "." && library != ".." &&
           library.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// The empty last part makes the path end in a separator, which RewritePermissionFile relies on
// when it appends file names.
std::string TablesFolder(const std::string &library) {
    return BuildDataProgramPath({"libs", library, "tab", ""});
}

// write may take only part of the data: if 6 of 10 bytes go out, the next round starts at the
// seventh with 4 left.
bool WriteAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

// "ENG" and "a.b" pass; "a..b", "." and anything with a slash or a blank do not.
bool IsPlainPackName(const std::string &name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.' || c == '-'))
            return false;
    return true;
}

int RewritePermissionFile(const std::string &library) {
    if (!PlainLibrary(library)) return 0;
    const std::string folder = TablesFolder(library);
    // The new file lies in the same folder, so the rename stays within one file system and swaps
    // the files in one step.
    const std::string path = folder + "permission.dat", fresh = folder + "permission.new";
    std::FILE *in = std::fopen(path.c_str(), "r");
    if (!in) return 0;
    ::unlink(fresh.c_str());
    // A leftover was unlinked just before; O_NOFOLLOW refuses a symbolic link under the name, and
    // mode 0600 keeps the file to its owner.
    int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "registrar: %s cannot be made; the permission file stays\n", fresh.c_str());
        std::fclose(in);
        return 0;
    }
    bool ok = true;
    char piece[kPiece];
    while (ok && std::fgets(piece, sizeof piece, in)) {
        size_t n = std::strlen(piece);
        while (n > 0 && (piece[n - 1] == '\n' || piece[n - 1] == '\r' || piece[n - 1] == ' ' ||
                         piece[n - 1] == '\t'))
            --n;
        if (n == 0) continue;
        if (n > kPermissionLine) n = kPermissionLine;
        // Zero-filled and one byte longer than the limit, so the copied text is terminated even at
        // 40 characters.
        char line[kPermissionLine + 1] = {};
        std::memcpy(line, piece, n);
        char stored[64] = {};
        int length = 0;
        ScrambleValue(line, stored, length);
        char digits[8];
        // A line of 10 characters is stored in 12 bytes, so "012" and those 12 bytes are written.
        std::snprintf(digits, sizeof digits, "%03d", length);
        ok = WriteAll(fd, digits, 3) && WriteAll(fd, stored, size_t(length));
    }
    // fgets answers null at the end and on a read error alike; without this test a half-read file
    // would replace the old one.
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    // The data is forced to disk and the descriptor closed before the rename, so a late write
    // error still leaves the old file in place.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(fresh.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(fresh.c_str());
        std::fprintf(stderr, "registrar: %s could not be rewritten; the old file stays\n", path.c_str());
        return 0;
    }
    return 1;
}

int RefreshPackFiles(UiWindow *window, const std::string &library, bool withTemplates) {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    // The settings' own offline flag decides when there are settings; the general mode is asked
    // only without them.
    if (settings ? settings->offline : RequestOfflineMode()) return 1;
    // A record without a library of its own has no server to ask.
    if (library == kNoLibrary) return 1;
    if (!PlainLibrary(library)) {
        std::fprintf(stderr, "registrar: no pack files for the library code \"%s\"\n", library.c_str());
        return 0;
    }
    RequestC0201 &tables = *RequestC0201::Instance();
    RequestResult out;
    ServerWaitScope wait;
    tables.Send(out, library, true);
    wait.End();
    LastRequestResult = out;
    ShowServerMessages(window, out);
    if (out.error_code != 0) {
        ShowRequestResult(window, out);
        return 0;
    }
    RemotePackage package(window);
    const int imported = package.Import(library, tables.Filename(), tables.FilenameDate(),
                                        TablesFolder(library), "cat_tab.pck");
    if (imported < 0) return 0;
    // Only a freshly unpacked permission.dat is plain text. Rewriting it after an import that
    // brought nothing new would scramble the records a second time.
    if (imported == 1) RewritePermissionFile(library);
    if (!withTemplates) return 1;

    RequestC0180 &templates = *RequestC0180::Instance();
    RequestResult list;
    ServerWaitScope wait2;
    templates.Send(list, library);
    wait2.End();
    // The tables are already in place here, so a failed template list still answers 1.
    if (list.error_code != 0) return 1;
    for (int i = 0; i < templates.Count() && i < RequestC0180::kPackages; ++i) {
        const RequestC0180::Package &row = templates.At(i);
        if (!IsPlainPackName(row.language)) {
            std::fprintf(stderr, "registrar: print template row %d skipped: its code is no plain name\n", i);
            continue;
        }
        const std::string folder = BuildDataCommonPath({"files", library, "PrintTemplates", row.language, ""});
        RemotePackage templatePackage(window);
        // The result is not looked at: one package that fails does not keep the following rows
        // from being fetched.
        templatePackage.Import(library, row.path, row.version, folder, "html.pck");
    }
    return 1;
}
