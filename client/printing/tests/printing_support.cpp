#include "client/printing/tests/printing_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/core/settings.h"

namespace fs = std::filesystem;

PrintRoots::PrintRoots(int program) {
    std::string tmpl = (fs::temp_directory_path() / "kvprint-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
    fs::create_directories(path_ + "/data");
    fs::create_directories(path_ + "/install");
    SetProgramNumber(program);
    SetDataRoot(path_ + "/data");
    SetInstallRoot(path_ + "/install");
}

PrintRoots::~PrintRoots() {
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string PrintRoots::Data(const std::string &rest) const {
    return GetRootFolder(ProgramNumber(), 1) + "/" + rest;
}
std::string PrintRoots::Common(const std::string &rest) const {
    return GetRootFolder(ProgramNumber(), 2) + "/" + rest;
}
std::string PrintRoots::Install(const std::string &rest) const {
    return GetRootFolder(ProgramNumber(), 3) + "/" + rest;
}

void WriteText(const std::string &path, const std::string &text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
