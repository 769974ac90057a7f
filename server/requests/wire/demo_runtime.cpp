// The demo runtime directory for tests: made, configured, loaded, served or opened in process.
#include "server/foundation/str.h"
#include "server/requests/wire/demo_runtime.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/services/sys.h"

namespace {

// The numbers of the demo's serial title and first item title in the pool being built: the
// numbers they carry, unless a test adds titles before them.
struct Titles {
    unsigned serial = WIRE_SERIAL_TITLE;
    unsigned item = WIRE_ITEM_TITLE;
    bool itemLinks = false; // the file links to the item titles (the demo's item requests)
    unsigned lending = WIRE_LENDING_SERIAL;
    unsigned lendingSubscription = WIRE_LENDING_SUBSCRIPTION;
    bool lendingLinks = false; // the file is one of the lending serial's
    unsigned accountPatron = WIRE_ACCOUNT_PATRON;
    unsigned lendingIssue = WIRE_LENDING_ISSUE;
    bool accountLinks = false;  // the file is one of the account patrons'
    bool shelfNumbers = false;  // the e-shelves, numbered like their patrons
    // The acquisitions desk's records (acq_*.txt) follow the orders, invoice headers and lines
    // a test adds (imported earlier): their links to those records move by as many.
    bool acquisitionLinks = false;
    unsigned ordersAdded = 0, headersAdded = 0, linesAdded = 0;
};
Titles titles;
// The demo's account orders (account_orders.txt), imported before the acquisitions desk's.
constexpr unsigned kDemoAccountOrders = 2;

// Files that tests write but the demo does not have: the import line each one gets in the
// runtime's command file, after the line of the file named (the order links need).
struct TestFile {
    const char *name;
    const char *file;
    const char *after;
};
const TestFile kTestFiles[] = {
    {"loans.txt", "LOA", "addresses.txt"},         {"holds.txt", "HLD", "loans.txt"},
    {"cash.txt", "CSH", "holds.txt"},              {"orders.txt", "ORD", "budget_transactions.txt"},
    {"invoice_headers.txt", "IVH", "orders.txt"},  {"invoice_lines.txt", "IVP", "invoice_headers.txt"},
    {"arrivals.txt", "ARR", "invoice_lines.txt"},  {"loan_history.txt", "LOH", "memos.txt"},
    {"order_log.txt", "OLG", "loan_history.txt"},  {"bib.txt", "BIB", "samples.mrc"},
};

std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string number(unsigned n) {
    char text[16];
    std::snprintf(text, sizeof text, "%09u", n);
    return text;
}

// "@SERIAL" and "@ITEMTITLE<n>" stand for the numbers of the demo's serial and item titles,
// and so do their numbers in a title link (BIB): the serial title's in every file, the item
// titles' in the files of the item requests (elsewhere the numbers after the serial title are
// those of the titles a test adds to serial_titles.txt).
// The number of a record link ("TAG $L 000000073" or "TAG 000000073") in line: the first nine
// digits, or npos.
size_t linkNumberAt(const std::string &line) {
    size_t at = line.find_first_of("0123456789", 3);
    return at != std::string::npos && line.size() >= at + 9 ? at : std::string::npos;
}

// n moved from the range [from, from + count) to the same place after to.
unsigned moved(unsigned n, unsigned from, unsigned count, unsigned to) {
    return n >= from && n < from + count ? to + (n - from) : n;
}

// The account files' links to the account patrons, the lending serial's issues and title, and
// the loans' record numbers (a loan is numbered like its item) and the e-shelves' (numbered like
// their patron).
std::string accountLinks(std::string line) {
    std::string tag = line.substr(0, 4);
    size_t at = linkNumberAt(line);
    if (at == std::string::npos) return line;
    unsigned n = static_cast<unsigned>(std::stoul(line.substr(at, 9)));
    if (tag == "BOR ") n = moved(n, WIRE_ACCOUNT_PATRON, WIRE_ACCOUNT_PATRONS, titles.accountPatron);
    else if (tag == "IDN " && titles.shelfNumbers)
        n = moved(n, WIRE_ACCOUNT_PATRON, WIRE_ACCOUNT_PATRONS, titles.accountPatron);
    else if (tag == "ITM " || tag == "IDN ") n = moved(n, WIRE_LENDING_ISSUE, WIRE_LENDING_ISSUES, titles.lendingIssue);
    else if (tag == "BIB ") n = moved(n, WIRE_LENDING_SERIAL, 1, titles.lending);
    else return line;
    line.replace(at, 9, number(n));
    return line;
}

// The acquisitions files' links to the demo's orders (ORD), invoice headers (IVH) and invoice
// lines (IVP).
std::string acquisitionLinks(std::string line) {
    std::string tag = line.substr(0, 4);
    unsigned by = tag == "ORD " ? titles.ordersAdded : tag == "IVH " ? titles.headersAdded
                : tag == "IVP " ? titles.linesAdded : 0;
    size_t at = by != 0 ? linkNumberAt(line) : std::string::npos;
    if (at != std::string::npos) line.replace(at, 9, number(static_cast<unsigned>(std::stoul(line.substr(at, 9))) + by));
    return line;
}

std::string placeholders(std::string line) {
    if (titles.accountLinks) return accountLinks(line);
    if (titles.acquisitionLinks) line = acquisitionLinks(line);
    if (titles.lendingLinks && (line.compare(0, 4, "BIB ") == 0 || line.compare(0, 4, "ABO ") == 0)) {
        size_t at = linkNumberAt(line);
        bool title = line[0] == 'B';
        unsigned from = title ? WIRE_LENDING_SERIAL : WIRE_LENDING_SUBSCRIPTION;
        if (at != std::string::npos && std::stoul(line.substr(at, 9)) == from)
            line.replace(at, 9, number(title ? titles.lending : titles.lendingSubscription));
        return line;
    }
    if (line.compare(0, 4, "BIB ") == 0)
        for (size_t at = line.find_first_of("0123456789"); at != std::string::npos;
             at = line.find_first_of("0123456789", at)) {
            size_t end = line.find_first_not_of("0123456789", at);
            size_t length = (end == std::string::npos ? line.size() : end) - at;
            unsigned n = length == 9 ? static_cast<unsigned>(std::stoul(line.substr(at, 9))) : 0;
            if (n == WIRE_SERIAL_TITLE) line.replace(at, 9, number(titles.serial));
            if (titles.itemLinks && (n == WIRE_ITEM_TITLE || n == WIRE_ITEM_TITLE + 1))
                line.replace(at, 9, number(titles.item + (n - WIRE_ITEM_TITLE)));
            at += length;
        }
    for (size_t at = line.find("@SERIAL"); at != std::string::npos; at = line.find("@SERIAL"))
        line.replace(at, 7, number(titles.serial));
    static const std::string marker = "@ITEMTITLE";
    for (size_t at = line.find(marker); at != std::string::npos; at = line.find(marker, at)) {
        size_t end = at + marker.size();
        size_t n = 0;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9')
            n = n * 10 + static_cast<size_t>(line[end++] - '0');
        unsigned id = n >= 1 && n <= 2 ? titles.item + static_cast<unsigned>(n - 1) : 0;
        line.replace(at, end - at, number(id));
    }
    return line;
}

// One line of the line form: "TAG value" or "TAG ii $a value $b value".
std::string exchangeLine(const std::string &source, bool patrons) {
    std::string line = placeholders(source);
    std::string tag = line.substr(0, 3);
    tag.resize(3, ' ');
    if (line.size() > 7 && line[3] == ' ' && line[6] == ' ' && line[7] == '$') {
        std::string out = tag + line.substr(4, 2);
        std::string rest = line.substr(7);
        size_t at = 0;
        while (at < rest.size() && rest[at] == '$') {
            size_t end = rest.find(" $", at + 2);
            std::string piece = rest.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
            at = end == std::string::npos ? rest.size() : end + 1;
            if (piece.empty()) continue;
            out += "$$" + piece.substr(0, 1) + STR_TrimEnd(piece.size() > 2 ? piece.substr(2) : "");
        }
        return out;
    }
    std::string value = STR_TrimEnd(line.size() > 4 ? line.substr(4) : "");
    bool hashed = value.size() == USR_HASH_FIELD_LEN && value[0] == '$';
    if (patrons && tag == "108" && !hashed) { // a patron's password is kept as its salted hash
        char field[USR_HASH_FIELD_LEN + 1];
        if (USR_HashSecret(value.data(), value.size(), field) == 0) value = field;
    }
    return tag + "  " + value;
}

// The records of a text, one block of lines each (the lines without their line ends), in
// turn to record.
void eachRecord(const std::string &text, const std::function<void(std::vector<std::string> &)> &record) {
    std::vector<std::string> block;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() + 1 : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) block.push_back(line);
        if ((line.empty() || at > text.size()) && !block.empty()) {
            record(block);
            block.clear();
        }
    }
}

} // namespace

