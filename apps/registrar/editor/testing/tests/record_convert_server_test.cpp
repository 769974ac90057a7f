// The conversion pane against the real Server on the demo runtime: the MARC 21 sample of the
// Zebra examples (read first with yaz-marcdump) converted by a catalogue conversion entry of
// Server (C0173, the upload, C0213, the download), its output file first in the list, its
// records listed and one shown; a second conversion keeping the first output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "apps/registrar/editor/record_convert.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/text/text_resources.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
const char *kSample = "/usr/share/doc/idzebra-2.0/examples/marc21/sample-marc.gz";

std::string Output(const std::string &command) {
    std::string out;
    if (FILE *p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(AListBox *list) {
    std::vector<std::string> out;
    for (int i = 0; list && i < list->Count(); ++i) {
        std::string line;
        list->GetLine(&line, i);
        out.push_back(line);
    }
    return out;
}

class RecordConvertServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_registrar_convert_", true));
        // Server's catalogue conversion file with one MARC 21 entry, named in its (Convert)
        // section after the line of the union table.
        std::ofstream(fixture.Runtime().dir() + "/etc/catconv.txt") << "MARC21-IN,TYPE=MARC21,HEAD=245$a\n";
        ClientServerSetup setup;
        setup.serverKeys.push_back({"VEMBA", "../tables/union\nCatConv = ../etc/catconv.txt"});
        ASSERT_TRUE(fixture.Start(setup, 2)) << fixture.Errors();
        fixture.LogIn(2, "CATALOGUER", "DEMO-CAT");
        ASSERT_EQ(WriteProgramSetting("OffLine", "OffLine", "N"), 1);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/registrar/resources");
        const std::string source = std::string(KV_SOURCE_DIR) + "/client/resources/install/";
        for (const char *name : {"tab_col.dat", "message.dat", "window.dat"}) {
            std::ifstream in(source + "vembacom/tab/eng/" + name);
            std::ofstream(BuildInstallCommonPath({"tab", "eng", name})) << in.rdbuf();
        }
        for (const char *name : {"message.dat", "window.dat"}) {
            std::ifstream in(source + "registrar/tab/eng/" + name);
            std::ofstream(BuildInstallProgramPath({"tab", "eng", name})) << in.rdbuf();
        }
        WriteProgramSetting("ConvertFile", "Convert1", "R,MARC 21,REMOTE,MARC21-IN");
    }
    static void TearDownTestSuite() {
        SetProgramResourceFolder("");
        fixture.Close();
    }

protected:
    void SetUp() override {
        CustomControl::RegisterWindowClass();
        RegisterListBoxKind();
        SetCurrentTextResources(&texts);
        SetCurrentRegistrarSettings(settings.get());
        settings->currentLibrary = "L-BIB";
        parent.Create(nullptr, 0, {0, 0, 900, 700}, "parent");
    }
    void TearDown() override {
        if (view.Exists()) view.Destroy();
        if (expand.Exists()) expand.Destroy();
        parent.Destroy();
        TabColLine::FreeColumnTable();
        CustomControl::UnregisterWindowClass();
        SetCurrentRegistrarSettings(nullptr);
        SetCurrentTextResources(nullptr);
    }

    UiApp app{std::make_unique<HeadlessBackend>()};
    UiTestDriver driver{app};
    TextResources texts;
    std::unique_ptr<RegistrarSettings> settings = std::make_unique<RegistrarSettings>();
    UiFrameWindow parent;
    RecordConvert view;
    RecordConvertExpand expand;
};

TEST_F(RecordConvertServer, TheSampleFileConvertedListedAndShown) {
    ASSERT_TRUE(fs::exists(kSample));
    const std::string input = BuildDataProgramPath({"ConvertIn", "sample.mrc"});
    // As the demo loads the sample: yaz-marcdump reads it, makes its one Latin-1 record UTF-8
    // like the others and writes leaders that hold the fixed entry map.
    ASSERT_EQ(std::system(("gzip -dc '" + std::string(kSample) + "' > '" + input + ".latin1' && " +
                           "yaz-marcdump -f ISO-8859-1 -t UTF-8 -l 9=97,20=52,21=53,22=48,23=48 -o marc '" +
                           input + ".latin1' > '" + input + "'")
                              .c_str()),
              0);
    const std::string dump = Output("yaz-marcdump '" + input + "' 2>/dev/null");
    int records = 0;
    for (size_t at = 0; (at = dump.find("\n\n", at)) != std::string::npos; at += 2) ++records;
    ASSERT_GT(records, 1) << dump.substr(0, 400);
    ASSERT_NE(dump.find("How to program a computer"), std::string::npos);

    ASSERT_TRUE(view.CreateForm(&parent, {0, 0, 660, 480}));
    ASSERT_TRUE(expand.CreateForm(&parent, {0, 480, 660, 680}));
    view.SetExpandPane(&expand);
    driver.ActIn(view);
    driver.TypeInto(RecordConvert::kInput, input);
    ASSERT_TRUE(driver.Enabled(RecordConvert::kConvert));
    driver.Press(RecordConvert::kConvert);
    EXPECT_TRUE(driver.Unexpected().empty()) << driver.Unexpected()[0];

    AListBox *outputs = view.GetAListBox(RecordConvert::kOutputList);
    ASSERT_EQ(outputs->Count(), 1) << LastRequestResult.error_code << " " << LastRequestResult.error_text;
    std::string first;
    outputs->GetLineKey(&first, 0);
    while (!first.empty() && first.back() == ' ') first.pop_back();
    EXPECT_EQ(fs::path(first).filename().string().rfind("sample.mrc.", 0), 0u) << first;
    EXPECT_EQ(Lines(view.GetAListBox(RecordConvert::kRecordList)).size(), size_t(records)) << Read(first).substr(0, 1200);

    // The first record: its header (the pool file and system number 0 of a converted record)
    // and its fields.
    const std::vector<std::string> shown = Lines(expand.GetAListBox(RecordConvertExpand::kList));
    ASSERT_GT(shown.size(), 5u);
    EXPECT_NE(shown[1].find("000000000"), std::string::npos) << shown[1];
    EXPECT_EQ(shown[4], RecordConvertExpand::kSeparatorLine);
    bool title = false;
    for (const std::string &l : shown) title = title || l.find("How to program a computer") != std::string::npos;
    EXPECT_TRUE(title);

    // Again, most likely within the same second: a second output, the first one kept.
    driver.Press(RecordConvert::kConvert);
    ASSERT_EQ(outputs->Count(), 2);
    std::string keys[2];
    for (int i = 0; i < 2; ++i) {
        outputs->GetLineKey(&keys[i], i);
        while (!keys[i].empty() && keys[i].back() == ' ') keys[i].pop_back();
    }
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_TRUE(keys[0] == first || keys[1] == first);
    EXPECT_EQ(Read(keys[0]), Read(keys[1]));
}

} // namespace
