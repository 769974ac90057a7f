// Shared by the wx smoke tests of client/shared under Xvfb: the real Server on the demo runtime,
// the shipped English texts, the wx interface with its test driver, the controls' window classes
// and a main frame; screenshots kept among the build's test artifacts.
#pragma once

#include <memory>
#include <string>

#include "client/shared/testing/tests/server_support.h"
#include "client/ui/wx/tests/artifacts.h"

class DateFormat;
class UiApp;
class UiFrameWindow;
class UiTestDriver;
struct UiRect;

/// The wx screen a smoke test runs on. Open starts Server for program 2 (with the samples when
/// asked), installs the shipped texts, makes the wx interface, its driver, the controls' dates,
/// window classes, list box and browser kinds and a main frame of rect and title (not shown yet);
/// Close fails the test for each unexpected box, undoes it all and stops Server.
class SharedWxScreen {
public:
    SharedWxScreen();
    ~SharedWxScreen();
    SharedWxScreen(const SharedWxScreen &) = delete;
    SharedWxScreen &operator=(const SharedWxScreen &) = delete;

    /// Fatal failures when Server does not start or the frame cannot be made.
    void Open(const std::string &prefix, bool samples, const UiRect &rect, const std::string &title);
    void Close();

    SharedServer server;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<DateFormat> dates;
    std::unique_ptr<UiFrameWindow> frame;
};

/// Whether a screenshot was written at png.
bool Kept(const std::string &png);