std::string WIRE_LineRecords(const std::string &exchange) {
    std::string out;
    eachRecord(exchange, [&](std::vector<std::string> &block) {
        // The leader first, as the line form has it.
        for (size_t i = 0; i < block.size(); ++i)
            if (block[i].compare(0, 3, "LDR") == 0) {
                out += STR_TrimEnd(block[i].substr(std::min<size_t>(5, block[i].size()))) + "\n";
                block.erase(block.begin() + static_cast<long>(i));
                break;
            }
        for (const std::string &line : block) {
            std::string tag = line.substr(0, 3);
            std::string data = line.size() > 5 ? line.substr(5) : "";
            if (data.compare(0, 2, "$$") != 0) {
                out += STR_TrimEnd(tag) + (tag.size() < 3 || tag[2] == ' ' ? " " : "") + " " + data + "\n";
                continue;
            }
            std::string ind = line.size() > 4 ? line.substr(3, 2) : "  ";
            std::string text = tag + " " + ind + " ";
            bool first = true;
            for (size_t s = 0; s + 2 < data.size() && data.compare(s, 2, "$$") == 0;) {
                size_t next = data.find("$$", s + 3);
                std::string value = data.substr(s + 3, next == std::string::npos ? std::string::npos : next - s - 3);
                text += std::string(first ? "" : " ") + "$" + data[s + 2] + " " + value;
                first = false;
                s = next == std::string::npos ? data.size() : next;
            }
            out += STR_TrimEnd(text) + "\n";
        }
        out += "\n";
    });
    return out;
}

