// Printout parameters (print.ini rows), the device list and its CUPS queues, the temporary
// files, the printout counter and the cleaning of old print history.
#include "client/printing/print_utility.h"
#include "client/core/fields.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "client/core/ini_file.h"
#include "client/core/replace_file.h"
#include "client/core/settings.h"
#include "server/foundation/dat.h"

extern char **environ;

namespace {

std::string Column(const std::string &line, size_t from, size_t width) {
    if (from >= line.size())
        return {};
    return TrimmedEnd(line.substr(from, width), " \r\n\t");
}

bool StartsNoCase(const std::string &s, const char *prefix) {
    size_t n = std::strlen(prefix);
    return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

std::string ReadCommon(const char *section, const char *key, const char *fallback, int minLength,
                       bool exact) {
    char buf[256];
    ReadCommonSetting(section, key, fallback, buf, sizeof buf, minLength, exact);
    return buf;
}

/// The common ZadIvi.ini at the data root, where the counters live.
std::string CounterFile() { return BuildDataCommonPath({"tab", "ZadIvi.ini"}); }

/// Reads the counter, lets next compute its new value and writes it, all under the file's lock.
long BumpCounter(const char *key, const char *fallback, const std::function<long(long)> &next) {
    long value = -1;
    std::string path = CounterFile();
    if (path.empty())
        return -1;
    bool ok = ReplaceFileLocked(path, [&](std::string &text) {
        IniText ini(text);
        auto stored = ini.Get("Print", key);
        long old = std::strtol(stored && !stored->empty() ? stored->c_str() : fallback, nullptr,
                               10);
        value = next(old);
        if (!ini.Set("Print", key, std::to_string(value).c_str()))
            return false;
        text = ini.Text();
        return true;
    });
    return ok ? value : -1;
}

/// Copies the installation's print.ini to the data root when missing there; the data path.
std::string PrintIniAt(int dataRoot, int installRoot) {
    std::string data = BuildPathCreating(dataRoot, {"tab", "print.ini"});
    if (data.empty())
        return data;
    struct stat st;
    if (stat(data.c_str(), &st) != 0) {
        std::string install = BuildPathCreating(installRoot, {"tab", "print.ini"});
        std::error_code ec;
        if (!install.empty() && std::filesystem::exists(install, ec))
            std::filesystem::copy_file(install, data, ec);
    }
    return data;
}

bool ReadPrintIni(const std::string &path, std::vector<PrintoutParams> &rows) {
    std::FILE *f = path.empty() ? nullptr : std::fopen(path.c_str(), "r");
    if (!f)
        return false;
    char *line = nullptr;
    size_t cap = 0;
    while (getline(&line, &cap, f) > 0) {
        PrintoutParams row;
        if (ParsePrintIniLine(line, row))
            rows.push_back(row);
    }
    std::free(line);
    std::fclose(f);
    return true;
}

} // namespace

bool ParsePrintIniLine(std::string line, PrintoutParams &row) {
    line = TrimmedEnd(line, " \r\n\t");
    if (line.size() < 47 || line[0] == '!')
        return false;
    line = line.substr(0, 171);
    row = PrintoutParams();
    row.name = Column(line, 0, 40);
    std::string number = line.substr(41, 2);
    int n = 0;
    // Leading digits only, as a decimal reader takes them: "5 " is 5, "AB" is 0.
    for (char c : number) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + (c - '0');
    }
    row.number = (n < 0 || n > 99) ? 0 : n;
    row.printSetup = line[44] == 'Y' || line[44] == 'y';
    char m = line[46];
    row.method = (m == 'P' || m == 'p') ? PRINT_METHOD_PRINT
                 : (m == 'B' || m == 'b') ? PRINT_METHOD_BOTH
                                          : PRINT_METHOD_MAIL;
    row.localFile = Column(line, 48, 12);
    for (int j = 0; j < 10; ++j)
        row.devices[j] = Column(line, 61 + 11 * j, 10);
    return true;
}

