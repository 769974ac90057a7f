// The print utility: the one print object of a client process (or of Spooler). It selects the
// printout parameters of print.ini, names temporary files, cuts a print file from Server into
// printouts kept in the print history, reads each printout's header and hands it to the
// handler of its kind through one dispatch table.
//
// Folders ("/" separates parts; files/ is that of the program folder at the data root):
//   files/<library>/print/<local file name>                 a fetched print file
//   files/<library>/print/history/<YYYYMMDD>/<HH>/<name>    one file per printout
// The library code is written in lower case in both, and used only when the library directory
// knows it. History files are first "VembaPrintout-<n>.prn", then "<name>-<n>.<suffix>".
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/text/text_resources.h"

enum PrintoutKind {
    PRINT_TYPE_PLAIN = 0,
    PRINT_TYPE_XML_TO_HTML = 1,
    PRINT_TYPE_EXECUTE = 2,
    PRINT_TYPE_HTML = 3,
    PRINT_TYPE_XML_XSL = 4,
    PRINT_TYPE_MESSAGE = 5,
    PRINT_TYPE_RAW_XML = 6,
};

enum PrintoutMethod {
    PRINT_METHOD_PRINT = 0,
    PRINT_METHOD_MAIL = 1,
    PRINT_METHOD_BOTH = 2,
    PRINT_METHOD_PREVIEW = 3,
    PRINT_METHOD_SAVEAS = 4,
    PRINT_METHOD_EDIT = 5,
};

enum PrintConfig {
    PRINT_CONF_NORMAL = 0,
    PRINT_CONF_VIEW = 1,
    PRINT_CONF_RAW_XML = 2,
    PRINT_CONF_BROWSE_XML = 3,
};

/// The header of one printout.
struct PrintoutInfo {
    int kind = PRINT_TYPE_PLAIN;
    std::string command;
    int method = PRINT_METHOD_PRINT;
    std::string email;
    std::string printer;
    bool printSetup = false;
    std::string subject;
    std::string message;
    int messageSeconds = 0;
};

/// One named row of print.ini.
struct PrintoutParams {
    std::string name;
    int number = 0;
    std::array<std::string, 10> devices;
    std::string localFile;
    bool printSetup = false;
    int method = PRINT_METHOD_MAIL;
};

/// The row read from one print.ini line, or false for a line that is skipped.
bool ParsePrintIniLine(std::string line, PrintoutParams &row);

/// The current print selection that print requests send: the selected row's number and its
/// ten short printer names (the names that are not "DEVICE-" references).
struct PrintSelection {
    int number = 0;
    std::array<std::string, 10> printers;
};

class PrintUtility;
class LibraryDirectory;
class HtmlOutput;

/// The form header of an XML printout: print form name, format and language, in lower case.
struct PrintForm {
    std::string name;
    std::string format;
    std::string language;
};

/// A kind handler: 1 done, 0 or -1 failed.
using PrintoutHandler = std::function<int(PrintUtility &, const std::string &library,
                                          const std::string &path, const PrintoutInfo &)>;

/// What the print utility reaches outside itself; each has a working default.
struct PrintHooks {
    /// The handlers of kinds 0 to 5; the plain, HTML and XML kinds default to the print
    /// utility's own; an empty slot logs that its handler is not there and answers 0.
    std::array<PrintoutHandler, 6> handlers;
    /// The server address of a library, false for a library the directory does not know
    /// (default: the library directory given with SetLibraryDirectory).
    std::function<bool(const std::string &library, std::string &address)> libraryAddress;
    /// Whether the CUPS queue exists (default: `lpstat -p <queue>` answers 0).
    std::function<bool(const std::string &queue)> queueExists;
    /// Fetches a print file (default: TransferFile, get direction); 0 or an error code.
    std::function<int(const std::string &address, const std::string &localPath,
                      const std::string &serverPath, bool remove)>
        fetch;
    /// Asks Server to remove a print file after it was processed (default: a fetch-and-delete
    /// transfer into a scratch file).
    std::function<int(const std::string &address, const std::string &serverPath)> removeFile;
    /// Shows the five lines in the floating message window for the seconds while the message
    /// loop runs, and answers when it closed (the dialogs layer installs it); 1 shown.
    std::function<int(const std::array<std::string, 5> &lines, int seconds)> flyingMessage;
    /// Opens the window shown while a printout is mailed to the address and answers what
    /// closes it (the dialogs layer installs it); empty: the mail goes without a window.
    std::function<std::function<void()>(const std::string &address)> mailWindow;
    /// Shown or logged messages (default: ShowMessageOrLog).
    std::function<void(std::FILE *log, const std::string &id, const std::string &types,
                       const MessageArgs &args)>
        report;
};

