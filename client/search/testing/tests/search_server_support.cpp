/*
 * Takes a test from a prepared fixture to a logged-in cataloguing session, then builds search sets
 * and a headless search screen for it. StartCataloguing comes first, since the set helpers send
 * their requests to the Server it started. Those helpers share the single RequestC1010 and
 * RequestC1011 instances and read each result back from the instance right after the call. The
 * screen is opened with OpenApp and then OpenPanes, and closed with ClosePanes and then CloseApp.
 */
#include "client/search/testing/tests/search_server_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/core/settings.h"
#include "client/frame/splitters.h"
#include "client/search/search_dialogs.h"
#include "client/search/search_panes.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

// Returns null, with a failure recorded, when Server does not start, so callers have to check the
// result. Lines are appended to library.ini, which keeps the entries already there.
LibraryDirectory *StartCataloguing(ClientServerFixture &fixture,
                                   std::initializer_list<std::pair<const char *, const char *>> libraries) {
    ClientServerSetup setup;
    if (!fixture.Start(setup, 2)) {
        ADD_FAILURE() << "Server did not start: " << fixture.Errors();
        return nullptr;
    }
    std::ofstream ini(BuildInstallCommonPath({"tab", "library.ini"}), std::ios::app);
    for (const auto &[name, code] : libraries) {
        std::string line = name;
        // The code starts at column 31: a shorter name is padded and a longer one cut.
        line.resize(31, ' ');
        ini << line << code << " " << fixture.Address() << "\n";
    }
    // Closing writes the buffered lines to disk before the login.
    ini.close();
    LibraryDirectory *directory = fixture.LogIn(2, "CATALOGUER", "DEMO-CAT");  // the cataloguing client
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    return directory;
}

void InstallShippedTexts(std::initializer_list<const char *> files) {
    for (const char *file : files) {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/client/resources/install/vembacom/tab/eng/" + file);
        // An existing copy is overwritten, but ofstream creates no folders, so tab/eng must
        // already exist.
        std::ofstream(BuildInstallCommonPath({"tab", "eng", file})) << in.rdbuf();
    }
}

std::string SearchBaseLine(const std::string &name, const std::string &code, const std::string &library) {
    std::string line = name;
    // The name fills columns 0 to 26, the code 27 to 47, and the library starts at 48. A name of 5
    // characters gets 22 blanks.
    line.resize(27, ' ');
    line += code;
    line.resize(48, ' ');
    return line + library + "\r\n";
}

void WriteSearchBases(const std::string &lines) {
    std::ofstream(BuildInstallCommonPath({"tab", "SearBase.dat"}), std::ios::binary) << lines;
    std::error_code ignored;
    // The copy in the data folder goes too, so that no older list remains beside the new one. It
    // is no error if there is none.
    std::filesystem::remove(BuildDataCommonPath({"tab", "SearBase.dat"}), ignored);
}

void PickPrintFormat(UiTestDriver &d, const char *code) {
    auto *dlg = dynamic_cast<SearchFormats *>(d.Control(SearchFormats::kList)->Parent());
    // A failed ASSERT leaves only this helper; the caller goes on, with the dialog not confirmed.
    ASSERT_NE(dlg, nullptr);
    const auto &formats = dlg->Formats();
    auto it = std::find_if(formats.begin(), formats.end(),
                           [code](const RequestC0104::TextRow &r) { return r.third == code; });
    ASSERT_NE(it, formats.end());
    // The position in Formats() serves as the list line, so both must have the same order.
    d.ClickListLine(SearchFormats::kList, int(it - formats.begin()));
    d.Press(IDOK);
}

SearchSetInfo FoundSet(const char *word) {
    RequestC1011 &find = *RequestC1011::Instance();
    RequestResult out;
    find.Find(out, "L-BIB", "L-BIB", "WRD", "L", word, false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // A failed search is recorded but does not stop the test, and the set information is returned
    // all the same.
    EXPECT_EQ(out.error_code, 0) << word << ": " << out.error_text;
    return find.SetInfo();
}

std::vector<int32_t> RecordsOf(const SearchSetInfo &set) {
    RequestC1010 &sets = *RequestC1010::Instance();
    RequestResult out;
    sets.GetSet(out, set.library, set.set_number, 1);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    return sets.DocNumbers();
}

std::vector<int32_t> FoundRecords(const char *word) { return RecordsOf(FoundSet(word)); }

SearchSetInfo SetOf(const std::vector<int32_t> &numbers) {
    RequestResult out;
    RequestC1010 &sets = *RequestC1010::Instance();
    sets.CreateSet(out, "L-BIB", "L-BIB", int32_t(numbers.size()), numbers.data());
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    RequestC1011 &find = *RequestC1011::Instance();
    // The set is created through one request and loaded by its number through the other, because
    // the SearchSetInfo comes from RequestC1011.
    find.LoadSet(out, "L-BIB", sets.CreatedSet());
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    return find.SetInfo();
}

SearchPanesScreen::SearchPanesScreen() = default;
// Defined here, where the headers of the splitter and the panes are included, because a unique_ptr
// needs the complete type to delete its object.
SearchPanesScreen::~SearchPanesScreen() = default;

void SearchPanesScreen::OpenApp() {
    app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
    driver = std::make_unique<UiTestDriver>(*app);
}

void SearchPanesScreen::OpenPanes() {
    host.Create(nullptr, 0, {0, 0, 900, 800}, "host");
    splitter = std::make_unique<MultiViewSplitter>(2, 1);
    splitter->CreateStatic(&host, 1, {0, 0, 700, 702});
    int upper = splitter->CreatePaneView(0, 0, std::make_unique<UiWindow>());
    int lower = splitter->CreatePaneView(1, 0, std::make_unique<UiWindow>());
    panes = std::make_unique<SearchPanes>();
    panes->SetSplitter(splitter.get());
    panes->SetUpperPane(splitter->GetView(upper), upper);
    panes->SetLowerPane(splitter->GetView(lower), lower);
    // Loading comes last, once the splitter and both panes are set.
    panes->Load(4, "SearchTree");
}

void SearchPanesScreen::ClosePanes() {
    // The driver's lists are read here, so this must run before CloseApp releases the driver.
    for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
    for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
    splitter.reset();
    host.Destroy();
    panes.reset();
}

void SearchPanesScreen::CloseApp() {
    // The driver refers to the app and therefore goes first.
    driver.reset();
    app.reset();
}
