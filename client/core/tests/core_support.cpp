// Shared by the client core tests.
#include "client/core/tests/core_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "client/core/settings.h"

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-client-XXXXXX").string();
    char *made = ::mkdtemp(pattern.data());
    path_ = made != nullptr ? made : pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void UseRoots(const TempDir &dir, int program) {
    std::filesystem::create_directories(dir.File("data"));
    std::filesystem::create_directories(dir.File("install"));
    SetDataRoot(dir.File("data"));
    SetInstallRoot(dir.File("install"));
    SetProgramNumber(program);
}

void ClearRoots() {
    SetDataRoot("");
    SetInstallRoot("");
}

bool HaveTool(const char *tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string &text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string RunTool(const std::string &command, const std::string &input, int *status) {
    TempDir dir;
    WriteText(dir.File("in"), input);
    std::string line = command + " < " + Quoted(dir.File("in")) + " > " + Quoted(dir.File("out"));
    int rc = std::system(line.c_str());
    if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return ReadText(dir.File("out"));
}
