// The quick cataloguing form of CATALOG_ITEM headless against the real Server on the demo
// runtime: the choice of the catalogue library, the brief-record rows of Server's form, a
// required entry refused at its row, the title and item written and handed to the item bar,
// the saved defaults, and what Cancel deletes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "apps/lender/desk/catalog_doc.h"
#include "apps/lender/desk/item_defaults.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/request_base.h"
#include "client/requests/tests/request_support.h"
#include "client/shared/fast_catalogue.h"
#include "client/transport/library_directory.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/test_driver.h"

namespace {

ClientServerFixture server;
const char *const kDesk = "L-PAT";
// The demo's brief form: five entries, the second (245$a) required.
constexpr int kEntries = 5, kTitleRow = 1;

// The server calls of the code so far (the log names the code, not the action).
size_t Calls(const char *code) {
    LibraryDirectory *directory = RequestDirectory();
    if (!directory) return 0;
    const TransactionLog &log = directory->Transactions();
    size_t n = 0;
    for (size_t i = 0; i < log.Count(); ++i)
        if (log.GetLine(i)->compare(17, 5, code) == 0) ++n;
    return n;
}

// The action of the last C0402 sent.
std::string LastAction() {
    std::string action = RequestC0402::Instance()->Record().Header().action;
    while (!action.empty() && action.back() == ' ') action.pop_back();
    return action;
}

int32_t Found(const char *barcode) {
    RequestResult r;
    RequestC0461::Instance()->ByBarcode(r, kDesk, barcode);
    return r.error_code == 0 ? RequestC0461::Instance()->DocNumber() : 0;
}

// A brief form as Server would answer GET: twelve entries, the first hidden, the second
// required, the last two past the form's ten rows; or the reply refused with error at position.
std::string FormReply(int error = 0, int position = 0) {
    static C0402Message m{};
    IFC_IniC0402(&m);
    ServerHeader(m.header, "C0402", error);
    m.header.error_control_id = position;
    if (error != 0) std::snprintf(m.header.error_text, sizeof m.header.error_text, "%s", "Entry refused");
    m.no_form_lines = error != 0 ? 0 : 12;
    for (int i = 0; i < m.no_form_lines; ++i) {
        C0402Message::FormLinesEntry &e = m.form_lines[i];
        std::snprintf(e.record_type, sizeof e.record_type, "%s", "BIB");
        std::snprintf(e.optional, sizeof e.optional, "%s", i == 0 ? "H" : i == 1 ? "N" : "Y");
        std::snprintf(e.tag, sizeof e.tag, "%d", 500 + i);
        std::snprintf(e.subfield, sizeof e.subfield, "%s", "a");
        std::snprintf(e.label, sizeof e.label, i == 0 ? "Hidden text" : "Entry %d", i);
        if (i >= CatalogDoc::kRows) std::snprintf(e.data, sizeof e.data, "As given %d", i);
    }
    return Written(m, IFC_PutC0402);
}

// A request as Server's codec reads it.
C0402Message Sent(const std::string &bytes) {
    static C0402Message m{};
    IFC_IniC0402(&m);
    std::vector<char> buffer(bytes.begin(), bytes.end());
    buffer.resize(buffer.size() + 20000, ' ');
    char *cursor = buffer.data();
    int32_t remaining = static_cast<int32_t>(bytes.size());
    IfcWindow w = IFC_OpenWindow(cursor, remaining);
    IFC_GetC0402(remaining, cursor, &m);
    IFC_CloseWindow(w);
    return m;
}

bool IsForm(UiTestDriver &d) { return d.Control(CatalogDoc::kSaveDef) != nullptr; }

// Alt with the screen's digit, as the desk switches screens.
void ToScreen(UiTestDriver &, int screen) {
    UiApp *ui = CurrentUi();
    UiKey key;
    key.vk = key.ch = char32_t('1' + screen);
    key.modifiers = UI_MOD_ALT;
    ui->SetModifiers(UI_MOD_ALT);
    ui->KeyDown(key);
    ui->SetModifiers(0);
    ui->RunUntilIdle();
}

class CatalogDocTest : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("catalogdoc");
        ASSERT_TRUE(server.Make("kv_lender_catdoc_", true, nullptr));
        ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
        AddLibraryLine("Demo patrons", kDesk, server.Address());
        InstallLenderClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemoveLenderClientFiles();
    }

