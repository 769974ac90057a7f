// Shared by the printing tests: a fresh pair of client roots, the small file helpers and the
// CUPS scheduler of the client tests (client/testing), a desk printing on a queue of it.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "client/testing/cups_scheduler.h"
#include "client/testing/test_tools.h"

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

/// What the print windows need in the roots: the resource files of the source tree, the
/// shipped definition files in the installation root, and the common ini's [Print] TempDir
/// followed by the further ini lines.
void UseWindowFiles(const PrintRoots &roots, const std::string &sourceDir, const std::string &moreIni = "");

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
    /// The text of the last PDF of the queue (the desk's unless named; pdftotext), waited for
    /// until it holds want (bounded: about a minute); what it holds then.
    std::string PdfText(const std::string &want, const std::string &queue = "") const;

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
