// Task-manager requests: the print directory page by page (C1201), the batch-log summary
// (C1202), a print file taken away (C1204) and the print files of one print target (C1205).
// The files themselves travel by file transfer on the same connection.
#include <climits>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "server/codecs/gen/print.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/requests/common/frame.h"
#include "server/requests/common/reqc_tasks.h"

namespace {

constexpr int PAGE_ENTRIES = 80;        // C1201: entries of one page
constexpr uint32_t LINES_CAPACITY = 50000;
constexpr int TARGET_ENTRIES = 600;     // C1205: entries read of the directory
constexpr int TARGET_LIST_MAX = 200;    // C1205: entries in the reply
constexpr size_t LOG_LINE_MAX = 200;    // C1202: characters of a batch-log line
constexpr int E_MEMORY = -102;

const char *directory(const char *key) {
    return PAR_GetString(COMM.config_set, "Directories", key);
}

// A directory as the clients fetch from it: resolved to an absolute path, since the file
// transfer refuses paths with a ".." component (the configured text when it does not resolve
// or would not fit width).
std::string fetchDirectory(const char *key, size_t width) {
    const char *dir = directory(key);
    char real[PATH_MAX];
    if (dir[0] != 0 && realpath(dir, real) != nullptr && std::strlen(real) <= width) return real;
    return dir;
}

// ---- C1201 ----

int printPage(C1201Message &m, char *) {
    m.no_lines = 0;
    std::snprintf(m.have_more, sizeof m.have_more, "N");
    if (directory("Print")[0] == 0) return 0;
    std::string printDir = fetchDirectory("Print", sizeof m.print_dir - 1);
    const char *print = printDir.c_str();
    std::snprintf(m.print_dir, sizeof m.print_dir, "%s", print);
    std::unique_ptr<BioDirEntry[]> entries(new (std::nothrow) BioDirEntry[PAGE_ENTRIES]);
    if (!entries) return E_MEMORY;
    int start = m.start_point > 0 ? m.start_point : 0;
    int count = BIO_GetDirectory(print, entries.get(), PAGE_ENTRIES, start, nullptr);
    if (count < 0) return count;
    for (int i = 0; i < count; ++i) {
        const BioDirEntry &e = entries[i];
        size_t nameLength = std::strlen(e.name);
        if (m.lines.length + nameLength + 26 >= LINES_CAPACITY) break;
        char line[260];
        int n = std::snprintf(line, sizeof line, "%04dF%12s%9s%s", static_cast<int>(nameLength + 22),
                              e.mtime, e.size, e.name);
        if (n < 0 || MEM_DataMove(&m.lines, static_cast<uint32_t>(n), line) != 0) return E_MEMORY;
        ++m.no_lines;
    }
    if (count == PAGE_ENTRIES) std::snprintf(m.have_more, sizeof m.have_more, "Y");
    return 0;
}

// ---- C1202 ----

// "YYYY/MM/DD HH:MI" at text: the 12 digits year to minute.
std::string stampDigits(const std::string &text) {
    return text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2) + text.substr(11, 2) +
           text.substr(14, 2);
}

bool endsWith(const std::string &line, size_t back, const char *word) {
    size_t n = std::strlen(word);
    return line.size() >= back && line.compare(line.size() - back, n, word) == 0;
}

// The summary line of one "JOB " line, or false when it is no START, END or CANCELLED line
// that holds its timestamp. job keeps the columns 12 to 64 for the lines that follow.
bool jobLine(const std::string &line, std::string &out, std::string &job) {
    const char *status = nullptr;
    size_t stampBack = 0;
    size_t width = 70;
    if (endsWith(line, 5, "START")) {
        status = "start";
        stampBack = 25;
    } else if (endsWith(line, 3, "END")) {
        status = "end";
        stampBack = 23;
    } else if (endsWith(line, 15, "CANCELLED")) {
        status = "cancelled";
        stampBack = 35;
        width = 74;
    } else {
        return false;
    }
    // The timestamp (16 characters read) and the name (from the 12th) lie inside the line.
    if (line.size() < stampBack || stampBack < 16 || line.size() - stampBack < 11) return false;
    size_t stampAt = line.size() - stampBack;
    out.assign(width, ' ');
    out.replace(0, 12, stampDigits(line.substr(stampAt, 16)));
    out.replace(15, 7, line.substr(4, 7));
    size_t nameEnd = 11;
    while (nameEnd < line.size() && nameEnd - 11 < 31 &&
           static_cast<unsigned char>(line[nameEnd]) > ' ')
        ++nameEnd;
    out.replace(34, nameEnd - 11, line.substr(11, nameEnd - 11));
    out.replace(65, std::strlen(status), status);
    if (status[0] == 's' && stampAt > nameEnd) {
        std::string between = line.substr(nameEnd, stampAt - nameEnd);
        size_t stop = 0;
        while (stop < between.size() && static_cast<unsigned char>(between[stop]) >= ' ')
            ++stop;
        out += between.substr(0, stop);
    }
    job = out.substr(12, 53);
    return true;
}

// The summary line of any other line: its timestamp, the job of the last "JOB " line and the
// text from the 21st character. A line too short for a field leaves it blank.
std::string otherLine(const std::string &line, const std::string &job) {
    std::string out(12, ' ');
    bool digits = line.size() >= 16;
    if (digits) out = stampDigits(line.substr(0, 16));
    out += job;
    if (line.size() > 20) out += line.substr(20);
    return out;
}

} // namespace

