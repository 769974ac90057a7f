/*
 * Gives the report tests shell commands with their output and status, a test for installed
 * programs built on the same call, whole-file reading and writing in binary mode, and the source
 * directory fixed at build time.
 */
#include "server/interchange/report/tests/print_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace printtest {

Outcome run(const std::string &command) {
    Outcome r{-1, ""};
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, p)) > 0)
        r.out.append(chunk, n);
    int st = pclose(p);
    // A command ended by a signal has no exit status and counts as -1, like one that could not be
    // started.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

bool have(const char *program) {
    return run(std::string("command -v ") + program + " >/dev/null").status == 0;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &text) {
    // Missing directories on the way are made first; opening the stream would not create them.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string sourceDir() {
    return KV_SOURCE_DIR;
}

} // namespace printtest
