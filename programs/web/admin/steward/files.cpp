// The file, log and directory pages: files fetched and stored through FILE_GET and FILE_PUT,
// files of the web host shown (only inside the directories the configuration names for
// viewing, never a file holding secrets, a configuration with its secrets masked), job
// protocols, the job log with its job links, and the paged directory lists.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "programs/web/admin/steward/dba.h"
#include "programs/web/admin/steward/prp.h"
#include "programs/web/admin/steward/steward.h"
#include "programs/web/catalogue/frm.h"
#include "server/foundation/bio.h"
#include "server/foundation/charset.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/secret.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *MODULE = "wad_file";
constexpr long LINES_SHOWN = 99999;
constexpr uint32_t REPLY_FULL = 99999;

int record(const char *function, int code, const char *value) {
    ERR_Appl(MODULE, function, __LINE__, code, value);
    return code;
}

const AdmCommand &row() { return ADM_Table[ADM_Current]; }


std::string protBase() {
    std::string base = PAR_GetString(PAR_MAINSET, "Files", "UtilProt");
    return base;
}

std::string protPath(const std::string &base, long job) {
    char number[32];
    std::snprintf(number, sizeof number, ".%04ld", job);
    return base + number;
}

// The directory of a file setting ("../run/prot" gives "../run").
std::string folderOf(const std::string &file) {
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

// Whether name is the report file's own name or that name followed by "." and digits (a
// log's older copies, the job protocols of UtilProt).
bool reportName(const std::string &name, const std::string &report) {
    if (name == report) return true;
    if (name.size() < report.size() + 2 || name.compare(0, report.size(), report) != 0 ||
        name[report.size()] != '.')
        return false;
    return name.find_first_not_of("0123456789", report.size() + 1) == std::string::npos;
}

// A path may be shown when it lies, links resolved, inside a directory the configuration
// names for viewing (the print, temporary, list and mail directories), or is one of the
// reports: the batch log, the job protocols, the job log and the server log, with their
// older copies. Nothing else of the folder the reports lie in (the request log, the pools
// and their journals, the web server's configuration) is shown.
bool viewable(const char *path) {
    char real[PATH_MAX];
    if (realpath(path, real) == nullptr) return false;
    std::vector<std::string> folders;
    for (const char *key : {"Print", "Temp", "List", "Mail"}) {
        std::string d = PAR_GetString(PAR_MAINSET, "Directories", key);
        if (!d.empty()) folders.push_back(d);
    }
    for (const std::string &d : folders) {
        char dir[PATH_MAX];
        if (realpath(d.c_str(), dir) == nullptr) continue;
        std::string prefix = dir;
        if (prefix.back() != '/') prefix += '/';
        if (std::strncmp(real, prefix.c_str(), prefix.size()) == 0) return true;
    }
    std::string file = real;
    size_t slash = file.rfind('/');
    std::string folder = file.substr(0, slash), name = file.substr(slash + 1);
    for (const char *key : {"UtilProt", "UtilLog", "JobLog", "ServerLog"}) {
        std::string f = PAR_GetString(PAR_MAINSET, "Files", key);
        if (f.empty()) continue;
        char dir[PATH_MAX];
        if (realpath(folderOf(f).c_str(), dir) == nullptr || folder != dir) continue;
        size_t at = f.rfind('/');
        if (reportName(name, at == std::string::npos ? f : f.substr(at + 1))) return true;
    }
    return false;
}

// The lines of an open file (each cut to width characters) appended to text, each with a
// newline, at most 99999 of them; a 100000th line is replaced by the MORE line.
void readLines(BioFile *f, int width, std::string &text) {
    std::vector<char> buffer(static_cast<size_t>(width) + 2);
    long lines = 0;
    bool inLine = false; // the rest of a line longer than width is passed over
    while (BIO_GetLine(f, buffer.data(), width + 1) == 0) {
        std::string line = buffer.data();
        bool whole = !line.empty() && line.back() == '\n';
        bool rest = inLine;
        inLine = !whole;
        if (rest) continue;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (++lines > LINES_SHOWN) {
            text += "\nMORE ...\n";
            break;
        }
        text += line;
        text += '\n';
    }
}

// Fills slot 10 with the link text of a directory row: every "%s" (one to four) replaced by
// the file's name, HTML-escaped.
int fileLink(const char *supplement, int text, const char *name) {
    std::string format = TXT_Get(text);
    if (format.empty()) return record("ADM_FileLink", PRP_ERR_NOTEXT, name);
    int places = FRM_CheckForm(format.c_str());
    if (places == 0) return 0;
    // More places than the link texts have are refused rather than guessed at.
    if (places > 4) return record("ADM_FileLink", PRP_ERR_NOTEXT, name);
    std::string file = WWW_Escape(supplement != nullptr ? supplement : "", WWW_HTML_TEXT);
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            out += file;
            ++i;
        } else {
            out += format[i];
        }
    }
    return WWW_AddSubstContent(10, out.c_str());
}

