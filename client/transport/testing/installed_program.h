// A desktop program run as users start it: copied into an installation tree of its own (the
// common installation files and resources, the program's own resources, the program in
// apps/<folder>/bin) with a saved login, started as a child whose standard output (or error) the
// test reads. A program laid out by the test itself is run the same way: set `program` alone.
#pragma once

#include <sys/types.h>

#include <string>

class InstalledProgram {
public:
    struct Run {
        pid_t pid = 0;
        int out = -1; // the child's standard output (or error, as Start was asked)
    };
    struct Layout {
        std::string binary;        // the built program
        std::string folder, name;  // apps/<folder>/bin/<name>
        std::string ownResources;  // copied to resources/<folder> when not empty
        int program = 0;           // program number of the saved login
        std::string user, password;
    };

    /// Lays out a fresh tree under the system's temporary folder, makes it the install and data
    /// root and saves the login; false when a step failed.
    bool Make(const std::string &prefix, const Layout &layout);
    ~InstalledProgram();

    /// Starts the program with one option; Run::out reads the child's standard output, or its
    /// standard error for stream 2.
    Run Start(const std::string &option, int stream = 1);
    /// What the program wrote until it closed the stream read (or its first line), waited for
    /// up to a generous bound.
    std::string Output(const Run &run, bool firstLineOnly);
    /// The exit code, waited for up to a generous bound; -2 for a signal, -1 when it did not
    /// end (then it is killed).
    int Exit(const Run &run);

    std::string root, program;
};
