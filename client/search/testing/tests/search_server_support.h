// Shared by the search views' tests against the real Server: Server started on the demo
// runtime with the cataloguing client logged in, the shipped texts the views show, and the
// headless screen with the search panes on a splitter of two rows.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/requests/search_requests.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/ui.h"

class LibraryDirectory;
class MultiViewSplitter;
class SearchPanes;
class UiTestDriver;

/// Starts Server on the runtime fixture has made and logs the cataloguing client in (program
/// 2); the client's resources give the window templates. Further libraries of the same Server
/// (name, code) are added to library.ini before the login reads it. The login's directory,
/// nullptr (the failure reported with Server's errors) when Server did not start.
LibraryDirectory *StartCataloguing(ClientServerFixture &fixture,
                                   std::initializer_list<std::pair<const char *, const char *>> libraries = {});

/// Copies the shipped English text files named (message.dat, window.dat, ...) into the
/// installation.
void InstallShippedTexts(std::initializer_list<const char *> files);

/// A line of SearBase.dat: the name in columns 0-26, the code in 27-47, then the library.
std::string SearchBaseLine(const std::string &name, const std::string &code, const std::string &library);
/// The installation's SearBase.dat made of the lines; the data root's copy is removed, so the
/// next read takes this one.
void WriteSearchBases(const std::string &lines);

/// In the print formats dialog shown (SearchFormats): the format of that code picked and OK
/// pressed; a code the dialog does not list is a failure.
void PickPrintFormat(UiTestDriver &d, const char *code);

/// The set of a title-word find in the catalogue (L-BIB); a refused find is a failure.
SearchSetInfo FoundSet(const char *word);
/// The record numbers of a set on Server, in the set's order.
std::vector<int32_t> RecordsOf(const SearchSetInfo &set);
/// The record numbers of a title-word find's set, in the set's order.
std::vector<int32_t> FoundRecords(const char *word);
/// A set of the catalogue's records made of the numbers and loaded.
SearchSetInfo SetOf(const std::vector<int32_t> &numbers);

/// The headless screen of a search view test: the interface and its test driver, and the
/// search panes (their tree loaded) on a splitter of two rows over a host window. A fixture
/// derives from it to reach app, driver, host, splitter and panes by name.
class SearchPanesScreen {
protected:
    SearchPanesScreen();
    ~SearchPanesScreen();
    /// The interface on the headless back end and its test driver.
    void OpenApp();
    /// The host window (900 x 800), the splitter over it (700 x 702) and the panes on it.
    void OpenPanes();
    /// Fails the test for each box shown but not expected and each expected box not shown,
    /// then closes the splitter, the host and the panes.
    void ClosePanes();
    /// Ends the driver and the interface; the windows must be gone.
    void CloseApp();

    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    UiWindow host;
    std::unique_ptr<MultiViewSplitter> splitter;
    std::unique_ptr<SearchPanes> panes;
};
