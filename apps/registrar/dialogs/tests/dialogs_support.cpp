/*
 * Builds a complete small program environment for each dialog test and takes it down again. SetUp
 * creates the temporary roots and copies the shipped tables in first, then starts the headless
 * screen and registers texts and settings as the current ones. The tests write tables with
 * WriteTab and make them current with LoadLibrary, in that order. The fixture owns the objects,
 * while the rest of the program reaches them through global pointers.
 */
#include "apps/registrar/dialogs/tests/dialogs_support.h"

#include <filesystem>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/ui/resources.h"

namespace fs = std::filesystem;

void DialogsTest::SetUp() {
    UseRoots(dir, 2);
    const std::string source = std::string(KV_SOURCE_DIR) + "/client/resources/install/";
    const std::string common = dir.File("install") + "/vembacom/tab/eng/";
    const std::string program = dir.File("install") + "/registrar/tab/eng/";
    fs::create_directories(common);
    fs::create_directories(program);
    for (const char *f : {"tab_col.dat", "message.dat", "window.dat"})
        fs::copy_file(source + "vembacom/tab/eng/" + f, common + f);
    for (const char *f : {"message.dat", "window.dat"})
        fs::copy_file(source + "registrar/tab/eng/" + f, program + f);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/registrar/resources");
    app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
    driver = std::make_unique<UiTestDriver>(*app);
    dates = std::make_unique<DateFormat>();
    SetControlDates(dates.get());
    CustomControl::RegisterWindowClass();
    RegisterListBoxKind();
    texts = std::make_unique<TextResources>();
    SetCurrentTextResources(texts.get());
    settings = std::make_unique<RegistrarSettings>();
    SetCurrentRegistrarSettings(settings.get());
}

void DialogsTest::TearDown() {
    for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
    for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
    // Each global pointer is cleared before its object is destroyed, so nothing can reach a dead
    // object in between. The box checks above come first because they need the driver.
    SetCurrentRegistrarSettings(nullptr);
    settings.reset();
    SetCurrentTextResources(nullptr);
    texts.reset();
    CustomControl::UnregisterWindowClass();
    SetControlDates(nullptr);
    dates.reset();
    TabColLine::FreeColumnTable();
    driver.reset();
    app.reset();
    SetProgramResourceFolder("");
    ClearRoots();
}

std::string DialogsTest::TabFolder(const std::string &library) {
    std::string folder = BuildDataProgramPath({"libs", library, "tab", ""});
    fs::create_directories(folder);
    return folder;
}

void DialogsTest::WriteTab(const std::string &library, const std::string &file,
                           const std::string &text) {
    WriteText(TabFolder(library) + file, text);
}

void DialogsTest::LoadLibrary(const std::string &library) {
    // A fatal failure here leaves only this helper: currentLibrary keeps its old value and the
    // calling test runs on.
    ASSERT_EQ(settings->LoadLibraryTables(library, "ENG"), 1);
    settings->currentLibrary = library;
}
