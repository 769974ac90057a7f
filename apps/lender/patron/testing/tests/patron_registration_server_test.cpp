// The registration of new patrons and the picture choice headless against the real Server on
// the demo runtime, as the desk user DESK: a registration read back with C0121, C0438 and
// C0705 (the card fee of status 01 in sublibrary ZB), a status Server refuses, the defaults
// file (what it keeps, its mode, its password field, a truncated one), and PictureBrowse over
// real images made by ImageMagick and a text file named .jpg.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/patron/loan_desk_dialogs.h"
#include "apps/lender/patron/patron_registration.h"
#include "client/controls/custom_control.h"
#include "client/core/settings.h"
#include "client/controls/expand_edit.h"
#include "client/requests/circulation/cash_requests.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/patron_requests.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
const char *const kDesk = "L-PAT";

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Trimmed(const std::string &text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

bool InsertBefore(std::string &text, const std::string &anchor, const std::string &lines) {
    size_t at = text.find(anchor);
    if (at == std::string::npos) return false;
    text.insert(at, lines);
    return true;
}

// The runtime's own check: an address with the zip kRefusedZip is refused on its zip.
const char *const kRefusedZip = "99999";
void AddAddressCheck(DemoRuntime &demo) {
    const std::string appl = demo.dir() + "/dict/appl.ad";
    std::string text = ReadAll(appl);
    ASSERT_TRUE(InsertBefore(text, "SCRIPT=CHECK020", "SCRIPT=CHKCI,PATH=../scripts/library.scr\n"));
    std::ofstream(appl, std::ios::binary | std::ios::trunc) << text;
    std::ofstream(demo.dir() + "/scripts/library.scr", std::ios::binary | std::ios::app)
        << "*\nPROC CHKCI\n  IF :105 = \"" << kRefusedZip << "\" THEN\n    MESSAGE :105 160 + :105\n  END IF\nEND PROC\n";
}

class PatronRegistration : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("patron_reg");
        CustomControl::RegisterWindowClass();
        ASSERT_TRUE(server.Make("kv_lender_patron_reg_", true, AddAddressCheck));
        ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
        AddLibraryLine("Demo patrons", kDesk, server.Address());
        InstallLenderClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemoveLenderClientFiles();
        CustomControl::UnregisterWindowClass();
    }

protected:
    bool Start() {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        fs::remove(PatronRegDlg::DefaultsPath());
        return frame->Context().library == kDesk;
    }
    // Types the text over what the edit holds.
    static void Retype(UiTestDriver &d, int id, const std::string &text) {
        d.Control(id)->SetText("");
        d.TypeInto(id, text);
    }
};

