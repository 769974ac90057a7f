/*
 * Sets up and tears down what a wx smoke test runs on. Open starts Server first and makes the
 * frame last, since the frame needs the app and the registered window classes. Close goes back the
 * other way once the test has destroyed its own forms, and turns the boxes the driver collected
 * into failures while the driver still exists. Kept is then a plain check on the screenshot files.
 */
#include "client/shared/testing/wx/tests/shared_wx_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/ui/dialog.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

// Defaulted here because the header only forward-declares the types its unique_ptr members delete.
SharedWxScreen::SharedWxScreen() = default;
SharedWxScreen::~SharedWxScreen() = default;

void SharedWxScreen::Open(const std::string &prefix, bool samples, const UiRect &rect,
                          const std::string &title) {
    ASSERT_TRUE(server.Start(prefix, 2, samples));
    CopyShipped({"tab_col.dat", "message.dat", "window.dat"});
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    app = std::make_unique<UiApp>(MakeWxBackend(true));
    driver = std::make_unique<UiTestDriver>(*app);
    dates = std::make_unique<DateFormat>();
    SetControlDates(dates.get());
    CustomControl::RegisterWindowClass();
    RegisterListBoxKind();
    RegisterBrowserKinds();
    frame = std::make_unique<UiFrameWindow>();
    ASSERT_TRUE(frame->Create(nullptr, 1, rect, title));
    app->SetMainWindow(frame.get());
}

void SharedWxScreen::Close() {
    for (const auto &t : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    // The app was given a bare pointer to the frame, so it is cleared before the frame goes.
    app->SetMainWindow(nullptr);
    frame->Destroy();
    CustomControl::UnregisterWindowClass();
    SetControlDates(nullptr);
    TabColLine::FreeColumnTable();
    frame.reset();
    dates.reset();
    driver.reset();
    app.reset();
    server.Stop();
}

// Existence is tested first because file_size throws for a missing file.
bool Kept(const std::string &png) { return fs::exists(png) && fs::file_size(png) > 500; }