int printLink(const char *supplement) { return fileLink(supplement, 236, "PRINT_FILE"); }
int mailLink(const char *supplement) { return fileLink(supplement, 235, "MAIL_FILE"); }
int listLink(const char *supplement) { return fileLink(supplement, 237, "LIST_FILE"); }

int send(const char *line) {
    std::string kept = line;
    DBA_Clear();
    return DBA_C9010(&DBA_Batch(), kept.c_str());
}

// Head page, the rows through "<page>TabRow" and the foot "<page>Foot".
int directoryPages(const char *page, int (*link)(const char *)) {
    int rc = WWW_FlushPage(page);
    if (rc == 0) rc = FRM_TableOut((std::string(page) + "TabRow").c_str(), link);
    if (rc == 0) rc = WWW_FlushPage((std::string(page) + "Foot").c_str());
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

void positionSlot(long start) {
    char position[48];
    std::snprintf(position, sizeof position, "%ld / %ld", start, LOG_GetLong("TOTAL"));
    WWW_AddContent(6, position);
}

} // namespace

int ADM_FileLink(const char *supplement, int text, const char *name) { return fileLink(supplement, text, name); }

int ADM_ShowFile(const char *path) {
    char latin[101];
    UTF_StrToIso(path, static_cast<int>(std::strlen(path)), latin, sizeof latin - 1);
    latin[sizeof latin - 1] = 0;
    WWW_AddContent(1, path);
    if (!viewable(latin)) return record("ADM_ShowFile", ADM_ERR_VIEW, path);
    // The session files (sealed passwords), key files and user tables stay unseen wherever
    // they lie.
    SecretFiles secrets;
    SEC_Collect(PAR_MAINSET, &secrets);
    if (SEC_IsSecret(secrets, latin)) return record("ADM_ShowFile", ADM_ERR_VIEW, path);
    BioFile f;
    BIO_Init(&f);
    if (BIO_Open(&f, latin, 'I', 'T') != 0) return record("ADM_ShowFile", ADM_ERR_VIEW, path);
    std::string text;
    readLines(&f, 1024, text);
    BIO_Close(&f);
    if (SEC_IsConfig(latin)) text = SEC_MaskConfig(text);
    std::string shown;
    if (text.compare(0, 9, "## - HTML") == 0) {
        // An HTML file of the system's own (a page written to a file): shown as it is.
        size_t end = text.find('\n');
        shown = end == std::string::npos ? "" : text.substr(end + 1);
    } else {
        // A text file is shown as text: its own markup is escaped.
        shown = "<PRE>\n" + WWW_Escape(text, WWW_HTML_TEXT) + "</PRE>\n";
    }
    WWW_AddRawContent(2, shown.c_str());
    return WWW_FlushPage(row().page != nullptr ? row().page : "");
}

