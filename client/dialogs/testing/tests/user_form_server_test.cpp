// The patron form and the patron delete against the real Server on the demo runtime, with
// patrons of the test's own that have a loan, holds or open cash, and a record check of the
// pool that refuses a marked delinquency note of a patron and an address valid to a day
// before it is valid from (Server's field error, code 20).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "client/controls/custom_control.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/dialogs/patron_dialogs.h"
#include "client/dialogs/user_form.h"
#include "client/requests/patron_requests.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/dialogs/testing/tests/dialogs_server_support.h"
#include "client/ui/test_driver.h"

namespace {

// Runs the patron form, its delete path and the address form against a running Server whose data
// files and record check are prepared beforehand. AddRecords writes them into the runtime's
// folder, the suite then loads, starts and logs in, and the tests show the forms with callbacks
// queued on the driver. Where a test has to know what was stored, it fetches the record again
// through Read or asks Server to verify, instead of trusting the form's fields. One Server serves
// all tests, so their edits and the one deleted patron last until the suite ends.
ClientServerFixture fixture;

// The test's patrons after the demo's three: 4 has a loan, 5 and 6 holds only, 7 open cash.
constexpr int kWithLoan = 4, kWithHolds = 5, kKeptHolds = 6, kOwing = 7;
// The demo's patron 1 keeps a routing list.
constexpr int kListKeeper = 1;

// A message.dat line: id, title, buttons, icon, text.
std::string MessageLine(const std::string &id, const std::string &buttons, const std::string &text) {
    // The title is the helper's first argument, although the line it builds begins with the id.
    return TitledMessageLine("Patron", id, buttons, text);
}

// The line that ties a loan, hold or other record to its patron, ended by a newline so that
// further fields can follow: 4 gives "BOR    $L 000000004".
std::string Bor(int id) {
    char b[32];
    std::snprintf(b, sizeof b, "BOR    $L %09d\n", id);
    return b;
}

// Has to run after Make, which provides the folder, and before load, which reads the files.
void AddRecords(DemoRuntime &runtime) {
    const std::string d = runtime.dir() + "/records/";
    {
        // Appended, so the demo's own patrons stay and the new ones follow them. The inner block
        // closes both files before the rest is written.
        std::ofstream patrons(d + "patrons.txt", std::ios::app);
        std::ofstream perms(d + "perms.txt", std::ios::app);
        for (int id = kWithLoan; id <= kOwing; ++id) {
            // The leading newline leaves a blank line between records. Patron 4 becomes barcode
            // 2000900000004 with the name Test4.
            patrons << "\nID  200090000000" << id << "\n100 200090000000" << id << "\nNAM 1  $a Test" << id
                    << " $b Pat\n102 Test" << id << "\nSUB ZB\n";
            perms << "\nSUB ZB\n" << Bor(id) << "201 01\n202 20991231\n";
        }
    }
    // Opened without append: this loan, and the holds and cash below, replace what those files
    // held, so no other patron has any from them.
    std::ofstream(d + "loans.txt") << "ITM    $L 000000001\n" << Bor(kWithLoan) << "SUB ZB\n100 A\n103 20250310\n";
    // Two records with a blank line between them, one hold each for patrons 5 and 6: one patron is
    // deleted with its hold, the other is kept.
    std::ofstream(d + "holds.txt") << Bor(kWithHolds) << "BIB    $L 000000001\nSUB ZB\n100 S\nSEQ 1\n\n"
                                   << Bor(kKeptHolds) << "BIB    $L 000000003\nSUB ZB\n100 S\nSEQ 1\n";
    std::ofstream(d + "cash.txt") << "101 20250301\n110 O\n200 0014\n201 D\n202        12,50\nSUB ZB\n" << Bor(kOwing);
    // The pool's record check: a patron's first delinquency note "REFUSED" is refused at the
    // delinquency, an address valid to a day before it is valid from at its valid-to date.
    ASSERT_TRUE(AddRecordCheck(runtime,
                               "  IF &P = \"L-PAT\" AND :113 = \"REFUSED\" THEN\n"
                               "    MESSAGE :112 2\n"
                               "  END IF\n"
                               "  IF &P = \"L-ADR\" AND :109 # \"\" AND :109 < :108 THEN\n"
                               "    MESSAGE :109 2\n"
                               "  END IF\n"));
}

std::string PatronId(int n) { return PatronRecordId(n); }

// The patron's record as Server reads it (empty name: none).
C0121Message Read(const std::string &id) {
    // The error in the result is not looked at: a patron who is gone shows as an empty record. The
    // message is returned by value, so a later request does not change it, but the request
    // singleton is overwritten.
    RequestResult out;
    RequestC0121::Instance()->Get(out, "L-BIB", id);
    return RequestC0121::Instance()->Record().Msg();
}

class UserFormServer : public HeadlessDialogsTest {
public:
    // Make comes before AddRecords and load after it, so the runtime loads the added patrons and
    // the record check before Server starts.
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_user_form_"));
        AddRecords(fixture.Runtime());
        ASSERT_TRUE(fixture.Runtime().load());
        ClientServerSetup setup;
        ASSERT_TRUE(fixture.Start(setup, 3)) << fixture.Errors();
        fixture.LogIn(3);
        // The three places take id, barcode and name, in the order the title check of the edited
        // patron expects.
        std::ofstream(BuildInstallCommonPath({"tab", "eng", "window.dat"}))
            << IdLine("UserForm.Title", "Patron %s %s %s");
        // The delete test recognises each box by a part of these texts, so they have to stay
        // distinct. YN marks the two questions, O the plain refusals.
        std::ofstream(BuildInstallCommonPath({"tab", "eng", "message.dat"}))
            << MessageLine("DeleteUserConfirm", "YN", "Delete the patron?") +
                   MessageLine("DeleteUserHasCash", "O", "The patron has open cash") +
                   MessageLine("DeleteUserHasLoans", "O", "The patron has loans") +
                   MessageLine("DeleteUserHasRequests", "YN", "The patron has holds: delete them too?") +
                   MessageLine("DeleteUserIsRoutLeader", "O", "The patron keeps a routing list");
    }
    static void TearDownTestSuite() {
        fixture.Close();
    }

protected:
    // The value of a date field, or -1 when the control is not a date display, so that a wrong
    // control fails the comparison instead of crashing.
    long Date(UiTestDriver &d, int id) {
        auto *display = dynamic_cast<ADateDisplay *>(d.Control(id));
        return display ? display->GetDateValue() : -1;
    }
};

