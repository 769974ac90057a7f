/*
 * Turns the rows of the settings tables into fixed-width text lines and back, checks them, and
 * writes whole files. For a save, a caller formats its rows and hands the finished lines to
 * SaveSettingsTable, which puts them after the template's lines and replaces the table in one
 * step. LoadBaseTable goes the other way and hands back the comments that the next save has to be
 * given again. SaveSettingsTable does not check rows itself, so CheckLibraryRows has to run before
 * it. The offsets in ParseBaseLine must stay in step with the widths in FormatBaseLine.
 */
#include "apps/registrar/tables/settings_tables.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#include "apps/registrar/tables/table_editor.h"
#include "client/core/encoding.h"
#include "client/core/replace_file.h"
#include "client/core/settings.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

std::string TrimmedRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Only lengthens, counting bytes: a text at or over the width comes back uncut and moves the
// fields behind it to the right, so callers keep to the field widths.
std::string Padded(std::string text, size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

} // namespace

std::string LibraryIniPath() { return BuildInstallCommonPath({"tab", "library.ini"}); }
std::string LibraryHdrPath() { return BuildInstallCommonPath({"Hdr", "library.hdr"}); }
std::string LocatePath() { return BuildDataCommonPath({"tab", "locate.dat"}); }
std::string LocateHdrPath() { return BuildInstallCommonPath({"Hdr", "locate.hdr"}); }
std::string SearBasePath() { return BuildDataCommonPath({"tab", "SearBase.dat"}); }
std::string SearBaseHdrPath() { return BuildInstallCommonPath({"Hdr", "SearBase.hdr"}); }
std::string PerLibPath(const std::string &application) {
    return BuildInstallProgramPathFor(CTableUtil::ProgramNumberOf(application), {"tab", "per_lib.ini"});
}
std::string PerLibHdrPath() { return BuildInstallCommonPath({"Hdr", "per_lib.hdr"}); }

namespace {
constexpr int kLibraryCodePage = 1252;
} // namespace

std::string LibraryNameToUtf8(const std::string &fileName) {
    // A code page 1252 character takes at most three bytes in UTF-8 (the euro sign is one byte in
    // the file and three here); the extra zero bytes leave room for the terminator.
    std::string utf8(fileName.size() * 3 + 4, '\0');
    if (CodePageToUtf8(kLibraryCodePage, fileName.c_str(), int(fileName.size()), utf8.data(), 0) < 0) return fileName;
    // The buffer was filled with zeros, so the first zero byte marks the end of the converted
    // name.
    utf8.resize(std::strlen(utf8.c_str()));
    return utf8;
}

std::string LibraryNameFromUtf8(const std::string &utf8) {
    // A 1252 character is one byte and its UTF-8 form at least one, so the input's size is enough.
    std::string out(utf8.size() + 4, '\0');
    if (Utf8ToCodePage(kLibraryCodePage, utf8.c_str(), int(utf8.size()), out.data(), int(out.size()), nullptr,
                       nullptr) <= 0)
        return utf8;
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The name fills bytes 0 to 29, the code 31 to 35, and the address starts at 37.
std::string FormatLibraryLine(const LibraryRow &row) {
    return Padded(row.name, 30) + " " + Padded(row.code, 5) + " " + TrimmedRight(row.address);
}

// The description fills bytes 0 to 25, the base 27 to 46, and the code starts at 48; ParseBaseLine
// cuts at these offsets.
std::string FormatBaseLine(const BaseRow &row) {
    return Padded(row.description, 26) + " " + Padded(row.base, 20) + " " + row.code;
}

bool ParseBaseLine(const std::string &line, BaseRow *row) {
    BaseRow out;
    out.description = TrimmedRight(line.substr(0, 26));
    // The size is tested first because substr throws when its start lies beyond the end; a 20-byte
    // line simply has no base and is refused.
    std::string rest = line.size() >= 28 ? line.substr(27) : std::string();
    out.base = TrimmedRight(rest.substr(0, 20));
    if (out.base.empty()) return false;
    rest = line.size() >= 49 ? line.substr(48) : std::string();
    out.code = TrimmedRight(rest.substr(0, 5));
    if (out.code.empty()) return false;
    *row = out;
    return true;
}

bool LoadBaseTable(const std::string &path, std::vector<BaseRow> *rows,
                   std::vector<std::string> *comments, int *error) {
    rows->clear();
    comments->clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = errno;
        return false;
    }
    bool seenData = false;
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode leaves the CR of a CR LF ending in the line; without this step an empty line
        // would look like data.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '!') {
            if (seenData) comments->push_back(line);
            continue;
        }
        seenData = true;
        BaseRow row;
        // A line without base or code gives no row, yet it has set seenData, so "!" lines after it
        // are kept.
        if (ParseBaseLine(line, &row)) rows->push_back(row);
    }
    return true;
}

