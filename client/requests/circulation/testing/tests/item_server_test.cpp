// The item request classes against the real Server on the demo runtime, through the client
// test fixture, logged in as the desk user DESK: the demo's items, and a test patron who
// borrows 25 items of the test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "client/requests/circulation/hold_requests.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/patron_requests.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "server/codecs/gen/fix.h"

namespace {

// Runs each item request class against one live Server and checks the answers. The suite setup
// seeds a patron and items, starts the desk and lends 25 items; the tests then share that Server,
// this fixture and patronId. Each test takes its request objects through Instance(), sends with a
// RequestResult to receive the outcome, and reads the answer from the request object's accessors.
// Because those objects and the stored data outlive a test, the tests work on different barcodes
// for what they change, and the setup must finish before a test runs.
ClientServerFixture fixture;
const char *const kLibrary = kDeskLibrary;
const char *kPatronBarcode = "20009000000041";
constexpr int kLoans = 25;
// Filled once in the suite setup, after StartDesk; the tests pass it to requests as the borrower's
// id.
std::string patronId;

// Suite-wide setup instead of per-test setup: the 25 loans are made once, and the tests rely on
// them still being open. Returning an item or adding a loan for this patron would change the page
// sizes LoansPagedByTen expects.
class ItemServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_items_", true));
        DemoRuntime &demo = fixture.Runtime();
        AddDeskPatron(demo, {kPatronBarcode, 4, "Reader", "Rita", kFullRights});
        // Each loan item goes on its own title: IT-1 on title 11, IT-25 on title 35. This keeps
        // them apart from title 3, which the lookup test expects to be unlent, and from HD-1 on
        // title 9.
        for (int k = 1; k <= kLoans; ++k)
            AddDeskItem(demo, "IT-" + std::to_string(k), 10 + k, "01");
        AddDeskItem(demo, "HD-1", 9, "01"); // never lent: a hold on it can be filled
        // StartDesk reports failure as text, so an empty string means success and anything else is
        // shown by the assertion. The patron and items are added before it.
        std::string failure = StartDesk(fixture);
        ASSERT_EQ(failure, "");
        patronId = DeskPatronId(kPatronBarcode);
        ASSERT_NE(patronId, "");
        RequestResult out;
        RequestC0441 &loan = *RequestC0441::Instance();
        for (int k = 1; k <= kLoans; ++k) {
            // One request object serves all 25 loans, so its overrides are cleared before each
            // Send.
            loan.ClearOverrides();
            loan.Send(out, kLibrary, patronId, "IT-" + std::to_string(k), true);
            ASSERT_EQ(out.error_code, 0) << k << ": " << out.error_text;
        }
    }
    static void TearDownTestSuite() { fixture.Close(); }
};

