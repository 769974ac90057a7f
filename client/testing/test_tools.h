// Small helpers of the client tests: whole files written and read, a tool run without a shell.
#pragma once

#include <string>
#include <vector>

/// Writes the text as the whole file, making its folders first.
void WriteText(const std::string &path, const std::string &text);
/// The whole file, empty when it cannot be read.
std::string ReadText(const std::string &path);
/// Runs a program with its arguments (no shell), its output and errors appended to log; its
/// exit status or -1.
int RunTool(const std::vector<std::string> &argv, const std::string &log);