int ADM_FileTransferPage(const char *function, bool withIso) {
    const char *path = WWW_GetValByName("PATH");
    if (path == nullptr) return WWW_FlushPage(row().page);
    bool put = WWW_GetValByName("FILE_PUT") != nullptr;
    if (put)
        if (int refused = ADM_CheckForm(function)) return refused;
    if (path[0] == 0) return record(function, ADM_ERR_PATH, nullptr);
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "%s", put ? "FILE_PUT" : "FILE_GET");
    for (const char *name : {"PATH", "OVER", "ISO"}) {
        if (!withIso && std::strcmp(name, "ISO") == 0) continue;
        int rc = ADM_AddParm(ADM_CommandLine, name, WWW_GetValByName(name));
        if (rc < 0) return rc;
    }
    std::string line = ADM_CommandLine;
    DBA_Clear();
    const char *text = WWW_GetValByName("TEXT");
    if (put && text != nullptr) {
        uint32_t n = static_cast<uint32_t>(std::strlen(text));
        // The request carries 99,999 characters at most: a longer text would be stored cut,
        // its end lost, so it is refused whole.
        if (n > REPLY_FULL) return record(function, ADM_ERR_TOOLONG, "TEXT");
        // The text alone: Server stores the data as it comes, a closing zero byte included.
        if (MEM_DataMove(&DBA_Batch().reply, n, text) != 0)
            return record(function, WWW_ERR_MEMORY, nullptr);
    }
    int rc = DBA_C9010(&DBA_Batch(), line.c_str());
    if (rc != 0) return rc;
    std::string data;
    for (uint32_t i = 0; DBA_Batch().reply.data != nullptr && i < DBA_Batch().reply.length; ++i)
        if (DBA_Batch().reply.data[i] != '\r') data += DBA_Batch().reply.data[i];
    bool full = DBA_Batch().reply.length == REPLY_FULL;
    // The file's text is content, escaped: a file holding markup shows as text.
    WWW_AddContent(2, data.c_str());
    WWW_AddContent(6, path);
    if (full) {
        // The most a reply carries: the file may be cut, so it must not be stored back.
        WWW_AddRawContent(8, "READONLY");
        WWW_AddSubstContent(1, TXT_Get(163));
    } else {
        std::string done = std::string(TXT_Get(209)).substr(0, 255);
        WWW_AddSubstContent(9, done.c_str());
        WWW_AddSubstContent(1, TXT_Get(2));
        const char *iso = withIso ? WWW_GetValByName("ISO") : nullptr;
        if (iso != nullptr && iso[0] == 'N') WWW_AddRawContent(4, "CHECKED");
    }
    rc = WWW_FlushPage(row().page);
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

int ADM_FileIo() { return ADM_FileTransferPage("ADM_FileIo", true); }

int ADM_FileView() {
    const char *path = WWW_GetValByName("PATH");
    return path != nullptr ? ADM_ShowFile(path) : WWW_FlushPage(row().page);
}

int ADM_ViewStat() {
    const char *name = WWW_GetValByName("NAME");
    if (name == nullptr) return WWW_FlushPage(row().page);
    // Only the output file a command's run left: other session variables (the sealed
    // password among them) are no file names.
    if (ADM_FindCommand(name) < 0) return record("ADM_ViewStat", ADM_ERR_UNKNOWN, name);
    std::string file = LOG_GetString(name);
    return ADM_ShowFile(file.c_str());
}

int ADM_ViewProt() {
    char number[32];
    long last = LOG_GetLong("JOBNO");
    if (last != 0) {
        std::snprintf(number, sizeof number, "%04ld", last);
        WWW_AddContent(3, number);
    }
    const char *form = WWW_GetValByName("JOBNO");
    if (form == nullptr) return WWW_FlushPage(row().page);
    long job = std::atol(form);
    std::snprintf(number, sizeof number, "%04ld", job);
    WWW_AddContent(3, number);
    std::string base = protBase();
    std::string path = protPath(base.empty() ? "../temp/prot" : base, job);
    WWW_AddContent(1, path.c_str());
    BioFile f;
    BIO_Init(&f);
    if (BIO_Open(&f, path.c_str(), 'I', 'T') != 0) return record("ADM_ViewProt", ADM_ERR_PROT, path.c_str());
    std::string text;
    readLines(&f, 255, text);
    BIO_Close(&f);
    WWW_AddContent(2, text.c_str());
    return WWW_FlushPage(row().page);
}