protected:
    void TearDown() override {
        std::remove(ItemDefaultsPath().c_str());
        LenderFrameTest::TearDown();
    }
    bool StartAtDesk() {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        return frame->Context().library == kDesk;
    }
    // The item's fields the desk fills on screen 1, then back to the title rows.
    static void FillItem(UiTestDriver &d, const char *barcode) {
        ToScreen(d, 1);
        d.TypeInto(CatalogDoc::kBarcode, barcode);
        d.TypeInto(CatalogDoc::kStatus, "01");
        ToScreen(d, 0);
    }
};

// No linked library: "LibListEmpty" and no request; one linked code opens the form at once;
// several ask, and a cancelled choice opens nothing.
TEST_F(CatalogDocTest, CatalogueLibraryChosenFromTheLinkedCodes) {
    ASSERT_TRUE(StartAtDesk());
    LenderContext &c = frame->Context();
    const size_t gets = Calls("C0402");
    c.linked.clear();
    driver->ExpectBox("no catalogue library", IDOK);
    EXPECT_EQ(RunCatalogDoc(frame.get(), nullptr, nullptr), 2);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(Calls("C0402"), gets);

    c.linked = {kDesk};
    int forms = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        forms += IsForm(d);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(RunCatalogDoc(frame.get(), nullptr, nullptr), 2);
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(Calls("C0402"), gets + 1);

    c.linked = {"L-BIB", kDesk};
    int choices = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        ++choices;
        EXPECT_FALSE(IsForm(d));
        EXPECT_EQ(d.ListLines(BibLibraryDlg::kList).size(), 2u);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(RunCatalogDoc(frame.get(), nullptr, nullptr), 2);
    EXPECT_EQ(choices, 1);
    EXPECT_EQ(Calls("C0402"), gets + 1) << "a cancelled choice opens no form";

    forms = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        d.ClickListLine(BibLibraryDlg::kList, 1);
        d.OnNextModal([&](UiTestDriver &f) {
            forms += IsForm(f);
            f.Press(IDCANCEL);
        });
        d.Press(IDOK);
    });
    EXPECT_EQ(RunCatalogDoc(frame.get(), nullptr, nullptr), 2);
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(Calls("C0402"), gets + 2);
    EXPECT_STREQ(RequestC0402::Instance()->Record().Msg().spare_1, kDesk) << "the library chosen, not the first";
}

// The rows of Server's brief form: its entries shown with their texts and read-only fields, the
// rows past them hidden; the open date and the circulation note of GET on screen 1.
TEST_F(CatalogDocTest, RowsOfTheBriefForm) {
    ASSERT_TRUE(StartAtDesk());
    CatalogDoc form(frame.get(), kDesk, nullptr, nullptr);
    ASSERT_EQ(form.StartStatus(), 0);
    driver->RunModal(form, frame.get(), [&](UiTestDriver &d) {
        const C0402Message &m = form.Run().Record().Msg();
        ASSERT_EQ(m.no_form_lines, kEntries);
        for (int row = 0; row < CatalogDoc::kRows; ++row) {
            for (int id : {CatalogDoc::kLabels[row], CatalogDoc::kCodes[row], CatalogDoc::kValues[row]})
                EXPECT_EQ(d.Control(id)->Visible(), row < kEntries) << row << " " << id;
        }
        EXPECT_EQ(d.Text(CatalogDoc::kCodes[kTitleRow]), "245");
        EXPECT_EQ(d.Text(CatalogDoc::kSubfields[kTitleRow]), "a");
        EXPECT_FALSE(d.Text(CatalogDoc::kLabels[kTitleRow]).empty());
        d.TypeInto(CatalogDoc::kCodes[kTitleRow], "9");
        EXPECT_EQ(d.Text(CatalogDoc::kCodes[kTitleRow]), "245") << "the field is read-only";
        EXPECT_FALSE(d.Control(CatalogDoc::kBarcode)->Visible()) << "the item is on screen 1";
        ToScreen(d, 1);
        EXPECT_TRUE(d.Control(CatalogDoc::kBarcode)->Visible());
        EXPECT_FALSE(d.Control(CatalogDoc::kValues[0])->Visible());
        EXPECT_EQ(d.Text(CatalogDoc::kSequence), "000000");
        EXPECT_FALSE(d.Text(CatalogDoc::kNoteLender).empty()) << "Server's default circulation note";
        // The sublibrary typed narrows the lists of the status, the collection and the locations.
        d.Control(CatalogDoc::kSubLibrary)->SetText("");
        d.TypeInto(CatalogDoc::kSubLibrary, "L-PAT  X");
        for (int id : {int(CatalogDoc::kStatus), int(CatalogDoc::kCollection), int(CatalogDoc::kLocation),
                       int(CatalogDoc::kLocation2)}) {
            auto *e = dynamic_cast<AExpandEdit *>(d.Control(id));
            ASSERT_NE(e, nullptr) << id;
            EXPECT_EQ(e->Filter(), "L-PAT") << id;
        }
        d.Press(IDCANCEL);
    });
}

