// The record document's exchanges against the real Server on the demo runtime, as the demo
// cataloguer: a demo title opened, checked, stored through the check dialog's stand-in (and
// refused by Server after storing anyway), sorted and run through a fix routine; its title text
// and cataloguing status.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/request_base.h"
#include "client/text/text_resources.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
LibraryDirectory *directory = nullptr;
const char *kLibrary = "L-BIB";

std::u16string Field(const char *tag5, char code, const std::u16string &text) {
    std::u16string line(1, u'L');
    line += WidenBytes(tag5);
    line += char16_t(code);
    return line + text;
}

int FindTag(const RecordDocument &doc, const char16_t *tag5) {
    for (int i = 0; i < doc.LineCount(); ++i)
        if (doc.Line(i).compare(1, 5, tag5) == 0) return i;
    return -1;
}

class RecordServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_registrar_record_", true));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 2)) << fixture.Errors();
        directory = fixture.LogIn(2, "CATALOGUER", "DEMO-CAT");
        // Registrar works on line: its settings would otherwise keep every request at home.
        ASSERT_EQ(WriteProgramSetting("OffLine", "OffLine", "N"), 1);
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
        SetCurrentRegistrarSettings(&settings);
        CheckDocErrorsStandIn() = {};
    }
    void TearDown() override {
        SetCurrentRegistrarSettings(nullptr);
        SetCurrentTextResources(nullptr);
    }

    UiApp app{std::make_unique<HeadlessBackend>()};
    UiTestDriver driver{app};
    TextResources texts;
    RegistrarSettings settings;
};

TEST_F(RecordServer, OpenADemoTitleAndItsTitleText) {
    RecordDocument doc;
    ASSERT_EQ(doc.OpenFromServer(kLibrary, 1), 1)
        << LastRequestResult.error_code << " " << LastRequestResult.error_text;
    EXPECT_EQ(doc.documentNumber, 1);
    EXPECT_EQ(doc.libraryCode, kLibrary);
    EXPECT_FALSE(doc.lockedFlag);
    EXPECT_FALSE(doc.titleText.empty());
    EXPECT_EQ(doc.localFileName.rfind("NEW", 0), 0u);
    ASSERT_GT(doc.LineCount(), 1);
    EXPECT_EQ(doc.Line(0).substr(1, 3), u"LDR");
    const int title = FindTag(doc, u"24510") >= 0 ? FindTag(doc, u"24510") : FindTag(doc, u"24500");
    ASSERT_GE(title, 0);
    EXPECT_GT(doc.EntryNumber(title), 0);
    EXPECT_NE(doc.titleText.find(NarrowUnits(doc.Line(title).substr(7, 4))), std::string::npos)
        << doc.titleText;
    for (int i = 0; i < doc.LineCount(); ++i) {
        EXPECT_NE(doc.Line(i).compare(1, 5, u"SYSID"), 0);
        EXPECT_NE(doc.Line(i).substr(7), u"");
    }

    // The stored record's bar text comes back; a record not stored keeps its local title.
    const std::string bar = doc.titleText;
    doc.titleText = "changed";
    doc.RefreshTitleBar();
    EXPECT_EQ(doc.titleText, bar);
    doc.documentNumber = 999999;
    doc.titleText = "kept";
    doc.RefreshTitleBar();
    EXPECT_EQ(doc.titleText, "kept");

    // A number that is not stored: the server's message, nothing opened.
    RecordDocument none;
    driver.ExpectBox("", IDOK);
    EXPECT_EQ(none.OpenFromServer(kLibrary, 999999), 0);
    EXPECT_EQ(none.LineCount(), 0);
    EXPECT_TRUE(driver.Unexpected().empty());
}

// The lines of the check window name the entry of a message's field.
std::string LineNaming(const RequestC0209 &messages, const std::string &text) {
    for (int i = 0; i < messages.LineCount(); ++i)
        if (std::string(messages.Line(i)).find(text) != std::string::npos) return messages.Line(i);
    return "";
}

