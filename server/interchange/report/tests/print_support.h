// Helpers of the report output tests: files and outside programs.
#pragma once

#include <string>

namespace printtest {

/// Output and exit status of a shell command (standard error joined to standard output).
struct Outcome {
    int status;
    std::string out;
};
Outcome run(const std::string &command);
/// 1 when the program is on the path.
bool have(const char *program);
std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &text);
/// The project's source directory (KV_SOURCE_DIR).
std::string sourceDir();

} // namespace printtest