// A required entry left empty is refused at its row; written, the title and its item are
// there (C0461 finds the barcode), the confirmation shows them, and CATALOG_ITEM hands the
// barcode to the item bar, which loads the item on the item page.
TEST_F(CatalogDocTest, WrittenItemReachesTheItemBar) {
    ASSERT_TRUE(StartAtDesk());
    frame->Context().linked = {kDesk};
    const char *const barcode = "QC-DOC-1";
    int confirmations = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        ASSERT_TRUE(IsForm(d));
        FillItem(d, barcode);
        ToScreen(d, 1);
        d.Press(IDOK);
        EXPECT_EQ(d.FocusedId(), CatalogDoc::kValues[kTitleRow]) << "the required title's row";
        EXPECT_TRUE(d.Control(CatalogDoc::kValues[kTitleRow])->Visible()) << "its screen shown";
        EXPECT_TRUE(d.Control(CatalogDoc::kMessage)->Visible());
        EXPECT_EQ(Found(barcode), 0);
        d.TypeInto(CatalogDoc::kValues[kTitleRow], "Counter copy");
        d.OnNextModal([&](UiTestDriver &k) {
            ++confirmations;
            EXPECT_EQ(k.Text(ItemFormConfirm::kBarcode), barcode);
            const std::string doc = k.Text(ItemFormConfirm::kDocNumber);
            EXPECT_EQ(doc.size(), 9u);
            EXPECT_EQ(std::atol(doc.c_str()), long(Found(barcode)));
            EXPECT_EQ(k.Text(ItemFormConfirm::kSequence).size(), 6u);
            auto *list = dynamic_cast<AListBox *>(k.Control(ItemFormConfirm::kList));
            ASSERT_NE(list, nullptr);
            EXPECT_FALSE(list->CaptionLine().empty());
            // Server's lines of the new record: the first as the caption, the title below.
            ASSERT_GE(list->Count(), 1);
            std::string line;
            list->GetLine(&line, 0);
            EXPECT_NE(line.find("Counter copy"), std::string::npos) << line;
            k.Press(IDOK);
        });
        d.Press(IDOK);
    });
    Send(LenderMainFrame::kCmdCatalogItem);
    EXPECT_EQ(confirmations, 1);
    ASSERT_NE(Found(barcode), 0);
    EXPECT_EQ(frame->CurrentPage(), LenderMainFrame::kItemPage);
    EXPECT_EQ(frame->Context().itemBarcode, barcode);
    EXPECT_EQ(frame->Context().docNumber, Found(barcode));
}

