#include "client/frame/tests/frame_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

void FrameTest::CopySourceInstall() {
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root + "/install",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string IdLine(const std::string &id, const std::string &text) {
    std::string s = id;
    s.resize(40, ' ');
    return s + " " + text + "\n";
}

std::string MessageLine(const std::string &id, const std::string &text) {
    auto pad = [](std::string s, size_t n) { s.resize(n, ' '); return s; };
    return pad(id, 30) + " " + pad("Diagnostic", 20) + " " + pad("O", 3) + "   W " + text + "\n";
}
