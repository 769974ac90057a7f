// Shared by the client core tests: a temporary folder, files, and outside programs.
#pragma once

#include <string>

// WriteText and ReadText: the client tests' one pair (client_testing).
#include "client/testing/test_tools.h"

/// A fresh folder below the system's temporary directory, removed with all it holds.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/// The client's roots in dir ("data" and "install", both made) and the program number.
void UseRoots(const TempDir &dir, int program);
/// Empties both roots again.
void ClearRoots();
/// Whether the program can be found on the PATH.
bool HaveTool(const char *tool);
/// Runs the shell command with input on its standard input; its standard output, and its exit
/// status in *status when given.
std::string RunTool(const std::string &command, const std::string &input, int *status = nullptr);
/// The text as a shell word in single quotes.
std::string Quoted(const std::string &text);
