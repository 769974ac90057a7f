// Shared by the tests against the real Server: the demo runtime with the client logged in as
// the demo administrator, and a print file Server wrote, fetched with the print utility, cut
// into the print history and handed to recording handlers; the records and tables a suite
// adds to the demo.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "client/printing/print_utility.h"
#include "client/transport/testing/client_fixture.h"

#include "client/transport/library_directory.h"

class UiApp;
class UiTestDriver;
class UiFrameWindow;
class DateFormat;

/// One runtime for a test suite: Start makes it (prepare may add records before the pool is
/// built), starts Server, adds the item library L-ITM on the same Server, logs the program in
/// as SYS and sets the request directory; Stop undoes it all. The setup's Server keys replace
/// the configuration's lines.
class SharedServer {
public:
    bool Start(const std::string &prefix, int program, bool samples = false,
               const std::function<void(DemoRuntime &)> &prepare = nullptr,
               const ClientServerSetup &setup = ClientServerSetup());
    void Stop();
    ClientServerFixture &Fixture() { return fixture_; }
    LibraryDirectory *Directory() { return directory_; }
    /// The texts of the printouts of Server's print file (named from Server's working folder);
    /// Server's copy is taken away after the run (checked).
    std::vector<std::string> FetchAndCut(const std::string &library, const std::string &file);

private:
    ClientServerFixture fixture_;
    LibraryDirectory *directory_ = nullptr;
};

/// Print hooks that keep the text of every printout in printouts, fail the test on any message
/// and know no CUPS queue; fetch and the rest stay the print utility's own.
PrintHooks RecordingPrintHooks(std::vector<std::string> &printouts);

/// The shipped table files of those names (tab_col.dat, message.dat, window.dat ...) copied
/// into the installation's common English tables.
void CopyShipped(std::initializer_list<const char *> names);

/// Appends a subscription record (its lines, each ending in a newline) to the demo's records
/// and gives the number it takes: the one after the subscriptions already there.
int AppendSubscription(DemoRuntime &demo, const std::string &lines);

/// Writes the demo's orders as 65 orders IX-001 ... IX-065 of title 1 (monograph, status NEW,
/// sublibrary ZB), every fifth of group G5.
void WriteIndexOrders(DemoRuntime &demo);

/// The headless screen a view test runs on: the interface, its test driver, the controls'
/// date format and window classes, the list box kind (and the browser kinds when asked) and a
/// main frame window of the given size. A fixture derives from it to reach app, driver, dates
/// and frame by name.
class HeadlessScreen {
protected:
    void OpenScreen(int width, int height, bool browsers);
    /// Fails the test for each box shown but not expected and, when asked, each expected box
    /// not shown.
    void CheckBoxes(bool unmet) const;
    /// Destroys the frame and undoes OpenScreen; the views must be gone.
    void CloseScreen();

    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<DateFormat> dates;
    std::unique_ptr<UiFrameWindow> frame;
};