TEST_F(UserFormServer, NewChangedAndCopiedPatron) {
    const long today = ControlDates().TodayNumber();
    char id[13] = "", barcode[21] = "", name[101] = "";
    // These start with values other than those expected, so that the checks after the form pass
    // only if the callback and the form have set them.
    int shown = 0;
    long opened = 0;
    bool update_id = true;
    driver->OnNextModal([&](UiTestDriver &d) {
        opened = Date(d, UserForm::kOpenDate);
        update_id = d.Control(UserForm::kUpdateId)->Visible();
        // Read while the form is open: a new patron's record already carries this value before
        // anything is typed.
        EXPECT_EQ(RequestC0121::Instance()->Record().Msg().f124[0], 'Y');
        d.Control(UserForm::kBarcode)->SetText("29990000000111");
        d.Control(UserForm::kName)->SetText("Form, Fiona");
        d.Press(IDOK);
    });
    // An ASSERT, because the edit and the copy further down need the id that this call returns.
    ASSERT_EQ(ShowUserForm(nullptr, UserForm::New, "L-BIB", "", id, barcode, name, &shown), IDOK);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(opened, today);
    EXPECT_FALSE(update_id);
    EXPECT_STRNE(id, "");
    EXPECT_STREQ(barcode, "29990000000111");
    EXPECT_STREQ(name, "Form, Fiona");
    EXPECT_STREQ(Read(id).f102, "Form, Fiona");

    // Changed: the stored name and barcode come in, UpdateID shows, the name goes back.
    std::string title;
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(UserForm::kId), id);
        EXPECT_EQ(d.Text(UserForm::kBarcode), "29990000000111");
        EXPECT_TRUE(d.Control(UserForm::kUpdateId)->Visible());
        // The title belongs to the window and can be read only while the form is open, so it is
        // kept for the check after it.
        title = d.Control(UserForm::kName)->TopLevel()->Text();
        d.Control(UserForm::kName)->SetText("Form, Fiona Maria");
        d.Press(IDOK);
    });
    char name2[101] = "";
    ASSERT_EQ(ShowUserForm(nullptr, UserForm::Edit, "L-BIB", id, nullptr, nullptr, name2, nullptr), IDOK);
    // The title shows the name as it was stored when the form opened, without the "Maria" typed
    // later.
    EXPECT_EQ(title, std::string("Patron ") + id + " 29990000000111 Form, Fiona");
    EXPECT_STREQ(name2, "Form, Fiona Maria");
    EXPECT_STREQ(Read(id).f102, "Form, Fiona Maria");

    // Copied: no id, barcode or verifications, today's dates; Update makes a new patron.
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(UserForm::kId), "");
        EXPECT_EQ(d.Text(UserForm::kBarcode), "");
        EXPECT_EQ(d.Text(UserForm::kVerification1), "");
        EXPECT_EQ(d.Text(UserForm::kVerification2), "");
        EXPECT_EQ(d.Text(UserForm::kName), "Form, Fiona Maria");
        EXPECT_EQ(Date(d, UserForm::kOpenDate), today);
        EXPECT_EQ(Date(d, UserForm::kUpdateDate), today);
        // Given anew, since the copy comes up without a barcode; it differs from the original's so
        // that the two patrons can be told apart.
        d.Control(UserForm::kBarcode)->SetText("29990000000112");
        d.Press(IDOK);
    });
    char copy[13] = "";
    // Source and result have separate buffers: id names the patron to copy, copy receives the id
    // of the new one.
    ASSERT_EQ(ShowUserForm(nullptr, UserForm::Copy, "L-BIB", id, copy, nullptr, nullptr, nullptr), IDOK);
    EXPECT_STRNE(copy, "");
    EXPECT_STRNE(copy, id);
    EXPECT_STREQ(Read(copy).f100, "29990000000112");
    EXPECT_STREQ(Read(id).f100, "29990000000111");  // the original as it was
}