std::string WIRE_ExchangeRecords(const std::string &lineForm, bool patrons) {
    std::string out;
    eachRecord(lineForm, [&](std::vector<std::string> &block) {
        size_t from = 0;
        std::vector<std::string> lines;
        // The id line (a record number given) first, then the leader.
        for (const std::string &l : block)
            if (l.compare(0, 4, "IDN ") == 0) lines.push_back(exchangeLine(l, patrons));
        if (block[0].size() == 24 && block[0].find(' ') != 3) {
            lines.push_back("LDR  " + block[0]);
            from = 1;
        }
        // Fields stand in the order of their tags; lines of one tag keep their order.
        std::vector<std::string> fields;
        for (size_t i = from; i < block.size(); ++i)
            if (block[i].compare(0, 4, "IDN ") != 0) fields.push_back(block[i]);
        std::stable_sort(fields.begin(), fields.end(), [](const std::string &a, const std::string &b) {
            return a.substr(0, 3) < b.substr(0, 3);
        });
        for (const std::string &f : fields)
            lines.push_back(exchangeLine(f, patrons));
        for (const std::string &l : lines)
            out += l + "\n";
        out += "\n";
    });
    return out;
}

bool DemoRuntime::make(const std::string &source, const std::string &prefix, bool records) {
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) return false;
    dir_ = name.data();
    std::string command = "cp -R '" + source + "/demo/.' '" + dir_ + "/' && mkdir -p '" + dir_ +
                          "/run/tmp' '" + dir_ + "/run/print' '" + dir_ + "/records'";
    if (records)
        command += " && '" + source + "/scripts/demo-records' '" + dir_ + "/data'";
    else
        command += " && : > '" + dir_ + "/data/records/samples.mrc' && : > '" + dir_ +
                   "/data/records/samples_xml.mrc' && : > '" + dir_ +
                   "/data/records/samples_opera.mrc'";
    if (WIRE_Run(command) != 0) return false;
    // No daily save: a test whose clock passes the demo's night-time hour would find a save,
    // a job and a journal cut it did not ask for. The tests of the daily save set it.
    if (!set("DailyTime", "")) return false;
    // Each record file of the demo in the line form in records/, where tests read, add to or
    // replace it.
    DIR *folder = opendir((dir_ + "/data/records").c_str());
    if (folder == nullptr) return false;
    for (dirent *e = readdir(folder); e != nullptr; e = readdir(folder)) {
        std::string file = e->d_name;
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0)
            std::ofstream(dir_ + "/records/" + file, std::ios::binary)
                << WIRE_LineRecords(readText(dir_ + "/data/records/" + file));
    }
    closedir(folder);
    return true;
}

