// The job manager's print-file lists, the local-name rules and the rename without replace.
#include "client/printing/job_file_lists.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/requests/print_requests.h"

namespace {

constexpr size_t kNameMax = 100;
constexpr int64_t kSizeMax = 999999999;  // the widest size of the 9-digit column
constexpr int32_t kStartPointMax = 9999;  // the widest start point of C1201

bool EndsWith(const std::string &s, const char *tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

long Number(const std::string &line, size_t at, size_t n) {
    if (line.size() < at) return 0;
    std::string field = line.substr(at, n);
    return static_cast<long>(FieldToLong(field.c_str(), static_cast<int>(field.size())));
}

std::string Trimmed(const std::string &line, size_t at, size_t n) {
    if (line.size() < at) return {};
    std::string field = line.substr(at, n);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
    return field;
}

int CaseCompare(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()); }

template <class Entry, class Less>
void SortEntries(std::vector<Entry> &entries, int kind, Less less) {
    if (entries.empty() || kind < JOB_SORT_NAME_UP || kind > JOB_SORT_SIZE_DOWN) return;
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry &a, const Entry &b) { return less(a, b, kind); });
}

bool SafeLibraryCode(const std::string &library) {
    if (library.empty() || library.size() > 10) return false;
    for (unsigned char c : library)
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    return true;
}

} // namespace

// ---- Local names and paths ----

std::string JobMgrPrintFolder(const std::string &library) {
    if (!SafeLibraryCode(library)) return {};
    std::string lib = library;
    for (char &c : lib) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string folder = BuildDataProgramPath({"files", lib, "print"});
    // The builder makes the folders above the last part; the print folder itself is made here.
    if (!folder.empty()) mkdir(folder.c_str(), 0777);
    return folder;
}

bool JobMgrLocalNameAllowed(const std::string &name) {
    if (name.empty() || name.size() > kNameMax || name == "." ||
        name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

std::string JobMgrLocalPath(const std::string &library, const std::string &name) {
    if (!JobMgrLocalNameAllowed(name)) return {};
    std::string folder = JobMgrPrintFolder(library);
    if (folder.empty()) return {};
    namespace fs = std::filesystem;
    fs::path base = fs::path(folder).lexically_normal();
    fs::path path = (base / name).lexically_normal();
    // The name is one plain component, so the path's parent is the folder itself.
    if (path.parent_path() != base) return {};
    return path.string();
}

int JobMgrRenameNoReplace(const std::string &from, const std::string &to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int e = errno;
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP) return e;
    // A file system without the flag: a hard link fails when the name exists.
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    if (unlink(from.c_str()) != 0) {
        e = errno;
        unlink(to.c_str());
        return e;
    }
    return 0;
}

// ---- Local list ----

LocalPrintFileList *LocalPrintFileList::Instance() {
    static LocalPrintFileList *list = nullptr;
    if (list == nullptr) {
        list = new LocalPrintFileList;
        RequestRegistry::Add([] {
            delete list;
            list = nullptr;
        });
    }
    return list;
}

std::string LocalPrintFileList::MakeLine(const std::string &name, long date, long time, int64_t size) {
    char numbers[32];
    long shown = static_cast<long>(std::clamp<int64_t>(size, 0, kSizeMax));
    std::snprintf(numbers, sizeof numbers, "%08ld%04ld%09ld", std::clamp(date, 0L, 99999999L),
                  std::clamp(time, 0L, 9999L), shown);
    return numbers + name;
}

void LocalPrintFileList::Add(const std::string &name, long date, long time, int64_t size) {
    entries_.push_back({name, MakeLine(name, date, time, size), date, time, size});
}

void LocalPrintFileList::Load(const std::string &library) {
    entries_.clear();
    library_ = library;
    folder_ = JobMgrPrintFolder(library);
    if (folder_.empty()) return;  // a code that is no path part lists nothing
    DIR *dir = opendir(folder_.c_str());
    if (dir == nullptr) return;
    while (dirent *d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == ".." || EndsWith(name, ".~82")) continue;
        std::string path = folder_ + "/" + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) continue;
        std::tm local{};
        localtime_r(&st.st_mtime, &local);
        char date[16], time[8];
        std::strftime(date, sizeof date, "%Y%m%d", &local);
        std::strftime(time, sizeof time, "%H%M", &local);
        Add(name, std::atol(date), std::atol(time), static_cast<int64_t>(st.st_size));
    }
    closedir(dir);
}