TEST_F(ItemServer, AnItemByEachOfItsKeys) {
    RequestC0461 &item = *RequestC0461::Instance();
    RequestResult out;
    item.ByBarcode(out, kLibrary, "30001000000003");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Copied to locals because the following lookups refill the same item object; comparing the
    // accessors with themselves would prove nothing.
    const int32_t doc = item.DocNumber(), sequence = item.ItemSequence();
    EXPECT_EQ(doc, 3);
    EXPECT_GT(sequence, 0);
    EXPECT_EQ(item.Barcode(), "30001000000003");
    EXPECT_FALSE(item.OnLoan()) << "never lent";
    EXPECT_EQ(item.Status(), 'N');
    struct Case {
        const char *how;
        // A plain function pointer works because the lambda captures nothing: kLibrary has
        // namespace scope. Another lookup by title and sequence needs just one more row.
        RequestResult (*send)(RequestC0461 &, RequestResult &, int32_t, int32_t);
    } cases[] = {
        {"record key",
         [](RequestC0461 &c, RequestResult &o, int32_t d, int32_t s) {
             return c.ByRecKey(o, kLibrary, d, s);
         }},
    };
    for (const Case &c : cases) {
        // The returned RequestResult is dropped; the outcome is read from out, which the lookup
        // also fills.
        c.send(item, out, doc, sequence);
        ASSERT_EQ(out.error_code, 0) << c.how << ": " << out.error_text;
        EXPECT_EQ(item.DocNumber(), doc) << c.how;
        EXPECT_EQ(item.ItemSequence(), sequence) << c.how;
        EXPECT_EQ(item.Barcode(), "30001000000003") << c.how;
        EXPECT_FALSE(item.OnLoan()) << c.how;
    }
    // By call number: the demo item's "CAL" is in the call-number index.
    item.ByCallNo(out, kLibrary, "001.6 MAR");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(item.DocNumber(), doc);
    EXPECT_EQ(item.ItemSequence(), sequence);
    EXPECT_EQ(item.Barcode(), "30001000000003");
    item.ByDocNo(out, kLibrary, doc, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Only the title is compared here, since this lookup was given a title and no item sequence.
    EXPECT_EQ(item.DocNumber(), doc);
    // A lent item reads on loan.
    item.ByBarcode(out, kLibrary, "IT-1");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(item.OnLoan());
    item.ByBarcode(out, kLibrary, "NO-SUCH-ITEM");
    EXPECT_NE(out.error_code, 0);
    // The object held IT-1 on title 11 just before, so 0 shows that a failed lookup does not leave
    // the previous item readable.
    EXPECT_EQ(item.DocNumber(), 0) << "a refusal clears the item";
}

TEST_F(ItemServer, BorrowerTextAndLoanDocumentOfALentItem) {
    RequestC0461 &item = *RequestC0461::Instance();
    RequestResult out;
    item.ByBarcode(out, kLibrary, "IT-2");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC0462 &display = *RequestC0462::Instance();
    display.Send(out, kLibrary, item.DocNumber(), item.ItemSequence());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Both ids are reduced to their numbers, so a difference in how the text is written does not
    // fail the test.
    EXPECT_EQ(BorrowerNumber(display.BorId()), BorrowerNumber(patronId)) << display.BorId();
    EXPECT_FALSE(display.Text().empty());
    RequestC0408 &document = *RequestC0408::Instance();
    document.Send(out, kLibrary, item.DocNumber(), item.ItemSequence());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(document.Text().empty());
}

TEST_F(ItemServer, LoansPagedByTen) {
    RequestC0407 &loans = *RequestC0407::Instance();
    RequestResult out;
    // Start counts the loans already passed. With 25 loans, start 10 gives loans 11 to 20 plus the
    // caption, 11 lines with more to come; start 20 gives the last 5 plus the caption, 6 lines and
    // no more.
    struct Case {
        int32_t start;
        size_t lines; // the caption and the page's loans
        bool more;
    } cases[] = {{-1, 11, true}, {0, 11, true}, {10, 11, true}, {20, 6, false}};
    for (const Case &c : cases) {
        loans.List(out, kLibrary, patronId, "", c.start);
        ASSERT_EQ(out.error_code, 0) << c.start << ": " << out.error_text;
        EXPECT_EQ(loans.Record().Msg().start_number, c.start <= 0 ? 1 : c.start + 1);
        EXPECT_TRUE(loans.HaveActive()) << c.start;
        EXPECT_EQ(loans.HaveMore(), c.more) << c.start;
        EXPECT_EQ(loans.Lines().size(), c.lines) << c.start;
    }
    // One loan's line by its key.
    RequestC0461 &item = *RequestC0461::Instance();
    item.ByBarcode(out, kLibrary, "IT-3");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    char key[16];
    // Nine digits for the title and six for the sequence make 15 characters, and the terminator
    // fills the 16-byte buffer exactly. Title 13 with sequence 10 would give 000000013000010. A
    // wider number would be cut off by snprintf, giving a wrong key.
    std::snprintf(key, sizeof key, "%09d%06d", item.DocNumber(), item.ItemSequence());
    loans.LineByKey(out, kLibrary, key);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(loans.Record().Msg().doc_number, item.DocNumber());
    EXPECT_FALSE(loans.Lines().empty());
}

TEST_F(ItemServer, EditRightsChangeOfAnItemAndAQuery) {
    RequestResult out;
    RequestC0452 &rights = *RequestC0452::Instance();
    rights.Send(out, kLibrary, patronId);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(rights.Id(), BorrowerNumber(patronId));

    RequestC0424 &change = *RequestC0424::Instance();
    change.Get(out, kLibrary);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC0461 &item = *RequestC0461::Instance();
    // A different item from the one AnItemByEachOfItsKeys looks up, so the new status and
    // collection cannot upset that test.
    item.ByBarcode(out, kLibrary, "30001000000001");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC0424::Values values;
    values.subLibrary = "ZB";
    values.itemStatus = "01";
    values.collection = "REF";
    // Check takes the values alone, while Put also needs the item's key. The same values object
    // goes to both, so what is stored is what was checked.
    change.Check(out, kLibrary, values);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    change.Put(out, kLibrary, item.DocNumber(), item.ItemSequence(), values);
    EXPECT_EQ(out.error_code, 0) << out.error_text;

    RequestC0140 &query = *RequestC0140::Instance();
    query.Send(out, "L-BIB", "L-BIB", "WTI=quillon");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_GE(query.Count(), 1);
    // Together with the count of at least 1, this guarantees that element 0 exists before it is
    // read below.
    ASSERT_EQ(query.DocNumbers().size(), static_cast<size_t>(query.Count()));
    EXPECT_GT(query.DocNumbers()[0], 0);
}

// Holds deleted in bulk by dates: a range without holds finds and deletes none.
TEST_F(ItemServer, BulkHoldDeletionByDates) {
    RequestC0427 &bulk = *RequestC0427::Instance();
    // A reference into the request's own record: Send takes no dates, so they have to be written
    // here first.
    C0427Message &m = bulk.Record().Msg();
    // Size 9 is eight date digits and the terminator.
    std::snprintf(m.request_date, 9, "19900101");
    std::snprintf(m.end_request_date, 9, "19900131");
    RequestResult out;
    bulk.Send(out, kLibrary);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(bulk.Holds(), 0);
    EXPECT_EQ(bulk.DeletedHolds(), 0);
}

// A hold that is not there: the letter and the printout are refused and name no file.
TEST_F(ItemServer, LetterAndPrintoutOfAHoldThatIsNotThere) {
    RequestResult out;
    PrintSettings print;
    print.number = 1;
    RequestC0429 &letter = *RequestC0429::Instance();
    letter.SendByKey(out, kLibrary, "0000000010000000099", false, 'L', print, "LETTER");
    EXPECT_NE(out.error_code, 0);
    // Code 20 elsewhere in these tests marks a warning that can be accepted and sent again; a
    // missing hold must be refused outright.
    EXPECT_NE(out.error_code, 20);
    // The request object is shared with the test that does print a letter, so an empty name also
    // shows that no earlier file name is left behind.
    EXPECT_EQ(letter.PrintFile(), "");
    RequestC0430 &printout = *RequestC0430::Instance();
    printout.SendByKey(out, kLibrary, "0000000010000000099", print);
    EXPECT_NE(out.error_code, 0);
    EXPECT_EQ(printout.PrintFile(), "");
}

// A hold on a lent item by another patron: GET checks it, PUT places it; placed once, a
// second GET warns with its lines.
TEST_F(ItemServer, HoldPlacedAfterItsCheck) {
    RequestResult out;
    RequestC0461 &item = *RequestC0461::Instance();
    item.ByBarcode(out, kLibrary, "IT-4");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC0419 &hold = *RequestC0419::Instance();
    hold.Get(out, kLibrary, "1!", item.DocNumber(), item.ItemSequence());
    // Before the hold exists, either a clean check or a warning will do. After Put the same call
    // must answer exactly 20.
    ASSERT_TRUE(out.error_code == 0 || out.error_code == 20) << out.error_text;
    EXPECT_NE(hold.Name(), "");
    hold.Put(out, kLibrary, "1!", item.DocNumber(), item.ItemSequence(), true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    hold.Get(out, kLibrary, "1!", item.DocNumber(), item.ItemSequence());
    EXPECT_EQ(out.error_code, 20) << out.error_text;
    EXPECT_FALSE(hold.ErrorLines().empty());
}

// A hold on an item on the shelf, placed at the desk with the title's text, shown and changed
// by its key, printed, filled with its letter and cancelled.
TEST_F(ItemServer, DeskHoldShownChangedPrintedFilledAndCancelled) {
    RequestResult out;
    RequestC0461 &item = *RequestC0461::Instance();
    item.ByBarcode(out, kLibrary, "HD-1");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t doc = item.DocNumber(), sequence = item.ItemSequence();
    RequestC0425 &desk = *RequestC0425::Instance();
    desk.Get(out, kLibrary, "1!", doc, sequence);
    ASSERT_TRUE(out.error_code == 0 || out.error_code == 20) << out.error_text;
    EXPECT_EQ(desk.DocNumber(), doc);
    EXPECT_EQ(desk.Id(), 1);
    EXPECT_FALSE(desk.TitleLines().empty()) << "the title's display lines";
    desk.Put(out, kLibrary, "1!", doc, sequence, true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;

    // The copy's first hold: shown, its note changed and shown again.
    const HoldKey key{doc, sequence, 1};
    RequestC0421 &one = *RequestC0421::Instance();
    // HD-1 has no other hold in this suite, so the one just placed is number 1, the last part of
    // the key. A second hold on HD-1 made by another test could break this.
    one.GetByKey(out, kLibrary, key.Text());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(one.Key().Text(), key.Text());
    EXPECT_EQ(one.Record().Msg().id, 1);
    // Replace is passed only the key, so the changed note travels in the shared HOLD record. The
    // edit must come after GetByKey has loaded that record and before Replace.
    std::snprintf(HOLD_GetRec()->f200, sizeof HOLD_GetRec()->f200, "Desk note");
    one.Replace(out, kLibrary, key.Text());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Read back from the Server so that the comparison does not merely see the text written into
    // the local record above.
    one.GetByKey(out, kLibrary, key.Text());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(HOLD_GetRec()->f200, "Desk note");

    PrintSettings print;
    print.number = 1;
    RequestC0430 &printout = *RequestC0430::Instance();
    printout.SendByKey(out, kLibrary, key.Text(), print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(printout.Key().Text(), key.Text());
    EXPECT_NE(printout.PrintFile(), "");
    RequestC0429 &letter = *RequestC0429::Instance();
    letter.SendByKey(out, kLibrary, key.Text(), false, 'L', print, "LETTER");
    // The first send does not accept the checks. If it answers 20, the same letter is sent again
    // with the flag true; any other error skips the resend and fails at the assertion below.
    if (out.error_code == 20) // the checks, accepted
        letter.SendByKey(out, kLibrary, key.Text(), true, 'L', print, "LETTER");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(letter.Key().Text(), key.Text());
    EXPECT_NE(letter.PrintFile(), "");
    // Loaded again after the letter, because the HOLD record still carries the status read before
    // the hold was filled.
    one.GetByKey(out, kLibrary, key.Text());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(HOLD_GetRec()->f100, "B") << "filled: on the hold shelf";

    one.DeleteByKey(out, kLibrary, 2, key.Text());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    one.GetByKey(out, kLibrary, key.Text());
    EXPECT_NE(out.error_code, 0) << "cancelled";
}

// Quick cataloguing: the brief form's lines, a write stopped by a missing item status, the
// title and item stored, and both taken away again.
TEST_F(ItemServer, QuickCataloguingWritesAndDeletesATitleWithItsItem) {
    RequestResult out;
    RequestC0402 &brief = *RequestC0402::Instance();
    brief.Get(out, kLibrary, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    C0402Message &m = brief.Record().Msg();
    ASSERT_GT(m.no_form_lines, 0);
    // The Server decides how many lines the form has, so the loop follows its count and writes
    // Quick 1, Quick 2 and so on.
    for (int i = 0; i < m.no_form_lines; ++i)
        std::snprintf(m.form_lines[i].data, sizeof m.form_lines[i].data, "Quick %d", i + 1);
    std::snprintf(m.barcode, sizeof m.barcode, "QC-1");
    std::snprintf(m.f002, sizeof m.f002, "20240101");
    brief.Write(out, kLibrary, "");
    EXPECT_EQ(out.error_code, 20) << out.error_text;
    // The control id tells which field stopped the write, which separates this refusal from
    // another one that also answers 20.
    EXPECT_EQ(out.error_control_id, 22) << "the item status";
    // Only the missing field is added. The form lines, barcode and date stay in the record after
    // the refused write and go out with the second one.
    std::snprintf(m.item_status, sizeof m.item_status, "01");
    brief.Write(out, kLibrary, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_GT(brief.DocNumber(), 0);
    EXPECT_EQ(brief.DocNumber2(), brief.DocNumber());
    EXPECT_FALSE(brief.Lines().empty()) << "the new title's display lines";
    RequestC0461 &item = *RequestC0461::Instance();
    item.ByBarcode(out, kLibrary, "QC-1");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Looking the item up by barcode through another request class shows that the title and item
    // were stored together.
    EXPECT_EQ(item.DocNumber(), brief.DocNumber());
    // Neither the title number nor the barcode is passed, so this relies on what the successful
    // Write left in brief; keep other calls on brief from coming between them.
    brief.Delete(out, kLibrary, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    item.ByBarcode(out, kLibrary, "QC-1");
    EXPECT_NE(out.error_code, 0) << "the item is gone";
}

} // namespace