class PrintUtility {
public:
    explicit PrintUtility(PrintHooks hooks = {});
    virtual ~PrintUtility();
    /// The hooks, for a layer above that fills its slots at start-up.
    PrintHooks &Hooks() { return hooks_; }

    // ---- Parameters, printers and working files ----
    int SelectPrintoutParams(const std::string &name);
    void AddPrintoutParams(const PrintoutParams &row) { rows_.push_back(row); }
    void LoadPrintoutParams();
    bool FindPrinter(int index, std::string &printer) const;
    /// Makes a fresh temporary file (0600) in the per-user folder; its path, empty on failure.
    std::string MakeTempFileName() { return MakeTempName(".temp"); }
    std::string MakeTempHtmlName() { return MakeTempName(".html"); }
    std::string MakeTempXmlName() { return MakeTempName(".xml"); }
    std::string MakeTempPlainName() { return MakeTempName(".plain"); }
    std::string MakeTempMailName() { return MakeTempName(".mail"); }
    void CleanPrintHistory();
    static bool CreateFolderPath(const std::string &path);
    /// The printout counter's next value. Numbers are taken from the ini in blocks, each
    /// reserved in one locked read-change-write, so sibling programs never share a number;
    /// a block's unused numbers are skipped.
    long NextPrintoutNumber();
    /// Reserves count numbers at once; the first, or -1 when the ini cannot be written.
    long ReservePrintoutNumbers(long count);

    int ParamNumber() const { return current_.number; }
    PrintSelection Selection() const { return {current_.number, shortDevices_}; }
    const std::array<std::string, 10> &ShortDevices() const { return shortDevices_; }
    const std::array<std::string, 10> &Printers() const { return printers_; }
    const std::string &LocalFileName() const { return current_.localFile; }
    bool PrintSetup() const { return current_.printSetup; }
    int ParamMethod() const { return current_.method; }
    const std::array<std::string, 10> &DeviceList() const { return deviceList_; }
    const std::string &TempDirectory() const { return tempDir_; }
    int PrintConfiguration() const { return printConfig_; }
    void SetPrintConfiguration(int config) { printConfig_ = config; }
    bool Typesetter() const { return typesetter_; }

    // ---- Plain and HTML printouts and their output ----
    int PrintPlain(const std::string &library, const std::string &path, const PrintoutInfo &info);
    int PrintHtml(const std::string &library, const std::string &path, const PrintoutInfo &info);
    /// The printout as HTML in a new temporary file (its text escaped inside <pre>); 1 or 0.
    int PlainToHtml(const std::string &path, std::string &html);
    int GetPlainTextStyle(const std::string &path, int &size, std::string &font,
                          std::string &charset);
    int GetHtmlCharset(const std::string &path, std::string &charset);
    bool IsUtf8Printout(const std::string &path);
    /// The printout without its "## -" lines in a new temporary file; 1 or 0.
    int StripHeaderLines(const std::string &path, std::string &temp);
    /// Delivers the HTML file by the printout's method; a file whose extension is neither
    /// ".html" nor ".htm" is first moved to ".html" (html then names it). 1 delivered, else 0.
    int PrintHtmlFile(std::string &html, const std::string &plain, const std::string &mailHtml,
                      const PrintoutInfo &info);
    HtmlOutput &Output();

