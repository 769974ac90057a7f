// The global and the local patron records on the patron page headless against the real Server
// on the demo runtime, as the desk user DESK: the masked verification, saving with and without
// a reload of the patron, the patron check, the picture uploaded into Server's BorPict folder
// and deleted, the screens; the local records listed, saved, filled with a status's defaults,
// renewed and deleted for patrons with a loan and with holds only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/patron/patron_registration.h"
#include "apps/lender/patron/user_global_info.h"
#include "apps/lender/patron/user_local_info.h"
#include "apps/lender/patron/user_tab_layout.h"
#include "apps/lender/patron/user_tree.h"
#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/frame/login.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/toolbar.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/circulation/circulation_support.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/patron_requests.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
const char *const kDesk = kDeskLibrary;
constexpr int kVkDelete = 0x2E;

// The test's patrons (after the demo's three), in ZB; the plain one also in ZW.
const DeskPatron kPlain{"20009300000004", 4, "Plain", "Petra", kFullRights};
const DeskPatron kLoaner{"20009300000005", 5, "Loaner", "Lars", kFullRights};
const DeskPatron kHolder{"20009300000006", 6, "Holder", "Hanna", kFullRights};
const DeskPatron kRenewer{"20009300000007", 7, "Renewer", "Rolf", kFullRights};

std::string pictures;  // Server's BorPict folder

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PatronRecords : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("patron_records");
        CustomControl::RegisterWindowClass();
        ASSERT_TRUE(server.Make("kv_lender_patron_records_", true));
        DemoRuntime &demo = server.Runtime();
        for (const DeskPatron *p : {&kPlain, &kLoaner, &kHolder, &kRenewer}) AddDeskPatron(demo, *p);
        std::ofstream(demo.dir() + "/records/perms.txt", std::ios::app)
            << "\nSUB ZW\nBOR    $L 000000004\n201 01\n" << kFullRights;
        for (const char *barcode : {"RC-1", "RC-H"}) AddDeskItem(demo, barcode, 11, "01");
        {
            const std::string params = demo.dir() + "/data/sublib_params.txt";
            std::string text = ReadAll(params);
            const std::string line = "01=EXPIRE=+365,FIXBLOCK=0";
            const size_t at = text.find(line);
            ASSERT_NE(at, std::string::npos) << params;
            text.insert(at + line.size(), ",RENEW=+30");
            std::ofstream(params, std::ios::binary | std::ios::trunc) << text;
        }
        // The runtime's BorPict folder, "pictures" of its run folder.
        pictures = demo.dir() + "/run/pictures";
        fs::create_directories(pictures);
        ASSERT_EQ(StartDesk(server, LenderServerSetup(server)), "");
        InstallLenderClientFiles();
        RequestResult out;
        const std::string loaner = DeskPatronId(kLoaner.barcode);
        RequestC0441 &loan = *RequestC0441::Instance();
        loan.ClearOverrides();
        loan.Send(out, kDesk, loaner, "RC-1", true);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        const std::string holder = DeskPatronId(kHolder.barcode);
        RequestC0461 &item = *RequestC0461::Instance();
        item.ByBarcode(out, kDesk, "RC-H");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        RequestC0425 &hold = *RequestC0425::Instance();
        hold.Get(out, kDesk, holder, item.DocNumber(), item.ItemSequence());
        hold.Put(out, kDesk, holder, item.DocNumber(), item.ItemSequence(), true);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        RequestRegistry::DeleteAll();
        WireLenderPatronTab();
    }
    static void TearDownTestSuite() {
        SetPatronPageMakers({});
        RequestRegistry::DeleteAll();
        server.Close();
        RemoveLenderClientFiles();
        CustomControl::UnregisterWindowClass();
    }