TEST_F(UserFormServer, AVerificationChangesOnlyWhenTyped) {
    RequestC0106 &check = *RequestC0106::Instance();
    RequestResult out;
    // Left empty: the stored verification stays.
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(UserForm::kVerification1), "");
        EXPECT_TRUE(d.Control(UserForm::kVerification1)->Style() & UI_PASSWORD);
        // Changes another field, so that the update carries a real change while the verification
        // field stays empty.
        d.Control(UserForm::kName)->SetText("Smith");
        d.Press(IDOK);
    });
    ASSERT_EQ(ShowUserForm(nullptr, UserForm::Edit, "L-BIB", PatronId(2), nullptr, nullptr, nullptr, nullptr),
              IDOK);
    // The field is empty whether or not a verification is stored, so the form cannot tell; Server
    // is asked to check the old one instead.
    check.Verify(out, "L-BIB", PatronId(2), "AS-SECRET");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    // Typed: the new one holds, the old one no longer.
    driver->OnNextModal([&](UiTestDriver &d) {
        d.Control(UserForm::kVerification1)->SetText("AS-NEWER");
        d.Press(IDOK);
    });
    ASSERT_EQ(ShowUserForm(nullptr, UserForm::Edit, "L-BIB", PatronId(2), nullptr, nullptr, nullptr, nullptr),
              IDOK);
    check.Verify(out, "L-BIB", PatronId(2), "AS-NEWER");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    // Both directions are needed: the new one accepted above, and the old one refused here, which
    // shows it was replaced and not added.
    check.Verify(out, "L-BIB", PatronId(2), "AS-SECRET");
    EXPECT_NE(out.error_code, 0);
    EXPECT_STREQ(RequestC0121::Instance()->Record().Msg().f108, "");
}

