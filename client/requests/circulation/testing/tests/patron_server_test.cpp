// The patron request classes against the real Server on the demo runtime, through the client
// test fixture, logged in as the desk user DESK: the demo patrons and three of the test's own
// (an expired card, one without the right to borrow, one who leaves with a loan).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/patron_requests.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"

namespace fs = std::filesystem;

namespace {

// One fixture serves the whole suite: SetUpTestSuite makes and starts it, each test talks to the
// same running Server, and TearDownTestSuite closes it. What one test stores (a loan, a changed
// record, a new patron) is therefore there for the tests that run later.
ClientServerFixture fixture;
const char *const kLibrary = kDeskLibrary;
const char *kDemoPatron = "20001000000001";
// The tests pick these rows by position: 0 has the expired card, 1 lacks the right to borrow, 2
// takes out a loan and is deleted. Each line of perms is a field number and its value, so "202
// 20200101" is an expiry in the past and "204 N" the missing right.
struct Own {
    const char *barcode, *surname, *first, *perms;
} const kOwn[] = {
    {"20009000000021", "Expired", "Ed", "202 20200101\n204 Y\n206 Y\n"},
    {"20009000000022", "Noloan", "Nora", "202 20991231\n204 N\n206 N\n"},
    {"20009000000023", "Leaver", "Lee", "202 20991231\n204 Y\n205 Y\n206 Y\n207 Y\n209 Y\n"},
};

// "n!" of a patron barcode.
std::string IdOf(const char *barcode) {
    // An EXPECT is used because the fatal ASSERT macros can't stand in a function that returns a
    // value. On a failed lookup the caller still gets "" and goes on, with the barcode in the
    // message.
    std::string id = DeskPatronId(barcode);
    EXPECT_NE(id, "") << barcode;
    return id;
}

class PatronServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        // A fatal failure here leaves the rest of the setup undone, so the data is added and
        // Server started only on a runtime that was really made.
        ASSERT_TRUE(fixture.Make("kv_client_patron_", true));
        DemoRuntime &demo = fixture.Runtime();
        const std::string &d = demo.dir();
        // Record numbers follow the demo's three patrons.
        int number = 4;
        // The three rows get the numbers 4, 5 and 6. The registration test counts on this when it
        // expects a new id above 6.
        for (const Own &p : kOwn)
            AddDeskPatron(demo, {p.barcode, number++, p.surname, p.first, p.perms});
        AddDeskItem(demo, "PT-1", 5, "01", "A86 12,50\n");
        // The folder has to match the BorPict entry of the configuration below: the name there is
        // relative, and the picture test resolves a relative answer against the same run folder.
        fs::create_directories(d + "/run/pictures");
        ClientServerSetup setup;
        setup.serverConfig = "(Directories)\nBorPict = pictures\n";
        std::string failure = StartDesk(fixture, setup);
        ASSERT_EQ(failure, "");
    }
    static void TearDownTestSuite() { fixture.Close(); }
};

TEST_F(PatronServer, ByKeyByBarcodeAndByRecordNumber) {
    RequestC0463 &key = *RequestC0463::Instance();
    RequestResult out;
    std::string id = IdOf(kDemoPatron);
    // The key may be typed as a barcode or as the record number with "!"; both turns must end at
    // the same patron, so the ids are compared as numbers, whatever their padding.
    for (const std::string &typed : {std::string(kDemoPatron), id}) {
        key.Send(out, kLibrary, typed);
        ASSERT_EQ(out.error_code, 0) << typed << ": " << out.error_text;
        EXPECT_EQ(key.Barcode(), kDemoPatron) << typed;
        EXPECT_EQ(BorrowerNumber(key.BorId()), BorrowerNumber(id)) << typed;
        EXPECT_NE(key.Name().find("Smith"), std::string::npos) << key.Name();
    }
    key.Send(out, kLibrary, "29999999999999");
    EXPECT_NE(out.error_code, 0);
}

