// The record editor's LOCATE and OBJECT commands against the real Server on the demo runtime,
// as the demo cataloguer: title 1 located by its author through libs/L-BIB/locate.dat, the
// record chosen in the record display opened (MergeRecord "N"), merged without a question ("Y")
// or after one ("Q"), two chosen records always opened; OBJECT refreshing the trees only after
// it changed the stored object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"
#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/locate_list.h"
#include "apps/registrar/editor/object_browse.h"
#include "apps/registrar/editor/scan_list.h"
#include "apps/registrar/record/record_document.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/shared/record_display.h"
#include "client/transport/library_directory.h"
#include "client/ui/dialog.h"

namespace {

ClientServerFixture fixture;

// The wire of each request sent while the recorder is set, every request going on to Server.
std::vector<std::string> g_sent;
int Recording(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    g_sent.emplace_back(buffer, size_t(std::max(length, 0)));
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

class EditorLocateServer : public DialogsServerTest {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_editor_locate_", true));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 2)) << fixture.Errors();
        ASSERT_NE(fixture.LogIn(2, "CATALOGUER", "DEMO-CAT"), nullptr);
        ASSERT_EQ(WriteProgramSetting("OffLine", "OffLine", "N"), 1);
        const std::string source = std::string(KV_SOURCE_DIR) + "/client/resources/install/";
        for (const char *name : {"tab_col.dat", "message.dat", "window.dat"}) {
            std::ifstream in(source + "vembacom/tab/eng/" + name);
            std::ofstream(BuildInstallCommonPath({"tab", "eng", name})) << in.rdbuf();
        }
        for (const char *name : {"message.dat", "window.dat"}) {
            std::ifstream in(source + "registrar/tab/eng/" + name);
            std::ofstream(BuildInstallProgramPath({"tab", "eng", name})) << in.rdbuf();
        }
        // The library's locate definition file: one base, the same author in L-BIB.
        char line[64];
        std::snprintf(line, sizeof line, "%-26s %-20s %-5s", "Same author", "SAME-AUTHOR", "L-BIB");
        std::ofstream(BuildDataProgramPath({"libs", "L-BIB", "locate.dat"})) << line << "\n";
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    void SetUp() override {
        DialogsServerTest::SetUp();
        settings->currentLibrary = "L-BIB";
        WriteCommonZadIviSetting("Locate", "SelectedBase", nullptr);
        main.Create(nullptr, 0, {0, 0, 1200, 900}, "main");
        app->SetMainWindow(&main);
        panes = std::make_unique<EditorPaneStack>();
        panes->SetParentWindow(&main);
        tree = std::make_unique<OpenRecordTree>(panes.get());
        ASSERT_TRUE(tree->CreateTree(&main, 7166, {0, 0, 200, 600}));
        tree->AddTopItems();
        panes->SetRecordTree(tree.get());
        g_sent.clear();
        SetRequestServerCall(Recording);
        SetOpenRecordHandler([this](UiWindow *, const std::string &library, int32_t number, int mode) {
            opened.push_back({library, number, mode});
            return 1;
        });
    }
    void TearDown() override {
        SetRequestServerCall(nullptr);
        SetOpenRecordHandler(nullptr);
        SetLocateListRunner(nullptr);
        WriteProgramSetting("Locate", "MergeRecord", nullptr);
        tree->Destroy();
        tree.reset();
        panes.reset();
        main.Destroy();
        DialogsServerTest::TearDown();
    }
    RecordDocument *Open(int32_t number) {
        if (!panes->OpenDocument(4, "", "L-BIB", number)) return nullptr;
        return panes->Records().back().get();
    }
    // The locate dialog's steps: the one base located, ShowRec, the first record of the record
    // display chosen.
    void LocateAndChooseFirst() {
        driver->OnNextModal([](UiTestDriver &d) {
            d.Press(IDOK);
            d.OnNextModal([](UiTestDriver &shown) {
                if (shown.Control(ShowDocFull::kSelect) != nullptr) {
                    shown.Press(ShowDocFull::kSelect);
                    return;
                }
                shown.OnNextModal([](UiTestDriver &full) { full.Press(ShowDocFull::kSelect); });
                shown.Press(ShowDocShort::kSelect);
            });
            d.Press(LocateList::kShowRec);
        });
    }
    // The requests sent since `from` that carry the text.
    static int CallsWith(size_t from, const std::string &text) {
        int n = 0;
        for (size_t i = from; i < g_sent.size(); ++i)
            if (g_sent[i].find(text) != std::string::npos) ++n;
        return n;
    }
    static size_t CallCount() { return g_sent.size(); }

    UiFrameWindow main;
    std::unique_ptr<EditorPaneStack> panes;
    std::unique_ptr<OpenRecordTree> tree;
    std::vector<OpenRecordCall> opened;
};

// One record chosen: "N" (and no setting) opens it; "Y" merges it without a question, "Q"
// asks and merges on Yes, opens it on No. A merge appends the found record's lines, runs the fix
// routine LOCAT and leaves the record changed, its local file written.
TEST_F(EditorLocateServer, OneChosenRecordOpenedOrMergedByTheSetting) {
    struct Case {
        const char *setting;
        int answer;  // the question's button, 0 when none is asked
        bool merged;
    };
    const Case cases[] = {{nullptr, 0, false}, {"N", 0, false}, {"Y", 0, true},
                          {"Q", IDYES, true},  {"Q", IDNO, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "(none)") + " " + std::to_string(c.answer));
        WriteProgramSetting("Locate", "MergeRecord", c.setting);
        opened.clear();
        RecordDocument *record = Open(1);
        ASSERT_NE(record, nullptr) << LastRequestResult.error_text;
        const int lines = record->LineCount();
        std::vector<std::u16string> before;
        for (int i = 0; i < lines; ++i) before.push_back(record->Line(i));
        const size_t from = CallCount();
        LocateAndChooseFirst();
        if (c.answer) driver->ExpectBox("Add the fields of the record found", c.answer);
        app->Send(panes->GetActiveEditor(), UI_COMMAND, RecordEditor::kLocate, 0);
        EXPECT_TRUE(driver->Unexpected().empty());
        if (c.merged) {
            EXPECT_TRUE(opened.empty());
            ASSERT_GT(record->LineCount(), lines);
            // Server's fix routine gives the record back in its field order: every old line is
            // still there.
            std::vector<std::u16string> after;
            for (int i = 0; i < record->LineCount(); ++i) after.push_back(record->Line(i));
            for (const std::u16string &line : before)
                EXPECT_NE(std::find(after.begin(), after.end(), line), after.end());
            EXPECT_EQ(CallsWith(from, "FIX  LOCAT"), 1) << "the fix routine ran once";
            EXPECT_EQ(record->IsSaved(), 0);
            std::ifstream local(record->LocalPath());
            EXPECT_TRUE(local.good());
        } else {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].library, "L-BIB");
            EXPECT_GT(opened[0].number, 0);
            EXPECT_EQ(opened[0].mode, 4);
            EXPECT_EQ(record->LineCount(), lines);
            EXPECT_EQ(CallsWith(from, "LOCAT"), 0);
        }
        record->savedFlag = true;  // closed without the question
        ASSERT_EQ(tree->CloseRecordItem(record, true), 1);
    }
}