protected:
    bool Start(const DeskPatron &p) {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        LenderContext &c = frame->Context();
        return c.library == kDesk && c.LoadPatron(frame.get(), kDesk, p.barcode) == 0 &&
               c.IsPatronLoaded();
    }
    UserTabLayout &Layout() { return dynamic_cast<UserTabLayout &>(frame->Patron()); }
    void Choose(int command) { frame->SelectMainTabPage(LenderMainFrame::kPatronPage, command); }
    UserGlobalInfo &Global() {
        Choose(UserTree::kGlobalInfo);
        auto *view = dynamic_cast<UserGlobalInfo *>(Layout().GlobalInfo());
        EXPECT_NE(view, nullptr);
        driver->ActIn(*view);
        return *view;
    }
    UserLocalInfo &Local() {
        Choose(UserTree::kLocalInfo);
        auto *view = dynamic_cast<UserLocalInfo *>(Layout().LocalInfo());
        EXPECT_NE(view, nullptr);
        return *view;
    }
    UserLocalExpand &Expand() { return *dynamic_cast<UserLocalExpand *>(Layout().LocalExpand()); }
    static void Retype(UiWindow *edit, const std::string &text) { edit->SetText(text); }
    // The stored local record of the sublibrary, read past the views.
    C0439Message Stored(const std::string &sublibrary) {
        RequestC0439 &request = *RequestC0439::Instance();
        RequestResult out;
        request.Get(out, kDesk, frame->Context().patronId, sublibrary);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return request.Record().Msg();
    }
    void Click(ABaseFormView &view, int id) {
        driver->ActIn(view);
        driver->Press(id);
    }
    // Types over the edit's text as a user would: focused, emptied, typed.
    void Type(ABaseFormView &view, int id, const std::string &text) {
        driver->ActIn(view);
        driver->FocusOn(id);
        const int length = int(view.Item(id)->Text().size());
        if (length > 0) {
            driver->SelectText(id, 0, length);
            driver->PressKey(kVkDelete);
        }
        if (!text.empty()) driver->TypeInto(id, text);
    }
};

// The verification is never shown: Server sends none; a value that is set shows "****", which
// read back keeps it; a typed text replaces it and an empty edit empties it.
TEST_F(PatronRecords, TheVerificationIsShownMaskedAndReadBackByItsRule) {
    ASSERT_TRUE(Start(kPlain));
    UserGlobalInfo &view = Global();
    UiWindow *edit = view.Item(UserGlobalInfo::kVerification1);
    EXPECT_EQ(edit->Text(), "") << "Server returns no verification";
    EXPECT_NE(view.Item(UserGlobalInfo::kId)->Text(), "");
    C0121Message &m = RequestC0121::Instance()->Record().Msg();
    struct Case {
        const char *typed, *stored;
    } cases[] = {{"****", "stored-1"}, {"new-2", "new-2"}, {"", ""}};
    for (const Case &c : cases) {
        std::snprintf(m.f108, sizeof m.f108, "stored-1");
        view.ShowRecord();
        EXPECT_EQ(edit->Text(), "****");
        edit->SetText(c.typed);
        view.ReadRecord();
        EXPECT_STREQ(m.f108, c.stored) << "typed " << c.typed;
    }
    view.Refresh();
}

// Update: a change of neither name nor barcode leaves the patron as loaded; a new barcode
// loads him again and the UserBar shows his bar text.
TEST_F(PatronRecords, SavingReloadsThePatronOnlyForANewNameOrBarcode) {
    ASSERT_TRUE(Start(kPlain));
    UserGlobalInfo &view = Global();
    RequestC0463Record &lookup = RequestC0463::Instance()->Record();
    std::snprintf(lookup.Msg().bar_text, sizeof lookup.Msg().bar_text, "untouched");
    view.ScreenTabs()->SelectTab(1);
    Type(view, UserGlobalInfo::kField1, "x");
    EXPECT_TRUE(view.Item(IDOK)->Enabled());
    Click(view, IDOK);
    EXPECT_STREQ(lookup.Msg().bar_text, "untouched") << "the patron was loaded again";
    EXPECT_FALSE(view.Item(IDOK)->Enabled());

    const std::string barcode = "20009300000099";
    Type(view, UserGlobalInfo::kBarcode, barcode);
    Click(view, IDOK);
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    LenderContext &c = frame->Context();
    EXPECT_EQ(c.patronBarcode, barcode);
    EXPECT_STRNE(lookup.Msg().bar_text, "untouched");
    ASSERT_NE(frame->UserBar().InfoField(), nullptr);
    EXPECT_EQ(frame->UserBar().InfoField()->InfoText(), c.patronBarText);
    EXPECT_NE(c.patronBarText, "");
    // Back to the fixture's barcode for the other tests.
    Type(view, UserGlobalInfo::kBarcode, kPlain.barcode);
    Click(view, IDOK);
    EXPECT_EQ(c.patronBarcode, kPlain.barcode);
}