    // ---- XML printouts: forms, XSLT and HTML templates ----
    int ReadFormHeader(const std::string &path, PrintForm &form);
    int FindXslForm(const std::string &library, const PrintForm &form, std::string &path);
    int FindMailXslForm(const std::string &library, const PrintForm &form, std::string &path);
    int FindPlainXslForm(const std::string &library, const PrintForm &form, std::string &path);
    int FindHtmlTemplate(const std::string &library, const PrintForm &form, std::string &path);
    /// Transforms the XML with the XSL form into the output (libxslt, no file writing, no
    /// network); 1 done, else 0 with the error report written or shown.
    int RunXslt(const std::string &xsl, const std::string &xml, const std::string &output);
    int Utf8FileToAnsi(const std::string &input, const std::string &output);
    int PrintXmlXsl(const std::string &library, const std::string &path, const PrintoutInfo &info);
    int PrintXmlToHtml(const std::string &library, const std::string &path,
                       const PrintoutInfo &info);
    /// The folder of print templates of a library (nothing created), empty for a code that
    /// cannot be a path part.
    std::string TemplateFolder(const std::string &library) const;
    std::FILE *LogFile() const { return log_; }
    /// A note on what is not there or went wrong outside the messages: to the log when one is
    /// set, else to standard error.
    void Note(const std::string &text);

    // ---- Execute and message printouts ----
    /// Starts the [PrintExecute] command of the printout on its header-less copy; 1 started.
    int RunExecutePrintout(const std::string &library, const std::string &path,
                           const PrintoutInfo &info);
    /// Shows or logs the printout's text; 1 shown or logged.
    int ShowMessagePrintout(const std::string &library, const std::string &path,
                            const PrintoutInfo &info);
    /// The argument vector of a command line: split at blanks (double quotes group), "$1" and
    /// "$2" replaced inside each argument; another "$" stays as written.
    static std::vector<std::string> ExecuteArguments(const std::string &commandLine,
                                                     const std::string &path,
                                                     const std::string &method);

    // ---- Mail of printouts ----
    /// Reads [Mail] UseSecureSMTP's port, AuthMethod and the user and password of EMailPwd.dat
    /// (the constructor; again in tests after the settings change).
    void ReadSecureMailSettings();
    /// [Mail] MailServer and FromAddress both set.
    bool IsMailConfigured() const { return !mailServer_.empty() && !fromAddress_.empty(); }
    /// Sends one mail through the mail queue; attachments are paths separated by ";", empty
    /// texts are left out, an empty sender is FromAddress. false (the failure shown or logged)
    /// when it was not sent.
    bool SendMail(const std::string &to, const std::string &subject, const std::string &text,
                  const std::string &bodyFile, const std::string &attachments,
                  const std::string &sender, const std::string &cc, const std::string &bcc,
                  const std::string &mailerName);
    /// The same operation under the name other callers use.
    bool SendEmail(const std::string &to, const std::string &subject, const std::string &text,
                   const std::string &bodyFile, const std::string &attachments,
                   const std::string &sender, const std::string &cc, const std::string &bcc,
                   const std::string &mailerName) {
        return SendMail(to, subject, text, bodyFile, attachments, sender, cc, bcc, mailerName);
    }
    /// The sending window of a printout's mail (no window with a log file or without the
    /// hook); call the answer to close it.
    std::function<void()> OpenMailWindow(const std::string &address);
    const std::string &MailServer() const { return mailServer_; }
    const std::string &FromAddress() const { return fromAddress_; }
    const std::string &MailerName() const { return mailerName_; }
    const std::string &MailPort() const { return mailPort_; }
    const std::string &MailUser() const { return mailUser_; }
    const std::string &MailPassword() const { return mailPassword_; }
    const std::string &AuthMethod() const { return authMethod_; }
    bool SecureMail() const { return secureMail_; }
    /// The mail settings chosen in the mail options dialog, without reading [Mail] again: the
    /// server and port (empty: 25), the sender (empty keeps FromAddress), the HTML body flag,
    /// the authentication method (empty: none, and no secure mail), the user and password.
    struct MailAccount {
        std::string server, port, sender, method, user, password;
        bool htmlBody = false;
    };
    void SetMailAccount(const MailAccount &account);
    /// The mail head of the current language (data root, then installation root); the data
    /// root's path when neither holds it.
    std::string MailHeadPath() const;

