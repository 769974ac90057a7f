#pragma once
// A client installation of a test's own: a folder in the temporary directory with the shipped
// install files copied and a data folder, the program's number, the shared and the program's
// resource folders set. Going out of scope it clears those roots and removes the folder, also
// when the test stops early.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "client/core/settings.h"
#include "client/ui/resources.h"

class TestClientFolders {
public:
    // name: the folder's prefix; app: the program's folder under apps/ ("lender", ...);
    // data: a folder made below the data root ("" for the root alone).
    TestClientFolders(const std::string &name, int program, const std::string &app, const std::string &data = "")
        : root_((std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))).string()) {
        namespace fs = std::filesystem;
        fs::remove_all(root_);
        fs::create_directories(root_ + "/data" + (data.empty() ? "" : "/" + data));
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root_ + "/install",
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        SetProgramNumber(program);
        SetInstallRoot(root_ + "/install");
        SetDataRoot(root_ + "/data");
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/" + app + "/resources");
    }
    ~TestClientFolders() {
        SetProgramResourceFolder("");
        SetDataRoot("");
        SetInstallRoot("");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TestClientFolders(const TestClientFolders &) = delete;
    TestClientFolders &operator=(const TestClientFolders &) = delete;

    const std::string &Root() const { return root_; }

private:
    std::string root_;
};