std::string DemoRuntime::config() const {
    std::ifstream in(dir_ + "/etc/korvella.cfg", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool DemoRuntime::writeConfig(const std::string &text) const {
    std::ofstream out(dir_ + "/etc/korvella.cfg", std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

bool DemoRuntime::set(const std::string &key, const std::string &value) const {
    std::string text = config();
    size_t at = text.find("\n" + key);
    if (at == std::string::npos) return false;
    size_t end = text.find('\n', at + 1);
    text.replace(at + 1, end - at - 1, key + " = " + value);
    return writeConfig(text);
}

bool DemoRuntime::dropRecords(const std::string &name, const std::string &line) const {
    const std::string path = dir_ + "/records/" + name;
    std::string kept;
    bool dropped = false;
    eachRecord(readText(path), [&](std::vector<std::string> &block) {
        if (std::find(block.begin(), block.end(), line) != block.end()) {
            dropped = true;
            return;
        }
        for (const std::string &l : block)
            kept += l + "\n";
        kept += "\n";
    });
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << kept;
    return dropped && out.good();
}

bool DemoRuntime::setPort() {
    port = WIRE_FreePort();
    return set("Port", std::to_string(port));
}

int WIRE_DemoPool(const std::string &dir) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "demo pool build in %s: fork failed: %s\n", dir.c_str(), std::strerror(errno));
        return -1;
    }
    if (pid == 0) {
        // The child sets up as Console does, logs in as the demo administrator and runs the
        // command file; its output goes to demo_pool.log.
        int log = ::open((dir + "/demo_pool.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) _exit(1);
        if (chdir((dir + "/run").c_str()) != 0) _exit(1);
        CTX_Clear(&COMM);
        // The program that builds the pool has Console's services (the test programs' main
        // runs the start-up), so the imports store what they store in Console.
        if (SYS_INI("") != 0) _exit(1);
        SYS_GEN("", "", 0);
        if (USR_Check("SYS", "DEMO-ADMIN") != 0) _exit(1);
        BatchParm entries[BAT_MAX_PARMS];
        BatchParmList list{};
        list.entries = entries;
        if (BAT_Parmlist(&list, "EXECUTE POOL=L COMMAND=demo_pool.cmd") != 0) _exit(1);
        BatchReply reply{};
        MEM_DataInit(&reply.reply, 10000);
        BAT_MsgOpen(nullptr);
        int rc = BAT_Exec(&list, &reply);
        BAT_MsgClose();
        MEM_DataFree(&reply.reply);
        DBM_CloseAll();
        std::fflush(stdout);
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    pid_t done;
    while ((done = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (done != pid) return -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
    // How the build ended, for the test's output: a child killed by a signal (the kernel's
    // out-of-memory killer sends SIGKILL) leaves no failed line in its log.
    if (WIFSIGNALED(status))
        std::fprintf(stderr, "demo pool build in %s: killed by signal %d (%s)\n", dir.c_str(), WTERMSIG(status),
                     strsignal(WTERMSIG(status)));
    else
        std::fprintf(stderr, "demo pool build in %s: exit status %d (see demo_pool.log)\n", dir.c_str(),
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return -1;
}

bool DemoRuntime::load() const {
    // The records of records/ in the line form become the exchange files the command file
    // imports.
    std::string commands = readText(dir_ + "/scripts/demo_pool.cmd");
    DIR *folder = opendir((dir_ + "/records").c_str());
    if (folder == nullptr) return false;
    std::vector<std::string> names;
    for (dirent *e = readdir(folder); e != nullptr; e = readdir(folder))
        if (std::strlen(e->d_name) > 4 && std::strcmp(e->d_name + std::strlen(e->d_name) - 4, ".txt") == 0)
            names.push_back(e->d_name);
    closedir(folder);
    // The titles are numbered in the order of the import: the samples, the titles a test adds
    // in bib.txt, the serial titles, the item titles. The demo's titles carry the numbers they
    // get when a test adds none; here they take theirs from the order, and the links to them
    // follow.
    auto count = [](const std::string &text) {
        unsigned n = 0;
        eachRecord(text, [&](std::vector<std::string> &) { ++n; });
        return n;
    };
    std::string samples = readText(dir_ + "/data/records/samples.mrc");
    unsigned before = static_cast<unsigned>(std::count(samples.begin(), samples.end(), '\x1d')) +
                      count(readText(dir_ + "/records/bib.txt"));
    titles.serial = before + 1;
    titles.item = titles.serial + count(readText(dir_ + "/records/serial_titles.txt"));
    // The lending serial follows every title and subscription of the records.
    titles.lending = WIRE_LENDING_SERIAL + titles.item + count(readText(dir_ + "/records/item_titles.txt")) -
                     (WIRE_ITEM_TITLE + 2);
    titles.lendingSubscription = count(readText(dir_ + "/records/subscriptions.txt")) + 1;
    titles.accountPatron = count(readText(dir_ + "/records/patrons.txt")) + 1;
    titles.lendingIssue = 1;
    for (const char *items : {"items.txt", "serial_items.txt", "title_items.txt"})
        titles.lendingIssue += count(readText(dir_ + "/records/" + items));
    // The orders before the acquisitions desk's: a test's own, then the account orders (the
    // demo's two and those a test appends).
    titles.ordersAdded = count(readText(dir_ + "/records/orders.txt")) +
                         count(readText(dir_ + "/records/account_orders.txt")) - kDemoAccountOrders;
    titles.headersAdded = count(readText(dir_ + "/records/invoice_headers.txt"));
    titles.linesAdded = count(readText(dir_ + "/records/invoice_lines.txt"));
    for (const std::string &file : names) {
        std::string text = readText(dir_ + "/records/" + file);
        if (file == "serial_titles.txt" || file == "item_titles.txt") {
            std::string kept;
            for (size_t at = 0; at < text.size();) {
                size_t end = text.find('\n', at);
                end = end == std::string::npos ? text.size() : end + 1;
                if (text.compare(at, 4, "IDN ") != 0) kept += text.substr(at, end - at);
                at = end;
            }
            text = kept;
        }
        titles.itemLinks = file == "item_schedules.txt" || file == "title_items.txt";
        titles.lendingLinks = file.rfind("lending_serial", 0) == 0;
        titles.accountLinks = file.rfind("account_", 0) == 0;
        titles.shelfNumbers = file == "account_eshelves.txt";
        titles.acquisitionLinks = file.rfind("acq_", 0) == 0;
        std::string out = WIRE_ExchangeRecords(text, file == "patrons.txt");
        std::ofstream(dir_ + "/data/records/" + file, std::ios::binary | std::ios::trunc) << out;
    }
    titles = Titles{};
    for (const TestFile &f : kTestFiles) {
        if (std::find(names.begin(), names.end(), f.name) == names.end()) continue;
        std::string data = std::string("DATA=records/") + f.name + " ";
        if (commands.find(data) != std::string::npos) continue;
        // After the line of the file named, or of the one that file would follow.
        const char *after = f.after;
        size_t at = commands.find(std::string("DATA=records/") + after + " ");
        while (at == std::string::npos) {
            const TestFile *earlier = nullptr;
            for (const TestFile &e : kTestFiles)
                if (std::strcmp(e.name, after) == 0) earlier = &e;
            if (earlier == nullptr) return false;
            after = earlier->after;
            at = commands.find(std::string("DATA=records/") + after + " ");
        }
        at = commands.find('\n', at) + 1;
        commands.insert(at, std::string("IMPORT POOL=L FILE=") + f.file + " " + data + "MODE=L DOUBLE=I\n");
    }
    std::ofstream(dir_ + "/scripts/demo_pool.cmd", std::ios::binary | std::ios::trunc) << commands;
    if (WIRE_DemoPool(dir_) == 0) return true;
    // The lines that failed and the reasons the imports give, for the test's output.
    std::istringstream log(readText(dir_ + "/demo_pool.log"));
    for (std::string line; std::getline(log, line);)
        if (line.find(" : ") != std::string::npos || line.rfind("Tag ", 0) == 0 || line.rfind("[0", 0) == 0)
            std::fprintf(stderr, "%s\n", line.c_str());
    return false;
}

int DemoRuntime::open(const std::string &library) {
    // A second opening first closes the one before: its set-up ended, and the directory to
    // go back to stays the one before the first.
    close();
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) return -1;
    startDir_ = here;
    if (chdir((dir_ + "/run").c_str()) != 0) return -1;
    opened_ = true;
    // The set-up's messages go to open.log rather than the test's output.
    std::fflush(stdout);
    std::fflush(stderr);
    int log = ::open((dir_ + "/open.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int out = dup(1);
    int err = dup(2);
    if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
    }
    int ini = SYS_INI("");
    int gen = ini == 0 ? SYS_GEN(library.c_str(), "ENG", 1 | 4) : 0;
    std::fflush(stdout);
    std::fflush(stderr);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    for (int fd : {log, out, err})
        if (fd >= 0) ::close(fd);
    if (ini != 0) return ini;
    if (gen != 0) return gen;
    USR_SetSystemUser();
    return 0;
}

void DemoRuntime::close() {
    if (!opened_) return;
    SYS_END();
    DBM_CloseAll();
    if (chdir(startDir_.c_str()) != 0) {
    }
    opened_ = false;
}

void DemoRuntime::remove() {
    server.stop();
    close();
    if (!dir_.empty()) WIRE_Run("rm -rf '" + dir_ + "'");
    dir_.clear();
}
