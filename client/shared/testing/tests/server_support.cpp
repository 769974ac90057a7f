/*
 * Brings up a suite's demo server with a logged-in client, turns the server's print files into
 * strings, seeds demo records and opens or closes a headless screen. Start has to succeed before
 * FetchAndCut, which needs the directory and the runtime folder that Start sets up; Stop drops
 * both the directory and the fixture. FetchAndCut runs the print utility on the hooks built by
 * RecordingPrintHooks, so the texts collect in its own vector. HeadlessScreen shares nothing with
 * the server part, and its CloseScreen relies on OpenScreen having created the frame.
 */
#include "client/shared/testing/tests/server_support.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

bool SharedServer::Start(const std::string &prefix, int program, bool samples,
                         const std::function<void(DemoRuntime &)> &prepare,
                         const ClientServerSetup &setup) {
    if (!fixture_.Make(prefix, samples))
        return false;
    // Records that prepare adds are taken in by the load() after it, which has to come before the
    // server starts. Without prepare there is no load() here.
    if (prepare) {
        prepare(fixture_.Runtime());
        if (!fixture_.Runtime().load())
            return false;
    }
    if (!fixture_.Start(setup, program)) {
        ADD_FAILURE() << fixture_.Errors();
        return false;
    }
    std::string line = "Demo items";
    // The library code starts at a fixed offset: the 10 characters of the name get 21 blanks, so
    // L-ITM stands at offset 31 and the address at 37.
    line.resize(31, ' ');
    // Written between server start and login: the address comes from the started fixture, and the
    // temporary stream closes at the end of the statement, so the entry is on disk when LogIn
    // runs.
    std::ofstream(fixture_.Runtime().dir() + "/client/install/vembacom/tab/library.ini",
                  std::ios::app)
        << line << "L-ITM " << fixture_.Address() << "\n";
    directory_ = fixture_.LogIn(program);
    return true;
}

// The directory is a borrowed pointer from the fixture's login, so it is forgotten before the
// fixture closes and is not deleted here.
void SharedServer::Stop() {
    directory_ = nullptr;
    fixture_.Close();
}

std::vector<std::string> SharedServer::FetchAndCut(const std::string &library,
                                                   const std::string &file) {
    // Declared before the print utility because its hooks hold a reference to this vector; locals
    // die in reverse order.
    std::vector<std::string> texts;
    PrintUtility pu(RecordingPrintHooks(texts));
    pu.SetLibraryDirectory(directory_);
    // Server names a print file by its full path or relative to its working folder.
    std::string path = fs::path(file).is_absolute()
                           ? fs::path(file).lexically_normal().string()
                           : fs::path(fixture_.Runtime().dir() + "/run/" + file).lexically_normal().string();
    // Normalising works on the text alone: under /d, the name ../print/a becomes /d/print/a.
    EXPECT_EQ(pu.FetchAndPrint(library, path, true), 1) << path;
    // Taken away after the run: Server deletes the file once its last piece has left, so the
    // client may hold the whole file a moment before it is gone.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // poll without descriptors is just a 10 ms sleep. The loop ends as soon as the file is gone,
    // or after 30 seconds.
    while (fs::exists(path) && std::chrono::steady_clock::now() < until)
        poll(nullptr, 0, 10);
    EXPECT_FALSE(fs::exists(path));
    return texts;
}

// The handlers capture printouts by reference, so the vector must outlive the returned hooks.
PrintHooks RecordingPrintHooks(std::vector<std::string> &printouts) {
    PrintHooks hooks;
    hooks.queueExists = [](const std::string &) { return false; };
    hooks.report = [](std::FILE *, const std::string &id, const std::string &, const MessageArgs &) {
        ADD_FAILURE() << "message " << id;
    };
    // Each handler slot gets the same recorder, so texts arrive in the order the handlers are
    // called, whatever the kind. A file that can't be opened still adds an empty string.
    for (PrintoutHandler &handler : hooks.handlers)
        handler = [&printouts](PrintUtility &, const std::string &, const std::string &path,
                               const PrintoutInfo &) {
            std::ifstream in(path);
            printouts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return 1;
        };
    return hooks;
}

// A table already there under that name is overwritten; the target folder must exist, as the
// stream creates no folders.
void CopyShipped(std::initializer_list<const char *> names) {
    for (const char *name : names) {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/client/resources/install/vembacom/tab/eng/" + name);
        std::ofstream(BuildInstallCommonPath({"tab", "eng", name})) << in.rdbuf();
    }
}

// A record is a run of non-empty lines, and its number is its position in the file. With lines A,
// B, blank, C the count goes from 1 to 2 at A and to 3 at C, so the new record is 3. Several blank
// lines in a row count as one gap, and a missing file gives 1.
int AppendSubscription(DemoRuntime &demo, const std::string &lines) {
    const std::string path = demo.dir() + "/records/subscriptions.txt";
    int number = 1;
    {
        std::ifstream in(path);
        bool inRecord = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && !inRecord) ++number;
            inRecord = !line.empty();
        }
    }
    // The leading newline makes the blank line that separates the records, provided the file's
    // last line is already ended.
    std::ofstream(path, std::ios::app) << "\n" << lines << "\n";
    return number;
}

void WriteIndexOrders(DemoRuntime &demo) {
    std::ofstream orders(demo.dir() + "/records/orders.txt");
    for (int n = 1; n <= 65; ++n) {
        char entry[128];
        // Order 1 has no blank line before it; order 5 starts with one and carries the 106 line,
        // as do 13 orders in all.
        std::snprintf(entry, sizeof entry, "%sBIB 000000001\nNUM IX-%03d\n100 M\n103 NEW\n%sSUB ZB\n",
                      n > 1 ? "\n" : "", n, n % 5 == 0 ? "106 G5\n" : "");
        orders << entry;
    }
}

// A failed assertion only leaves this method, so callers have to check for fatal failures
// themselves.
void HeadlessScreen::OpenScreen(int width, int height, bool browsers) {
    app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
    driver = std::make_unique<UiTestDriver>(*app);
    dates = std::make_unique<DateFormat>();
    // The controls get a raw pointer while the screen keeps ownership, hence the reset to null in
    // CloseScreen before the dates are freed.
    SetControlDates(dates.get());
    CustomControl::RegisterWindowClass();
    RegisterListBoxKind();
    if (browsers) RegisterBrowserKinds();
    frame = std::make_unique<UiFrameWindow>();
    ASSERT_TRUE(frame->Create(nullptr, 1, {0, 0, width, height}, "Frame"));
    app->SetMainWindow(frame.get());
}

void HeadlessScreen::CheckBoxes(bool unmet) const {
    for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
    if (unmet)
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
}

// Runs roughly backwards through OpenScreen: the frame goes while the application still exists,
// and the driver goes before the application it was built on.
void HeadlessScreen::CloseScreen() {
    frame->Destroy();
    frame.reset();
    CustomControl::UnregisterWindowClass();
    SetControlDates(nullptr);
    dates.reset();
    TabColLine::FreeColumnTable();
    driver.reset();
    app.reset();
}