std::string ADM_JobLinkOf(const std::string &line) {
    std::string format = TXT_Get(206);
    if (format.empty() || format.size() > 87 || line.size() < 6) return line;
    std::string head = line.substr(0, 6);
    long job = std::atol(head.c_str());
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 3, "%ld") == 0) {
            out += std::to_string(job);
            i += 2;
        } else if (format.compare(i, 2, "%s") == 0) {
            out += head;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out + line.substr(6);
}

std::string ADM_LinkLogLine(const std::string &line) {
    if (line.size() < 6) return line;
    std::string base = protBase();
    if (base.empty() || !BIO_FileExist(protPath(base, std::atol(line.substr(0, 6).c_str())).c_str()))
        return line;
    return ADM_JobLinkOf(line);
}

std::string ADM_LinkJobLog(const std::string &log) {
    std::string out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        out += ADM_LinkLogLine(line);
        if (end == std::string::npos) break;
        out += '\n';
        at = end + 1;
    }
    return out;
}

int ADM_ViewLog() {
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "VIEWLOG");
    for (const char *name : {"JOBNO", "PAGE"}) {
        int rc = ADM_AddParm(ADM_CommandLine, name, WWW_GetValByName(name));
        if (rc < 0) return rc;
    }
    int rc = send(ADM_CommandLine);
    if (rc != 0) return rc;
    char *copy = nullptr;
    FRM_GetReplyVal("JOBLOG", &copy);
    std::string log = copy != nullptr ? copy : "";
    MEM_Free(copy);
    // The lines escaped first, then linked: the links are the only markup.
    WWW_AddSubstContent(2, ADM_LinkJobLog(WWW_Escape(log, WWW_HTML_TEXT)).c_str());
    const char *job = FRM_GetReplyVal("JOBNO");
    long n = job != nullptr ? std::atol(job) : 0;
    PRP_MakePageLink(211, n, 4);
    PRP_MakePageLink(212, n, 5);
    MEM_DataFree(&DBA_Batch().reply);
    return WWW_FlushPage(row().page);
}

int ADM_ListDir() {
    const char *formStart = WWW_GetValByName("START");
    bool next = WWW_GetValByName("NEXT") != nullptr, prev = WWW_GetValByName("PREV") != nullptr;
    long start = formStart != nullptr ? std::atol(formStart) : LOG_GetLong("START");
    if (start == 0) start = 1;
    if (next) start += ADM_PAGE_LINES;
    if (prev && start > 1) start -= ADM_PAGE_LINES;
    if (formStart != nullptr || next || prev) {
        if (start > LOG_GetLong("TOTAL")) start = LOG_GetLong("TOTAL") - ADM_PAGE_LINES;
    } else {
        start = 1;
    }
    if (start < 1) start = 1;
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "PRINT_DIR");
    for (const char *name : {"DIR", "SUFFIX"}) {
        int rc = ADM_AddParm(ADM_CommandLine, name, WWW_GetValByName(name));
        if (rc < 0) return rc;
    }
    ADM_AddParm(ADM_CommandLine, "START", std::to_string(start).c_str());
    int rc = send(ADM_CommandLine);
    if (rc != 0) return rc;
    LOG_PutLong("START", start);
    positionSlot(start);
    ADM_PageButtons(start);
    return directoryPages(row().page, WWW_GetValByName("DIR") != nullptr ? listLink : printLink);
}

int ADM_MailDir() {
    bool next = WWW_GetValByName("NEXT") != nullptr, prev = WWW_GetValByName("PREV") != nullptr;
    long start = LOG_GetLong("START");
    if (start == 0) start = 1;
    if (!next && !prev) start = 1;
    if (next) start += ADM_PAGE_LINES;
    if (prev && start > 1) start -= ADM_PAGE_LINES;
    if (start > LOG_GetLong("TOTAL")) start = LOG_GetLong("TOTAL") - ADM_PAGE_LINES;
    if (start < 1) start = 1;
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "MAIL_DIR");
    ADM_AddParm(ADM_CommandLine, "START", std::to_string(start).c_str());
    int rc = send(ADM_CommandLine);
    if (rc != 0) return rc;
    LOG_PutLong("START", start);
    positionSlot(start);
    ADM_PageButtons(start);
    return directoryPages("MailDir", mailLink);
}
