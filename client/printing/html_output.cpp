// The delivery of HTML printouts: preview, save, print (print browser window or Typesetter),
// mail; the hooks through which the browser dialogs and the mail are reached.
#include "client/printing/html_output.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

#include "client/core/ini_file.h"
#include "client/core/settings.h"

// POSIX leaves this declaration to the program; it hands the process's own environment to
// Typesetter.
extern char **environ;

namespace {

// Built on first use, so the table exists however early the hooks are set. The whole process
// shares this one table.
HtmlOutputHooks &Hooks() {
    static HtmlOutputHooks hooks;
    return hooks;
}

// Only the first letter counts: "Yes" and "y" are true, anything else is false.
bool Flag(const char *key, const char *fallback) {
    char buf[8];
    ReadCommonSetting("Mail", key, fallback, buf, sizeof buf, 1, true);
    return buf[0] == 'Y' || buf[0] == 'y';
}

} // namespace

void SetHtmlOutputHooks(HtmlOutputHooks hooks) { Hooks() = std::move(hooks); }

const HtmlOutputHooks &GetHtmlOutputHooks() { return Hooks(); }

// Both settings are read once here; a later change of the settings reaches only objects made
// afterwards.
HtmlOutput::HtmlOutput(PrintUtility &utility)
    : utility_(utility), plainAttachment_(Flag("PlainAttachment", "Y")),
      htmlBody_(Flag("HTMLBody", "N")) {}

int HtmlOutput::MailPrintout(const std::string &mailHtml, const std::string &plain,
                             const std::string &address, const std::string &subject) {
    const HtmlOutputHooks &hooks = Hooks();
    if (hooks.mailPrintout)
        return hooks.mailPrintout(mailHtml, plain, address, subject);
    return SendPrintoutMail(mailHtml, plain, address, subject);
}

// Preview, save and mail end inside the switch; printing, and the print half of "both", go on to
// PrintOut below it.
int HtmlOutput::Deliver(const std::string &html, const std::string &plain,
                        const std::string &mailHtml, const PrintoutInfo &info) {
    if (html.empty())
        return 0;
    const std::string &mail = mailHtml.empty() ? html : mailHtml;
    const HtmlOutputHooks &hooks = Hooks();
    bool mailFailed = false;
    switch (info.method) {
    case PRINT_METHOD_MAIL:
        if (info.email.empty())
            return 0;
        return MailPrintout(mail, plain, info.email, info.subject) == 1 ? 1 : 0;
    // A missing address only skips the mail and is no failure, so the result is then that of the
    // printing. With a failed mail and a successful print the answer is 0.
    case PRINT_METHOD_BOTH:
        // A failed mail is reported and the printout is still printed; the answer is 0.
        if (!info.email.empty() && MailPrintout(mail, plain, info.email, info.subject) != 1)
            mailFailed = true;
        break;
    case PRINT_METHOD_PREVIEW: {
        if (!hooks.browserDialog) {
            utility_.Note("The preview browser dialog is not there; " + html + " is not shown");
            return 0;
        }
        int end = hooks.browserDialog(html, true);
        // The dialog is modal, so the file is no longer on show once it returns. Preview is the
        // one method here that deletes the file.
        std::remove(html.c_str());
        if (end == kPreviewCloseAll)
            utility_.Cancel();
        return 1;
    }
    case PRINT_METHOD_SAVEAS:
        if (!hooks.printFile) {
            utility_.Note("The print browser window is not there; " + html + " is not saved");
            return 0;
        }
        return hooks.printFile(html, info.printSetup, info.method, "") ? 1 : 0;
    default:
        break;
    }
    int printed = PrintOut(html, info);
    return mailFailed ? 0 : printed;
}

int HtmlOutput::PrintOut(const std::string &html, const PrintoutInfo &info) {
    const HtmlOutputHooks &hooks = Hooks();
    if (utility_.Typesetter())
        return PrintWithTypesetter(html, info);
    if (!hooks.printFile || !hooks.replacePrintBrowser) {
        utility_.Note("The print browser window is not there; " + html + " is not printed");
        return 0;
    }
    // One print browser window per printer: a new one only when the printer changes.
    if (info.printer != lastPrinter_) {
        // The printer is remembered only after the window was made, so a failed attempt is
        // repeated with the next printout.
        if (!hooks.replacePrintBrowser(info.printer))
            return 0;
        lastPrinter_ = info.printer;
        // The new window already has this printer, hence the empty name; the call further down
        // names it explicitly.
        return hooks.printFile(html, info.printSetup, info.method, "") ? 1 : 0;
    }
    return hooks.printFile(html, info.printSetup, info.method, info.printer) ? 1 : 0;
}

int HtmlOutput::PrintWithTypesetter(const std::string &html, const PrintoutInfo &info) {
    // The program only from the installation's bin folder, its settings beside the user's.
    std::string program = BuildPathFor(ProgramNumber(), 4, {"bin", "typesetter"});
    std::string settings = BuildDataCommonPath({"bin", "typesetter.ini"});
    if (!settings.empty()) {
        // Written before the start, because the command line carries nothing but the file.
        IniWriteValue(settings, "Options", "DefPrinter", info.printer.c_str());
        IniWriteValue(settings, "Options", "SetPrinter", info.printSetup ? "1" : "0");
    }
    pid_t pid = 0;
    const char *argv[] = {program.c_str(), html.c_str(), nullptr};
    // An empty path ends the test before posix_spawn is reached. That function returns an error
    // number instead of setting errno, so any nonzero value is a failure.
    if (program.empty() ||
        posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char **>(argv),
                    environ) != 0) {
        utility_.Report("IDE_FAILED_PRINTING", "s", {html});
        return 0;
    }
    int status = 0;
    // A signal can interrupt the wait; only that case is repeated, any other error ends the loop.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 1;
}