TEST_F(PatronServer, CheckOfAnExpiredCardListsItsLines) {
    RequestC0404 &check = *RequestC0404::Instance();
    RequestResult out;
    // An expired card is an answer and not an error: the code stays 0, and the block shows only in
    // the lines and the override permission.
    check.Check(out, kLibrary, IdOf(kOwn[0].barcode));
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(check.OverPermission());
    EXPECT_FALSE(check.ItemOnHold());
    ASSERT_GT(check.LineCount(), 0);
    EXPECT_FALSE(check.Lines().empty());
    // RECHECK and CHECK-DUP answer as the plain check.
    OverrideList given = OverrideList::FromText("010122");
    check.ClearOverrides();
    check.MergeOverrides(given);
    check.Recheck(out, kLibrary, IdOf(kOwn[0].barcode));
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(check.Lines().empty());
    check.CheckDuplicates(out, kLibrary, IdOf(kDemoPatron));
    EXPECT_EQ(out.error_code, 0) << out.error_text;
}

TEST_F(PatronServer, SummaryTellsWhoMayBorrow) {
    RequestC0438 &summary = *RequestC0438::Instance();
    RequestResult out;
    struct Case {
        const char *barcode;
        // loanPermissions is what the call asks for, want what LoanPermission must then say. The
        // demo patron appears twice to show that the same patron reads as false when the question
        // wasn't asked.
        bool loanPermissions, want;
    } cases[] = {
        {kDemoPatron, true, true},
        {kOwn[1].barcode, true, false},
        {kOwn[0].barcode, true, false}, // expired
        {kDemoPatron, false, false},    // not asked: the flag stays blank
    };
    for (const Case &c : cases) {
        std::string id = IdOf(c.barcode);
        summary.Send(out, kLibrary, id, "ZB", c.loanPermissions);
        ASSERT_EQ(out.error_code, 0) << c.barcode << ": " << out.error_text;
        EXPECT_EQ(summary.LoanPermission(), c.want) << c.barcode << " " << c.loanPermissions;
        EXPECT_EQ(summary.Id(), BorrowerNumber(id));
        EXPECT_GT(summary.LineCount(), 0) << c.barcode;
        EXPECT_FALSE(summary.Lines().empty()) << c.barcode;
    }
    summary.Send(out, kLibrary, IdOf(kDemoPatron), "ZB", true);
    EXPECT_EQ(summary.Email(), "john.smith@mail.invalid");
    EXPECT_EQ(summary.Balance(), -1.0) << "the demo's open late fee of 1,00";
    EXPECT_EQ(summary.Record().Msg().spare_flag_1[0], 'Y');
    // Asking without the permission after a "Y" proves that the flag of the previous reply doesn't
    // linger in the shared request object.
    summary.Send(out, kLibrary, IdOf(kDemoPatron), "", false);
    EXPECT_EQ(summary.Record().Msg().spare_flag_1[0], '\0');
}