// Cancel before any WRITE sends no DELETE and CATALOG_ITEM leaves the focus in the item bar;
// after a WRITE and a cancelled confirmation, a second OK replaces the record and Cancel
// deletes that one and nothing else.
TEST_F(CatalogDocTest, CancelDeletesOnlyTheRecordOfTheForm) {
    ASSERT_TRUE(StartAtDesk());
    frame->Context().linked = {kDesk};
    size_t calls = Calls("C0402");
    driver->OnNextModal([&](UiTestDriver &d) { d.Press(IDCANCEL); });
    Send(LenderMainFrame::kCmdCatalogItem);
    EXPECT_EQ(Calls("C0402"), calls + 1) << "the GET only";
    EXPECT_EQ(LastAction(), "GET");
    EXPECT_EQ(app->Focus(), frame->ItemBar().Edit());

    // A title of another run that must stay.
    CatalogRun other(kDesk, kDesk);
    RequestResult r;
    ASSERT_EQ(other.Get(r).error_code, 0) << r.error_text;
    C0402Message &o = other.Record().Msg();
    for (int i = 0; i < o.no_form_lines; ++i)
        if (o.form_lines[i].optional[0] == 'N') std::snprintf(o.form_lines[i].data, 101, "%s", "Other copy");
    std::snprintf(o.item_status, sizeof o.item_status, "%s", "01");
    std::snprintf(o.barcode, sizeof o.barcode, "%s", "QC-DOC-OTHER");
    ASSERT_EQ(other.Write(r).error_code, 0) << r.error_text;
    calls = Calls("C0402");

    driver->OnNextModal([&](UiTestDriver &d) {
        FillItem(d, "QC-DOC-2");
        d.TypeInto(CatalogDoc::kValues[kTitleRow], "Kept for a moment");
        d.OnNextModal([](UiTestDriver &k) { k.Press(IDCANCEL); });
        d.Press(IDOK);
        EXPECT_NE(Found("QC-DOC-2"), 0) << "written and left by the cancelled confirmation";
        ToScreen(d, 1);
        d.TypeInto(CatalogDoc::kBarcode, "X");  // QC-DOC-2X
        ToScreen(d, 0);
        d.OnNextModal([](UiTestDriver &k) { k.Press(IDCANCEL); });
        d.Press(IDOK);
        EXPECT_EQ(Found("QC-DOC-2"), 0) << "the second OK replaced the first record";
        EXPECT_NE(Found("QC-DOC-2X"), 0);
        d.Press(IDCANCEL);
    });
    Send(LenderMainFrame::kCmdCatalogItem);
    // GET, WRITE, then DELETE and WRITE for the second OK, DELETE for Cancel.
    EXPECT_EQ(Calls("C0402"), calls + 5);
    EXPECT_EQ(LastAction(), "DELETE");
    EXPECT_EQ(Found("QC-DOC-2X"), 0);
    EXPECT_EQ(Found("QC-DOC-OTHER"), other.WrittenDoc());
    EXPECT_TRUE(frame->Context().itemBarcode.empty());
}

// SaveDef keeps the item values after "SaveItemDefConfirmation" (a "no" writes nothing); the next
// form takes the seven kept ones only, and the file holds no password.
TEST_F(CatalogDocTest, SavedDefaultsFillTheNextForm) {
    ASSERT_TRUE(StartAtDesk());
    const std::string path = ItemDefaultsPath();
    std::remove(path.c_str());
    struct Field {
        int id;
        const char *value;
        bool kept;
    } fields[] = {
        {CatalogDoc::kSubLibrary, "L-PAT", true},  {CatalogDoc::kMaterial, "BOOK", true},
        {CatalogDoc::kStatus, "02", true},         {CatalogDoc::kCollection, "REF", true},
        {CatalogDoc::kLocation, "Shelf 9", true},  {CatalogDoc::kDescription, "Spare copy", true},
        {CatalogDoc::kProcessStatus, "NW", true},  {CatalogDoc::kBarcode, "QC-NOT-KEPT", false},
        {CatalogDoc::kNoteOpac, "Public", false},  {CatalogDoc::kNoteInternal, "Internal", false},
        {CatalogDoc::kLocationType, "1", false},   {CatalogDoc::kLocationType2, "2", false},
        {CatalogDoc::kLocation2, "Annex", false},
    };
    {
        CatalogDoc form(frame.get(), kDesk, nullptr, nullptr);
        ASSERT_EQ(form.StartStatus(), 0);
        driver->RunModal(form, frame.get(), [&](UiTestDriver &d) {
            ToScreen(d, 1);
            for (const Field &f : fields) {
                d.Control(f.id)->SetText("");
                d.TypeInto(f.id, f.value);
            }
            // A folder in the way of the file: told with its path, the form stays.
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
            d.ExpectBox("item values as the defaults of new items", IDYES);
            d.ExpectBox(path, IDOK);
            d.Press(CatalogDoc::kSaveDef);
            EXPECT_TRUE(d.Unmet().empty());
            ASSERT_EQ(::rmdir(path.c_str()), 0);
            d.ExpectBox("default", IDNO);
            d.Press(CatalogDoc::kSaveDef);
            struct stat st {};
            EXPECT_NE(::stat(path.c_str(), &st), 0) << "a no writes nothing";
            d.ExpectBox("default", IDYES);
            d.Press(CatalogDoc::kSaveDef);
            EXPECT_TRUE(d.Unmet().empty());
            d.Press(IDCANCEL);
        });
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, kRecordSizeC0402);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string content(static_cast<size_t>(kRecordSizeC0402), '\0');
    EXPECT_EQ(std::fread(content.data(), 1, content.size(), file), content.size());
    std::fclose(file);
    EXPECT_NE(content.find("**********"), std::string::npos);
    EXPECT_EQ(content.find("DEMO-DESK"), std::string::npos) << "the login's password stays out";

    CatalogDoc next(frame.get(), kDesk, nullptr, nullptr);
    ASSERT_EQ(next.StartStatus(), 0);
    driver->RunModal(next, frame.get(), [&](UiTestDriver &d) {
        ToScreen(d, 1);
        for (const Field &f : fields)
            if (f.kept) EXPECT_EQ(d.Text(f.id), f.value) << f.id;
            else EXPECT_NE(d.Text(f.id), f.value) << f.id;
        d.Press(IDCANCEL);
    });
}