void LocalPrintFileList::Sort(int kind) {
    SortEntries(entries_, kind, [](const JobFileEntry &a, const JobFileEntry &b, int k) {
        switch (k) {
        case JOB_SORT_NAME_UP: return CaseCompare(a.name, b.name) < 0;
        case JOB_SORT_NAME_DOWN: return CaseCompare(a.name, b.name) > 0;
        case JOB_SORT_DATE_UP: return a.date != b.date ? a.date < b.date : a.time < b.time;
        case JOB_SORT_DATE_DOWN: return a.date != b.date ? a.date > b.date : a.time > b.time;
        case JOB_SORT_SIZE_UP: return a.size < b.size;
        default: return a.size > b.size;
        }
    });
}

void LocalPrintFileList::ParseLine(const std::string &line, std::string *name, long *date,
                                   long *time, long *size) {
    if (name) *name = line.size() > 21 ? line.substr(21) : std::string();
    if (date) *date = Number(line, 0, 8);
    if (time) *time = Number(line, 8, 4);
    if (size) *size = Number(line, 12, 9);
}

// ---- Remote list ----

RemotePrintFileList *RemotePrintFileList::Instance() {
    static RemotePrintFileList *list = nullptr;
    if (list == nullptr) {
        list = new RemotePrintFileList;
        RequestRegistry::Add([] {
            delete list;
            list = nullptr;
        });
    }
    return list;
}

void RemotePrintFileList::AddRow(const std::string &row) {
    RemoteFileEntry e;
    e.line = row;
    e.type = row.empty() ? ' ' : row[0];
    e.date = Trimmed(row, 1, 8);
    e.time = Trimmed(row, 9, 4);
    e.size = Trimmed(row, 13, 9);
    e.name = row.size() > 22 ? row.substr(22) : std::string();
    if (e.type == 'D' && e.name != "..") e.name += "/";
    entries_.push_back(std::move(e));
}

void RemotePrintFileList::Load(RequestResult &out, const std::string &library) {
    entries_.clear();
    library_.clear();
    printDir_.clear();
    calls_ = 0;
    RequestC1201 *request = RequestC1201::Instance();
    request->Send(out, library, 0);
    ++calls_;
    if (out.error_code != 0) return;
    printDir_ = request->PrintDir();
    library_ = library;
    int32_t start = 0;
    for (;;) {
        for (int32_t i = 0; i < request->LineCount(); ++i) AddRow(request->Line(i));
        start += request->LineCount();
        // The start point travels in four digits: a listing past it cannot be asked for, and
        // a start point that does not fit would be sent cut and page the same rows again.
        if (!request->More() || start > kStartPointMax) break;
        request->Send(out, library, start);
        ++calls_;
        if (out.error_code != 0 || request->LineCount() == 0) break;
    }
}

void RemotePrintFileList::Sort(int kind) {
    SortEntries(entries_, kind, [](const RemoteFileEntry &a, const RemoteFileEntry &b, int k) {
        auto size = [](const RemoteFileEntry &e) {
            return FieldToLong(e.size.c_str(), static_cast<int>(e.size.size()));
        };
        switch (k) {
        case JOB_SORT_NAME_UP: return CaseCompare(a.name, b.name) < 0;
        case JOB_SORT_NAME_DOWN: return CaseCompare(a.name, b.name) > 0;
        case JOB_SORT_DATE_UP: return a.date != b.date ? a.date < b.date : a.time < b.time;
        case JOB_SORT_DATE_DOWN: return a.date != b.date ? a.date > b.date : a.time > b.time;
        case JOB_SORT_SIZE_UP: return size(a) < size(b);
        default: return size(a) > size(b);
        }
    });
}

void RemotePrintFileList::ParseLine(const std::string &line, std::string *name, char *type,
                                    long *date, long *time, long *size) {
    if (name) *name = line.size() > 22 ? line.substr(22) : std::string();
    if (type) *type = line.empty() ? ' ' : line[0];
    if (date) *date = Number(line, 1, 8);
    if (time) *time = Number(line, 9, 4);
    if (size) *size = Number(line, 13, 9);
}
