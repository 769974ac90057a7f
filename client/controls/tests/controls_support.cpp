/*
 * Gives each test a throwaway client tree in the temp directory, points the global data, install
 * and resource folders at it, and starts a headless app with a driver on top. Text files for the
 * tree go through Write, which Program and Common call with their own folders. TableHost ties a
 * control table to a dialog: binding begins in the constructor and ends in OnInitDialog, where the
 * set-up pass follows. TearDown turns boxes left over in the driver into test failures.
 */
#include "client/controls/tests/controls_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/core/settings.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"

namespace fs = std::filesystem;

void ControlsTest::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "kv-controls-XXXXXX").string();
    // mkdtemp replaces the X's inside the buffer it is given, so it needs the string's own
    // writable data; on failure it returns null and the unchanged pattern becomes the folder name.
    char *made = ::mkdtemp(pattern.data());
    root = made ? made : pattern;
    fs::create_directories(root + "/data");
    fs::create_directories(root + "/install");
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(3);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
    driver = std::make_unique<UiTestDriver>(*app);
}

void ControlsTest::TearDown() {
    for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
    for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
    SetCurrentTextResources(nullptr);
    // The driver was built on *app, so it goes before the app.
    driver.reset();
    app.reset();
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

void ControlsTest::Write(const std::string &relative, const std::string &text) const {
    fs::path p(root + "/" + relative);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

void ControlsTest::Program(const std::string &file, const std::string &text) const {
    Write("install/lender/tab/eng/" + file, text);
}

void ControlsTest::Common(const std::string &file, const std::string &text) const {
    Write("install/vembacom/tab/eng/" + file, text);
}

std::string IdLine(const std::string &id, const std::string &text) {
    std::string s = id;
    // resize cuts as well as pads, so the text starts at offset 41 whatever the id's length.
    s.resize(40, ' ');
    return s + " " + text + "\n";
}

std::string MessageLine(const std::string &id, const std::string &text) {
    auto pad = [](std::string s, size_t n) { s.resize(n, ' '); return s; };
    return pad(id, 30) + " " + pad("Diagnostic", 20) + " " + pad("O", 3) + "   W " + text + "\n";
}

TableHost::TableHost(int template_id, const std::string &name)
    : UiDialog(template_id), table(name) {
    table.BeginBinding(this);
    UiDialogTemplate t;
    if (LoadDialogTemplate(template_id, &t)) table.AddShades(t);
}

bool TableHost::OnInitDialog() {
    table.EndBinding();
    table.RunSetup();
    return true;
}

int64_t TableHost::OnMessage(const UiEvent &event) {
    received.push_back(event);
    if (table.ReflectCommand(event)) return 0;
    return UiDialog::OnMessage(event);
}