// Two chosen records are opened, each in an editor of its own, whatever MergeRecord says, and
// nothing is asked.
TEST_F(EditorLocateServer, TwoChosenRecordsAreOpenedWhateverTheSetting) {
    std::string file;
    int32_t number = -1;
    SetLocateListRunner([&](UiWindow *, const std::string &, std::string *located, int32_t n,
                            const Z00Record *packed, const std::string &locateFile, int32_t *chosen,
                            int32_t *count, bool fullOnly) {
        EXPECT_NE(packed, nullptr);
        EXPECT_TRUE(fullOnly);
        file = locateFile;
        number = n;
        *located = "L-BIB";
        chosen[0] = 2;
        chosen[1] = 3;
        *count = 2;
        return IDOK;
    });
    RecordDocument *record = Open(1);
    ASSERT_NE(record, nullptr) << LastRequestResult.error_text;
    const int lines = record->LineCount();
    for (const char *setting : {"N", "Y", "Q"}) {
        SCOPED_TRACE(setting);
        WriteProgramSetting("Locate", "MergeRecord", setting);
        opened.clear();
        app->Send(panes->GetActiveEditor(), UI_COMMAND, RecordEditor::kLocate, 0);
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[0].number, 2);
        EXPECT_EQ(opened[1].number, 3);
        EXPECT_EQ(opened[1].library, "L-BIB");
        EXPECT_EQ(opened[1].mode, 4);
        EXPECT_EQ(record->LineCount(), lines);
        EXPECT_TRUE(driver->Boxes().empty());
    }
    EXPECT_EQ(number, 0) << "the packed record is located";
    EXPECT_EQ(file, BuildDataProgramPath({"libs", "L-BIB", "locate.dat"}));
}

