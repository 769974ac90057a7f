#include "client/printing/print_history.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "client/core/encoding.h"
#include "client/printing/print_text.h"
#include "client/text/bidi.h"

namespace fs = std::filesystem;

namespace {

// The sub-folders of a folder, by name descending (the names are dates and hours).
std::vector<std::pair<std::string, std::string>> Folders(const std::string &path) {
    std::vector<std::pair<std::string, std::string>> out;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type;
        if (it->is_directory(type)) out.emplace_back(it->path().filename().string(), it->path().string());
    }
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    return out;
}

bool Newer(const PrintHistoryFile &a, const PrintHistoryFile &b) {
    if (a.timeKnown != b.timeKnown) return a.timeKnown;
    if (a.time.tv_sec != b.time.tv_sec) return a.time.tv_sec > b.time.tv_sec;
    if (a.time.tv_nsec != b.time.tv_nsec) return a.time.tv_nsec > b.time.tv_nsec;
    return a.name > b.name;
}

} // namespace

std::string PrintHistoryFolder(PrintUtility &utility, const std::string &library) {
    std::string print = utility.PrintFolder(library, false);
    return print.empty() ? std::string() : print + "/history";
}

std::vector<PrintHistoryHour> ReadHistoryHours(const std::string &dayPath) {
    std::vector<PrintHistoryHour> hours;
    for (auto &[name, path] : Folders(dayPath)) hours.push_back({name, path, {}});
    return hours;
}

std::vector<PrintHistoryDay> ReadHistoryDays(const std::string &folder) {
    std::vector<PrintHistoryDay> days;
    if (folder.empty()) return days;
    for (auto &[name, path] : Folders(folder)) days.push_back({name, path, ReadHistoryHours(path)});
    return days;
}

std::vector<PrintHistoryFile> ScanHistoryFiles(const std::string &hourPath) {
    std::vector<PrintHistoryFile> files;
    std::error_code ec;
    for (fs::directory_iterator it(hourPath, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code type;
        if (name.empty() || name[0] == '.' || it->is_directory(type)) continue;
        PrintHistoryFile f;
        f.name = name;
        f.path = it->path().string();
        // The times are read once, here: the sort uses them and never opens the files.
        struct statx sx {};
        if (statx(AT_FDCWD, f.path.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_SIZE, &sx) == 0) {
            f.timeKnown = true;
            if (sx.stx_mask & STATX_BTIME) f.time = {static_cast<time_t>(sx.stx_btime.tv_sec), sx.stx_btime.tv_nsec};
            else f.time = {static_cast<time_t>(sx.stx_mtime.tv_sec), sx.stx_mtime.tv_nsec};
            f.size = std::to_string(static_cast<long long>(sx.stx_size));
        } else {
            f.size = "0";
        }
        files.push_back(std::move(f));
    }
    std::stable_sort(files.begin(), files.end(), Newer);
    return files;
}

PrintHistoryPreview ReadHistoryPreview(PrintUtility &utility, const std::string &path) {
    PrintHistoryPreview p;
    if (path.empty()) return p;
    std::ifstream in(path, std::ios::binary);
    if (!in) return p;
    std::string line;
    bool more = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (p.lines.size() == 10) {
            more = true;
            break;
        }
        p.lines.push_back(line);
    }
    p.lines.push_back(more ? "..........." : "");
    p.utf8 = utility.IsUtf8Printout(path);
    PrintoutInfo info;
    utility.ReadPrintoutHeader(path, info);
    p.email = info.email;
    return p;
}

std::string PreviewVisualLine(const std::string &line, bool utf8) {
    std::string text = line;
    if (!utf8) {
        std::vector<char> out(line.size() * 3 + 4);
        if (CodePageToUtf8(1252, line.c_str(), int(line.size()), out.data(), int(out.size()) - 1) >= 0)
            text = out.data();
    }
    std::vector<char16_t> wide(text.size() + 2);
    Utf8ToUtf16(wide.data(), text.c_str(), int(text.size()));
    std::u16string logical(wide.data());
    if (logical.size() > 5000) logical.resize(5000);
    ShapeArabic(logical);
    std::u16string visual;
    std::vector<int> map, directions;
    LogicalToVisualText(logical, TextDirection(logical) == 2, &visual, &map, &directions);
    std::vector<char> back(visual.size() * 4 + 4);
    Utf16ToUtf8(back.data(), visual.c_str(), int(back.size()) - 1);
    return back.data();
}

PrintHistoryXslScan ScanXslSample(const std::string &path) {
    PrintHistoryXslScan scan;
    if (path.empty()) return scan;
    scan.opened = printtext::ForEachLine(path, [&](const std::string &line) {
        if (line.find("XML_XSL") != std::string::npos) scan.xmlXsl = true;
        if (line.find("<section-") != std::string::npos && line.size() > 10 &&
            std::isdigit(static_cast<unsigned char>(line[9])) &&
            std::isdigit(static_cast<unsigned char>(line[10])))
            scan.sections = std::max(scan.sections, (line[9] - '0') * 10 + (line[10] - '0'));
        scan.sublib = scan.sublib || line.find("sub-library-address") != std::string::npos;
        scan.patron = scan.patron || line.find("z302-address") != std::string::npos;
        scan.vendor = scan.vendor || line.find("z72-vendor-address") != std::string::npos;
        scan.transfer = scan.transfer || line.find("transfer-library-address") != std::string::npos;
    });
    return scan;
}

PrintHistoryOptions::PrintHistoryOptions(int configuration)
    : configuration_(configuration >= 0 && configuration <= 3 ? configuration : 0),
      mailSetupEnabled_(configuration_ == 0), addressEnabled_(configuration_ == 0) {}

void PrintHistoryOptions::ChooseConfiguration(int configuration) {
    configuration_ = configuration >= 0 && configuration <= 3 ? configuration : 0;
    mailSetupEnabled_ = configuration_ == 0;
    addressEnabled_ = configuration_ == 0 && count_ == 1;
}

void PrintHistoryOptions::EditAddress(const std::string &address) {
    address_ = address;
    if (address_.empty()) mailSetup_ = MAIL_SETUP_PRINT;
}

void PrintHistoryOptions::SetSelectionCount(int count) {
    count_ = count;
    addressEnabled_ = configuration_ == 0 && count_ == 1;
}

int ReprintHistoryFiles(PrintUtility &utility, const std::string &library,
                        const std::vector<std::string> &selected, const PrintHistoryOptions &options,
                        const std::function<int()> &cannotMail) {
    size_t n = selected.size();
    if (n == 0) return 0;
    int method = options.MailSetup();
    std::string address = options.Address();
    if (options.Configuration() != PRINT_CONF_NORMAL) {
        address.clear();
        method = 0;
    } else {
        if (address.empty() && (method == 1 || method == 2) && n == 1) {
            if (!cannotMail || cannotMail() != 1) return 0;
            method = 0;
        }
        if (method == 0) address.clear();
    }
    int done = 0;
    if (n == 1) {
        done += utility.PrintPrintout(library, selected[0], "", options.Configuration(), method,
                                      address, options.PrintSetup()) == 1;
        return done;
    }
    // Several files: each takes the address of its own header.
    for (const std::string &path : selected)
        done += utility.PrintPrintout(library, path, "", options.Configuration(), method, "",
                                      options.PrintSetup()) == 1;
    return done;
}
