// Printout processing: the print file cut into history files, each printout's header and name,
// and the loop that hands every printout to the handler of its kind.
#include "client/printing/print_utility.h"
#include "client/core/fields.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/printing/print_status_window.h"
#include "client/printing/print_text.h"
#include "client/requests/file_transfer.h"
#include "client/text/messages.h"
#include "client/transport/library_directory.h"
#include "server/foundation/dat.h"

std::function<bool(const std::string &)> DefaultQueueCheck();

namespace {

const char *const kSuffix[] = {"plain", "xml2html", "execute", "html", "xmlxsl", "message", "prn"};
const char *const kKindName[] = {"PRINT_TYPE_PLAIN", "PRINT_TYPE_XML_TO_HTML",
                                 "PRINT_TYPE_EXECUTE", "PRINT_TYPE_HTML", "PRINT_TYPE_XML_XSL"};

} // namespace

namespace printtext {

std::string TrimRight(std::string s) { return TrimmedEnd(s, " \t\r\n"); }

bool Starts(const std::string &s, const char *prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool IsHeader(const std::string &line) { return Starts(line, "## -"); }

std::string Lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> ReadLines(const std::string &path, size_t count, size_t width,
                                   bool *opened) {
    std::vector<std::string> lines;
    std::FILE *f = std::fopen(path.c_str(), "r");
    *opened = f != nullptr;
    if (!f)
        return lines;
    char *buf = nullptr;
    size_t cap = 0;
    while (lines.size() < count && getline(&buf, &cap, f) > 0) {
        std::string line(buf);
        if (line.size() > width)
            line.resize(width);
        lines.push_back(TrimRight(line));
    }
    std::free(buf);
    std::fclose(f);
    return lines;
}

namespace {
std::string DecodeEntities(const std::string &s) {
    static const struct {
        const char *from, *to;
    } kEntities[] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                     {"&apos;", "'"}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool hit = false;
        for (const auto &e : kEntities)
            if (s.compare(i, std::strlen(e.from), e.from) == 0) {
                out += e.to;
                i += std::strlen(e.from);
                hit = true;
                break;
            }
        if (!hit)
            out += s[i++];
    }
    return out;
}

} // namespace

bool Element(const std::string &line, const std::string &tag, std::string &value) {
    std::string open = "<" + tag + ">", close = "</" + tag + ">";
    size_t a = line.find(open);
    if (a == std::string::npos)
        return false;
    size_t b = line.find(close, a + open.size());
    if (b == std::string::npos)
        return false;
    value = DecodeEntities(line.substr(a + open.size(), b - a - open.size()));
    return true;
}

// Library codes are letters, digits, "-" and "_" (as "L-BIB").
bool SafeLibraryCode(const std::string &code) {
    return !code.empty() && code.size() <= 10 &&
           std::all_of(code.begin(), code.end(), [](unsigned char c) {
               return std::isalnum(c) != 0 || c == '-' || c == '_';
           });
}

std::string EscapeHtml(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

bool ForEachLine(const std::string &path, const std::function<void(const std::string &)> &line) {
    std::FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return false;
    char *buf = nullptr;
    size_t cap = 0;
    ssize_t got;
    while ((got = getline(&buf, &cap, f)) > 0) {
        std::string l(buf, static_cast<size_t>(got));
        if (!l.empty() && l.back() == '\n')
            l.pop_back();
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        line(l);
    }
    std::free(buf);
    std::fclose(f);
    return true;
}

} // namespace printtext

using namespace printtext;

PrintUtility::PrintUtility(PrintHooks hooks) : hooks_(std::move(hooks)) {
    if (!hooks_.queueExists)
        hooks_.queueExists = DefaultQueueCheck();
    // The print utility's own handlers where the caller set none.
    using Member = int (PrintUtility::*)(const std::string &, const std::string &,
                                         const PrintoutInfo &);
    const std::pair<int, Member> own[] = {{PRINT_TYPE_PLAIN, &PrintUtility::PrintPlain},
                                          {PRINT_TYPE_HTML, &PrintUtility::PrintHtml},
                                          {PRINT_TYPE_XML_XSL, &PrintUtility::PrintXmlXsl},
                                          {PRINT_TYPE_EXECUTE, &PrintUtility::RunExecutePrintout},
                                          {PRINT_TYPE_MESSAGE, &PrintUtility::ShowMessagePrintout},
                                          {PRINT_TYPE_XML_TO_HTML, &PrintUtility::PrintXmlToHtml}};
    for (const auto &[kind, member] : own)
        if (!hooks_.handlers[static_cast<size_t>(kind)])
            hooks_.handlers[static_cast<size_t>(kind)] =
                [member](PrintUtility &u, const std::string &library, const std::string &path,
                         const PrintoutInfo &info) { return (u.*member)(library, path, info); };
    char buf[256];
    ReadCommonSetting("Print", "TempDir", "/tmp/Korvella", buf, sizeof buf, 1, false);
    std::string temp = buf;
    std::replace(temp.begin(), temp.end(), '\\', '/');
    ReadMailSettings();
    ReadCommonSetting("Print", "Typesetter", "N", buf, sizeof buf, 1, true);
    typesetter_ = buf[0] == 'Y' || buf[0] == 'y';
    // Only an absolute folder: a drive-letter path of another system would land in the
    // working folder.
    tempDir_ = !temp.empty() && temp[0] == '/' && CreateFolderPath(temp) ? temp : "/tmp";
    // The working files go to a folder of this user alone.
    std::string mine = tempDir_ + "/korvella-" + std::to_string(getuid());
    struct stat st;
    if ((mkdir(mine.c_str(), 0700) == 0 || errno == EEXIST) && lstat(mine.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == getuid() && chmod(mine.c_str(), 0700) == 0)
        userTempDir_ = mine;
    PrintoutParams builtIn;
    builtIn.name = "default";
    builtIn.localFile = "default.prn";
    rows_.push_back(builtIn);
    LoadPrintoutParams();
    for (int i = 1; i <= 10; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "Device%02d", i);
        ReadCommonSetting("PrinterDeviceList", key, "", buf, sizeof buf, 3, false);
        deviceList_[i - 1] = buf;
    }
    SelectPrintoutParams("default");
    ReadCommonSetting("Print", "DefaultPrintConfig", "0", buf, sizeof buf, 1, true);
    printConfig_ = (buf[0] >= '0' && buf[0] <= '3' && buf[1] == 0) ? buf[0] - '0' : 0;
    output_ = std::make_unique<HtmlOutput>(*this);
    CleanPrintHistory();
}

PrintUtility::~PrintUtility() {
    if (history_)
        std::fclose(history_);
    ReapChildren(editors_);
    // The SMTP password is held for the login only.
    std::fill(mailPassword_.begin(), mailPassword_.end(), '\0');
}

HtmlOutput &PrintUtility::Output() {
    if (!output_)
        output_ = std::make_unique<HtmlOutput>(*this);
    return *output_;
}

void PrintUtility::Note(const std::string &text) {
    std::fprintf(log_ ? log_ : stderr, "%s\n", text.c_str());
    if (log_)
        std::fflush(log_);
}

void PrintUtility::Report(const std::string &id, const std::string &types,
                          const MessageArgs &args) {
    if (hooks_.report)
        hooks_.report(log_, id, types, args);
    else
        ShowMessageOrLog(nullptr, log_, id, types, args);
}

bool PrintUtility::LibraryAddress(const std::string &library, std::string &address) const {
    if (hooks_.libraryAddress)
        return hooks_.libraryAddress(library, address);
    return directory_ && directory_->GetServerAddress(library, address);
}

std::string PrintUtility::PrintFolder(const std::string &library, bool create) {
    std::string address;
    // The code becomes a path part: only a code the library directory knows is taken.
    if (!SafeLibraryCode(library) || !LibraryAddress(library, address))
        return {};
    std::string lib = Lower(library);
    return create ? BuildDataProgramPath({"files", lib, "print"})
                  : BuildDataProgramPathFor(ProgramNumber(), {"files", lib, "print"});
}

std::string PrintUtility::HistoryFolder(const std::string &library) {
    std::string print = PrintFolder(library, true);
    if (print.empty())
        return {};
    time_t now = DAT_Now();
    struct tm tm {};
    localtime_r(&now, &tm);
    char day[40], hour[16];
    std::snprintf(day, sizeof day, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    std::snprintf(hour, sizeof hour, "%02d", tm.tm_hour);
    std::string folder = print + "/history/" + day + "/" + hour;
    return CreateFolderPath(folder) ? folder : std::string();
}

bool PrintUtility::WriteHistoryFile(int op, const std::string &library,
                                    const std::string &line) {
    if (op == 0 || op == 2) {
        if (history_)
            std::fclose(history_);
        history_ = nullptr;
        if (op == 2)
            return true;
        std::string folder = HistoryFolder(library);
        long n = NextPrintoutNumber();
        if (folder.empty() || n < 0)
            return false;
        std::string path = folder + "/VembaPrintout-" + std::to_string(n) + ".prn";
        history_ = std::fopen(path.c_str(), "w");
        if (history_)
            printouts_.push_back(path);
        return history_ != nullptr;
    }
    if (!history_)
        return false;
    return std::fputs(line.c_str(), history_) >= 0 && std::fputc('\n', history_) != EOF;
}

int PrintUtility::SplitPrintFile(const std::string &library, const std::string &localFile) {
    std::string folder = PrintFolder(library, false);
    std::string path = folder + "/" + localFile;
    std::FILE *f = folder.empty() || localFile.find('/') != std::string::npos
                       ? nullptr
                       : std::fopen(path.c_str(), "r");
    if (!f) {
        Report("ErrorOpenInput", "s", {path});
        return 0;
    }
    bool first = true, inHeader = false;
    char *buf = nullptr;
    size_t cap = 0;
    ssize_t got;
    while ((got = getline(&buf, &cap, f)) > 0) {
        std::string line(buf, static_cast<size_t>(got));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        bool header = IsHeader(line);
        if (first && !header) {
            WriteHistoryFile(0, library, "");
            WriteHistoryFile(1, library, "## - PLAIN,L01");
        }
        first = false;
        if (header && !inHeader) {
            WriteHistoryFile(0, library, "");
            inHeader = true;
        }
        if (!header)
            inHeader = false;
        WriteHistoryFile(1, library, line);
    }
    std::free(buf);
    WriteHistoryFile(2, library, "");
    std::fclose(f);
    return 1;
}

void PrintUtility::ReadPrintoutHeader(const std::string &path, PrintoutInfo &info) {
    info = PrintoutInfo();
    bool opened = false;
    std::vector<std::string> lines = ReadLines(path, 20, 1999, &opened);
    if (!opened)
        return;
    const std::string first = lines.empty() ? std::string() : lines[0];
    // An XML printout is told by its header line; "xml version" on the second line under
    // another header does not make an execute printout of a plain one.
    bool xml = (first == "## - XML_TO_HTML" || first == "## - XML_XSL") && lines.size() > 1 &&
               lines[1].find("xml version") != std::string::npos;
    if (xml) {
        info.kind = first == "## - XML_TO_HTML" ? PRINT_TYPE_XML_TO_HTML : PRINT_TYPE_XML_XSL;
        for (size_t i = 1; i < lines.size() && !Starts(lines[i], "<section-"); ++i) {
            std::string v;
            if (Element(lines[i], "display", v))
                info.method = PRINT_METHOD_PREVIEW;
            if (Element(lines[i], "saveas", v))
                info.method = PRINT_METHOD_SAVEAS;
            if (Element(lines[i], "email-address", v))
                info.email = v;
            if (Element(lines[i], "subject", v))
                info.subject = v;
            if (Element(lines[i], "message", v))
                info.message = v;
        }
        return;
    }
    for (const std::string &l : lines)
        if (Starts(l, "## - EXECUTE ")) {
            info.kind = PRINT_TYPE_EXECUTE;
            info.command = l.substr(13);
            return;
        }
    for (const std::string &l : lines)
        if (l == "## - HTML")
            info.kind = PRINT_TYPE_HTML;
    for (const std::string &l : lines)
        if (l == "## - RAW_XML")
            info.kind = PRINT_TYPE_RAW_XML;
    for (const std::string &l : lines)
        if (Starts(l, "## - MESSAGE")) {
            info.kind = PRINT_TYPE_MESSAGE;
            info.messageSeconds = l.size() > 12 && l[12] == ' ' ? std::atoi(l.c_str() + 13) : 0;
            break;
        }
    for (const std::string &l : lines) {
        if (l == "## - PREVIEW")
            info.method = PRINT_METHOD_PREVIEW;
        else if (l == "## - SAVE_AS")
            info.method = PRINT_METHOD_SAVEAS;
        else if (l == "## - EDIT")
            info.method = PRINT_METHOD_EDIT;
        else if (Starts(l, "## - EMAIL_ADDRESS "))
            info.email = l.substr(19);
        else if (Starts(l, "## - SUBJECT "))
            info.subject = l.substr(13);
    }
}

std::string PrintUtility::MakePrintoutName(const std::string &path) {
    bool opened = false;
    std::vector<std::string> lines = ReadLines(path, 20, 4999, &opened);
    if (!opened) {
        Report("ErrorOpenInput", "s", {path});
        return {};
    }
    std::string name;
    for (const std::string &l : lines) {
        if (Starts(l, "##"))
            continue;
        bool wordStart = true;
        for (unsigned char c : l) {
            bool alnum = c < 128 && std::isalnum(c);
            if (alnum) {
                if (name.size() >= 30)
                    return name;
                name += static_cast<char>(wordStart ? std::toupper(c) : std::tolower(c));
            }
            wordStart = !alnum;
        }
    }
    return name;
}

int PrintUtility::ProcessPrintoutFile(const std::string &library, const std::string &localFile) {
    printouts_.clear();
    failed_ = 0;
    if (!SplitPrintFile(library, localFile)) {
        // The file stays where it is and the caller learns that nothing was printed.
        printouts_.clear();
        SelectPrintoutParams("default");
        return 0;
    }
    if (log_)
        Report("NoPrintoutFiles", "d", {static_cast<int>(printouts_.size())});
    if (printouts_.size() > static_cast<size_t>(kMaxPrintouts))
        Report("ManyPrintoutFiles", "d", {static_cast<int>(printouts_.size())});
    if (log_)
        printConfig_ = PRINT_CONF_NORMAL;
    cancel_ = false;
    for (size_t first = 0; first < printouts_.size() && !cancel_; first += kMaxPrintouts)
        DispatchRun(library, localFile, first);
    printouts_.clear();
    SelectPrintoutParams("default");
    return 1;
}

void PrintUtility::DispatchRun(const std::string &library, const std::string &localFile,
                               size_t first) {
    size_t end = std::min(printouts_.size(), first + kMaxPrintouts);
    // The final names' numbers of the whole run, reserved at once.
    long n = ReservePrintoutNumbers(static_cast<long>(end - first));
    for (size_t i = first; i < end; ++i, n = n < 0 ? n : n + 1) {
        std::string &path = printouts_[i];
        PrintoutInfo info;
        ReadPrintoutHeader(path, info);
        const char *suffix = info.kind >= 0 && info.kind <= 6 ? kSuffix[info.kind] : "prn";
        std::string name = "VembaPrintout";
        if (info.kind != PRINT_TYPE_XML_TO_HTML && info.kind != PRINT_TYPE_XML_XSL) {
            std::string made = MakePrintoutName(path);
            if (!made.empty())
                name = made;
        }
        std::string folder = path.substr(0, path.rfind('/'));
        std::string target = folder + "/" + name + "-" + std::to_string(n) + "." + suffix;
        // A failed move keeps the first name, so that the handler still finds its file.
        if (n >= 0 && std::rename(path.c_str(), target.c_str()) == 0)
            path = target;
    }
    size_t count = printouts_.size();
    std::unique_ptr<PrintStatusWnd> status;
    if (!log_ && count > 1 && CurrentUi()) {
        status = std::make_unique<PrintStatusWnd>(static_cast<int>(count), localFile,
                                                  [this] { Cancel(); });
        if (!status->Open())
            status.reset();
    }
    for (size_t i = first; i < end; ++i) {
        if (status && status->Exists())
            status->Progress(static_cast<int>(i + 1));
        std::string printer = i < 10 ? printers_[i] : std::string();
        if (PrintPrintout(library, printouts_[i], printer, printConfig_, current_.method, "",
                          current_.printSetup) != 1)
            ++failed_;
        if (cancel_)
            break;
    }
}

int PrintUtility::PrintPrintout(const std::string &library, const std::string &path,
                                const std::string &printer, int config, int paramMethod,
                                const std::string &email, bool printSetup) {
    PrintoutInfo info;
    ReadPrintoutHeader(path, info);
    if (!email.empty())
        info.email = email;
    info.printSetup = printSetup;
    info.printer = printer;
    if (log_)
        info.method = PRINT_METHOD_PRINT;
    if (info.method == PRINT_METHOD_PRINT && !info.email.empty() && paramMethod != 0)
        info.method = paramMethod == 1 ? PRINT_METHOD_MAIL : PRINT_METHOD_BOTH;
    if (config == PRINT_CONF_VIEW) {
        info.method = PRINT_METHOD_PREVIEW;
    } else if (config == PRINT_CONF_RAW_XML) {
        info.kind = PRINT_TYPE_EXECUTE;
        info.command = "EDIT";
    } else if (config == PRINT_CONF_BROWSE_XML) {
        if (info.kind == PRINT_TYPE_XML_TO_HTML || info.kind == PRINT_TYPE_XML_XSL ||
            info.kind == PRINT_TYPE_RAW_XML) {
            std::string xml;
            if (!StripHeaderLines(path, xml))
                return 0;
            const HtmlOutputHooks &browser = GetHtmlOutputHooks();
            int shown = 1;
            if (browser.browserDialog) {
                browser.browserDialog(xml, false);
            } else {
                Note("The browser dialog is not there; " + path + " is not shown");
                shown = 0;
            }
            std::remove(xml.c_str());
            return shown;
        }
        info.kind = PRINT_TYPE_EXECUTE;
        info.command = "EDIT";
    }
    // A raw XML printout names no form to make a page of, and a kind without a handler has
    // nothing to print it: either is said (box, or the log in Spooler) and noted in the log,
    // and the printout counts as not delivered.
    if (info.kind == PRINT_TYPE_RAW_XML) {
        Report("PrintRawXmlNotPrinted", "s", {path});
        Note("A raw XML printout is not printed: " + path);
        return 0;
    }
    const PrintoutHandler *handler = info.kind >= 0 && info.kind <= 5
                                         ? &hooks_.handlers[static_cast<size_t>(info.kind)]
                                         : nullptr;
    if (!handler || !*handler) {
        Report("PrintKindNotPrinted", "d s", {info.kind, path});
        Note("No handler for printouts of kind " + std::to_string(info.kind) + ": " + path);
        return 0;
    }
    return (*handler)(*this, library, path, info);
}

int PrintUtility::FetchAndPrint(const std::string &library, const std::string &serverFile,
                                bool remove) {
    if (serverFile.empty())
        return 0;
    std::string address;
    std::string folder = PrintFolder(library, true);
    if (folder.empty() || !LibraryAddress(library, address))
        return 0;
    std::string local = folder + "/" + current_.localFile;
    int rc;
    if (hooks_.fetch) {
        rc = hooks_.fetch(address, local, serverFile, false);
    } else {
        RequestResult result;
        rc = TransferFile(result, address, local, serverFile, false, false, 1).error_code;
    }
    if (rc != 0) {
        // The transfer's error: to the log in Spooler, else the request-error box.
        if (hooks_.report) {
            hooks_.report(log_, "RequestError", "d", {rc});
        } else if (log_) {
            std::fprintf(log_, "Transfer of %s failed: %d\n", serverFile.c_str(), rc);
        } else {
            RequestErrorFields fields;
            fields.error_code = rc;
            ShowRequestError(nullptr, fields, true);
        }
        return 0;
    }
    int processed = ProcessPrintoutFile(library, current_.localFile);
    // The server copy goes only once every printout was handled.
    if (remove && processed == 1) {
        if (hooks_.removeFile) {
            hooks_.removeFile(address, serverFile);
        } else {
            std::string scratch = MakeTempFileName();
            RequestResult result;
            if (!scratch.empty()) {
                TransferFile(result, address, scratch, serverFile, false, true, 1);
                std::remove(scratch.c_str());
            }
        }
    }
    return processed;
}

std::string PrintUtility::DescribePrintout(const PrintoutInfo &info) {
    std::string text = "PrintType: ";
    if (info.kind == PRINT_TYPE_EXECUTE)
        text += "PRINT_TYPE_EXECUTE: Command=" + info.command;
    else
        text += info.kind >= 0 && info.kind <= 4 ? kKindName[info.kind] : "???";
    text += "\r\n";
    if (info.kind != PRINT_TYPE_EXECUTE) {
        text += "PrintMethod: ";
        static const char *const kMethod[] = {"PRINT_METHOD_PRINT", "PRINT_METHOD_MAIL",
                                              "PRINT_METHOD_BOTH", "PRINT_METHOD_PREVIEW",
                                              "PRINT_METHOD_SAVEAS", "PRINT_METHOD_EDIT"};
        if (info.method == PRINT_METHOD_MAIL)
            text += "PRINT_METHOD_MAIL:EmailAddress=" + info.email;
        else if (info.method == PRINT_METHOD_BOTH)
            text += "PRINT_METHOD_BOTH: EmailAddress=" + info.email;
        else
            text += info.method >= 0 && info.method <= 5 ? kMethod[info.method] : "???";
        if (info.method == PRINT_METHOD_PRINT || info.method == PRINT_METHOD_BOTH)
            text += "\r\nPrinter: " + info.printer +
                    "\r\nPrint setup: " + (info.printSetup ? "Yes" : "No");
    }
    return text;
}
