// The crash guard of every client program: on a fatal signal or an escaping C++ exception the
// first crash writes Nuverrlog.txt into the client's log folder and starts the crash reporter
// NuvCrashReport from the executable's folder; the signal then takes its default course (a core
// file by the system's rule).
#pragma once

#include <string>
#include <vector>

/// Installs the handlers on an alternate stack. log_folder: where Nuverrlog.txt goes (made when
/// missing). The executable's folder is read from /proc/self/exe.
void InstallCrashGuard(const std::string &log_folder);

/// The entry of every client program: installs the guard with the log folder "files" at the
/// data root and runs the program with its command line.
int GuardedWinMain(const std::vector<std::string> &args,
                   int (*run)(const std::vector<std::string> &args));

/// Writes the report for a signal (0 for an escaping exception) and starts the reporter; true
/// when the reporter was started. Only the first call does anything.
bool WriteCrashReport(int signal, void *signal_info, void *context, const char *place);