// Over recorded replies: a hidden entry goes back with its own text, entries past the ten rows
// as GET gave them; a refused entry is told at its row and a Cancel without a WRITE sends
// nothing; a refused GET opens no form.
TEST_F(CatalogDocTest, EntriesGoBackAsGivenAndRefusalsAreTold) {
    ASSERT_TRUE(StartAtDesk());
    frame->Context().linked = {kDesk};
    InstallRecordedCall();
    RecordedReplies().push_back(FormReply());
    RecordedReplies().push_back(FormReply(20, 3));  // the third entry's row
    int forms = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        ++forms;
        for (int id : {CatalogDoc::kLabels[0], CatalogDoc::kCodes[0], CatalogDoc::kValues[0]})
            EXPECT_FALSE(d.Control(id)->Visible()) << id;
        for (int row = 1; row < CatalogDoc::kRows; ++row) EXPECT_TRUE(d.Control(CatalogDoc::kValues[row])->Visible());
        EXPECT_EQ(d.Text(CatalogDoc::kLabels[9]), "Entry 9");
        d.TypeInto(CatalogDoc::kValues[1], "Typed title");
        d.TypeInto(CatalogDoc::kValues[9], "Row nine");
        d.Press(IDOK);
        EXPECT_EQ(d.FocusedId(), CatalogDoc::kValues[2]);
        EXPECT_EQ(d.Text(CatalogDoc::kMessage), "Entry refused");
        d.Press(IDCANCEL);
    });
    Send(LenderMainFrame::kCmdCatalogItem);
    EXPECT_EQ(forms, 1);
    RecordedReplies().push_back(FormReply(13));
    driver->ExpectBox("Entry refused", IDOK);
    EXPECT_EQ(RunCatalogDoc(frame.get(), nullptr, nullptr), 2);
    EXPECT_TRUE(driver->Unmet().empty());
    UninstallRecordedCall();
    ASSERT_EQ(SentRequests().size(), 3u) << "GET, WRITE and the refused GET: no DELETE";
    const C0402Message write = Sent(SentRequests()[1]);
    EXPECT_STREQ(write.header.action, "WRITE");
    ASSERT_EQ(write.no_form_lines, 12);
    EXPECT_STREQ(write.form_lines[0].data, "Hidden text");
    EXPECT_STREQ(write.form_lines[1].data, "Typed title");
    EXPECT_STREQ(write.form_lines[2].data, "");
    EXPECT_STREQ(write.form_lines[9].data, "Row nine");
    EXPECT_STREQ(write.form_lines[10].data, "As given 10");
    EXPECT_STREQ(write.form_lines[11].data, "As given 11");
}

}  // namespace
