// Shared by the printing tests: a fresh pair of client roots and small file helpers.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

class PrintRoots {
public:
    explicit PrintRoots(int program = 1);
    ~PrintRoots();
    PrintRoots(const PrintRoots &) = delete;
    PrintRoots &operator=(const PrintRoots &) = delete;
    const std::string &path() const { return path_; }
    std::string Data(const std::string &rest) const;    // data root / program folder / rest
    std::string Common(const std::string &rest) const;  // data root / common folder / rest
    std::string Install(const std::string &rest) const; // install root / program folder / rest

private:
    std::string path_;
};

void WriteText(const std::string &path, const std::string &text);
/// What the print windows need in the roots: the resource files of the source tree, the
/// shipped definition files in the installation root, and the common ini's [Print] TempDir
/// followed by the further ini lines.
void UseWindowFiles(const PrintRoots &roots, const std::string &sourceDir, const std::string &moreIni = "");
std::string ReadText(const std::string &path);
/// Runs a program with its arguments (no shell), its output and errors appended to log; its
/// exit status or -1.
int RunTool(const std::vector<std::string> &argv, const std::string &log);

/// A CUPS scheduler of the test's own: cupsd in the foreground with its configuration, spool
/// and logs in a fresh folder, listening on a free loopback port; CUPS_SERVER points the
/// CUPS tools of this process at it while it runs. Queues print into files of its folder.
class TestCupsScheduler {
public:
    TestCupsScheduler() = default;
    ~TestCupsScheduler();
    TestCupsScheduler(const TestCupsScheduler &) = delete;
    TestCupsScheduler &operator=(const TestCupsScheduler &) = delete;
    /// Starts cupsd and waits until it answers; false (with the reason in Errors()) when not.
    bool Start();
    void Stop();
    /// Adds an enabled raw queue whose device is the file <folder>/<queue>.out (each job
    /// replaces it whole); false on failure.
    bool AddQueue(const std::string &queue);
    std::string QueueOutput(const std::string &queue) const;
    /// Adds an enabled queue of the PDF printer cups-pdf, which writes each job as a PDF file
    /// into PdfFolder(); with makeDefault it becomes the scheduler's default destination. False
    /// when cups-pdf is not installed (PdfPrinterInstalled) or lpadmin fails. cups-pdf writes
    /// the PDFs of every scheduler into that one folder, so the first PDF queue takes a lock
    /// that the scheduler holds until it stops: tests of other processes wait for it rather
    /// than take each other's files.
    bool AddPdfQueue(const std::string &queue, bool makeDefault);
    /// Makes the queue the scheduler's default destination; false on failure.
    bool MakeDefault(const std::string &queue);
    static bool PdfPrinterInstalled();
    /// cups-pdf's output folder for this user: PDF in the home folder.
    static std::string PdfFolder();
    /// The files in PdfFolder() now.
    static std::set<std::string> PdfFiles();
    /// Waits (up to about a minute) until a job of the queue completed and a PDF not among
    /// before is in PdfFolder(); its path, or empty.
    std::string WaitForPdf(const std::string &queue, const std::set<std::string> &before) const;
    std::string Errors() const;

private:
    std::string folder_;
    int port_ = 0;
    int pid_ = -1;
    int pdfLock_ = -1;
    std::string oldServer_;
    bool hadServer_ = false;
};

/// A desk that prints on a queue of the test's scheduler: the common ini's lp command a script
/// that records its arguments (LpRecord) and runs lp, Device01 the queue, the print.ini row
/// `row` of the current program printing on DEVICE-1, and the print browser window as the main
/// frame installs it (its HTML printed as PDF to the queue by the default HTML print job).
/// Select the row (`SelectPrintoutParams`) before printing. The hooks are undone at the end.
class CupsDeskPrinting {
public:
    CupsDeskPrinting(const TestCupsScheduler &cups, const std::string &queue,
                     const std::string &row);
    ~CupsDeskPrinting();
    CupsDeskPrinting(const CupsDeskPrinting &) = delete;
    CupsDeskPrinting &operator=(const CupsDeskPrinting &) = delete;
    /// Whether the settings were written.
    bool Ready() const { return ready_; }
    /// The print browser windows made so far.
    int Windows() const { return windows_; }
    std::string LpRecord() const;
    /// The text of the queue's last PDF (pdftotext), waited for until it holds want (bounded:
    /// about a minute); what it holds then.
    std::string PdfText(const std::string &want) const;

private:
    const TestCupsScheduler &cups_;
    std::string queue_, folder_;
    bool ready_ = false;
    int windows_ = 0;
    std::string windowPrinter_;
};

/// The browser dialogs and the mail as the main frame would install them, recording each
/// call; a print browser "prints" by the given function (default: true). Uninstalls itself.
struct RecordingOutput {
    RecordingOutput();
    ~RecordingOutput();
    struct Call {
        std::string what;  // "browser", "preview", "replace", "print", "saveas", "mail"
        std::string file;  // the HTML (or mail HTML)
        std::string arg;   // printer, plain file, or address
        bool setup = false;
        std::string content; // the file's text at the time of the call
    };
    std::vector<Call> calls;
    int previewEnd = 2;
    std::string currentPrinter; // the printer of the print browser window last made
    std::function<bool(const std::string &html, const std::string &printer)> print;
};