TEST_F(UserFormServer, AFieldErrorOpensItsScreen) {
    int screen = -1, focused = -1, code = 0;
    std::string message;
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *form = dynamic_cast<UserForm *>(d.Control(UserForm::kName)->TopLevel());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->CurrentScreen(), 0);
        // Sets off the pool's check, which compares field 113 with this word but reports the error
        // at field 112.
        d.Control(UserForm::kNotes[0])->SetText("REFUSED");
        d.Press(IDOK);
        // Taken directly after OK, before another request can replace the last result.
        code = LastRequestResult.error_code;
        screen = form->CurrentScreen();
        focused = d.FocusedId();
        message = d.Text(UserForm::kMessage);
        EXPECT_EQ(d.Text(UserForm::kNotes[0]), "REFUSED");  // the record as Server returned it
        // The refused update leaves the form open, so it has to be cancelled here.
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(ShowUserForm(nullptr, UserForm::Edit, "L-BIB", PatronId(3), nullptr, nullptr, nullptr, nullptr),
              IDCANCEL);
    EXPECT_EQ(code, 20);
    EXPECT_EQ(screen, 1);
    // The focus goes to the delinquency and not to the note that was typed, because the check
    // names field 112. The form opened on screen 0 and had to switch to screen 1 to show it.
    EXPECT_EQ(focused, UserForm::kDelinquencies[0]);
    EXPECT_FALSE(message.empty());
    EXPECT_STRNE(Read(PatronId(3)).f113, "REFUSED");
}

TEST_F(UserFormServer, DeleteChecksInTheirOrder) {
    // One delete each: the boxes in the order they have to appear with the answer to each, the
    // form's result (1 deleted, 2 declined or refused), and whether the patron is gone afterwards.
    struct Case {
        int patron;
        std::vector<std::pair<std::string, int>> boxes;  // text part, answer
        int result;
        bool gone;
    } cases[] = {
        {kWithHolds, {{"Delete the patron?", IDNO}}, 2, false},
        {kWithLoan, {{"Delete the patron?", IDYES}, {"has loans", IDOK}}, 2, false},
        {kOwing, {{"Delete the patron?", IDYES}, {"open cash", IDOK}}, 2, false},
        {kListKeeper, {{"Delete the patron?", IDYES}, {"routing list", IDOK}}, 2, false},
        {kKeptHolds, {{"Delete the patron?", IDYES}, {"has holds", IDNO}}, 2, false},
        {kWithHolds, {{"Delete the patron?", IDYES}, {"has holds", IDYES}}, 1, true},
    };
    // The order of the cases matters: kWithHolds is first kept by the answer No, and deleted only
    // in the last case, after which it no longer exists.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.patron);
        // All boxes are announced before the form is called, as it shows them one after another.
        // One that does not appear fails the test at its end.
        for (const auto &[text, answer] : c.boxes) driver->ExpectBox(text, answer);
        EXPECT_EQ(ShowUserForm(nullptr, UserForm::Delete, "L-BIB", PatronId(c.patron), nullptr, nullptr, nullptr,
                               nullptr),
                  c.result);
        // An empty barcode in the record read back means that the patron no longer exists.
        EXPECT_EQ(Read(PatronId(c.patron)).f100[0] == 0, c.gone);
    }
}

TEST_F(UserFormServer, AddressFieldErrorShowsInTheMessageLine) {
    RequestC0125 &one = *RequestC0125::Instance();
    RequestResult out;
    // Clears the singleton's record, so that nothing from an earlier request goes into the new
    // address.
    one.Init();
    std::snprintf(one.Record().Msg().f100, sizeof one.Record().Msg().f100, "%s", "Check Road 1");
    // Gives patron 3 a further address, because the form below is opened on address number 2.
    one.New(out, "L-BIB", PatronId(3), 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    int code = 0, focused = -1;
    std::string message;
    driver->OnNextModal([&](UiTestDriver &d) {
        // As numbers of year, month and day the dates compare in calendar order: 20250101 is less
        // than 20260101, so valid-to lies before valid-from and the check refuses the address.
        dynamic_cast<ADateEdit *>(d.Control(AddressForm::kValidFrom))->SetDateValue(20260101);
        dynamic_cast<ADateEdit *>(d.Control(AddressForm::kValidTo))->SetDateValue(20250101);
        d.Press(IDOK);
        code = LastRequestResult.error_code;
        focused = d.FocusedId();
        message = d.Text(AddressForm::kMessage);
        // Needed because the form stays open after the error; the call below therefore returns
        // IDCANCEL.
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(ShowAddressForm(nullptr, AddressForm::Edit, "L-BIB", PatronId(3), 2), IDCANCEL);
    EXPECT_EQ(code, 20);
    // The check reports at field 109, the valid-to date, and the focus follows it there.
    EXPECT_EQ(focused, AddressForm::kValidTo);
    EXPECT_FALSE(message.empty());
}

}  // namespace
