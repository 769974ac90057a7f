// The printouts that are not printed: an execute printout starts a command of [PrintExecute]
// on the printout's text, a message printout shows its text (a box, the floating message
// window for some seconds, or the log in Spooler).
#include <spawn.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "client/core/settings.h"
#include "client/printing/print_text.h"
#include "client/printing/print_utility.h"

extern char **environ;

using printtext::ForEachLine;
using printtext::TrimRight;

std::vector<std::string> PrintUtility::ExecuteArguments(const std::string &commandLine,
                                                        const std::string &path,
                                                        const std::string &method) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false, quoted = false;
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (c == ' ' && !quoted) {
            if (inArgument)
                args.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        args.push_back(current);
    // A placeholder runs from "$" and its number to the end of the argument.
    for (std::string &arg : args) {
        size_t dollar = arg.find('$');
        while (dollar != std::string::npos) {
            size_t digits = dollar + 1;
            while (digits < arg.size() && arg[digits] >= '0' && arg[digits] <= '9')
                ++digits;
            std::string number = arg.substr(dollar + 1, digits - dollar - 1);
            if (number == "1" || number == "2") {
                arg = arg.substr(0, dollar) + (number == "1" ? path : method);
                break;
            }
            dollar = arg.find('$', dollar + 1);
        }
    }
    return args;
}

int PrintUtility::RunExecutePrintout(const std::string &, const std::string &path,
                                     const PrintoutInfo &info) {
    // Only a command of its own: the form settings of the same section are no commands.
    char line[256] = "";
    const std::string &name = info.command;
    if (name.empty() || strcasecmp(name.c_str(), "SaxonVersion") == 0 ||
        strcasecmp(name.c_str(), "ERROR_EDITOR") == 0 ||
        ReadCommonSetting("PrintExecute", name.c_str(), "", line, sizeof line, 1, false) ==
            SettingsLevel::Default ||
        !line[0]) {
        Report("PrintExecuteCommandNotFound", "s", {name});
        return 0;
    }
    if (LogFile()) {
        char spooler[8];
        ReadCommonSetting("Print", "SpoolerExecute", "N", spooler, sizeof spooler, 1, true);
        if (spooler[0] != 'Y' && spooler[0] != 'y') {
            Note("Execute printout " + path + " (command " + name + ") is not run in Spooler");
            return 0;
        }
    }
    std::string copy;
    if (!StripHeaderLines(path, copy))
        return 0;
    std::vector<std::string> args = ExecuteArguments(
        line, copy, info.method == PRINT_METHOD_PREVIEW ? "PRINT_METHOD_PREVIEW" : "PRINT_METHOD_PRINT");
    if (args.empty()) {
        Report("PrintExecuteCommandNotFound", "s", {name});
        return 0;
    }
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        const char *id = rc == ENOMEM    ? "WinExecOutOfMemory"
                         : rc == ENOENT  ? "WinExecFileNotFound"
                         : rc == ENOTDIR ? "WinExecPathNotFound"
                         : rc == ENOEXEC ? "WinExecBadFormat"
                                         : "WinExecGeneral";
        Report(id, "s", {std::string(line)});
        return 0;
    }
    editors_.push_back(pid); // reaped with the error editors
    if (LogFile())
        Report("Printing", "s", {path});
    return 1;
}

int PrintUtility::ShowMessagePrintout(const std::string &, const std::string &path,
                                      const PrintoutInfo &info) {
    std::string copy;
    if (info.messageSeconds <= 0 || LogFile()) {
        if (!StripHeaderLines(path, copy))
            return 0;
        std::string text;
        ForEachLine(copy, [&text](const std::string &l) {
            text += l.substr(0, 1999);
            text = TrimRight(text) + "\n";
        });
        if (text.size() > 2000)
            text.resize(2000);
        if (LogFile()) {
            Report("PrintUtilMessageStart");
            Report("PrintUtilMessage", "s", {text});
            Report("PrintUtilMessageEnd");
        } else {
            Report("PrintUtilMessage", "s", {text});
        }
        return 1;
    }
    if (!hooks_.flyingMessage) {
        Note("The floating message window is not there; the message of " + path + " is not shown");
        return 0;
    }
    if (!StripHeaderLines(path, copy))
        return 0;
    std::array<std::string, 5> lines;
    size_t n = 0;
    ForEachLine(copy, [&](const std::string &l) {
        if (n < lines.size())
            lines[n++] = TrimRight(l.substr(0, 99)) + "\n";
    });
    return hooks_.flyingMessage(lines, info.messageSeconds) == 1 ? 1 : 0;
}