    // ---- Printout processing ----
    int FetchAndPrint(const std::string &library, const std::string &serverFile, bool remove);
    int ProcessPrintoutFile(const std::string &library, const std::string &localFile);
    /// How many printouts of the last ProcessPrintoutFile were not delivered (their handler
    /// answered other than 1).
    int FailedPrintouts() const { return failed_; }
    int PrintPrintout(const std::string &library, const std::string &path,
                      const std::string &printer, int config, int paramMethod,
                      const std::string &email, bool printSetup);
    void ReadPrintoutHeader(const std::string &path, PrintoutInfo &info);
    int SplitPrintFile(const std::string &library, const std::string &localFile);
    /// op 0 opens the next history file, 1 writes the line, 2 closes; false when it failed.
    bool WriteHistoryFile(int op, const std::string &library, const std::string &line);
    std::string MakePrintoutName(const std::string &path);
    void SetLogFile(std::FILE *log) { log_ = log; }
    /// The process's library directory, which knows the library codes and their servers.
    void SetLibraryDirectory(const LibraryDirectory *directory) { directory_ = directory; }
    void Cancel() { cancel_ = true; }
    bool Cancelled() const { return cancel_; }
    std::string DescribePrintout(const PrintoutInfo &info);
    const std::vector<std::string> &PrintoutList() const { return printouts_; }

    /// The print folder of a library (files/<library>/print), empty when the library directory
    /// does not know the code.
    std::string PrintFolder(const std::string &library, bool create);
    void Report(const std::string &id, const std::string &types = "",
                const MessageArgs &args = {});

    static constexpr int kMaxPrintouts = 1000;
    static constexpr long kNumberBlock = 50;

private:
    std::string MakeTempName(const char *suffix);
    bool LibraryAddress(const std::string &library, std::string &address) const;
    std::string HistoryFolder(const std::string &library);
    void DispatchRun(const std::string &library, const std::string &localFile, size_t first);
    int FindForm(const std::string &library, const PrintForm &form, const char *prefix,
                 const char *extension, const char *message, std::string &path);
    void StartEditor(const std::string &editor, const std::string &file, bool last);

    PrintHooks hooks_;
    bool typesetter_ = false;
    int printConfig_ = PRINT_CONF_NORMAL;
    PrintoutParams current_;
    std::array<std::string, 10> shortDevices_;
    std::array<std::string, 10> printers_;
    std::vector<PrintoutParams> rows_;
    std::FILE *history_ = nullptr;
    std::string tempDir_;
    std::string userTempDir_;
    std::vector<std::string> printouts_;
    std::array<std::string, 10> deviceList_;
    std::FILE *log_ = nullptr;
    bool cancel_ = false;
    int failed_ = 0;
    long numberNext_ = 0, numberEnd_ = 0;
    const LibraryDirectory *directory_ = nullptr;
    std::unique_ptr<HtmlOutput> output_;
    std::vector<int> editors_; // started error editors not yet reaped
    void ReadMailSettings();
    std::string mailServer_, fromAddress_, mailerName_, mailCharset_, authMethod_;
    std::string mailPort_, mailUser_, mailPassword_;
    bool secureMail_ = false;
};
