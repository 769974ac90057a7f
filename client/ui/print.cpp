/*
 * Prints an HTML page by running other programs one after the other. UiPrintHtml asks the user if
 * told to, then hands the job to the hook or to UiPrintHtmlDefault. Run waits for each program to
 * end, so the PDF is finished before the print command gets it; the caller is blocked meanwhile.
 */
#include "client/ui/print.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "client/core/settings.h"
#include "client/ui/ui.h"

extern char **environ;

namespace {

UiHtmlPrinter g_printer;

// Runs the program with its arguments and waits for it; its exit status, -1 when it could not run.
int Run(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    // The pointers borrow the strings in args, which must stay unchanged until the program is
    // started.
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    pid_t ended;
    // A signal can interrupt the wait; without another try the child would be left unreaped and
    // its status lost.
    while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (ended != pid) return -1;
    // A program killed by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void SetHtmlPrinter(UiHtmlPrinter printer) { g_printer = std::move(printer); }

bool UiPrintHtml(UiHtmlPrintJob &job) {
    if (job.print_dialog) {
        UiApp *app = CurrentUi();
        UiBoxStyle style;
        style.buttons = UiBoxButtons::OkCancel;
        style.icon = UiBoxIcon::Question;
        std::string where = job.printer.empty() ? "the default printer" : job.printer;
        // Without an application nobody can be asked, which counts as cancelled.
        if (!app || app->MessageBox(nullptr, "Print", "Print the list on " + where + "?", style) != IDOK)
            return false;
    }
    return g_printer ? g_printer(job) : UiPrintHtmlDefault(job);
}

bool UiPrintHtmlDefault(UiHtmlPrintJob &job) {
    if (job.preview) return Run({"xdg-open", job.html_path}) == 0;
    namespace fs = std::filesystem;
    // "/tmp/list.html" gives "/tmp/list.pdf" and, for the browser's own data, "/tmp/list.profile".
    job.pdf_path = fs::path(job.html_path).replace_extension(".pdf").string();
    std::string profile = fs::path(job.html_path).replace_extension(".profile").string();
    std::vector<std::string> args = {"chromium", "--headless=new", "--disable-gpu",
                                     "--disable-javascript",
                                     "--no-pdf-header-footer", "--user-data-dir=" + profile,
                                     "--print-to-pdf=" + job.pdf_path,
                                     "file://" + fs::absolute(job.html_path).string()};
    // Chromium's sandbox refuses to run as root.
    if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
    int rendered = Run(args);
    std::error_code ignored;
    // The error_code form does not throw, so a failed clean-up cannot spoil a good print.
    fs::remove_all(profile, ignored);
    if (rendered != 0 || !fs::exists(job.pdf_path)) {
        std::fprintf(stderr, "ui: the page %s could not be rendered to PDF\n", job.html_path.c_str());
        return false;
    }
    char command[512];
    ReadCommonSetting("Print", "LpCommand", "lp", command, sizeof command, 1, false);
    // No printer named: the print system's default destination.
    std::vector<std::string> print = {command};
    if (!job.printer.empty()) print.insert(print.end(), {"-d", job.printer});
    print.push_back(job.pdf_path);
    int status = Run(print);
    if (status != 0) {
        std::fprintf(stderr, "ui: %s could not be printed on %s (%s ended with %d)\n",
                     job.pdf_path.c_str(),
                     job.printer.empty() ? "the default printer" : job.printer.c_str(), command,
                     status);
        return false;
    }
    return true;
}