bool REQC_BatchLogLine(const std::string &line, std::string &job, std::string &out) {
    if (job.size() != 53) job.assign(53, ' ');
    if (line.compare(0, 4, "JOB ") != 0) {
        out = otherLine(line, job);
        return true;
    }
    if (jobLine(line, out, job)) return true;
    // A "JOB " line of another kind writes nothing; one too short for its fields is taken as
    // any other line.
    bool known = endsWith(line, 5, "START") || endsWith(line, 3, "END") ||
                 endsWith(line, 15, "CANCELLED");
    if (!known) return false;
    out = otherLine(line, job);
    return true;
}

namespace {

int batchSummary(C1202Message &m, char *) {
    m.file_size = 0;
    m.filename[0] = 0;
    const char *log = PAR_GetString(COMM.config_set, "Files", "UtilLog");
    if (log[0] == 0) return 0;
    std::string temp = fetchDirectory("Temp", sizeof m.filename - 11);
    std::string summary = !temp.empty() ? temp + "/batch_log" : "batch_log";
    std::ifstream in(log, std::ios::binary);
    std::ofstream out;
    if (in) out.open(summary, std::ios::binary | std::ios::trunc);
    if (in && out) {
        std::string job(53, ' ');
        std::string line;
        while (std::getline(in, line)) {
            if (line.size() > LOG_LINE_MAX) line.resize(LOG_LINE_MAX);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.pop_back();
            std::string text;
            if (REQC_BatchLogLine(line, job, text)) out << text << '\n';
        }
    }
    out.close();
    std::snprintf(m.filename, sizeof m.filename, "%s", summary.c_str());
    int64_t size = BIO_GetLength(summary.c_str());
    if (size > 0) m.file_size = size > 999999 ? 999999 : static_cast<int32_t>(size);
    return 0;
}

// ---- C1204 ----

int takeAway(C1204Message &m, char *) {
    std::string name = m.filename;
    // Only files of the print directory itself: a path, "." or ".." is refused.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return REQ_E_PERMISSION;
    const char *print = directory("Print");
    if (print[0] == 0) return 0;
    std::string file = std::string(print) + "/" + name;
    const char *scratch = directory("Scratch");
    if (scratch[0] != 0)
        BIO_Rename(file.c_str(), (std::string(scratch) + "/" + name).c_str());
    else
        BIO_Delete(file.c_str());
    return 0;
}

// ---- C1205 ----

std::string targetPrefix; // the filter's target (one thread)

int targetFilter(const char *name) {
    size_t n = targetPrefix.size();
    for (size_t i = 0; i < n; ++i) {
        if (name[i] == 0) return 0;
        if (std::tolower(static_cast<unsigned char>(name[i])) !=
            std::tolower(static_cast<unsigned char>(targetPrefix[i])))
            return 0;
    }
    return 1;
}

int targetFiles(C1205Message &m, char *) {
    // The count the request carries is no index into the list: it starts empty.
    m.no_lines = 0;
    if (directory("Print")[0] == 0) return 0;
    std::string printDir = fetchDirectory("Print", sizeof m.files[0].file_name - 2);
    const char *print = printDir.c_str();
    std::unique_ptr<BioDirEntry[]> entries(new (std::nothrow) BioDirEntry[TARGET_ENTRIES]);
    if (!entries) return E_MEMORY;
    targetPrefix = m.target;
    int count = BIO_GetDirectory(print, entries.get(), TARGET_ENTRIES, 0, targetFilter);
    if (count < 0) return count;
    for (int i = 0; i < count && m.no_lines < TARGET_LIST_MAX; ++i) {
        // A path cut to the field's width would name another file: such a file is left out.
        std::string path = std::string(print) + "/" + entries[i].name;
        if (path.size() >= sizeof m.files[0].file_name) continue;
        C1205Message::FilesEntry &f = m.files[m.no_lines++];
        std::snprintf(f.file_name, sizeof f.file_name, "%s", path.c_str());
        std::snprintf(f.file_date, sizeof f.file_date, "%s", entries[i].mtime);
    }
    return 0;
}

} // namespace

int IFC_C1201(int32_t &length, char *record) {
    CodecOwned<C1201Message> m(CDC_DescC1201);
    return REQC_Frame(length, record, m, IFC_IniC1201, IFC_GetC1201, IFC_PutC1201, printPage);
}

int IFC_C1202(int32_t &length, char *record) {
    CodecOwned<C1202Message> m(CDC_DescC1202);
    return REQC_Frame(length, record, m, IFC_IniC1202, IFC_GetC1202, IFC_PutC1202, batchSummary);
}

int IFC_C1204(int32_t &length, char *record) {
    CodecOwned<C1204Message> m(CDC_DescC1204);
    return REQC_Frame(length, record, m, IFC_IniC1204, IFC_GetC1204, IFC_PutC1204, takeAway);
}

int IFC_C1205(int32_t &length, char *record) {
    CodecOwned<C1205Message> m(CDC_DescC1205);
    return REQC_Frame(length, record, m, IFC_IniC1205, IFC_GetC1205, IFC_PutC1205, targetFiles);
}

void REQC_TasksInstall() {
    REQ_Register("C1201", IFC_C1201);
    REQ_Register("C1202", IFC_C1202);
    REQ_Register("C1204", IFC_C1204);
    REQ_Register("C1205", IFC_C1205);
}
