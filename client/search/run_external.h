// The working parts of an external link's outside program: the link split into its server
// address, program key and path or argument; the command line as an argument vector (never a
// shell); the program checked and started with posix_spawn, its failure as a message key.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

/// An external link text: server address (columns 0-29, blanks cut; empty: nothing to fetch),
/// program key (30-32, trailing blanks cut), path on that server or the argument itself (33 on).
struct ExternalLink {
    std::string server;
    std::string key;
    std::string argument;
};
ExternalLink SplitExternalLink(const std::string &text);

/// The argument vector of a command-line template: split at blanks and tabs outside double
/// quotes (the quotes removed); the first "%s" is replaced by the inserted text, which stays
/// within its argument whatever it holds. 0, or -1 for a template with no program or whose
/// program is only the "%s" (the downloaded file itself would run): "WinExecBadFormat".
int ExternalCommandArgs(const std::string &tmpl, const std::string &inserted, std::vector<std::string> *argv);

/// The program to start: an absolute path below the installation root, or a bare name found
/// on PATH (its absolute path). Empty when neither: the program is refused.
std::string ResolveExternalProgram(const std::string &program, const std::string &install_root);

/// The message key of a failed start by its errno: ENOMEM "WinExecOutOfMemory", ENOENT
/// "WinExecFileNotFound", ENOTDIR "WinExecPathNotFound", ENOEXEC "WinExecBadFormat", any other
/// "WinExecGeneral".
const char *ExternalStartMessage(int error);

/// Starts argv (argv[0] resolved as above) with posix_spawn: the child's pid, or -1 with the
/// message key in *message ("WinExecFileNotFound" for a program refused or not found).
pid_t StartExternalProgram(const std::vector<std::string> &argv, const std::string &install_root,
                           std::string *message);