// A patron typed in as a new user would: Server makes him, the dialog hands back his id,
// barcode and name; his global record, his local record in ZB and the card fee are there.
TEST_F(PatronRegistration, RegistersAPatronWithLocalRecordAddressAndCardFee) {
    ASSERT_TRUE(Start());
    const std::string note(100, 'n');  // the notes carry the wire's full width
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(PatronRegDlg::kSurname), "");
        d.TypeInto(PatronRegDlg::kBarcode, "NEWREG-0001");
        d.TypeInto(PatronRegDlg::kSurname, "Halvorsen");
        d.TypeInto(PatronRegDlg::kFirstName, "Ina");
        d.TypeInto(PatronRegDlg::kAddress1, "Kirkegata 5");
        d.TypeInto(PatronRegDlg::kZip, "0153");
        d.TypeInto(PatronRegDlg::kSublibrary, "ZB");
        // The status list is that of the sublibrary typed.
        auto *status = dynamic_cast<AExpandEdit *>(d.Control(PatronRegDlg::kStatus));
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->Filter(), "ZB");
        d.TypeInto(PatronRegDlg::kHomeLibrary, "ZB");
        d.TypeInto(PatronRegDlg::kStatus, "01");
        d.TypeInto(PatronRegDlg::kNote1, note);
        d.TypeInto(PatronRegDlg::kNote2, "second note");
        d.Press(IDOK);
    });
    std::string id, barcode, name;
    EXPECT_EQ(RunPatronRegDlg(frame.get(), kDesk, &id, &barcode, &name), IDOK);
    EXPECT_TRUE(driver->Unexpected().empty());
    ASSERT_EQ(id.size(), 12u);
    EXPECT_EQ(barcode, "NEWREG-0001");
    EXPECT_EQ(name, "Halvorsen");

    RequestResult out;
    RequestC0121 &global = *RequestC0121::Instance();
    global.Init();
    global.Get(out, kDesk, id);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(Trimmed(global.Record().Msg().f100), "NEWREG-0001");
    EXPECT_EQ(Trimmed(global.Record().Msg().f121), note);
    EXPECT_EQ(Trimmed(global.Record().Msg().f122), "second note");

    RequestC0438 &summary = *RequestC0438::Instance();
    summary.Send(out, kDesk, id, "", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    bool zb = false;
    for (size_t i = 1; i < summary.Lines().size(); ++i)
        zb = zb || summary.Lines()[i].find("ZB") != std::string::npos;
    EXPECT_TRUE(zb) << "no local record in ZB";

    RequestC0705 &cash = *RequestC0705::Instance();
    cash.SetQuery(kDesk, id, "");
    cash.Fetch(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(cash.TotalLines(), 1) << "the card fee";
    EXPECT_EQ(cash.Balance().hundredths, -500);  // owed
}

// NEW_USER under [Patron] FastPatronRegistration "Y" runs the fast registration; the new
// patron comes up on the patron page, as after the full patron form. A cancelled registration
// leaves the patron as he was and the patron bar focused.
TEST_F(PatronRegistration, NewUserRunsTheFastRegistrationWhenTheDeskAsksForIt) {
    ASSERT_TRUE(Start());
    WireLoanPatronDialogs();
    WriteProgramSetting("Patron", "FastPatronRegistration", "y");
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_NE(d.Control(PatronRegDlg::kSurname), nullptr) << "the fast registration";
        d.Press(IDCANCEL);
    });
    frame->RunCommand(LenderMainFrame::kCmdNewUser);
    EXPECT_FALSE(frame->Context().IsPatronLoaded());
    EXPECT_EQ(app->Focus(), frame->UserBar().Edit());

    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(PatronRegDlg::kBarcode, "NEWREG-0005");
        d.TypeInto(PatronRegDlg::kSurname, "Lunde");
        d.TypeInto(PatronRegDlg::kAddress1, "Storgata 1");
        d.TypeInto(PatronRegDlg::kZip, "0155");
        d.TypeInto(PatronRegDlg::kSublibrary, "ZB");
        d.TypeInto(PatronRegDlg::kHomeLibrary, "ZB");
        d.TypeInto(PatronRegDlg::kStatus, "01");
        d.Press(IDOK);
    });
    frame->RunCommand(LenderMainFrame::kCmdNewUser);
    EXPECT_TRUE(driver->Unexpected().empty());
    EXPECT_EQ(frame->CurrentPage(), LenderMainFrame::kPatronPage);
    EXPECT_EQ(frame->Context().patronBarcode.substr(0, 11), "NEWREG-0005");
    WriteProgramSetting("Patron", "FastPatronRegistration", nullptr);
    UnwireLoanPatronDialogs();
}