// Refresh (CORRECT): Server answers with the record as sent, so the form shows what was
// typed, and nothing is stored.
TEST_F(PatronRecords, RefreshShowsTheRecordAsServerAnswersCorrect) {
    ASSERT_TRUE(Start(kPlain));
    UserGlobalInfo &view = Global();
    view.ScreenTabs()->SelectTab(1);
    Type(view, UserGlobalInfo::kField2, "only on the screen");
    Click(view, UserGlobalInfo::kRefreshButton);
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    EXPECT_EQ(view.Item(UserGlobalInfo::kField2)->Text(), "only on the screen");
    RequestC0121 &global = *RequestC0121::Instance();
    RequestResult out;
    global.Init();
    global.Get(out, kDesk, PatronRecordId(BorrowerNumber(frame->Context().patronId)));
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STRNE(global.Record().Msg().f122, "only on the screen");
    view.Refresh();
    EXPECT_EQ(view.Item(UserGlobalInfo::kField2)->Text(), "");
}

// Check: a reply of the caption line alone is "NoBorrowerErrors".
TEST_F(PatronRecords, CheckWithOneLineFindsNothing) {
    ASSERT_TRUE(Start(kPlain));
    UserGlobalInfo &view = Global();
    driver->ExpectBox("found nothing against", IDOK);
    Click(view, UserGlobalInfo::kCheck);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_LE(RequestC0404::Instance()->Lines().size(), 1u);
}

// The picture: a GIF without extension goes up as "gif" and lies in BorPict as the patron's
// "L%09ld.gif", byte for byte; Delete empties the path and removes the file. Screen 1 holds
// UpdatePicture back.
TEST_F(PatronRecords, PictureUploadsIntoBorPictAndIsDeleted) {
    ASSERT_TRUE(Start(kPlain));
    UserGlobalInfo &view = Global();
    const fs::path local = fs::temp_directory_path() / ("kv_portrait_" + std::to_string(::getpid()));
    ASSERT_EQ(std::system(("convert -size 12x16 xc:green 'gif:" + local.string() + "'").c_str()), 0);
    ASSERT_EQ(std::system(("identify '" + local.string() + "' >/dev/null 2>&1").c_str()), 0);

    driver->OnNextModal([&](UiTestDriver &d) {
        app->QueueChooserAnswer(local.string());
        d.Press(PictureBrowse::kBrowse);
        d.Press(IDOK);
    });
    Click(view, UserGlobalInfo::kUpdatePicture);
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    LenderContext &c = frame->Context();
    const std::string stored = pictures + "/L000000004.gif";
    EXPECT_EQ(fs::path(c.patronPicture).filename(), "L000000004.gif") << c.patronPicture;
    EXPECT_TRUE(c.pictureChanged);
    ASSERT_TRUE(fs::exists(stored)) << c.patronPicture;
    EXPECT_EQ(std::system(("cmp -s '" + local.string() + "' '" + stored + "'").c_str()), 0);

    driver->OnNextModal([&](UiTestDriver &d) { d.Press(PictureBrowse::kDelete); });
    Click(view, UserGlobalInfo::kUpdatePicture);
    EXPECT_EQ(c.patronPicture, "");
    EXPECT_FALSE(fs::exists(stored));
    fs::remove(local);

    view.ScreenTabs()->SelectTab(1);
    EXPECT_FALSE(view.Item(UserGlobalInfo::kUpdatePicture)->Enabled());
    view.ScreenTabs()->SelectTab(0);
    EXPECT_TRUE(view.Item(UserGlobalInfo::kUpdatePicture)->Enabled());
}

