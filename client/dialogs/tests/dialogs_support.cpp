#include "client/dialogs/tests/dialogs_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/core/settings.h"
#include "client/text/fonts.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"

namespace fs = std::filesystem;

void DialogsTest::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "kv-dialogs-XXXXXX").string();
    char *made = ::mkdtemp(pattern.data());
    root = made ? made : pattern;
    fs::create_directories(root + "/data");
    fs::create_directories(root + "/install");
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(3);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/dialogs/tests/resources");
    app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
    driver = std::make_unique<UiTestDriver>(*app);
}

void DialogsTest::TearDown() {
    for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
    for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
    SetCurrentTextResources(nullptr);
    SetCurrentLanguageTable(nullptr);
    driver.reset();
    app.reset();
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

void DialogsTest::Write(const std::string &relative, const std::string &text) const {
    fs::path p(root + "/" + relative);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

void DialogsTest::DiagnosticMessages() const {
    Common("message.dat", MessageLine("GetControlError", "GetControlError %d %s") +
                              MessageLine("GetSlotError", "GetSlotError %d %s") +
                              MessageLine("GoPositionError", "GoPositionError %d %s") +
                              MessageLine("GetControlMismatch", "GetControlMismatch %d %s %s %s"));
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
