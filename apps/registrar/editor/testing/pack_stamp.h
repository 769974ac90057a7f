// For the tests against the demo Server that are not about the library's pack files: the client
// holds the demo's current packages already (the local packages' first lines are the server's
// versions), so connecting or opening a library's first record fetches nothing.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "client/core/settings.h"

inline std::string PackVersionLine(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

/// runtime: the demo runtime's folder. The table package of the library (Server's
/// tables/cat_<code>.tab) and the print-template package of every language folder of gui/.
inline void StampDemoPackFiles(const std::string &runtime, const std::string &library) {
    namespace fs = std::filesystem;
    std::string table = runtime + "/tables/cat_" + library + ".tab";
    if (!fs::exists(table) && library.size() > 2) table = runtime + "/tables/cat_" + library.substr(2) + ".tab";
    if (fs::exists(table))
        std::ofstream(BuildDataProgramPath({"libs", library, "tab", "cat_tab.pck"}))
            << PackVersionLine(table) << "\n";
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(runtime + "/gui", ec)) {
        const std::string package = entry.path().string() + "/print_template.pck";
        if (!fs::exists(package)) continue;
        const std::string code = entry.path().filename().string().substr(0, 3);
        std::ofstream(BuildDataCommonPath({"files", library, "PrintTemplates", code, "html.pck"}))
            << PackVersionLine(package) << "\n";
    }
}