TEST_F(RecordServer, CheckRebuildsEntryNumbersTheMessagesName) {
    RecordDocument doc;
    ASSERT_EQ(doc.OpenFromServer(kLibrary, 1), 1);
    // A tag the catalogue does not define and a note at the end: lines of the editor, entry
    // number 0.
    doc.InsertLine(Field("999  ", 'a', u"odd"), doc.LineCount());
    doc.InsertLine(Field("500  ", 'a', u" note"), doc.LineCount());
    const int added = doc.LineCount() - 2;
    ASSERT_EQ(doc.EntryNumber(added), 0);
    doc.cursorLine = added;
    doc.cursorColumn = 8;
    ASSERT_EQ(doc.CheckRecord(), 1);
    EXPECT_EQ(doc.cursorLine, added); // the cursor kept
    EXPECT_EQ(doc.cursorColumn, 8);
    ASSERT_EQ(FindTag(doc, u"999  "), added);
    // Entry numbers now count every entry sent: the CAT entries, FMT, then the fields.
    EXPECT_EQ(doc.EntryNumber(0), doc.CatCount() + 2);
    int fields = 0;
    for (int i = 0; i < added; ++i) fields += RecordDocument::IsContinuation(doc.Line(i)) ? 0 : 1;
    const int32_t entry = doc.CatCount() + 2 + fields;
    EXPECT_EQ(doc.EntryNumber(added), entry);
    EXPECT_EQ(doc.EntryNumber(added + 1), entry + 1);
    EXPECT_TRUE(doc.checkShown);
    char position[8];
    std::snprintf(position, sizeof position, "%04d", int(entry));
    const std::string line = LineNaming(doc.checkMessages, "This tag is not defined");
    ASSERT_FALSE(line.empty());
    EXPECT_NE(line.find(position), std::string::npos) << line;

    // At the cursor: the check of the cursor's field, its message count.
    const int messages = doc.CheckAtCursor();
    EXPECT_GT(messages, 0);
    EXPECT_EQ(messages, RequestC0203::Instance()->NumberCount());
    EXPECT_NE(LineNaming(doc.checkMessages, "This tag is not defined").find(position),
              std::string::npos);
    EXPECT_TRUE(driver.Unexpected().empty());
}

TEST_F(RecordServer, StoreThroughTheCheckDialogStandIn) {
    RecordDocument doc;
    ASSERT_EQ(doc.OpenFromServer(kLibrary, 2), 1);
    doc.InsertLine(Field("020  ", 'a', u"123"), doc.LineCount());
    doc.savedFlag = false;
    const int lines = doc.LineCount();

    // Cancel: not stored, the record as the server returned it, the saved flag kept.
    CheckDocErrorsStandIn().answer = 2;
    EXPECT_EQ(doc.UpdateOnServer(), 2);
    EXPECT_FALSE(doc.savedFlag);
    EXPECT_TRUE(doc.checkShown);
    ASSERT_EQ(CheckDocErrorsStandIn().calls.size(), 1u);
    EXPECT_EQ(CheckDocErrorsStandIn().calls[0].library, kLibrary);
    EXPECT_FALSE(CheckDocErrorsStandIn().calls[0].numbers.empty());
    EXPECT_GE(FindTag(doc, u"020  "), 0);
    EXPECT_TRUE(doc.localCopyFlag);
    RecordDocument stored;
    ASSERT_EQ(stored.OpenFromServer(kLibrary, 2), 1);
    EXPECT_LT(FindTag(stored, u"020  "), 0);

    // OK: stored with UPDATE; the saved flag set, the check lines gone.
    CheckDocErrorsStandIn().answer = 1;
    EXPECT_EQ(doc.UpdateOnServer(), 1);
    EXPECT_TRUE(doc.savedFlag);
    EXPECT_FALSE(doc.checkShown);
    EXPECT_EQ(doc.checkMessages.LineCount(), 0);
    EXPECT_EQ(doc.documentNumber, 2);
    EXPECT_GE(doc.LineCount(), lines);
    RecordDocument again;
    ASSERT_EQ(again.OpenFromServer(kLibrary, 2), 1);
    ASSERT_GE(FindTag(again, u"020  "), 0);
    EXPECT_EQ(again.Line(FindTag(again, u"020  ")).substr(7), u"123");
    EXPECT_EQ(CheckDocErrorsStandIn().calls.size(), 2u);
    EXPECT_TRUE(driver.Unexpected().empty());
}