// A local file's extension: lower case, "gif" without one, nothing for another kind.
TEST(PictureExtension, OnlyAPicturesExtensionIsTaken) {
    struct Case {
        const char *path, *extension;
    } cases[] = {{"/tmp/a.JPG", "jpg"}, {"/tmp/portrait", "gif"}, {"/tmp/dir.d/portrait", "gif"},
                 {"/tmp/a.Bmp", "bmp"}, {"/tmp/a.txt", ""},       {"/tmp/a.exe", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(UserGlobalInfo::PictureExtensionOf(c.path), c.extension) << c.path;
}

// The local records: one line per sublibrary, the first loaded below; a code typed "5" is
// saved as 5 and shown "05"; after Update the same line stays selected.
TEST_F(PatronRecords, LocalRecordIsSavedAndItsLineKeptSelected) {
    ASSERT_TRUE(Start(kPlain));
    UserLocalInfo &list = Local();
    AListBox *lines = list.GetAListBox(UserLocalInfo::kList);
    ASSERT_EQ(lines->Count(), 2);
    lines->SetSelection(1);
    list.OnSelChange();
    const std::string second = list.Sublibrary();
    EXPECT_FALSE(second.empty());
    UserLocalExpand &expand = Expand();
    EXPECT_EQ(expand.Sublibrary(), second);
    EXPECT_TRUE(list.Item(UserLocalInfo::kDeleteBor)->Enabled());
    EXPECT_FALSE(expand.Item(UserLocalExpand::kUpdate)->Enabled());
    driver->ActIn(expand);
    expand.ScreenTabs()->SelectTab(1);
    Type(expand, UserLocalExpand::kDelinquency1, "5");
    EXPECT_TRUE(expand.Item(UserLocalExpand::kUpdate)->Enabled());
    Click(expand, UserLocalExpand::kUpdate);
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    EXPECT_EQ(lines->Selection(), 1);
    EXPECT_EQ(list.Sublibrary(), second);
    EXPECT_EQ(expand.Item(UserLocalExpand::kDelinquency1)->Text(), "05");
    EXPECT_EQ(Stored(second).f223, 5);
}

// The force flag of each local record PUT; with refuseUnforced an unforced PUT is answered 15
// (Server's warning that asks for force) without reaching Server, which never answers it so.
struct ForcedPuts {
    std::vector<char> flags;
    bool refuseUnforced = false;
} forced;

int AnswerUnforcedPuts(const std::string &library, char *buffer, int32_t &length, int32_t size,
                       bool cache) {
    if (std::string(buffer, 5) == "C0439" && std::string(buffer + 10, 3) == "PUT") {
        RequestC0439Record r;
        std::memcpy(r.Wire(), buffer, size_t(std::min(length, r.Size())));
        r.Unpack();
        const char flag = r.Msg().spare_3[0];
        forced.flags.push_back(flag);
        if (forced.refuseUnforced && flag != 'Y') {
            r.Header().error_code = 15;
            r.Pack();
            std::memcpy(buffer, r.Wire(), size_t(r.Size()));
            length = r.Size();
            return 1;
        }
    }
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

// Server's 15 on Update asks "ForceUpdateBorrower": No keeps the form as edited and saves
// nothing; Yes sends the same PUT forced and stores it.
TEST_F(PatronRecords, AWarnedUpdateIsSavedOnlyWhenForced) {
    ASSERT_TRUE(Start(kPlain));
    Local();
    UserLocalExpand &expand = Expand();
    const std::string sublibrary = expand.Sublibrary();
    const C0439Message before = Stored(sublibrary);
    expand.ScreenTabs()->SelectTab(1);
    forced = ForcedPuts{};
    forced.refuseUnforced = true;
    SetRequestServerCall(AnswerUnforcedPuts);
    Type(expand, UserLocalExpand::kDelinquency1, "7");
    driver->ExpectBox("Save the local record all the same", IDNO);
    Click(expand, UserLocalExpand::kUpdate);
    EXPECT_EQ(forced.flags, std::vector<char>{'N'}) << "No sends nothing more";
    EXPECT_EQ(expand.Item(UserLocalExpand::kDelinquency1)->Text(), "7") << "the form stays as edited";
    EXPECT_TRUE(expand.Item(UserLocalExpand::kUpdate)->Enabled());
    SetRequestServerCall(nullptr);
    EXPECT_EQ(Stored(sublibrary).f223, before.f223) << "nothing saved";

    SetRequestServerCall(AnswerUnforcedPuts);
    forced.flags.clear();
    driver->ExpectBox("Save the local record all the same", IDYES);
    Click(expand, UserLocalExpand::kUpdate);
    SetRequestServerCall(nullptr);
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    EXPECT_EQ((forced.flags), (std::vector<char>{'N', 'Y'}));
    EXPECT_EQ(Stored(sublibrary).f223, 7);
}

// Defaults: the status's defaults on the screen only; Cancel shows the stored record again.
TEST_F(PatronRecords, DefaultsChangeTheScreenOnlyAndCancelRestores) {
    ASSERT_TRUE(Start(kPlain));
    Local();
    UserLocalExpand &expand = Expand();
    driver->ActIn(expand);
    const C0439Message before = Stored(expand.Sublibrary());
    expand.LoadRecord(expand.Sublibrary());
    const std::string expiry = expand.Item(UserLocalExpand::kExpiryDate)->Text();
    const int multiHold = expand.Item(7071)->Check();
    Type(expand, UserLocalExpand::kStatus, "");
    EXPECT_FALSE(expand.Item(UserLocalExpand::kDefaults)->Enabled()) << "no status, no defaults";
    Type(expand, UserLocalExpand::kStatus, "02");
    EXPECT_TRUE(expand.Item(UserLocalExpand::kDefaults)->Enabled());
    Click(expand, UserLocalExpand::kDefaults);
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    const bool changed = expand.Item(UserLocalExpand::kExpiryDate)->Text() != expiry ||
                         expand.Item(7071)->Check() != multiHold;
    EXPECT_TRUE(changed) << "the defaults of status 02 are the fixture's values";
    EXPECT_TRUE(expand.Item(IDCANCEL)->Enabled());
    const C0439Message after = Stored(expand.Sublibrary());
    EXPECT_STREQ(after.f202, before.f202) << "nothing saved";
    EXPECT_STREQ(after.bor_status, before.bor_status);
    Click(expand, IDCANCEL);
    EXPECT_EQ(expand.Item(UserLocalExpand::kExpiryDate)->Text(), expiry);
    EXPECT_EQ(expand.Item(UserLocalExpand::kStatus)->Text(), "01");
}

// Renew: Server proposes the expiry moved on, the date dialog takes it, the list shows it.
TEST_F(PatronRecords, RenewMovesTheExpiryDate) {
    ASSERT_TRUE(Start(kRenewer));
    UserLocalInfo &list = Local();
    const std::string sublibrary = list.Sublibrary();
    const std::string before = Stored(sublibrary).f202;
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDOK); });
    Click(list, UserLocalInfo::kRenewBor);
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    const std::string after = Stored(sublibrary).f202;
    EXPECT_GT(after, before);
}

// DeleteBor: a patron with a loan keeps his record ("DeleteBorHasLoans"); one with holds only
// is asked ("DeleteBorHasRequests") and his record goes.
TEST_F(PatronRecords, DeleteBorStopsForLoansAndAsksForHolds) {
    ASSERT_TRUE(Start(kLoaner));
    UserLocalInfo &list = Local();
    const std::string sub = list.Sublibrary();
    driver->ExpectBox("Delete the patron's local record", IDYES);
    driver->ExpectBox("has loans", IDOK);
    Click(list, UserLocalInfo::kDeleteBor);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_STREQ(Stored(sub).bor_status, "01") << "the record stays";

    ASSERT_EQ(frame->Context().LoadPatron(frame.get(), kDesk, kHolder.barcode), 0);
    list.Refresh();
    ASSERT_EQ(list.Sublibrary(), "ZB");
    driver->ExpectBox("Delete the patron's local record", IDYES);
    driver->ExpectBox("has hold requests", IDYES);
    Click(list, UserLocalInfo::kDeleteBor);
    EXPECT_TRUE(driver->Unmet().empty());
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    EXPECT_STREQ(Stored("ZB").bor_status, "") << "the record was cleared";
}

}  // namespace
