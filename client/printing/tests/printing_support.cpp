/*
 * Gives the printing tests temporary client roots and two ways to stand in for the main frame's
 * HTML output: one records the calls, the other prints through a script in front of lp. PrintRoots
 * comes first, because the desk's files and settings go below the roots it sets. Roots, program
 * number and output hooks are shared by the whole process, so RecordingOutput and CupsDeskPrinting
 * replace each other's hooks and are used one at a time. Their destructors install empty hooks,
 * and that of PrintRoots clears the roots and deletes the folder.
 */
#include "client/printing/tests/printing_support.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/ui/print.h"
#include "client/ui/resources.h"

namespace fs = std::filesystem;

PrintRoots::PrintRoots(int program) {
    // mkdtemp replaces the six X in place, so it needs a writable string of our own.
    std::string tmpl = (fs::temp_directory_path() / "kvprint-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
    fs::create_directories(path_ + "/data");
    fs::create_directories(path_ + "/install");
    SetProgramNumber(program);
    SetDataRoot(path_ + "/data");
    SetInstallRoot(path_ + "/install");
}

void UseWindowFiles(const PrintRoots &roots, const std::string &sourceDir, const std::string &moreIni) {
    SetResourceFolder(sourceDir + "/client/resources");
    fs::copy(sourceDir + "/client/resources/install", roots.path() + "/install",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // moreIni follows directly under [Print]: plain key lines join that section until a line opens
    // another one.
    WriteText(GetSettingsFilePath(ProgramNumber(), 2), "[Print]\nTempDir=" + roots.path() + "/tmp\n" + moreIni);
}

PrintRoots::~PrintRoots() {
    SetDataRoot("");
    SetInstallRoot("");
    // With an error code remove_all reports a failure instead of throwing, and an exception
    // leaving a destructor would end the test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string PrintRoots::Data(const std::string &rest) const {
    return GetRootFolder(ProgramNumber(), 1) + "/" + rest;
}
std::string PrintRoots::Common(const std::string &rest) const {
    return GetRootFolder(ProgramNumber(), 2) + "/" + rest;
}
std::string PrintRoots::Install(const std::string &rest) const {
    return GetRootFolder(ProgramNumber(), 3) + "/" + rest;
}

// The hooks capture this, so the object has to stay where it is until its destructor takes them
// out.
RecordingOutput::RecordingOutput() {
    HtmlOutputHooks hooks;
    hooks.browserDialog = [this](const std::string &path, bool preview) {
        // The text is read during the call, because the file may be changed or deleted before the
        // test looks at the record.
        calls.push_back({preview ? "preview" : "browser", path, "", false, ReadText(path)});
        return previewEnd;
    };
    hooks.replacePrintBrowser = [this](const std::string &printer) {
        calls.push_back({"replace", "", printer, false, ""});
        currentPrinter = printer;
        return true;
    };
    hooks.printFile = [this](const std::string &html, bool setup, int method,
                             const std::string &printer) {
        calls.push_back({method == PRINT_METHOD_SAVEAS ? "saveas" : "print", html, printer, setup,
                         ReadText(html)});
        // An empty printer means the window last made, so the print function gets that window's
        // printer. The record above keeps the argument as it was passed.
        return print ? print(html, printer.empty() ? currentPrinter : printer) : true;
    };
    hooks.mailPrintout = [this](const std::string &mail, const std::string &plain,
                                const std::string &address, const std::string &) {
        calls.push_back({"mail", mail, address, false, ReadText(mail)});
        // One mail leaves two records, the HTML and then the plain file, which may have no path.
        calls.push_back({"mail-plain", plain, address, false, plain.empty() ? "" : ReadText(plain)});
        return 1;
    };
    SetHtmlOutputHooks(hooks);
}

RecordingOutput::~RecordingOutput() { SetHtmlOutputHooks({}); }

CupsDeskPrinting::CupsDeskPrinting(const TestCupsScheduler &cups, const std::string &queue,
                                   const std::string &row)
    : cups_(cups), queue_(queue), folder_(GetRootFolder(ProgramNumber(), 1)) {
    const std::string lp = folder_ + "/lp-recorder";
    // Each call appends one line to lp.args, so counting line ends counts the print jobs. exec
    // hands lp's exit status back to the caller.
    WriteText(lp, "#!/bin/sh\necho \"$@\" >> '" + folder_ + "/lp.args'\nexec lp \"$@\"\n");
    chmod(lp.c_str(), 0755);
    ready_ = WriteCommonSetting("Print", "LpCommand", lp.c_str()) == 1 &&
             WriteCommonSetting("PrinterDeviceList", "Device01", queue.c_str()) == 1 &&
             WriteCommonSetting("Print", "TempDir", (folder_ + "/tmp").c_str()) == 1;
    // The same columns as a real print.ini line: number at 41, method at 46, local file at 48,
    // first device at 61. DEVICE-1 leads to the Device01 setting written above, and so to the
    // queue.
    std::string line(171, ' ');
    line.replace(0, row.size(), row);
    line.replace(41, 2, "01");
    line[46] = 'P';
    line.replace(48, 10, "notice.prn");
    line.replace(61, 8, "DEVICE-1");
    WriteText(folder_ + "/tab/print.ini", line + "\n");
    HtmlOutputHooks output;
    output.replacePrintBrowser = [this](const std::string &printer) {
        // Counts the windows made: a printout that reuses the open window does not come through
        // here.
        ++windows_;
        windowPrinter_ = printer;
        return true;
    };
    output.printFile = [this](const std::string &html, bool, int, const std::string &printer) {
        UiHtmlPrintJob job;
        job.html_path = html;
        // A job without a printer goes to the one the current window was made for.
        job.printer = printer.empty() ? windowPrinter_ : printer;
        return UiPrintHtmlDefault(job);
    };
    SetHtmlOutputHooks(output);
}

CupsDeskPrinting::~CupsDeskPrinting() { SetHtmlOutputHooks({}); }

std::string CupsDeskPrinting::LpRecord() const { return ReadText(folder_ + "/lp.args"); }

std::string CupsDeskPrinting::PdfText(const std::string &want, const std::string &queue) const {
    const std::string pdf = cups_.QueueOutput(queue.empty() ? queue_ : queue);
    const std::string scratch = folder_ + "/pdf.txt";
    // An earlier job's PDF may stand there until the scheduler replaces it: wait between reads.
    std::string text;
    // 1200 rounds with a pause of 50 ms make about 60 seconds, plus the time of the tool runs. If
    // want never appears, the text last read is returned, or an empty one, so that the caller's
    // check can show it.
    for (int i = 0; i < 1200; ++i) {
        if (fs::exists(pdf) && RunTool({"pdftotext", pdf, scratch}, scratch + ".log") == 0) {
            text = ReadText(scratch);
            if (text.find(want) != std::string::npos) break;
        }
        poll(nullptr, 0, 50);
    }
    return text;
}