// Storing anyway sends UPDATE without the check. Server stores nothing while that check still
// finds an error (a tag the catalogue does not define): the store answers 2, not stored, with
// the messages of that reply shown and the record as it was sent.
TEST_F(RecordServer, AStoreAnywayServerRefusesIsNoSuccess) {
    RecordDocument doc;
    ASSERT_EQ(doc.OpenFromServer(kLibrary, 3), 1);
    doc.InsertLine(Field("999  ", 'a', u"odd"), doc.LineCount());
    doc.savedFlag = false;
    CheckDocErrorsStandIn().answer = 1;
    EXPECT_EQ(doc.UpdateOnServer(), 2);
    EXPECT_FALSE(doc.savedFlag);
    EXPECT_TRUE(doc.checkShown);
    ASSERT_EQ(CheckDocErrorsStandIn().calls.size(), 1u);
    const RequestC0203 &update = *RequestC0203::Instance();
    EXPECT_EQ(std::vector<int32_t>(update.Numbers(), update.Numbers() + update.NumberCount()),
              (std::vector<int32_t>{141}));
    EXPECT_FALSE(LineNaming(doc.checkMessages, "This tag is not defined").empty());
    EXPECT_GE(FindTag(doc, u"999  "), 0);
    EXPECT_EQ(doc.documentNumber, 3);
    RecordDocument stored;
    ASSERT_EQ(stored.OpenFromServer(kLibrary, 3), 1);
    EXPECT_LT(FindTag(stored, u"999  "), 0);
    EXPECT_TRUE(driver.Unexpected().empty());
}

TEST_F(RecordServer, SortAndFixReplaceTheLines) {
    RecordDocument doc;
    ASSERT_EQ(doc.OpenFromServer(kLibrary, 3), 1);
    // A field out of order and one without text; the cataloguing source removed.
    doc.InsertLine(Field("100  ", 'a', u"Zed, A."), doc.LineCount());
    doc.InsertLine(Field("590  ", 'a', u" "), doc.LineCount());
    for (int at = FindTag(doc, u"040  "); at >= 0; at = FindTag(doc, u"040  ")) doc.RemoveLine(at);

    ASSERT_EQ(doc.SortRecord(), 1);
    int author = FindTag(doc, u"100  "), title = FindTag(doc, u"24510") >= 0 ? FindTag(doc, u"24510")
                                                                        : FindTag(doc, u"24500");
    ASSERT_GE(author, 0);
    ASSERT_GE(title, 0);
    EXPECT_LT(author, title);
    EXPECT_GE(FindTag(doc, u"590  "), 0);
    ASSERT_EQ(doc.SortRecordTrimmed(), 1);
    EXPECT_LT(FindTag(doc, u"100  "), FindTag(doc, u"24510") >= 0 ? FindTag(doc, u"24510")
                                                                 : FindTag(doc, u"24500"));

    // The fix routine completes the record with the library's cataloguing source.
    doc.libraryCode = kLibrary;
    ASSERT_EQ(doc.FixRecord("COMPL"), 1);
    const int source = FindTag(doc, u"040  ");
    ASSERT_GE(source, 0);
    EXPECT_EQ(doc.Line(source).substr(6), u"aKORV");
    EXPECT_EQ(doc.libraryCode, kLibrary); // the reply's library
    EXPECT_FALSE(doc.checkShown);

    EXPECT_GE(doc.CheckCataloguing(), 0);
    EXPECT_TRUE(driver.Unexpected().empty());
}

// A print text with a server format: the record printed by Server's form, the print file
// fetched and printed on the "DocPrint" row's queue, its PDF holding the title.
TEST_F(RecordServer, PrintWithAServerFormatReachesTheQueue) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("records")) << cups.Errors();
    CupsDeskPrinting desk(cups, "records", "DocPrint");
    ASSERT_TRUE(desk.Ready());
    PrintUtility utility;
    utility.SetLibraryDirectory(directory);
    SetRecordPrintUtility(&utility);
    RecordDocument doc;
    ASSERT_EQ(doc.OpenFromServer(kLibrary, 1), 1);
    const int title = FindTag(doc, u"24510") >= 0 ? FindTag(doc, u"24510") : FindTag(doc, u"24500");
    ASSERT_GE(title, 0);
    const std::string words = NarrowUnits(doc.Line(title).substr(7, 8));
    EXPECT_EQ(doc.Print("P,001"), 1);
    SetRecordPrintUtility(nullptr);
    EXPECT_EQ(desk.Windows(), 1);
    const std::string text = desk.PdfText(words);
    EXPECT_NE(text.find(words), std::string::npos) << text << cups.Errors();
    EXPECT_TRUE(driver.Unexpected().empty());
}

} // namespace