int PrintUtility::SelectPrintoutParams(const std::string &name) {
    // "default" in any letter case is the built-in row's name (it comes first).
    bool isDefault = strcasecmp(name.c_str(), "default") == 0;
    for (const PrintoutParams &row : rows_) {
        if (row.name != name && !(isDefault && strcasecmp(row.name.c_str(), "default") == 0))
            continue;
        current_ = row;
        shortDevices_ = {};
        printers_ = {};
        for (int j = 0; j < 10; ++j) {
            const std::string &col = row.devices[j];
            if (col.empty())
                continue;
            if (!StartsNoCase(col, "DEVICE-")) {
                shortDevices_[j] = col;
                continue;
            }
            std::string digits = col.substr(7);
            char *end = nullptr;
            long n = std::strtol(digits.c_str(), &end, 10);
            if (n >= 1 && n <= 10 && !FindPrinter(static_cast<int>(n), printers_[j]))
                printers_[j].clear();
        }
        return 1;
    }
    if (!isDefault)
        return SelectPrintoutParams("default") ? 2 : 0;
    Report("PrintoutParamsNotFound");
    return 0;
}

void PrintUtility::LoadPrintoutParams() {
    if (!ReadPrintIni(PrintIniAt(1, 3), rows_))
        return;
    ReadPrintIni(PrintIniAt(2, 4), rows_);
}

bool PrintUtility::FindPrinter(int index, std::string &printer) const {
    printer.clear();
    if (index < 1 || index > 10)
        return false;
    const std::string &queue = deviceList_[index - 1];
    if (queue.empty())
        return false;
    bool found = hooks_.queueExists ? hooks_.queueExists(queue) : false;
    if (found)
        printer = queue;
    return found;
}

bool PrintUtility::CreateFolderPath(const std::string &path) {
    if (path.find('/') == std::string::npos)
        return false;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        std::string part = path.substr(0, pos);
        if (part.empty() || part == "/")
            continue;
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string PrintUtility::MakeTempName(const char *suffix) {
    if (userTempDir_.empty())
        return {};
    long value = BumpCounter("TempFileCounter", "1", [](long v) { return v < 1000 ? v + 1 : 1L; });
    if (value < 0)
        value = 0;
    // The counter is only a part of the name: mkstemps makes the file unique and exclusive.
    std::string tmpl = userTempDir_ + "/~Nuv" + std::to_string(value) + "-XXXXXX" + suffix;
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = mkstemps(buf.data(), static_cast<int>(std::strlen(suffix)));
    if (fd < 0)
        return {};
    close(fd);
    return buf.data();
}

long PrintUtility::ReservePrintoutNumbers(long count) {
    if (count < 1)
        return -1;
    long last = BumpCounter("PrintoutFileCounter", "0", [count](long v) { return v + count; });
    return last < 0 ? -1 : last - count + 1;
}

long PrintUtility::NextPrintoutNumber() {
    if (numberNext_ > 0 && numberNext_ <= numberEnd_)
        return numberNext_++;
    long first = ReservePrintoutNumbers(kNumberBlock);
    if (first < 0)
        return -1;
    numberNext_ = first + 1;
    numberEnd_ = first + kNumberBlock - 1;
    return first;
}

void PrintUtility::CleanPrintHistory() {
    std::string daysText = ReadCommon("Print", "SaveHistoryNumberOfDays", "0", 1, false);
    long days = std::strtol(daysText.c_str(), nullptr, 10);
    time_t cut = DAT_Now() - days * 86400;
    struct tm tm {};
    localtime_r(&cut, &tm);
    char cutoff[40];
    std::snprintf(cutoff, sizeof cutoff, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
    std::string files = BuildDataProgramPath({"files"});
    if (files.empty())
        return;
    std::vector<std::string> libraries;
    if (DIR *d = opendir(files.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            struct stat st;
            if (n == "." || n == ".." || stat((files + "/" + n).c_str(), &st) != 0 ||
                !S_ISDIR(st.st_mode))
                continue;
            libraries.push_back(n); // every library folder, not only the first 100
        }
        closedir(d);
    }
    for (const std::string &lib : libraries) {
        std::string history = files + "/" + lib + "/print/history";
        CreateFolderPath(history);
        DIR *d = opendir(history.c_str());
        if (!d)
            continue;
        std::vector<std::string> old;
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != ".." && std::strcmp(n.c_str(), cutoff) < 0)
                old.push_back(n);
        }
        closedir(d);
        for (const std::string &n : old) {
            std::error_code ec;
            std::filesystem::remove_all(history + "/" + n, ec);
        }
    }
}

namespace {

bool LpstatFinds(const std::string &queue) {
    // A name lpstat would read as an option is no queue.
    if (queue.empty() || queue[0] == '-')
        return false;
    const char *argv[] = {"lpstat", "-p", queue.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, "lpstat", &fa, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::function<bool(const std::string &)> DefaultQueueCheck() { return LpstatFinds; }
