// The serials request classes against the real Server on the demo runtime, through the client
// test fixture, logged in as the acquisitions user ACQ: a check-in title with four
// subscriptions (one of them routed on two lists), its issues, a title of sixty items, one of
// three items of which two arrived and a claim title; Server's clock is set through the test
// build's clock file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/search_requests.h"
#include "client/requests/serials/checkin_requests.h"
#include "client/requests/serials/claim_requests.h"
#include "client/requests/serials/issue_requests.h"
#include "client/requests/serials/pattern_requests.h"
#include "client/requests/serials/routing_list_requests.h"
#include "client/requests/serials/routing_requests.h"
#include "client/requests/serials/schedule_requests.h"
#include "client/requests/serials/subscription_requests.h"
#include "client/transport/testing/client_fixture.h"
#include "server/codecs/gen/webbatch.h"

namespace {

ClientServerFixture fixture;
LibraryDirectory *directory = nullptr;
const char *kLibrary = "L-BIB";
// The samples take the numbers before the demo's serial title; the titles added follow it.
const int32_t CHK = WIRE_SERIAL_TITLE + 1;
const int32_t SIXTY = WIRE_SERIAL_TITLE + 2;
const int32_t MIX = WIRE_SERIAL_TITLE + 3;
// The claim title: subscription 1 (record 8) goes to a vendor that takes claim letters, 2
// (record 9) to an inactive one without letter data; item 1 holds nine claims.
const int32_t CLAIMED = WIRE_SERIAL_TITLE + 4;
// A title without pattern whose 853 and 863 the pattern tests write (it holds one level, 9,
// whose $3 is not digits, and one subscription of an order), one for a schedule, and one of
// titles whose pattern text is longer than a reply carries.
const int32_t PATTERNED = WIRE_SERIAL_TITLE + 5;
const int32_t SCHEDULED = WIRE_SERIAL_TITLE + 6;
const int32_t LONG_TEXT = WIRE_SERIAL_TITLE + 7;

std::string nine(long n) {
    char t[16];
    std::snprintf(t, sizeof t, "%09ld", n);
    return t;
}

// The items of the check-in title in sequence order: subscription (1 to 4), sublibrary,
// barcode, volume, number, arrival date.
struct Issue {
    int subscription;
    const char *sub, *barcode;
    int volume, number;
    const char *arrived;
};
const Issue kIssues[] = {
    {1, "ZB", "CHK-0001", 1, 1, ""}, // 1: routed on lists 4 and 5
    {1, "ZB", "", 1, 2, ""},         // 2: no barcode on a lending route
    {2, "ZB", "", 1, 3, ""},         // 3
    {2, "ZB", "", 2, 1, ""},         // 4, 5: one issue of two items
    {3, "ZB", "", 2, 1, ""},
    {2, "QQ", "", 3, 1, ""},         // 6: another sublibrary
};

RequestPrintParams print() {
    RequestPrintParams p;
    p.number = 1;
    p.devices[0] = "PRINTER";
    return p;
}

class SerialsServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_serials_", true));
        DemoRuntime &demo = fixture.Runtime();
        const std::string &d = demo.dir();
        // A title of ampersands, which the pattern text writes five characters each, longer
        // than Server keeps of a field.
        const std::string longTitle = "245 00 $a " + std::string(9990, '&') + "\n";
        std::ofstream(d + "/records/serial_titles.txt", std::ios::app)
            << "\n245 00 $a Check-in review\n\n245 00 $a Sixty issues\n\n245 00 $a Mixed "
               "arrivals review\n\n245 00 $a Claimed review\n"
            << "\n245 00 $a Pattern review\n863 40 $3 spring $9 9 $a 3\n"
            << "\n245 00 $a Schedule review\n\n" << longTitle << "863 40 $9 1 $a 1 $i 2026\n";
        // Vendors 4 (claims by letter) and 5 (inactive: no letter data) after the demo's three,
        // an address for each vendor in its number's place.
        std::ofstream(d + "/records/vendors.txt", std::ios::app)
            << "\nCOD V-CLAIM\nNAM Claim Books\n104 AC\n"
            << "\nCOD V-SLEEP\nNAM Sleeping Press\n104 XX\n";
        std::ofstream(d + "/records/vendor_addresses.txt", std::ios::app)
            << "\n\n311    $h orders@zeta.invalid\n\n311    $h orders@bet.invalid\n\n"
            << "311    $h orders@claim.invalid\n312    $h claims@claim.invalid\n\n"
            << "311    $h sleep@sleep.invalid\n";
        // Subscriptions 4 to 7 of the check-in title.
        std::ofstream subs(d + "/records/subscriptions.txt", std::ios::app);
        subs << "\nBIB " << nine(CHK) << "\nSEQ 1\nVEN 000000001\nSUB ZB\n104 20040101\n120 Y\n";
        subs << "\nBIB " << nine(CHK) << "\nSEQ 2\nVEN 000000001\nSUB ZB\n104 20040101\n";
        subs << "\nBIB " << nine(CHK) << "\nSEQ 3\nVEN 000000002\nSUB ZB\n104 20040101\n";
        subs << "\nBIB " << nine(CHK) << "\nSEQ 4\nVEN 000000001\nSUB ZB\n104 20040101\n";
        subs << "\nBIB " << nine(CLAIMED) << "\nSEQ 1\nVEN 000000004\nSUB ZB\n104 20040101\n"
             << "150 14\n";
        subs << "\nBIB " << nine(CLAIMED) << "\nSEQ 2\nVEN 000000005\nSUB ZB\n104 20040101\n";
        // The demo's first order (LQ-0001) holds the pattern title's subscription.
        subs << "\nBIB " << nine(PATTERNED) << "\nSEQ 1\nVEN 000000001\nSUB ZB\n104 20040101\n"
             << "ORD    $L 000000001\n";
        subs << "\nBIB " << nine(SCHEDULED) << "\nSEQ 1\nVEN 000000001\nSUB ZB\n104 20040101\n";
        subs.close();
        // Routing lists 4 and 5 of subscription 4, held by patrons 3 and 2; list 4 has the
        // members 1 to 4 (4 holds no list).
        std::ofstream(d + "/records/routing_lists.txt", std::ios::app)
            << "\nABO    $L 000000004 $s 1\n100 Lending list\n102 AC\n103 07\n"
               "BEN    $L 000000003\nSUB ZB\n"
            << "\nABO    $L 000000004 $s 2\n100 Second list\n102 AC\n103 07\n"
               "BEN    $L 000000002\nSUB ZB\n";
        std::ofstream members(d + "/records/routing_members.txt", std::ios::app);
        for (int k = 1; k <= 4; ++k)
            members << "\nBOR    $L " << nine(k) << "\nRTL    $L 000000004\nSUB ZB\n100 " << k
                    << "\n";
        members.close();
        std::ofstream items(d + "/records/serial_items.txt", std::ios::app);
        for (const Issue &i : kIssues) {
            items << "\nBIB " << nine(CHK) << "\nABO    $L " << nine(i.subscription + 3)
                  << "\nSUB " << i.sub << "\nSTA 02\nA97 02\n125 v." << i.volume << " no."
                  << i.number << "\nA82 " << i.volume << "\nA70 " << i.number << "\nA73 20260"
                  << i.volume << "01\nA71 First run\n";
            if (i.barcode[0] != 0) items << "BAR " << i.barcode << "\n120 " << i.barcode << "\n";
            if (i.arrived[0] != 0) items << "A02    $b " << i.arrived << "\n";
        }
        for (int k = 1; k <= 60; ++k)
            items << "\nBIB " << nine(SIXTY) << "\nSUB ZB\nSTA 02\n125 no." << k << "\n";
        for (int k = 1; k <= 3; ++k) {
            items << "\nBIB " << nine(MIX) << "\nSUB ZB\n125 no." << k << "\nA73 20260101\n";
            if (k < 3) items << "A02    $b 20260105\n";
        }
        // The claim title's items: nine claims; the inactive vendor's; one without claims.
        const int claimSubs[] = {8, 9, 8};
        for (int k = 0; k < 3; ++k) {
            items << "\nBIB " << nine(CLAIMED) << "\nABO    $L " << nine(claimSubs[k])
                  << "\nSUB ZB\nSTA 02\n125 no." << k + 1 << "\nA73 20260110\n";
            if (k == 0) {
                for (int c = 1; c <= 9; ++c)
                    items << "A50    $c 202601" << (c < 10 ? "0" : "") << c << "\n";
                items << "A39 9\n";
            }
        }
        items.close();
        std::ofstream(d + "/clock") << "20260315 1000\n";
        ASSERT_TRUE(demo.load());
        ClientServerSetup setup;
        setup.serverConfig = "(Test)\nClock = " + d + "/clock\n(Acquisition)\nVendorArrival = Yes\n";
        ASSERT_TRUE(fixture.Start(setup, 1)) << fixture.Errors();
        directory = fixture.LogIn(1, "ACQ", "DEMO-ACQ");
    }
    static void TearDownTestSuite() { fixture.Close(); }
};

