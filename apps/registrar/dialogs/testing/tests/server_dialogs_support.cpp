/*
 * Prepares what the dialog tests need in two layers. StartDialogsServer works once per suite: it
 * makes the runtime, lets the caller change it, starts Server, adds a second library, logs in and
 * copies the shipped tables into the client's install folders. DialogsServerTest then builds a
 * headless screen, texts and settings around each test. These objects are published through global
 * setters, so TearDown has to withdraw them before they are destroyed.
 */
#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"

#include <fstream>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/ui/resources.h"

bool StartDialogsServer(ClientServerFixture &fixture, const std::string &prefix,
                        const std::function<void(DemoRuntime &)> &prepare, bool samples) {
    if (!fixture.Make(prefix, samples)) return false;
    // The caller's changes fall between making and starting the runtime, so Server starts with
    // them in place.
    if (prepare) prepare(fixture.Runtime());
    if (!fixture.Start(ClientServerSetup(), 2)) {
        ADD_FAILURE() << fixture.Errors();
        return false;
    }
    std::string line = "Demo items";
    // The name is padded to a fixed width: "Demo items" has 10 characters, so 21 blanks follow and
    // the code L-ITM starts after 31.
    line.resize(31, ' ');
    std::ofstream(fixture.Runtime().dir() + "/client/install/vembacom/tab/library.ini",
                  std::ios::app)
        << line << "L-ITM " << fixture.Address() << "\n";
    if (fixture.LogIn(2, "CATALOGUER", "DEMO-CAT") == nullptr) return false;
    // Registrar works on line: its settings would otherwise keep every request at home.
    if (WriteProgramSetting("OffLine", "OffLine", "N") != 1) return false;
    const std::string source = std::string(KV_SOURCE_DIR) + "/client/resources/install/";
    // Both loops copy files named message.dat and window.dat, but to different places: the first
    // set is common to the clients, the second belongs to the program.
    for (const char *name : {"tab_col.dat", "message.dat", "window.dat"}) {
        std::ifstream in(source + "vembacom/tab/eng/" + name);
        std::ofstream(BuildInstallCommonPath({"tab", "eng", name})) << in.rdbuf();
    }
    for (const char *name : {"message.dat", "window.dat"}) {
        std::ifstream in(source + "registrar/tab/eng/" + name);
        std::ofstream(BuildInstallProgramPath({"tab", "eng", name})) << in.rdbuf();
    }
    return true;
}

// The application comes first because the driver keeps working on it. The setters are given raw
// pointers; ownership stays with the fixture's members.
void DialogsServerTest::SetUp() {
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

// Box mismatches are read first, while the driver still exists. Each global pointer is then
// cleared before its object goes, and the driver is released before the application it was built
// on.
void DialogsServerTest::TearDown() {
    for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
    for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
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
}