// A field Server refuses (status 20) is named in the message control and focused; the dialog
// stays open with what was typed, and no patron is made.
TEST_F(PatronRegistration, AFieldServerRefusesKeepsTheDialogOpenOnIt) {
    ASSERT_TRUE(Start());
    std::string id = "unchanged";
    PatronRegDlg dialog(frame.get(), kDesk, &id, nullptr, nullptr);
    int end = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        d.TypeInto(PatronRegDlg::kBarcode, "NEWREG-0002");
        d.TypeInto(PatronRegDlg::kSurname, "Refused");
        d.TypeInto(PatronRegDlg::kZip, kRefusedZip);
        d.TypeInto(PatronRegDlg::kSublibrary, "ZB");
        d.TypeInto(PatronRegDlg::kStatus, "01");
        d.Press(IDOK);
        EXPECT_TRUE(dialog.Exists());
        EXPECT_EQ(LastRequestResult.error_code, 20) << LastRequestResult.error_text;
        EXPECT_EQ(d.FocusedId(), int(PatronRegDlg::kZip)) << LastRequestResult.error_control_id;
        EXPECT_EQ(d.Text(PatronRegDlg::kMessage), LastRequestResult.error_text);
        EXPECT_TRUE(dialog.Item(PatronRegDlg::kMessage)->Visible());
        EXPECT_EQ(d.Text(PatronRegDlg::kSurname), "Refused");
        EXPECT_EQ(d.Text(PatronRegDlg::kStatus), "01");
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(end, IDCANCEL);
    EXPECT_EQ(id, "unchanged");
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
}

// Server's C0468 takes any status; a refusal of the status (position 6) is made here from its
// reply to a registration, as a stricter Server's check would send it.
int RefuseTheStatus(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    if (std::string(buffer, 5) != "C0468") return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    RequestC0468Record r;
    std::memcpy(r.Wire(), buffer, size_t(std::min(length, r.Size())));
    r.Unpack();
    r.Header().error_code = 20;
    r.Header().error_control_id = 6;
    std::snprintf(r.Header().error_text, sizeof r.Header().error_text, "%s", "Status 77 is not used in ZB");
    r.Pack();
    std::memcpy(buffer, r.Wire(), size_t(r.Size()));
    length = r.Size();
    return 1;
}

// A refused status focuses the status field with Server's text; the dialog stays open.
TEST_F(PatronRegistration, ARefusedStatusFocusesTheStatusField) {
    ASSERT_TRUE(Start());
    std::string id = "unchanged";
    PatronRegDlg dialog(frame.get(), kDesk, &id, nullptr, nullptr);
    SetRequestServerCall(RefuseTheStatus);
    int end = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        d.TypeInto(PatronRegDlg::kBarcode, "NEWREG-0003");
        d.TypeInto(PatronRegDlg::kSurname, "Status");
        d.TypeInto(PatronRegDlg::kSublibrary, "ZB");
        d.TypeInto(PatronRegDlg::kStatus, "77");
        d.FocusOn(PatronRegDlg::kSurname);
        d.Press(IDOK);
        EXPECT_TRUE(dialog.Exists());
        EXPECT_EQ(d.FocusedId(), int(PatronRegDlg::kStatus));
        EXPECT_EQ(d.Text(PatronRegDlg::kMessage), "Status 77 is not used in ZB");
        EXPECT_EQ(d.Text(PatronRegDlg::kStatus), "77");
        d.Press(IDCANCEL);
    });
    SetRequestServerCall(nullptr);
    EXPECT_EQ(end, IDCANCEL);
    EXPECT_EQ(id, "unchanged");
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
}