// The record's library code names the folder of the locate definition file only when it is
// made of letters, digits, "-" and "_": another code passes no file (the dialog's default), even
// where a file of that path exists.
TEST_F(EditorLocateServer, OnlyAPlainLibraryCodeNamesTheLocateFolder) {
    std::ofstream(BuildDataProgramPath({"locate.dat"})) << "outside\n";
    std::vector<std::string> files;
    SetLocateListRunner([&](UiWindow *, const std::string &, std::string *, int32_t, const Z00Record *,
                            const std::string &locateFile, int32_t *, int32_t *, bool) {
        files.push_back(locateFile);
        return IDCANCEL;
    });
    RecordDocument *record = Open(1);
    ASSERT_NE(record, nullptr) << LastRequestResult.error_text;
    const std::string own = record->libraryCode;
    for (const char *code : {"L-BIB", "..", "L/../..", "L-XYZ"}) {
        record->libraryCode = code;
        app->Send(panes->GetActiveEditor(), UI_COMMAND, RecordEditor::kLocate, 0);
    }
    record->libraryCode = own;
    EXPECT_EQ(files, (std::vector<std::string>{BuildDataProgramPath({"libs", "L-BIB", "locate.dat"}), "", "",
                                               ""}));
}

// Cancel in the locate dialog, or OK without a record, changes nothing and opens nothing.
TEST_F(EditorLocateServer, CancelOpensAndMergesNothing) {
    WriteProgramSetting("Locate", "MergeRecord", "Y");
    RecordDocument *record = Open(1);
    ASSERT_NE(record, nullptr) << LastRequestResult.error_text;
    const int lines = record->LineCount();
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    app->Send(panes->GetActiveEditor(), UI_COMMAND, RecordEditor::kLocate, 0);
    SetLocateListRunner([](UiWindow *, const std::string &, std::string *, int32_t, const Z00Record *,
                           const std::string &, int32_t *, int32_t *count, bool) {
        *count = 0;
        return IDOK;
    });
    app->Send(panes->GetActiveEditor(), UI_COMMAND, RecordEditor::kLocate, 0);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(record->LineCount(), lines);
    EXPECT_EQ(record->IsSaved(), 1);
}

// OBJECT opens the digital object dialog of the record (C9017 GET): closed without a change it
// refreshes no tree; after the demo object of title 4 was deleted the navigation tree is built
// again once.
TEST_F(EditorLocateServer, ObjectRefreshesTheTreesOnlyAfterAChange) {
    RecordDocument *record = Open(4);
    ASSERT_NE(record, nullptr) << LastRequestResult.error_text;
    tree->SelectRecord(record);
    const int refreshes = tree->NavigationRefreshes();
    bool shown = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        shown = d.Control(ObjectBrowse::kBrowse) != nullptr;
        d.Press(IDCANCEL);
    });
    const size_t from = CallCount();
    app->Send(panes->GetActiveEditor(), UI_COMMAND, RecordEditor::kObject, 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(CallsWith(from, "C9017"), 1);
    EXPECT_EQ(tree->NavigationRefreshes(), refreshes);

    driver->OnNextModal([&](UiTestDriver &d) {
        d.ExpectBox("Delete the digital object", IDYES);
        d.Press(ObjectBrowse::kDelete);
        UiWindow *dialog = d.Control(ObjectBrowse::kOk)->Parent();
        app->Send(dialog, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
    });
    app->Send(panes->GetActiveEditor(), UI_COMMAND, RecordEditor::kObject, 0);
    EXPECT_EQ(tree->NavigationRefreshes(), refreshes + 1);
    EXPECT_TRUE(driver->Unexpected().empty());
}

} // namespace
