// The library's pack files against the real Server on the demo runtime: a new table package
// unpacked with its permission file stored scrambled and read back by the settings, the print
// templates of C0180, equal versions fetching nothing, offline sending nothing, and a refused
// C0201 keeping the record editor from loading the tables.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "apps/registrar/editor/pack_files.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
std::vector<std::string> g_sent;

int Recording(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    g_sent.push_back(std::string(buffer, 5));
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A permission line: user (10), tag and indicators (5) at 11, the flag at 17.
std::string Line(const std::string &user, const std::string &tag, char flag, const std::string &rest = "") {
    std::string line(18, ' ');
    line.replace(0, user.size(), user);
    line.replace(11, tag.size(), tag);
    line[17] = flag;
    return line + rest;
}

const std::string kLong = Line("CATALOGUER", "245##", 'N', std::string(27, 'x')); // 45 characters

class PackFilesServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_registrar_pack_", true));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 2)) << fixture.Errors();
        fixture.LogIn(2, "CATALOGUER", "DEMO-CAT");
        ASSERT_EQ(WriteProgramSetting("OffLine", "OffLine", "N"), 1);
        // The transfer's progress dialog.
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        const std::string tab = GetRootFolder(2, 3) + "/tab/eng/";
        fs::create_directories(tab);
        for (const char *f : {"message.dat", "window.dat"})
            fs::copy_file(std::string(KV_SOURCE_DIR) + "/client/resources/install/registrar/tab/eng/" + f,
                          tab + f, fs::copy_options::overwrite_existing);
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    void SetUp() override {
        SetCurrentTextResources(&texts);
        SetCurrentRegistrarSettings(settings.get());
        settings->currentLibrary = "L-BIB";
        g_sent.clear();
        SetRequestServerCall(Recording);
        // The transfer dialogs start their transfer on a timer of the virtual clock: a modal
        // loop with nothing else to do moves it on (a bounded number of times).
        app.SetIdleHook([this] {
            if (ticks_ >= 100) return false;
            ++ticks_;
            app.AdvanceClock(1);
            return true;
        });
    }
    void TearDown() override {
        app.SetIdleHook(nullptr);
        SetRequestServerCall(nullptr);
        SetCurrentRegistrarSettings(nullptr);
        SetCurrentTextResources(nullptr);
    }
    // The demo library's table package (Server's catalogue table file of L-BIB) and its English
    // print-template package.
    static void PlaceServerPackages(const std::string &version) {
        std::ofstream(fixture.Runtime().dir() + "/tables/cat_BIB.tab")
            << version << "\n"
            << "PKC_FILE_BEGIN permission.dat\n"
            << Line("CATALOGUER", "100##", 'Y') << "\n\n"
            << kLong << "\n"
            << Line("CATALOGUER", "650#0", 'N') << "\n"
            << "PKC_FILE_BEGIN codes.ENG\n"
            << "245## N                       L Title\n";
        std::ofstream(fixture.Runtime().dir() + "/gui/ENG/print_template.pck")
            << "20270101 Print templates\n"
            << "PKC_FILE_BEGIN index.htm\n"
            << "<html><body>$title</body></html>\n";
    }
    static std::string TabFile(const std::string &name) {
        return BuildDataProgramPath({"libs", "L-BIB", "tab", name});
    }
    int Sent(const std::string &code) const { return int(std::count(g_sent.begin(), g_sent.end(), code)); }

    int ticks_ = 0;
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiTestDriver driver{app};
    TextResources texts;
    std::unique_ptr<RegistrarSettings> settings = std::make_unique<RegistrarSettings>();
};

TEST_F(PackFilesServer, ANewPackageUnpacksAndStoresItsPermissions) {
    PlaceServerPackages("2027-01-01 Tables of the demo library");
    ASSERT_EQ(RefreshPackFiles(nullptr, "L-BIB"), 1)
        << LastRequestResult.error_code << " " << LastRequestResult.error_text;
    EXPECT_EQ(Sent("C0201"), 1);
    EXPECT_EQ(Sent("C0180"), 1);
    EXPECT_EQ(Read(TabFile("cat_tab.pck")).substr(0, 37), "2027-01-01 Tables of the demo library");
    EXPECT_NE(Read(TabFile("codes.ENG")).find("Title"), std::string::npos);
    // Scrambled: three records, the 45 characters stored as 40, each length a multiple of 4.
    const std::string stored = Read(TabFile("permission.dat"));
    EXPECT_EQ(stored.find("CATALOGUER"), std::string::npos);
    std::vector<int> lengths;
    for (size_t pos = 0; pos + 3 <= stored.size();) {
        lengths.push_back(std::stoi(stored.substr(pos, 3)));
        pos += 3 + size_t(lengths.back());
    }
    EXPECT_EQ(lengths, (std::vector<int>{20, 40, 20}));
    // The settings read the same permissions back.
    ASSERT_EQ(settings->LoadLibraryTables("L-BIB", "ENG"), 1);
    const std::vector<TagPermission> &p = settings->Current().permissions;
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].pattern + p[0].flag, "100##Y");
    EXPECT_EQ(p[1].pattern + p[1].flag, "245##N");
    EXPECT_EQ(p[2].pattern + p[2].flag, "650#0N");
    // The print templates of the language row.
    const std::string templates = BuildDataCommonPath({"files", "L-BIB", "PrintTemplates", "ENG", ""});
    EXPECT_NE(Read(templates + "index.htm").find("$title"), std::string::npos);
    EXPECT_TRUE(fs::exists(templates + "html.pck"));

    // Equal versions: nothing fetched, nothing unpacked again.
    fs::remove(TabFile("codes.ENG"));
    fs::remove(templates + "index.htm");
    const std::string before = Read(TabFile("permission.dat"));
    g_sent.clear();
    EXPECT_EQ(RefreshPackFiles(nullptr, "L-BIB"), 1);
    EXPECT_EQ(Sent("C0201"), 1);
    EXPECT_FALSE(fs::exists(TabFile("codes.ENG")));
    EXPECT_FALSE(fs::exists(templates + "index.htm"));
    EXPECT_EQ(Read(TabFile("permission.dat")), before);
}

TEST_F(PackFilesServer, OfflineSendsNothing) {
    settings->offline = true;
    EXPECT_EQ(RefreshPackFiles(nullptr, "L-BIB"), 1);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(PackFilesServer, ARefusedTableRequestKeepsTheTablesUnloaded) {
    // Server cannot open the library's catalogue table file.
    fs::remove(fixture.Runtime().dir() + "/tables/cat_BIB.tab");
    fs::remove(fixture.Runtime().dir() + "/tables/cat_BIB.tabUTF");
    const size_t boxes = app.ShownBoxes().size();
    EXPECT_EQ(RefreshPackFiles(nullptr, "L-BIB"), 0);
    EXPECT_GT(app.ShownBoxes().size(), boxes) << "the request's error is shown";
    EXPECT_EQ(Sent("C0180"), 0);

    // The editor's first record of the library: loaded, but without the library's tables.
    UiFrameWindow frame;
    RecordEditor editor;
    RecordDocument doc{&editor};
    frame.Create(nullptr, 0, {0, 0, 1000, 700}, "frame");
    editor.Create(&frame, 100, {0, 0, 900, 600});
    editor.SetDocument(&doc);
    g_sent.clear();
    editor.LoadDocument(4, "", "L-BIB", 1);
    EXPECT_EQ(Sent("C0201"), 1);
    EXPECT_LT(settings->FindLibrary("L-BIB"), 0);
    editor.SetDocument(nullptr);
    editor.Destroy();
    frame.Destroy();
}

} // namespace
