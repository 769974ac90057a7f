// The vendor, budget and patron request classes of the shared dialogs against the real Server
// on the demo runtime, through the client test fixture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "client/core/settings.h"
#include "client/requests/patron_requests.h"
#include "client/requests/vendor_requests.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"

namespace {

// One runtime and server for all tests here, so what a test writes stays for the later ones. Tests
// therefore make records under their own codes, names and barcodes, such as V-TEST-1, V-COPY and
// V-LIST-00, and a new test should do the same.
ClientServerFixture fixture;

class DialogRequests : public testing::Test {
public:
    // The order matters: the runtime is made first, the server started on it, and only then the
    // login done. Each ASSERT leaves this function at once, so no login is tried against a server
    // that did not start.
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_dialogs_"));
        ClientServerSetup setup;
        ASSERT_TRUE(fixture.Start(setup, 1)) << fixture.Errors();
        fixture.LogIn(1);
    }
    static void TearDownTestSuite() {
        fixture.Close();
    }
};

TEST_F(DialogRequests, VendorMadeReadChangedAndDeleted) {
    RequestC0114 &vendor = *RequestC0114::Instance();
    RequestResult out;
    // The request object is a shared instance whose record keeps what the last call left, so it is
    // blanked before a new vendor is filled in.
    vendor.Init();
    std::strcpy(vendor.Record().Msg().f101, "V-TEST-1");
    std::strcpy(vendor.Record().Msg().f102, "Test Vendor One");
    vendor.New(out, "L-BIB", "V-TEST-1", "", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;

    vendor.Get(out, "L-BIB", "V-TEST-1", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(vendor.Record().Msg().f102, "Test Vendor One");

    // Only the name is edited in the record just read; the other fields go back as Get left them.
    std::strcpy(vendor.Record().Msg().f102, "Test Vendor Renamed");
    vendor.Replace(out, "L-BIB", "V-TEST-1", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    vendor.Get(out, "L-BIB", "V-TEST-1", "");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(vendor.Record().Msg().f102, "Test Vendor Renamed");

    // A changing action on a part is refused and changes nothing.
    vendor.Delete(out, "L-BIB", "V-TEST-1", "PART1");
    EXPECT_NE(out.error_code, 0);
    vendor.Get(out, "L-BIB", "V-TEST-1", "");
    EXPECT_EQ(out.error_code, 0);
    EXPECT_STREQ(vendor.Record().Msg().f102, "Test Vendor Renamed");

    vendor.Delete(out, "L-BIB", "V-TEST-1", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // For a deleted vendor Get itself reports an error, unlike the patron Get further down, where
    // the blank name tells.
    vendor.Get(out, "L-BIB", "V-TEST-1", "");
    EXPECT_NE(out.error_code, 0);
}

TEST_F(DialogRequests, VendorAddressesReplacedAndDuplicated) {
    RequestC0143 &addresses = *RequestC0143::Instance();
    RequestResult out;
    addresses.Get(out, "L-BIB", "V-ALPHA");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // This text marks the source's address. The copy made below is recognised by it, so the change
    // has to be stored before Duplicate is called.
    std::strcpy(addresses.Record().Msg().f312_b, "Second street 9");
    addresses.Replace(out, "L-BIB", "V-ALPHA");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    addresses.Get(out, "L-BIB", "V-ALPHA");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(addresses.Record().Msg().f312_b, "Second street 9");

    // A vendor to copy into.
    RequestC0114 &vendor = *RequestC0114::Instance();
    vendor.Init();
    // The code goes in as an argument of New; the name set here is what the copied address must
    // open with at the end.
    std::strcpy(vendor.Record().Msg().f102, "Copy Target");
    vendor.New(out, "L-BIB", "V-COPY", "", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Source first, target second. The target has to exist already, which is why V-COPY is made
    // just above.
    addresses.Duplicate(out, "L-BIB", "V-ALPHA", "V-COPY");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    addresses.Get(out, "L-BIB", "V-COPY");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(addresses.Record().Msg().f312_b, "Second street 9");
    // Each copied address opens with the target vendor's name.
    EXPECT_STREQ(addresses.Record().Msg().f312_a, "Copy Target");
}

TEST_F(DialogRequests, VendorListByCodeAndNameWithTheMoreFlag) {
    RequestC0114 &vendor = *RequestC0114::Instance();
    RequestResult out;
    // 45 vendors, V-LIST-00 to V-LIST-44, are more than the 40 rows looked for below, so a listing
    // starting at them has something left over for the more flag.
    for (int i = 0; i < 45; ++i) {
        char code[21], name[40];
        std::snprintf(code, sizeof code, "V-LIST-%02d", i);
        std::snprintf(name, sizeof name, "Listed Vendor %02d", i);
        vendor.Init();
        std::strcpy(vendor.Record().Msg().f102, name);
        vendor.New(out, "L-BIB", code, "", "");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
    }
    RequestC0113 &list = *RequestC0113::Instance();
    list.List(out, "L-BIB", "V-LIST", 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GE(list.RowCount(), 40);
    EXPECT_TRUE(list.More());
    EXPECT_FALSE(list.First());
    // The last argument picks the key: 1 listed by code, 2 lists by name. The key "LISTED" is in
    // capitals while the stored names read "Listed Vendor 00" and so on.
    list.List(out, "L-BIB", "LISTED", 2);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GE(list.RowCount(), 40);
    EXPECT_TRUE(list.More());
}

TEST_F(DialogRequests, BudgetListBalanceAndTheVendorFormCheck) {
    RequestC0116 &budgets = *RequestC0116::Instance();
    RequestResult out;
    budgets.List(out, "L-BIB", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    int32_t all = budgets.RowCount();
    // More than one row is needed here, or the smaller count expected under the filter would prove
    // little.
    EXPECT_GT(all, 1);
    budgets.SetStatusFilter("XX");
    budgets.List(out, "L-BIB", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_LT(budgets.RowCount(), all);
    // The filter stays in the shared instance between calls, so it is emptied again; otherwise
    // later budget lists would still be narrowed to "XX".
    budgets.SetStatusFilter("");

    RequestC0115 &balance = *RequestC0115::Instance();
    balance.GetHtml(out, "L-BIB", "B-ART", "BUDGET-NUMBER");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(balance.Html().find("<td>TOTAL</td>"), std::string::npos) << balance.Html();
    EXPECT_NE(balance.Html().find("<td>FREE</td>"), std::string::npos);

    RequestC0167::Instance()->Send(out, "L-BIB");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
}

TEST_F(DialogRequests, OrderUnitsCodeIsUnknownToServer) {
    RequestResult out;
    RequestC0166::Instance()->Send(out, "L-BIB", "V-ALPHA");
    EXPECT_EQ(out.error_code, 99);
    EXPECT_EQ(RequestC0166::Instance()->RowCount(), 0);
}


// A new patron of name and barcode; its record id, empty when the call failed.
std::string NewPatron(const std::string &name, const std::string &barcode,
                      const std::string &password = "") {
    // Works on the same shared record as the tests, so a call replaces whatever patron a test had
    // read into it.
    RequestC0121 &patron = *RequestC0121::Instance();
    RequestResult out;
    patron.Init();
    // Bounded by the field size: a name too long for the field is cut and still ends in a null,
    // instead of running into the next field.
    std::snprintf(patron.Record().Msg().f102, sizeof patron.Record().Msg().f102, "%s",
                  name.c_str());
    std::snprintf(patron.Record().Msg().f100, sizeof patron.Record().Msg().f100, "%s",
                  barcode.c_str());
    std::snprintf(patron.Record().Msg().f108, sizeof patron.Record().Msg().f108, "%s",
                  password.c_str());
    // The record id is passed empty because the patron has none yet; the number given to it is
    // read from f001 after the call.
    patron.New(out, "L-BIB", "");
    EXPECT_EQ(out.error_code, 0) << out.error_text << " " << out.message_text;
    // A zero number counts as failure too. The function returns a string, so it cannot use ASSERT,
    // which needs a void function; callers assert that the id is not empty.
    if (out.error_code != 0 || patron.Record().Msg().f001 == 0) return "";
    return PatronRecordId(patron.Record().Msg().f001);
}

TEST_F(DialogRequests, PatronMadeReadReplacedCheckedAndDeleted) {
    RequestC0121 &patron = *RequestC0121::Instance();
    RequestResult out;
    // A password is given on purpose: without one, the blank f108 after Get would show nothing.
    std::string id = NewPatron("Probe, Paula", "29990000000001", "PP-SECRET");
    ASSERT_FALSE(id.empty());
    patron.Get(out, "L-BIB", id);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(patron.Record().Msg().f102, "Probe, Paula");
    EXPECT_STREQ(patron.Record().Msg().f108, ""); // the password never comes back

    std::strcpy(patron.Record().Msg().f102, "Probe, Paula Maria");
    patron.Replace(out, "L-BIB", id);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    patron.Get(out, "L-BIB", id);
    EXPECT_STREQ(patron.Record().Msg().f102, "Probe, Paula Maria");

    // The check deletes nothing.
    patron.CheckDelete(out, "L-BIB", id);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // This patron was made a moment ago and given nothing further, so the check has nothing to
    // report.
    EXPECT_FALSE(patron.Any());
    patron.Get(out, "L-BIB", id);
    EXPECT_STREQ(patron.Record().Msg().f102, "Probe, Paula Maria");

    patron.Delete(out, "L-BIB", id);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // The record still held "Probe, Paula Maria" from the Get before, so a blank name means this
    // call cleared it. The error code is left unchecked here.
    patron.Get(out, "L-BIB", id);
    EXPECT_STREQ(patron.Record().Msg().f102, ""); // gone: nothing is read
}

TEST_F(DialogRequests, PatronAddressesListedAndKept) {
    std::string id = NewPatron("Address, Anna", "29990000000002");
    ASSERT_FALSE(id.empty());
    RequestC0125 &address = *RequestC0125::Instance();
    RequestC0124 &list = *RequestC0124::Instance();
    RequestResult out;
    address.Init();
    std::strcpy(address.Record().Msg().f100, "First Street 1");
    // The address is kept under the patron's record id and a sequence number, here 1; the later
    // calls must name the same pair.
    address.New(out, "L-BIB", id, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text << " " << out.message_text;
    list.Send(out, "L-BIB", id);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_GE(list.RowCount(), 1);
    bool seen = false;
    // Searched as part of a row, because a row may hold more than the street, and in every row, so
    // the position does not matter.
    for (int32_t i = 0; i < list.RowCount(); ++i)
        seen = seen || std::string(list.Row(i)).find("First Street 1") != std::string::npos;
    EXPECT_TRUE(seen);

    address.Get(out, "L-BIB", id, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(address.Record().Msg().f100, "First Street 1");
    EXPECT_EQ(address.RecordId(), id);
    EXPECT_EQ(address.Sequence(), 1);
    std::strcpy(address.Record().Msg().f100, "Second Street 2");
    address.Replace(out, "L-BIB", id, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    address.Get(out, "L-BIB", id, 1);
    EXPECT_STREQ(address.Record().Msg().f100, "Second Street 2");

    address.Delete(out, "L-BIB", id, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    address.Get(out, "L-BIB", id, 1);
    EXPECT_NE(out.error_code, 0);
    EXPECT_EQ(address.RecordId(), id); // kept from the last success
}

// The demo's patrons by name: the heading and a line per patron from the start key on; a
// continued search from a patron's record is remembered as a name search.
TEST_F(DialogRequests, PatronSearchByNameAndContinued) {
    RequestC0107 &find = *RequestC0107::Instance();
    RequestResult out;
    find.FindByName(out, "L-BIB", 'U', "SMITH", 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // At least the heading in row 0, Smith in row 1 and one patron after him, so that Row(2) below
    // can be read.
    ASSERT_GE(find.RowCount(), 3);
    EXPECT_NE(std::string(find.Row(1)).find("Smith, John"), std::string::npos);
    // A demo patron carries its name in both fields of the name index: listed once.
    EXPECT_EQ(std::string(find.Row(2)).find("Smith, John"), std::string::npos) << find.Row(2);
    EXPECT_EQ(find.FullMore(), 0);
    EXPECT_TRUE(find.IsNameKey());
    EXPECT_EQ(find.Key(), "SMITH");

    // The start key is a record id of 12 digits and a closing "!", and the patron it names comes
    // first in the answer, in row 1.
    find.FindByNameX(out, "L-BIB", 'U', "000000000002!", 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(find.Action(), "NAME");
    ASSERT_GE(find.RowCount(), 2);
    EXPECT_NE(std::string(find.Row(1)).find("Smithy, Anne"), std::string::npos);

    // Brief: remembered with "-B"; the brief more flag comes from the reply.
    find.FindByName(out, "L-BIB", 'U', "SMITH", 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(find.Action(), "NAME-B");
    EXPECT_EQ(find.Full(), 0);
}

// 41 patrons of one surname, made through the patron record: a page of 40 and the more flag;
// the name search continued from the last patron of the page lists the rest.
TEST_F(DialogRequests, PatronSearchByNameOverFortyOneMatches) {
    // Members 00 to 40, one more than a page holds. The barcodes run from 29991000000000 to
    // 29991000000040, apart from those used in the other tests.
    for (int i = 0; i < 41; ++i) {
        char name[40], barcode[21];
        std::snprintf(name, sizeof name, "Manyfold, Member %02d", i);
        std::snprintf(barcode, sizeof barcode, "2999100000%04d", i);
        ASSERT_FALSE(NewPatron(name, barcode).empty()) << i;
    }
    RequestC0107 &find = *RequestC0107::Instance();
    RequestResult out;
    find.FindByName(out, "L-BIB", 'U', "MANYFOLD", 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(find.RowCount(), 41); // the heading and 40 patrons
    EXPECT_EQ(find.FullMore(), 1);
    for (int32_t i = 1; i < find.RowCount(); ++i)
        EXPECT_NE(std::string(find.Row(i)).find("Manyfold"), std::string::npos) << find.Row(i);

    // The continuation starts at the last patron of the page, by its record id.
    std::string last = find.Row(40);
    size_t mark = last.find('!');
    // Both conditions guard the cut below: with fewer than 12 characters before the "!", mark - 12
    // would wrap round to a huge unsigned position.
    ASSERT_TRUE(mark != std::string::npos && mark >= 12) << last;
    // Takes the 12 digits before the "!" and the mark itself, 13 characters, the same form as
    // "000000000002!" in the test above.
    find.FindByNameX(out, "L-BIB", 'U', last.substr(mark - 12, 13), 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(find.Action(), "NAME");
    // Heading, Member 39 and Member 40. Member 39 closed the first page and opens this one, so
    // code that joins pages has to drop the repeated patron.
    ASSERT_GE(find.RowCount(), 3);
    EXPECT_NE(std::string(find.Row(1)).find("Manyfold, Member 39"), std::string::npos)
        << find.Row(1);
    EXPECT_NE(std::string(find.Row(2)).find("Manyfold, Member 40"), std::string::npos)
        << find.Row(2);
}

TEST_F(DialogRequests, PatronIdentifierCheckAndVerification) {
    RequestC0106 &check = *RequestC0106::Instance();
    RequestResult out;
    // Turns a barcode into the 12-digit record id that Verify takes, so this call must succeed
    // before a password can be checked.
    check.CheckId(out, "L-BIB", "20001000000001");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(check.RecordId(), "000000000001");
    check.Verify(out, "L-BIB", check.RecordId(), "JS-SECRET");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    // The same patron with another password: the refusal must carry a text as well as an error
    // code.
    check.Verify(out, "L-BIB", check.RecordId(), "WRONG");
    EXPECT_NE(out.error_code, 0);
    EXPECT_STRNE(out.error_text, "");
}

} // namespace