// The text of a slip as the desk prints it: the print file Server named, fetched by the print
// utility and handed to the plain printout handler; the printouts' texts one after the other.
std::string SlipText(const std::string &serverFile) {
    std::string text;
    PrintHooks hooks;
    hooks.queueExists = [](const std::string &) { return false; };
    hooks.report = [](std::FILE *, const std::string &id, const std::string &,
                      const MessageArgs &) { ADD_FAILURE() << "message " << id; };
    hooks.handlers[PRINT_TYPE_PLAIN] = [&](PrintUtility &, const std::string &,
                                           const std::string &path, const PrintoutInfo &) {
        std::ifstream in(path, std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return 1;
    };
    PrintUtility pu(hooks);
    pu.SetLibraryDirectory(directory);
    EXPECT_EQ(pu.FetchAndPrint(kLibrary, serverFile, true), 1) << serverFile;
    return text;
}

// The check-in of one issue: GET, then PUT with the arrival log, the item slip's file named;
// UNARRIVE takes it back, LABELS names a file, CHECK-FLAG answers the setting's first letter;
// a routed issue without barcode is refused at the barcode field.
TEST_F(SerialsServer, CheckInOfOneIssue) {
    RequestResult out;
    RequestC0309 &checkIn = *RequestC0309::Instance();
    checkIn.Get(out, kLibrary, CHK, 3, print());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    C0309Message &m = checkIn.Record().Msg();
    EXPECT_EQ(m.doc_number, CHK);
    EXPECT_STREQ(m.f125, "v.1 no.3");
    EXPECT_STREQ(m.fa02_b, "20260315") << "an empty arrival date proposes today";
    checkIn.Put(out, kLibrary, CHK, 3, print(), true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_GE(checkIn.RowCount(), 2) << "the heading and the arrival line";
    EXPECT_NE(std::string(checkIn.Row(1)).find("v.1 no.3"), std::string::npos) << checkIn.Row(1);

    checkIn.Unarrive(out, kLibrary, CHK, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    checkIn.Get(out, kLibrary, CHK, 3, print());
    EXPECT_STREQ(checkIn.Record().Msg().fa97, "02");

    // Without the log: the arrival line alone.
    checkIn.Put(out, kLibrary, CHK, 3, print(), false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(checkIn.RowCount(), 1);

    checkIn.Labels(out, kLibrary, CHK, 3, print());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_STRNE(checkIn.PrintFile(), "");
    const std::string slip = SlipText(checkIn.PrintFile());
    EXPECT_NE(slip.find("Issue v.1 no.3"), std::string::npos) << slip;
    EXPECT_NE(slip.find("Arrived 20260315"), std::string::npos) << slip;

    checkIn.CheckFlag(out, kLibrary);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(checkIn.VendorArrivalFlag(), 'Y');

    // Routed, without barcode: warning 20 at the barcode field, the rows of before kept.
    const int32_t rows = checkIn.RowCount();
    checkIn.Get(out, kLibrary, CHK, 2, print());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    checkIn.Put(out, kLibrary, CHK, 2, print());
    EXPECT_EQ(out.error_code, 20) << out.error_text;
    EXPECT_EQ(out.error_control_id, 4);
    EXPECT_EQ(checkIn.RowCount(), rows);
}

// The items of one issue and the lists of a title: the keys of a group (all, not arrived),
// the check-in list's pages and its expected items, the issue groups over all sublibraries and
// per sublibrary.
TEST_F(SerialsServer, IssueGroupsAndItemLists) {
    RequestResult out;
    RequestC0306 &group = *RequestC0306::Instance();
    group.Keys(out, kLibrary, "ALL", CHK, 4, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(group.KeyCount(), 2);
    EXPECT_EQ(group.Key(0) + group.Key(1), 4 + 5) << "items 4 and 5, in Server's order";
    EXPECT_EQ(group.Key(0) * group.Key(1), 4 * 5);
    EXPECT_EQ(group.Key(2), 0);
    group.Keys(out, kLibrary, "ALL", CHK, 4, "A");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(group.KeyCount(), 0) << "none arrived";

    RequestC0308 list;
    list.SetItems(kLibrary, "", "", SIXTY, 0);
    list.FetchLines(out, 41, 50);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(list.line_count, 20);
    EXPECT_EQ(list.TotalLines(), 60);
    ASSERT_NE(list.first_line, nullptr);
    ASSERT_NE(list.lines[19], nullptr);
    EXPECT_EQ(list.lines[20], nullptr);
    list.FetchLines(out, 1, 50);
    EXPECT_EQ(list.line_count, 40) << "Server pages 40 lines";

    RequestC0308 &expected = *RequestC0308::Instance();
    expected.SetExpected(kLibrary, "", MIX, 0);
    expected.FetchLines(out, 1, 50);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(expected.TotalLines(), 1);
    ASSERT_EQ(expected.line_count, 1);
    EXPECT_NE(std::string(expected.lines[0]).find("no.3"), std::string::npos) << expected.lines[0];

    // Per sublibrary the groups go by vendor too: items 4 and 5 are two groups.
    struct Case {
        const char *key;
        int32_t groups;
    } cases[] = {{"ALL", 5}, {"SUBLIB", 6}};
    std::string headings[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].key);
        RequestC0302 groups;
        groups.SetGroups(kLibrary, "", cases[i].key, CHK, 4);
        groups.FetchLines(out, 1, 50);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(groups.TotalLines(), cases[i].groups);
        EXPECT_EQ(groups.line_count, cases[i].groups);
        EXPECT_GT(groups.CurrentLine(), 0);
        ASSERT_NE(groups.first_line, nullptr);
        headings[i] = groups.first_line;
    }
    EXPECT_NE(headings[0], headings[1]) << "two display forms";
}

// The values of an issue group: GET reads them, REPLACE with one flag "Y" writes that value
// into every item of the group and leaves the others.
TEST_F(SerialsServer, IssueGroupValuesReplaced) {
    RequestResult out;
    RequestC0307 &issue = *RequestC0307::Instance();
    issue.Get(out, kLibrary, "ALL", CHK, 4);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    C0307Message &m = issue.Record().Msg();
    EXPECT_STREQ(m.fa71, "First run");
    EXPECT_STREQ(m.f125, "v.2 no.1");
    std::strcpy(m.fa71, "Second run");
    std::strcpy(m.fa82, "99"); // not flagged: stays
    std::strcpy(issue.ChangeFlag("A71"), "Y");
    issue.Replace(out, kLibrary, "ALL", CHK, 4);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    for (int32_t sequence : {4, 5}) {
        SCOPED_TRACE(sequence);
        issue.Get(out, kLibrary, "ALL", CHK, sequence);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_STREQ(m.fa71, "Second run");
        EXPECT_STREQ(m.fa82, "2");
    }
}

// The arrival steps of one issue group: ARRIVE answers success and changes nothing (as
// Server does); an item checked in is the group's one arrived item, LABELS prints its slip into
// a file it names, UNARRIVE takes back every arrival of the group.
TEST_F(SerialsServer, IssueGroupArrivalAndLabels) {
    RequestResult out;
    RequestC0306 &group = *RequestC0306::Instance();
    group.Arrive(out, kLibrary, "ALL", CHK, 4, print(), true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    group.Keys(out, kLibrary, "ALL", CHK, 4, "A");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(group.KeyCount(), 0) << "ARRIVE arrives nothing";

    RequestC0309 &checkIn = *RequestC0309::Instance();
    checkIn.Get(out, kLibrary, CHK, 5, print());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    checkIn.Put(out, kLibrary, CHK, 5, print(), false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    group.Keys(out, kLibrary, "ALL", CHK, 4, "A");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(group.KeyCount(), 1);
    EXPECT_EQ(group.Key(0), 5);
    group.Keys(out, kLibrary, "ALL", CHK, 4, "U");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(group.KeyCount(), 1);
    EXPECT_EQ(group.Key(0), 4);

    group.Labels(out, kLibrary, "ALL", CHK, 4, print());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STRNE(group.PrintFile(), "") << "the arrived item's slip";

    group.Unarrive(out, kLibrary, "ALL", CHK, 4, true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    group.Keys(out, kLibrary, "ALL", CHK, 4, "A");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(group.KeyCount(), 0) << "the arrival taken back";
    checkIn.Get(out, kLibrary, CHK, 5, print());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(checkIn.Record().Msg().fa97, "02") << "expected again";
}

// A new issue from the values of the screen: NEW makes an item of it for every subscription of
// the title, DUPLICATE once more; DELETE of one new item's group removes that group's items
// and leaves the rest.
TEST_F(SerialsServer, IssueGroupNewDuplicateAndDelete) {
    RequestResult out;
    RequestC0308 list;
    auto total = [&]() {
        list.SetItems(kLibrary, "", "", CHK, 0);
        list.FetchLines(out, 1, 50);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return list.TotalLines();
    };
    const int32_t before = total();
    ASSERT_GT(before, 0);

    RequestC0307 &issue = *RequestC0307::Instance();
    issue.Get(out, kLibrary, "ALL", CHK, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    C0307Message &m = issue.Record().Msg();
    std::strcpy(m.f125, "v.9 no.9");
    std::strcpy(m.fa71, "New run");
    std::strcpy(m.fa72, "20260401");
    std::strcpy(m.fa82, "9"); // volume and number make the issue's key
    std::strcpy(m.fa70, "9");
    for (const char *ref : {"125", "A71", "A72", "A82", "A70"})
        std::strcpy(issue.ChangeFlag(ref), "Y");
    issue.New(out, kLibrary, "ALL", CHK, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    const int32_t afterNew = total();
    EXPECT_EQ(afterNew - before, 4) << "one item for each of the title's four subscriptions";

    // The same issue (volume and number) once more is no new issue; the next one is.
    issue.Duplicate(out, kLibrary, "ALL", CHK, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    EXPECT_EQ(total(), afterNew);
    std::strcpy(m.f125, "v.9 no.10");
    std::strcpy(m.fa70, "10");
    issue.Duplicate(out, kLibrary, "ALL", CHK, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    const int32_t afterDuplicate = total();
    EXPECT_EQ(afterDuplicate - afterNew, 4);

    // The newest item, and the items of its group.
    const int32_t newest = before + 8;
    issue.Get(out, kLibrary, "ALL", CHK, newest);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(m.f125, "v.9 no.10");
    EXPECT_STREQ(m.fa71, "New run");
    RequestC0306 &group = *RequestC0306::Instance();
    group.Keys(out, kLibrary, "ALL", CHK, newest, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t inGroup = group.KeyCount();
    ASSERT_GT(inGroup, 0);

    // The acquisitions desk deletes the expected issues of its serials (items).
    issue.Delete(out, kLibrary, "ALL", CHK, newest, true);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    EXPECT_EQ(total(), afterDuplicate - inGroup);
    issue.Get(out, kLibrary, "ALL", CHK, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(m.f125, "v.1 no.1") << "the items of before stay";
    directory = fixture.LogIn(1, "ACQ", "DEMO-ACQ");
}

// A routed issue: checked in, it goes to the first routing list; returned, to the next with a
// routing slip, and from the last one it is refused; a member is dropped, a list's holder is
// answered 100.
TEST_F(SerialsServer, RoutedIssueAndRoutingUser) {
    RequestResult out;
    RequestC0309 &checkIn = *RequestC0309::Instance();
    checkIn.Auto(out, kLibrary, CHK, 1, print());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STRNE(checkIn.PrintFile(), "") << "the item slip its subscription asks for";
    RequestC0318 &back = *RequestC0318::Instance();
    back.Send(out, kLibrary, "CHK-0001", print());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(back.DocNumber(), CHK);
    ASSERT_STRNE(back.PrintFile(), "");
    const std::string slip = back.PrintFile();
    // The routing slip names the list the issue goes on to.
    const std::string text = SlipText(slip);
    EXPECT_NE(text.find("Routing list Second list"), std::string::npos) << text;
    // Back from the second list: no active list follows (101); the kept values stay.
    back.Send(out, kLibrary, "CHK-0001", print());
    EXPECT_EQ(out.error_control_id, 101) << out.error_text;
    EXPECT_EQ(back.DocNumber(), CHK);
    EXPECT_EQ(back.PrintFile(), slip);

    // Routing members are dropped by the acquisitions desk.
    RequestC0327 &remove = *RequestC0327::Instance();
    remove.Send(out, kLibrary, "4");
    EXPECT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    // Read back: the first list of the routed subscription no longer holds patron 4.
    RequestC0312 &members = *RequestC0312::Instance();
    members.List(out, kLibrary, CHK, 1, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(members.RowCount(), 1 + 3) << "the heading and patrons 1 to 3";
    for (int32_t i = 1; i < members.RowCount(); ++i)
        EXPECT_EQ(std::string(members.Row(i)).find("000000004"), std::string::npos)
            << members.Row(i);
    remove.Send(out, kLibrary, "3");
    EXPECT_EQ(out.error_control_id, 100) << out.error_text;
    remove.Send(out, kLibrary, "x3");
    EXPECT_STREQ(out.error_text, "RoutUserIdNotNumber");
    directory = fixture.LogIn(1, "ACQ", "DEMO-ACQ");
}

// The find: one hit's numbers, several a set that the search request loads; the description
// of an item; the vendor's name, and an unknown code as its own name.
TEST_F(SerialsServer, FindDescriptionAndVendorName) {
    RequestResult out;
    RequestC0335 &find = *RequestC0335::Instance();
    find.Send(out, kLibrary, "WTI", "mixed");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(find.DocNumber(), MIX);
    EXPECT_EQ(find.SeveralHits(), 0);
    find.Send(out, kLibrary, "WTI", "review");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(find.SeveralHits(), 1);
    EXPECT_STREQ(find.SetLibrary(), kLibrary);
    ASSERT_GT(find.SetNumber(), 0);
    RequestC1011 &search = *RequestC1011::Instance();
    search.LoadSet(out, kLibrary, find.SetNumber());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GE(search.SetInfo().no_results, 2);
    find.Send(out, kLibrary, "WTI", "nothing-like-it");
    EXPECT_EQ(out.error_control_id, 457);
    EXPECT_EQ(find.DocNumber(), 0);

    RequestC0339 &text = *RequestC0339::Instance();
    text.Send(out, kLibrary, CHK, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(std::string(text.Record().Msg().bar_text).find("v.1 no.1"), std::string::npos);

    RequestC0345 &vendor = *RequestC0345::Instance();
    struct Case {
        const char *code, *name;
    } cases[] = {{"V-ALPHA", "Alpha Books"}, {"V-NONE", "V-NONE"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        vendor.Get(out, kLibrary, "ZB", c.code);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_STREQ(vendor.Record().Msg().vendor_name, c.name);
        EXPECT_STREQ(vendor.Record().Msg().vendor_extra_copy, "ZB");
    }
}

// The routing lists of a title and of one subscription: the title's page positioned on a list;
// two new lists of another subscription (NEW answers the sequence), GET and REPLACE of their
// fields, their new order (a sequence that does not exist answers 457), DELETE with the
// members; the printout of a list as the desk fetches it.
TEST_F(SerialsServer, RoutingListsOfASubscription) {
    RequestResult out;
    RequestC0305 &title = *RequestC0305::Instance();
    title.SetRecord(kLibrary, CHK);
    title.SetPosition(1, 2);
    title.FetchLines(out, 1, 50);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(title.TotalLines(), 2);
    ASSERT_EQ(title.line_count, 2);
    ASSERT_NE(title.first_line, nullptr);
    EXPECT_NE(std::string(title.lines[0]).find("Lending list"), std::string::npos)
        << title.lines[0];
    EXPECT_EQ(title.CurrentLine(), 2) << "the second list of subscription 1";
    title.SetRecord(kLibrary, CHK);
    title.FetchLines(out, 1, 50);
    EXPECT_EQ(title.CurrentLine(), 1) << "no position";

    // Two lists of subscription 2, made from the fields the form writes.
    RequestC0311 &list = *RequestC0311::Instance();
    C0311Message &m = list.Record().Msg();
    int32_t made[2] = {};
    const char *notes[2] = {"First made", "Second made"};
    for (int i = 0; i < 2; ++i) {
        list.Record().Reset();
        std::strcpy(m.f101, "Made list");
        std::strcpy(m.f102, "AC");
        std::strcpy(m.f104, "Y");
        m.f103 = 7;
        std::strcpy(m.f105, notes[i]);
        list.New(out, kLibrary, CHK, 2);
        ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
        made[i] = m.routing_sequence;
        EXPECT_GT(made[i], 0);
    }
    ASSERT_NE(made[0], made[1]);
    list.Get(out, kLibrary, CHK, 2, made[1]);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(m.f105, "Second made");
    m.f103 = 21;
    std::strcpy(m.f102, "IN");
    std::strcpy(m.f105, "Changed note");
    list.Replace(out, kLibrary, CHK, 2, made[1]);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    list.Get(out, kLibrary, CHK, 2, made[1]);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(m.f103, 21);
    EXPECT_STREQ(m.f102, "IN");
    EXPECT_STREQ(m.f105, "Changed note");

    // The subscription's lists, then the second made one first.
    RequestC0340 &lists = *RequestC0340::Instance();
    lists.List(out, kLibrary, CHK, 2, 0, made[1]);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(lists.RowCount(), 3) << "the heading and two lists";
    EXPECT_EQ(lists.CurrentLine(), 2);
    lists.ClearSequences();
    lists.AddSequence(made[1]);
    lists.AddSequence(made[0]);
    lists.Sort(out, kLibrary, CHK, 2);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    list.Get(out, kLibrary, CHK, 2, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(m.f105, "Changed note") << "renumbered 1";
    list.Get(out, kLibrary, CHK, 2, 2);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(m.f105, "First made") << "renumbered 2";
    lists.ClearSequences();
    lists.AddSequence(42);
    lists.Sort(out, kLibrary, CHK, 2);
    EXPECT_EQ(out.error_control_id, 457) << out.error_text;
    const int32_t rows = lists.RowCount();
    EXPECT_EQ(rows, 3) << "the rows of before kept";

    // Members of list 1: two new ones, their order, one's group changed, one deleted.
    RequestC0313 &member = *RequestC0313::Instance();
    for (const char *patron : {"2", "3"}) {
        SCOPED_TRACE(patron);
        member.New(out, kLibrary, CHK, 2, 1, patron);
        ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    }
    RequestC0312 &members = *RequestC0312::Instance();
    members.List(out, kLibrary, CHK, 2, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(members.RowCount(), 3);
    members.ClearKeys();
    members.AddKey("3");
    members.AddKey("2");
    members.Sort(out, kLibrary, CHK, 2, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    members.List(out, kLibrary, CHK, 2, 1);
    ASSERT_EQ(members.RowCount(), 3);
    const std::string first = members.Row(1), second = members.Row(2);
    EXPECT_NE(first.find("01"), std::string::npos) << first;
    EXPECT_NE(first.find("000000003"), std::string::npos) << first;
    EXPECT_NE(second.find("000000002"), std::string::npos) << second;

    C0313Message &one = member.Record().Msg();
    member.Get(out, kLibrary, CHK, 2, 1, "2");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(one.patron_number, 2);
    EXPECT_EQ(one.f101, 2) << "the second place";
    one.f102 = 7;
    member.Modify(out, kLibrary, CHK, 2, 1, "2");
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    member.Get(out, kLibrary, CHK, 2, 1, "2");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(one.f102, 7);
    // The acquisitions desk deletes routing list members.
    member.Delete(out, kLibrary, CHK, 2, 1, "3");
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    members.List(out, kLibrary, CHK, 2, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(members.RowCount(), 2);
    // No routing list named: 114; a sequence that names none is not found (457).
    member.Delete(out, kLibrary, CHK, 2, 0, "2");
    EXPECT_EQ(out.error_control_id, 114) << out.error_text;
    member.Get(out, kLibrary, CHK, 2, 42, "2");
    EXPECT_EQ(out.error_control_id, 457) << out.error_text;

    // DELETE takes the members with it.
    list.Delete(out, kLibrary, CHK, 2, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    lists.List(out, kLibrary, CHK, 2, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(lists.RowCount(), 2) << "the heading and the list left";
    list.Get(out, kLibrary, CHK, 2, 1);
    EXPECT_NE(out.error_code, 0) << "gone";

    // The printout of the routed subscription's first list.
    RequestC0320 &slip = *RequestC0320::Instance();
    slip.Print(out, kLibrary, CHK, 1, 1, print());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_STRNE(slip.PrintFile(), "");
    const std::string text = SlipText(slip.PrintFile());
    EXPECT_NE(text.find("Routing list Lending list"), std::string::npos) << text;
    slip.Print(out, kLibrary, CHK, 1, 0, print());
    EXPECT_EQ(out.error_control_id, 114) << out.error_text;
    directory = fixture.LogIn(1, "ACQ", "DEMO-ACQ");
}

// The claims of an item and of a subscription: the list with its heading (one row without
// claims), the tenth claim sent with its letter and the eleventh refused (107), a vendor
// without letter data refused (119) with nothing stored, GET, REPLACE with the reply date 0
// stored as today, and DELETE.
TEST_F(SerialsServer, ClaimsOfAnItem) {
    RequestResult out;
    RequestC0310 &claims = *RequestC0310::Instance();
    claims.Item(out, kLibrary, "", CLAIMED, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(claims.RowCount(), 1) << "the heading alone";
    claims.ListForItem(out, kLibrary, "", CLAIMED, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(claims.RowCount(), 1 + 9);

    RequestC0317 &claim = *RequestC0317::Instance();
    C0317Message &m = claim.Record().Msg();
    auto write = [&](const char *text) {
        std::strcpy(m.claim_format, "01");
        std::strcpy(m.claim_date, "20260315");
        std::strcpy(m.claim_text, text);
    };
    write("Tenth claim");
    claim.Send(out, kLibrary, CLAIMED, 1, print());
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    ASSERT_STRNE(claim.PrintFile(), "");
    const std::string letter = claim.PrintFile();
    EXPECT_FALSE(SlipText(letter).empty()) << "the claim letter";
    write("Eleventh claim");
    claim.Send(out, kLibrary, CLAIMED, 1, print());
    EXPECT_EQ(out.error_control_id, 107) << out.error_text;
    EXPECT_EQ(claim.PrintFile(), letter) << "kept after a refusal";
    claims.Subscription(out, kLibrary, "", CLAIMED, 1, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(claims.RowCount(), 1 + 10) << "the subscription's items' claims";

    // No letter data: refused, and a retry stores nothing either.
    for (int attempt = 0; attempt < 2; ++attempt) {
        write("Sleeping");
        claim.Send(out, kLibrary, CLAIMED, 2, print());
        EXPECT_EQ(out.error_control_id, 119) << out.error_text;
    }
    claims.Item(out, kLibrary, "", CLAIMED, 2);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(claims.RowCount(), 1) << "no claim stored";

    claim.Get(out, kLibrary, CLAIMED, 1, 10);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(m.claim_text, "Tenth claim");
    EXPECT_STREQ(m.claim_date, "20260315");
    std::strcpy(m.vendor_reply, "Sent again");
    m.vendor_reply_date[0] = '\0';
    claim.Replace(out, kLibrary, CLAIMED, 1, 10);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    claim.Get(out, kLibrary, CLAIMED, 1, 10);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(m.vendor_reply, "Sent again");
    EXPECT_STREQ(m.vendor_reply_date, "20260315") << "today";

    // Claims are deleted with the administrator's right, as other records.
    directory = fixture.LogIn(1);
    claim.Delete(out, kLibrary, CLAIMED, 1, 10);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    claims.Item(out, kLibrary, "", CLAIMED, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(claims.RowCount(), 1 + 9);
    directory = fixture.LogIn(1, "ACQ", "DEMO-ACQ");
}

// The XML parts of a pattern text (each after its "##LABEL name##" mark) as xmllint reads
// them: its complaints, empty when every part is well-formed.
std::string XmlFaults(const std::string &text) {
    std::vector<std::string> parts;
    const std::string mark = "##LABEL";
    for (size_t at = text.find(mark); at != std::string::npos;) {
        const size_t body = text.find("##", at + mark.size());
        if (body == std::string::npos) break;
        const size_t next = text.find(mark, body + 2);
        parts.push_back(text.substr(body + 2, next == std::string::npos ? next : next - body - 2));
        at = next;
    }
    std::string faults;
    const std::string file = fixture.Runtime().dir() + "/run/tmp/pattern.xml";
    for (const std::string &part : parts) {
        std::ofstream(file, std::ios::binary) << part;
        const std::string out = file + ".out";
        if (std::system(("xmllint --noout '" + file + "' > '" + out + "' 2>&1").c_str()) != 0) {
            std::ifstream o(out);
            faults.append(std::istreambuf_iterator<char>(o), std::istreambuf_iterator<char>());
            if (faults.empty()) faults = "xmllint failed";
        }
    }
    return parts.empty() ? "no XML" : faults;
}

// How many "##LABEL" parts a pattern text holds.
size_t LabelledParts(const std::string &text) {
    size_t n = 0;
    for (size_t at = text.find("##LABEL"); at != std::string::npos; at = text.find("##LABEL", at + 1))
        ++n;
    return n;
}

// The output of a shell command.
std::string ShellOut(const std::string &command) {
    std::string text;
    if (std::FILE *p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            text.append(buf, n);
        pclose(p);
    }
    return text;
}

// A batch command line run by Server for the logged-in user (the reply comes when it ends).
class BatchLine : public RequestBase {
public:
    RequestResult Run(RequestResult &out, const std::string &line) {
        record_.Reset();
        FillHeader(record_, "", kLibrary);
        SetRequestField(record_.Msg().cmdline, 1000, line);
        Exchange(record_, kLibrary, false);
        return ResultOf(out, record_);
    }

private:
    RequestRecord<C9010Message> record_{CDC_DescC9010, "C9010", 2255 + 1134 + 50000};
};

// A title's pattern and issue levels through the pattern classes: the 853 stored with
// captions, frequency, calendar change, three levels' units and continuity and the
// regularity (of whose 1000 characters Server keeps 998), read back; an 863 level new,
// refused when it exists, replaced, moved and deleted; a $3 of non-digits read as 0; the
// issues of a level opened; the title exported in MARC 21 as yaz-marcdump reads it.
TEST_F(SerialsServer, PatternAndLevelsOfATitle) {
    RequestResult out;
    RequestC0322 &where = *RequestC0322::Instance();
    where.Send(out, kLibrary, PATTERNED);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(where.Location(), "") << "neither pattern nor schedule";

    RequestC0342 &pattern = *RequestC0342::Instance();
    pattern.Get(out, kLibrary, PATTERNED, "", 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    C0342Message &p = pattern.Record().Msg();
    EXPECT_STREQ(p.f853_a, "");
    std::strcpy(p.f853_a, "v.");
    std::strcpy(p.f853_b, "no.");
    std::strcpy(p.f853_i, "(year)");
    std::strcpy(p.f853_j, "(month)");
    std::strcpy(p.f853_w, "m");
    std::strcpy(p.f853_x, "01");
    std::strcpy(p.f853_u_1, "12");
    std::strcpy(p.f853_v_1, "r");
    std::strcpy(p.f853_u_2, "4");
    std::strcpy(p.f853_v_2, "c");
    std::strcpy(p.f853_u_3, "2");
    std::strcpy(p.f853_v_3, "r");
    std::strcpy(p.f853_y, "pm01,04,07,10");
    pattern.New(out, kLibrary, PATTERNED, "", 31);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    EXPECT_EQ(pattern.RecordNumber(), 31) << "the reply's record number";
    pattern.Get(out, kLibrary, PATTERNED, "", 31);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(p.f853_a, "v.");
    EXPECT_STREQ(p.f853_j, "(month)");
    EXPECT_STREQ(p.f853_w, "m");
    EXPECT_STREQ(p.f853_x, "01");
    EXPECT_STREQ(p.f853_u_2, "4");
    EXPECT_STREQ(p.f853_v_3, "r");
    EXPECT_STREQ(p.f853_u_4, "");
    EXPECT_STREQ(p.f853_y, "pm01,04,07,10");
    where.Send(out, kLibrary, PATTERNED);
    EXPECT_STREQ(where.Location(), "DOC");

    // Server reads $y from the options' place: a full regularity loses its last two.
    const std::string full = "pm" + std::string(996, '1') + "ZZ";
    std::strcpy(p.f853_y, full.c_str());
    pattern.Replace(out, kLibrary, PATTERNED, "", 31);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    pattern.Get(out, kLibrary, PATTERNED, "", 31);
    EXPECT_EQ(std::string(p.f853_y), full.substr(0, 998));
    std::strcpy(p.f853_y, "pm01,04,07,10");
    pattern.Replace(out, kLibrary, PATTERNED, "", 31);
    ASSERT_EQ(out.error_code, 0) << out.error_text;

    RequestC0338 &level = *RequestC0338::Instance();
    level.Get(out, kLibrary, PATTERNED, "", 0, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    C0338Message &l = level.Record().Msg();
    EXPECT_STREQ(l.f863_a, "") << "no level 3 yet";
    std::strcpy(l.f863_a, "1");
    std::strcpy(l.f863_b, "1");
    std::strcpy(l.f863_i, "2026");
    std::strcpy(l.f863_j, "01");
    level.Record().subfield_3 = 20260101;
    level.New(out, kLibrary, PATTERNED, "", 0, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    level.New(out, kLibrary, PATTERNED, "", 0, 3);
    EXPECT_NE(out.error_code, 0) << "level 3 exists";
    EXPECT_EQ(out.error_control_id, 72) << "the warning points at the level field";
    std::strcpy(l.f863_b, "2");
    level.Replace(out, kLibrary, PATTERNED, "", 0, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    level.Get(out, kLibrary, PATTERNED, "", 0, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(l.f863_b, "2");
    EXPECT_STREQ(l.f863_i, "2026");
    EXPECT_EQ(level.Record().subfield_3, 20260101);
    level.Move(out, kLibrary, PATTERNED, "", 0, 3, "", 0, 5);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    level.Get(out, kLibrary, PATTERNED, "", 0, 3);
    EXPECT_STREQ(l.f863_a, "") << "moved away";
    level.Get(out, kLibrary, PATTERNED, "", 0, 5);
    EXPECT_STREQ(l.f863_b, "2");
    level.Get(out, kLibrary, PATTERNED, "", 0, 9);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(l.f863_a, "3");
    EXPECT_STREQ(l.f863_3, "spring");
    EXPECT_EQ(level.Record().subfield_3, 0) << "a $3 of non-digits";

    RequestC0329 &levels = *RequestC0329::Instance();
    levels.SetRecord(kLibrary, "", "", PATTERNED);
    levels.FetchLines(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(levels.TotalLines(), 2) << "levels 5 and 9";

    // The title in MARC 21 as the batch export writes it.
    directory = fixture.LogIn(1);
    BatchLine batch;
    const std::string from = std::to_string(PATTERNED);
    batch.Run(out, "EXPORT POOL=L FILE=BIB TYPE=MARC21 DATA=pattern.mrc FROM=" + from +
                       " TO=" + from);
    directory = fixture.LogIn(1, "ACQ", "DEMO-ACQ");
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    const std::string dump = ShellOut("yaz-marcdump '" + fixture.Runtime().dir() +
                                      "/data/pattern.mrc' 2>&1");
    EXPECT_NE(dump.find("853"), std::string::npos) << dump;
    for (const char *sub : {"$a v.", "$b no.", "$i (year)", "$j (month)", "$u 12", "$v r",
                            "$u 4", "$v c", "$u 2", "$w m", "$x 01", "$y", "pm01,04,07,10",
                            "$9 5", "$a 1", "$b 2", "$i 2026", "$j 01", "$3 20260101",
                            "$3 spring"})
        EXPECT_NE(dump.find(sub), std::string::npos) << sub << "\n" << dump;
    EXPECT_NE(dump.find("863"), std::string::npos) << dump;

    level.Delete(out, kLibrary, PATTERNED, "", 0, 5);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    levels.FetchLines(out, 0, 0);
    EXPECT_EQ(levels.TotalLines(), 1);

    // The issues of level 1 (subscription 1) opened to the end of the volume, monthly (no
    // regularity): items of the title, and the level moved on to the next volume.
    pattern.Get(out, kLibrary, PATTERNED, "", 31);
    for (char *f : {p.f853_y, p.f853_u_2, p.f853_v_2, p.f853_u_3, p.f853_v_3})
        f[0] = '\0';
    pattern.Replace(out, kLibrary, PATTERNED, "", 31);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    level.Get(out, kLibrary, PATTERNED, "", 0, 1);
    std::strcpy(l.f863_a, "1");
    std::strcpy(l.f863_b, "11");
    std::strcpy(l.f863_i, "2026");
    std::strcpy(l.f863_j, "11");
    level.Record().subfield_3 = 20261101; // the issue's date
    level.New(out, kLibrary, PATTERNED, "", 0, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    RequestC0316 &open = *RequestC0316::Instance();
    open.Send(out, kLibrary, PATTERNED, kLibrary, 31, "", 0, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    RequestC0308 items;
    items.SetItems(kLibrary, "", "", PATTERNED, 0);
    items.FetchLines(out, 1, 50);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GE(items.TotalLines(), 2) << "at least no.11 and no.12";
    ASSERT_GT(items.line_count, 0);
    EXPECT_NE(std::string(items.lines[items.line_count - 1]).find("01.11.2026"), std::string::npos)
        << "the level's issue first: " << items.lines[items.line_count - 1];
    level.Get(out, kLibrary, PATTERNED, "", 0, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GT(level.Record().subfield_3, 20261101) << "the level moved on";
}

// The demo serial's pattern through the lists and texts: where it is kept, its pattern line,
// its level lines (all, or the one of a subscription), the issues it predicts paged by 40, its
// information texts as well-formed XML, the record it links to, and the templates Server does
// not serve.
TEST_F(SerialsServer, PatternListsAndTexts) {
    RequestResult out;
    const int32_t SERIAL = WIRE_SERIAL_TITLE;
    RequestC0322 &where = *RequestC0322::Instance();
    where.Send(out, kLibrary, SERIAL);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(where.Location(), "DOC");

    RequestC0319 &captions = *RequestC0319::Instance();
    captions.SetTitle(kLibrary, "", "", SERIAL);
    captions.FetchLines(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(captions.line_count, 1);
    EXPECT_EQ(captions.TotalLines(), 1);
    EXPECT_NE(captions.first_line, nullptr);

    RequestC0329 &levels = *RequestC0329::Instance();
    levels.SetRecord(kLibrary, "", "", SERIAL);
    levels.FetchLines(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(levels.TotalLines(), 2);
    EXPECT_EQ(levels.CurrentLine(), 1);
    levels.SetSubscription(kLibrary, "", "", SERIAL, 1, 0);
    levels.FetchLines(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(levels.TotalLines(), 1) << "subscription 1's level";
    levels.SetSubscription(kLibrary, "", "", SERIAL, 0, 0);
    levels.FetchLines(out, 0, 0);
    EXPECT_EQ(levels.TotalLines(), 2) << "SUBSC of copy 0: every level";

    RequestC0324 &preview = *RequestC0324::Instance();
    preview.SetLevel(kLibrary, SERIAL, "", 0, 1);
    preview.FetchLines(out, 0, 0);
    ASSERT_TRUE(out.error_code == 0 || out.error_code == 91 || out.error_code == 92)
        << out.error_code << " " << out.error_text;
    const int32_t total = preview.TotalLines();
    std::printf("C0324 total %d, first page %d\n", total, preview.line_count);
    ASSERT_GT(total, 0);
    EXPECT_EQ(preview.line_count, std::min(total, 40));
    ASSERT_NE(preview.first_line, nullptr);
    if (total > 40) {
        preview.FetchLines(out, 41, 50);
        EXPECT_EQ(preview.line_count, std::min(total - 40, 40)) << "the second page";
    }

    RequestC0336 &info = *RequestC0336::Instance();
    info.Send(out, kLibrary, SERIAL, "", 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(LabelledParts(info.Text()), 1u) << info.Text();
    EXPECT_EQ(XmlFaults(info.Text()), "") << info.Text();
    info.Send(out, kLibrary, SERIAL, "", 0, 2);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(LabelledParts(info.Text()), 2u) << "the level's part appended";
    EXPECT_EQ(XmlFaults(info.Text()), "") << info.Text();

    RequestC0343 &link = *RequestC0343::Instance();
    link.All(out, kLibrary, true, SERIAL);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(link.RowCount(), 2) << "the heading and the title itself";
    EXPECT_STREQ(link.Library(), kLibrary);
    EXPECT_EQ(link.RecordNumber(), SERIAL);
    const std::string line = link.Row(1);
    EXPECT_EQ(line.substr(line.size() - 14), std::string(kLibrary) + nine(SERIAL)) << line;

    RequestC0344 &templates = *RequestC0344::Instance();
    templates.List(out, kLibrary);
    EXPECT_EQ(out.error_code, 99) << "Server serves no pattern templates";
    EXPECT_EQ(templates.RowCount(), 0);
}

// The longest pattern text Server's records give: a title of the longest text Server stores,
// all ampersands, which the text writes escaped, five characters each. Server would cut a
// text at 50000 characters (perhaps inside an element); this one stays below, arrives whole
// with its level's part, and xmllint accepts both parts.
TEST_F(SerialsServer, LongestPatternTextArrivesWhole) {
    RequestResult out;
    RequestC0336 &info = *RequestC0336::Instance();
    info.Send(out, kLibrary, LONG_TEXT, "", 0, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::printf("pattern text of %zu characters\n", info.Text().size());
    EXPECT_GT(info.Text().size(), 37000u);
    EXPECT_LT(info.Text().size(), 50000u);
    EXPECT_EQ(LabelledParts(info.Text()), 2u) << "the level's part too";
    EXPECT_EQ(XmlFaults(info.Text()), "");
}

// A title's publication schedule: none at first (Server's designation proposed), created,
// changed, its next run previewed from line 1 and opened into items, the schedule moved on,
// and deleted.
TEST_F(SerialsServer, PublicationScheduleOpened) {
    RequestResult out;
    RequestC0325 &schedule = *RequestC0325::Instance();
    schedule.Get(out, kLibrary, SCHEDULED);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(schedule.Found(), 0);
    C0325Message &m = schedule.Record().Msg();
    EXPECT_STREQ(m.f100, "v.$V no.$I ($Y)") << "the configured designation";
    std::strcpy(m.f100, "no.$I ($Y)");
    std::strcpy(m.f102, "2026");
    std::strcpy(m.f103, "1");
    m.f105 = 1;
    std::strcpy(m.f106, "20260401");
    m.f107_a = 3;
    std::strcpy(m.f107_b, "M");
    m.f108 = 3;
    m.f109 = 12;
    m.f110_a = 1;
    std::strcpy(m.f110_b, "M");
    schedule.Save(out, kLibrary, SCHEDULED, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    schedule.Get(out, kLibrary, SCHEDULED);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(schedule.Found(), 1);
    EXPECT_STREQ(m.f100, "no.$I ($Y)");
    EXPECT_EQ(m.f108, 3);
    RequestC0322 &where = *RequestC0322::Instance();
    where.Send(out, kLibrary, SCHEDULED);
    EXPECT_STREQ(where.Location(), "Z12") << "a schedule of its own";
    std::strcpy(m.f101, "quarterly");
    schedule.Store(out, kLibrary, SCHEDULED, 256);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    schedule.Get(out, kLibrary, SCHEDULED);
    EXPECT_STREQ(m.f101, "quarterly");

    RequestC0315 &preview = *RequestC0315::Instance();
    preview.SetParams(kLibrary, SCHEDULED);
    preview.FetchPage(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(preview.CurrentLine(), 1);
    EXPECT_EQ(preview.TotalLines(), 3);
    ASSERT_EQ(preview.line_count, 3);
    EXPECT_NE(preview.first_line, nullptr);
    EXPECT_NE(std::string(preview.lines[0]).find("no.1"), std::string::npos) << preview.lines[0];

    preview.Open(out, kLibrary, SCHEDULED);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    RequestC0308 items;
    items.SetItems(kLibrary, "", "", SCHEDULED, 0);
    items.FetchLines(out, 1, 50);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(items.TotalLines(), 3) << "the run's items";
    schedule.Get(out, kLibrary, SCHEDULED);
    EXPECT_EQ(m.f105, 4) << "the next number";
    EXPECT_STREQ(m.f106, "20260701") << "the next run three months on";

    directory = fixture.LogIn(1);
    schedule.Delete(out, kLibrary, SCHEDULED);
    directory = fixture.LogIn(1, "ACQ", "DEMO-ACQ");
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    schedule.Get(out, kLibrary, SCHEDULED);
    EXPECT_EQ(schedule.Found(), 0);
}

// Subscriptions, holdings links and the tree: a title's subscriptions paged with one selected,
// an order's; the holdings records of a title with the linked one's line, a record made and
// linked for each subscription (again: 112, nothing made), unlinked (again: 111) and linked to
// the other; the open-all command's zero counts; the tree's count of two subscriptions.
TEST_F(SerialsServer, SubscriptionsHoldingsAndTree) {
    RequestResult out;
    RequestC0303 &subs = *RequestC0303::Instance();
    subs.SetRecord(kLibrary, "", CHK, 3, 0);
    subs.FetchLines(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(subs.TotalLines(), 4);
    EXPECT_EQ(subs.line_count, 4);
    EXPECT_EQ(subs.CurrentLine(), 3) << "subscription 3";
    ASSERT_NE(subs.first_line, nullptr);
    subs.SetOrderParams(kLibrary, "", 0, 0, 0, "LQ-0001");
    subs.FetchPage(out, 1, 50);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    EXPECT_EQ(subs.TotalLines(), 1) << "the order's one subscription";
    subs.SetOrder(kLibrary, "", 0, 0, 0, "NO-SUCH-ORDER");
    subs.FetchLines(out, 1, 50);
    EXPECT_EQ(out.error_control_id, 457) << out.error_text;
    EXPECT_EQ(subs.line_count, 0);

    RequestC0341 &holdings = *RequestC0341::Instance();
    holdings.Send(out, kLibrary, CLAIMED, 1, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(holdings.RowCount(), 1) << "the heading alone";
    EXPECT_EQ(holdings.CurrentLine(), 1);

    RequestC0330 &create = *RequestC0330::Instance();
    create.Send(out, kLibrary, CLAIMED, 1, 0, holdings.Library(), holdings.DocNumber());
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    const int32_t first = create.HoldingsNumber();
    EXPECT_GT(first, 0);
    EXPECT_EQ(create.DocNumber(), CLAIMED);
    EXPECT_STRNE(create.Storage(), "");
    create.Send(out, kLibrary, CLAIMED, 2, 0, holdings.Library(), holdings.DocNumber());
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    const int32_t second = create.HoldingsNumber();
    EXPECT_NE(second, first);
    create.Send(out, kLibrary, CLAIMED, 1, 0, kLibrary, CLAIMED);
    EXPECT_EQ(out.error_control_id, 112) << out.error_text;
    EXPECT_EQ(create.HoldingsNumber(), second) << "kept after the refusal";
    holdings.Send(out, kLibrary, CLAIMED, 1, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(holdings.RowCount(), 3) << "two records, nothing more made";
    EXPECT_EQ(holdings.CurrentLine(), 1) << "subscription 1's, the first made";
    holdings.Send(out, kLibrary, CLAIMED, 2, 0);
    EXPECT_EQ(holdings.CurrentLine(), 2);

    RequestC0333 &unlink = *RequestC0333::Instance();
    unlink.Send(out, kLibrary, CLAIMED, 1, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    unlink.Send(out, kLibrary, CLAIMED, 1, 0);
    EXPECT_EQ(out.error_control_id, 111) << out.error_text;
    RequestC0331 &relink = *RequestC0331::Instance();
    relink.Send(out, kLibrary, CLAIMED, 1, 0, second);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    relink.Send(out, kLibrary, CLAIMED, 1, 0, first);
    EXPECT_EQ(out.error_control_id, 112) << out.error_text;
    holdings.Send(out, kLibrary, CLAIMED, 1, 0);
    EXPECT_EQ(holdings.CurrentLine(), 2) << "now subscription 2's";

    RequestC0301 &openAll = *RequestC0301::Instance();
    openAll.Send(out, kLibrary, CLAIMED, 1, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const C0301Message &o = openAll.Record().Msg();
    EXPECT_EQ(o.doc_number, CLAIMED);
    EXPECT_EQ(o.counter_1 + o.counter_2 + o.counter_3, 0);

    RequestC0337 &tree = *RequestC0337::Instance();
    tree.All(out, kLibrary, CLAIMED, -1, -1, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(tree.Text(6), "(2)");
    EXPECT_STREQ(tree.Text(19), "") << "no routing lists";
    EXPECT_STREQ(tree.Text(7), "") << "no subscription asked";
    tree.GetTreeInfo(out, kLibrary, CLAIMED, 1, 1, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(tree.Text(10), "(2)") << "subscription 1's items";
    EXPECT_STREQ(tree.Text(11), "(9)") << "their claims";
}

// The slips and letters as a desk prints them on a CUPS queue: the print file Server named,
// fetched by the print utility with the print.ini row that prints on the queue, the PDF of the
// print browser window read back by pdftotext: the item slip and the routing slip of a routed
// issue, an issue group's slips, a routing list's printout and a claim letter.
TEST_F(SerialsServer, SlipsAndLettersReachTheQueue) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("serials")) << cups.Errors();
    CupsDeskPrinting desk(cups, "serials", "Serial slips");
    ASSERT_TRUE(desk.Ready());
    auto printed = [&](const std::string &serverFile, const std::string &want) {
        PrintHooks hooks;
        hooks.report = [](std::FILE *, const std::string &id, const std::string &,
                          const MessageArgs &) { ADD_FAILURE() << "message " << id; };
        PrintUtility pu(hooks);
        pu.SetLibraryDirectory(directory);
        EXPECT_EQ(pu.SelectPrintoutParams("Serial slips"), 1);
        EXPECT_EQ(pu.FetchAndPrint(kLibrary, serverFile, true), 1) << serverFile;
        return desk.PdfText(want);
    };
    RequestResult out;
    RequestC0309 &checkIn = *RequestC0309::Instance();
    checkIn.Auto(out, kLibrary, CHK, 1, print());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::string text = printed(checkIn.PrintFile(), "Issue v.1 no.1");
    EXPECT_NE(text.find("Issue v.1 no.1"), std::string::npos) << text << cups.Errors();
    EXPECT_NE(text.find("Arrived 20260315"), std::string::npos) << text;

    // An issue group's slips: those of its arrived item.
    checkIn.Get(out, kLibrary, CHK, 5, print());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    checkIn.Put(out, kLibrary, CHK, 5, print(), false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC0306 &group = *RequestC0306::Instance();
    group.Labels(out, kLibrary, "ALL", CHK, 4, print());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    text = printed(group.PrintFile(), "Issue v.2 no.1");
    EXPECT_NE(text.find("Issue v.2 no.1"), std::string::npos) << text;

    RequestC0318 &back = *RequestC0318::Instance();
    back.Send(out, kLibrary, "CHK-0001", print());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    text = printed(back.PrintFile(), "Routing list Second list");
    EXPECT_NE(text.find("Routing list Second list"), std::string::npos) << text;

    RequestC0320 &list = *RequestC0320::Instance();
    list.Print(out, kLibrary, CHK, 1, 1, print());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    text = printed(list.PrintFile(), "Routing list Lending list");
    EXPECT_NE(text.find("Routing list Lending list"), std::string::npos) << text;

    RequestC0317 &claim = *RequestC0317::Instance();
    C0317Message &m = claim.Record().Msg();
    std::strcpy(m.claim_format, "01");
    std::strcpy(m.claim_date, "20260315");
    std::strcpy(m.claim_text, "Issue missing");
    claim.Send(out, kLibrary, CLAIMED, 1, print());
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    text = printed(claim.PrintFile(), "Issue missing");
    EXPECT_NE(text.find("Claim of issue no.1"), std::string::npos) << text;
    EXPECT_NE(text.find("Issue missing"), std::string::npos) << text;
    EXPECT_GE(desk.Windows(), 5) << "a print browser window for each printout";
    EXPECT_EQ(desk.LpRecord().rfind("-d serials ", 0), 0u) << desk.LpRecord();
}

} // namespace