bool ValidServerAddress(const std::string &address) {
    // The last colon divides, so a host may hold colons itself: "::1:8080" gives host "::1" and
    // port "8080".
    size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string host = address.substr(0, colon), port = address.substr(colon + 1);
    if (host.find_first_of(" \t") != std::string::npos) return false;
    if (port.empty() || port.size() > 5) return false;
    // strtol would also take a sign or leading blanks, so anything but digits is refused before it
    // runs.
    for (char c : port)
        if (c < '0' || c > '9') return false;
    long number = std::strtol(port.c_str(), nullptr, 10);
    return number >= 1 && number <= 65535;
}

bool CheckLibraryRows(UiWindow *owner, const std::vector<LibraryRow> &rows) {
    std::set<std::string> codes;
    for (const LibraryRow &row : rows) {
        if (!ValidServerAddress(TrimmedRight(row.address))) {
            ShowMessage(owner, "IDS_NOT_VALID_PORT", "");
            return false;
        }
        // Codes are compared without trailing blanks, so "AB" and "AB  " collide, and so do two
        // blank codes.
        if (!codes.insert(TrimmedRight(row.code)).second) {
            CTableUtil::ShowSystemError(owner, "IDE_KEY_ALREADY_EXIST", 0, TrimmedRight(row.code));
            return false;
        }
    }
    return true;
}

bool SaveSettingsTable(UiWindow *owner, const std::string &path, const std::string &templatePath,
                       const std::vector<std::string> &lines, const std::vector<std::string> &comments) {
    // The template first: without it nothing is written and the old table stays.
    std::string content;
    TextResources fallback;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &fallback;
    bool read = texts->ReadLinesInto(templatePath, [&content](const std::string &line) {
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        content += text + "\r\n";
    }, owner);
    if (!read) {
        CTableUtil::ShowSystemError(owner, "IDE_FAILED_TO_SAVE_CHANGES", errno, templatePath);
        return false;
    }
    content += "\r\n";
    // The installation's modes decide who changes a table: a file or folder whose mode denies
    // the user writing is not replaced, whatever rights the process has beyond them.
    struct stat st {};
    const std::string folder = path.substr(0, path.rfind('/'));
    // IsReadOnlyFile also answers true for a missing file, so stat comes first to let a new table
    // be created. The folder is tested in either case, since the rename writes to it.
    if ((::stat(path.c_str(), &st) == 0 && CTable::IsReadOnlyFile(path)) || CTable::IsReadOnlyFile(folder)) {
        CTableUtil::ShowSystemError(owner, "IDE_FAILED_TO_OPEN_FOR_WRITING", EACCES, path);
        return false;
    }
    for (const std::string &line : lines) content += line + "\r\n";
    for (const std::string &line : comments) content += line + "\r\n";
    // Cleared so that a failure which sets no errno is not reported with an older one.
    errno = 0;
    bool written = ReplaceFileLocked(path, [&content](std::string &file) {
        file = content;
        return true;
    });
    if (!written) {
        int error = errno;
        CTableUtil::ShowSystemError(owner, "IDE_FAILED_TO_OPEN_FOR_WRITING", error, path);
        return false;
    }
    return true;
}