TEST_F(PatronServer, LocalRecordGetPutDefaultsRenewal) {
    RequestC0439 &local = *RequestC0439::Instance();
    RequestResult out;
    std::string id = IdOf(kDemoPatron);
    local.Get(out, kLibrary, id, "ZB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(local.Record().Msg().f204, "Y");
    EXPECT_STREQ(local.Record().Msg().f202, "20991231");
    EXPECT_STREQ(local.Record().Msg().f108, "") << "no verification comes back";
    EXPECT_EQ(local.Id(), BorrowerNumber(id));
    EXPECT_EQ(local.Sublibrary(), "ZB");
    // The view edits the record and stores it.
    std::snprintf(local.Record().Msg().f211, 2, "Y");
    // The record sent is the one Get filled in, with only f211 changed. The Get that follows reads
    // it back from Server, so the check can't pass on the local edit alone.
    local.Put(out, kLibrary, id, "ZB", 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    local.Get(out, kLibrary, id, "ZB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(local.Record().Msg().f211, "Y");
    // The renewal of the card proposes a new expiry and stores it.
    local.RenewGet(out, kLibrary, id, "ZB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // RenewPut takes no date: it sends what RenewGet left in the record, so the two calls belong
    // together in this order.
    local.RenewPut(out, kLibrary, id, "ZB");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    // The sublibrary's defaults fill the record.
    local.Record().Reset();
    local.PutDefault(out, kLibrary, id, "ZB");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
}

TEST_F(PatronServer, DeleteOfAPatronWithALoanAsksThenTheConfirmedDeleteClears) {
    std::string id = IdOf(kOwn[2].barcode);
    RequestResult out;
    RequestC0441 &loan = *RequestC0441::Instance();
    loan.ClearOverrides();
    // The loan must exist before the delete, since it alone turns the first Delete into a
    // question. Server then keeps the record until DeleteConfirmed is called.
    loan.Send(out, kLibrary, id, "PT-1", true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;

    RequestC0439 &local = *RequestC0439::Instance();
    local.Delete(out, kLibrary, id, "ZB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(local.Answered());
    EXPECT_TRUE(local.HasLoans());
    EXPECT_FALSE(local.HasCash());
    EXPECT_FALSE(local.HasHolds());
    local.Get(out, kLibrary, id, "ZB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(local.Record().Msg().f204, "Y") << "kept";

    local.DeleteConfirmed(out, kLibrary, id, "ZB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(local.Answered());
    local.Get(out, kLibrary, id, "ZB");
    // The result code isn't asserted here, because the point is only that the right to borrow is
    // gone from the record.
    EXPECT_STRNE(local.Record().Msg().f204, "Y") << "cleared";
}

TEST_F(PatronServer, RegistrationAnswersANewIdAndThePictureIsStoredAndRemoved) {
    RequestC0468 &reg = *RequestC0468::Instance();
    EXPECT_TRUE(reg.PlainVerification());
    RequestResult out;
    RequestC0468Record &r = reg.Record();
    r.Reset();
    std::snprintf(r.Msg().f100, sizeof r.Msg().f100, "%s", "20009000000031");
    std::snprintf(r.Msg().f102, sizeof r.Msg().f102, "%s", "Newcomer");
    std::snprintf(r.Msg().sub_library, sizeof r.Msg().sub_library, "%s", "ZB");
    std::snprintf(r.Msg().bor_status, sizeof r.Msg().bor_status, "%s", "01");
    std::snprintf(r.Msg().addr_100, sizeof r.Msg().addr_100, "%s", "Nina Newcomer");
    std::snprintf(r.Msg().addr_101, sizeof r.Msg().addr_101, "%s", "2 New Road");
    reg.New(out, kLibrary, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Numbers 4 to 6 belong to the test's own patrons, so a freshly given id has to be higher. New
    // writes it back into the record that was sent.
    EXPECT_GT(r.Msg().id, 6);
    EXPECT_FALSE(reg.PlainVerification());
    EXPECT_EQ(IdOf("20009000000031"), std::to_string(r.Msg().id) + "!");

    // The picture: an upload in Server's temporary folder becomes the patron's picture.
    const std::string run = fixture.Runtime().dir() + "/run";
    fs::create_directories(run + "/tmp");
    std::ofstream(run + "/tmp/face-1.jpg") << "JPEG";
    RequestC0464 &picture = *RequestC0464::Instance();
    std::string id = std::to_string(r.Msg().id) + "!";
    // The refused extension must leave the upload where it is, because the next call stores the
    // same file.
    picture.Store(out, kLibrary, id, run + "/tmp/face-1.jpg", "BMP.");
    EXPECT_EQ(out.error_code, 1) << "not a picture's extension: refused before sending";
    picture.Store(out, kLibrary, id, run + "/tmp/face-1.jpg", "JPG");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(picture.PictureFileName().empty());
    // The answered name may be absolute or relative to Server's run folder. The path is worked out
    // before Delete, which empties PictureFileName.
    fs::path stored = fs::path(picture.PictureFileName()).is_absolute()
                          ? fs::path(picture.PictureFileName())
                          : fs::path(run) / picture.PictureFileName();
    EXPECT_TRUE(fs::exists(stored)) << stored;
    EXPECT_FALSE(fs::exists(run + "/tmp/face-1.jpg"));
    picture.Delete(out, kLibrary, id);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(picture.PictureFileName(), "");
    EXPECT_FALSE(fs::exists(stored));
}

} // namespace