// SaveDefaults keeps sublibrary, language and home library; the file is the owner's, holds
// no password and nothing of the patron typed; a truncated file goes at the next opening.
TEST_F(PatronRegistration, DefaultsKeepOnlyTheDeskValues) {
    ASSERT_TRUE(Start());
    driver->ExpectBox("Keep the sublibrary", IDYES);
    PatronRegDlg first(frame.get(), kDesk, nullptr, nullptr, nullptr);
    driver->RunModal(first, frame.get(), [&](UiTestDriver &d) {
        d.TypeInto(PatronRegDlg::kBarcode, "SECRET-BARCODE");
        d.TypeInto(PatronRegDlg::kVerification1, "pin-4711");
        d.TypeInto(PatronRegDlg::kSurname, "Private");
        d.TypeInto(PatronRegDlg::kNote1, "private note");
        d.TypeInto(PatronRegDlg::kSublibrary, "ZW");
        d.TypeInto(PatronRegDlg::kLanguage, "GER");
        d.TypeInto(PatronRegDlg::kHomeLibrary, "ZB");
        d.TypeInto(PatronRegDlg::kStatus, "01");
        d.Press(PatronRegDlg::kSaveDefaults);
        d.Press(IDCANCEL);
    });
    EXPECT_TRUE(driver->Unmet().empty());
    const std::string path = PatronRegDlg::DefaultsPath();
    const std::string bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), PatronRegDlg::kDefaultsSize);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(bytes.find("**********"), std::string::npos);
    for (const char *secret : {"DEMO-DESK", "pin-4711", "SECRET-BARCODE", "Private", "private note"})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;

    PatronRegDlg second(frame.get(), kDesk, nullptr, nullptr, nullptr);
    driver->RunModal(second, frame.get(), [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(PatronRegDlg::kSublibrary), "ZW");
        EXPECT_EQ(d.Text(PatronRegDlg::kLanguage), "GER");
        EXPECT_EQ(d.Text(PatronRegDlg::kHomeLibrary), "ZB");
        for (int id : {int(PatronRegDlg::kBarcode), int(PatronRegDlg::kVerification1),
                       int(PatronRegDlg::kSurname), int(PatronRegDlg::kNote1),
                       int(PatronRegDlg::kStatus)})
            EXPECT_EQ(d.Text(id), "") << "control " << id;
        d.Press(IDCANCEL);
    });

    fs::resize_file(path, 100);
    PatronRegDlg third(frame.get(), kDesk, nullptr, nullptr, nullptr);
    driver->RunModal(third, frame.get(), [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(PatronRegDlg::kSublibrary), "");
        EXPECT_EQ(d.Text(PatronRegDlg::kLanguage), "");
        d.Press(IDCANCEL);
    });
    EXPECT_FALSE(fs::exists(path));
}

// OK follows what the picture control can load: off for a text file named .jpg, on for real
// JPEG, GIF and BMP files; Delete answers 20 at once.
TEST_F(PatronRegistration, PictureBrowseTakesOnlyLoadableImages) {
    ASSERT_TRUE(Start());
    const fs::path dir = fs::temp_directory_path() / ("kv_picture_browse_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "fake.jpg") << "this is not an image\n";
    for (const char *name : {"real.jpg", "real.gif", "real.bmp"}) {
        const std::string command = "convert -size 8x8 xc:red '" + (dir / name).string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string judge = "identify '" + (dir / name).string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(judge.c_str()), 0) << name;
    }
    ASSERT_NE(std::system(("identify '" + (dir / "fake.jpg").string() + "' >/dev/null 2>&1").c_str()), 0);

    // The chooser starts in [Patron] PictureDirectory.
    WriteProgramSetting("Patron", "PictureDirectory", dir.string().c_str());
    PictureBrowse browse(frame.get(), "", server.Address());
    int end = driver->RunModal(browse, frame.get(), [&](UiTestDriver &d) {
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_TRUE(d.Enabled(PictureBrowse::kDelete));
        app->QueueChooserAnswer((dir / "fake.jpg").string());
        d.Press(PictureBrowse::kBrowse);
        EXPECT_EQ(app->LastChooserStart(), dir.string());
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_EQ(browse.GetPicturePath(), "");
        for (const char *name : {"real.jpg", "real.gif", "real.bmp"}) {
            app->QueueChooserAnswer((dir / "fake.jpg").string());
            d.Press(PictureBrowse::kBrowse);
            app->QueueChooserAnswer((dir / name).string());
            d.Press(PictureBrowse::kBrowse);
            EXPECT_TRUE(d.Enabled(IDOK)) << name;
            EXPECT_EQ(browse.GetPicturePath(), (dir / name).string());
        }
        d.Press(IDOK);
    });
    EXPECT_EQ(end, IDOK);

    PictureBrowse remove(frame.get(), "", server.Address());
    end = driver->RunModal(remove, frame.get(), [&](UiTestDriver &d) { d.Press(PictureBrowse::kDelete); });
    EXPECT_EQ(end, PictureBrowse::kDeleteAnswer);
    WriteProgramSetting("Patron", "PictureDirectory", nullptr);
    fs::remove_all(dir);
}

}  // namespace
