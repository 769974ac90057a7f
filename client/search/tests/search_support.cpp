#include "client/search/tests/search_support.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "client/core/settings.h"

namespace fs = std::filesystem;

bool SearchRootsTest::OpenRoots(const std::string &prefix, int program) {
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no folder " << pattern;
        return false;
    }
    root = pattern;
    fs::create_directories(root + "/data");
    fs::create_directories(root + "/install");
    SetProgramNumber(program);
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    return true;
}

void SearchRootsTest::CloseRoots() {
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
}
