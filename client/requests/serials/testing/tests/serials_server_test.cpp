// The serials request classes against the real Server on the demo runtime, through the client
// test fixture, logged in as the acquisitions user ACQ: a check-in title with four
// subscriptions (one of them routed on two lists), its issues, a title of sixty items, one of
// three items of which two arrived and a claim title; Server's clock is set through the test
// build's clock file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "client/printing/print_utility.h"
#include "client/requests/search_requests.h"
#include "client/requests/serials/checkin_requests.h"
#include "client/requests/serials/claim_requests.h"
#include "client/requests/serials/issue_requests.h"
#include "client/requests/serials/routing_list_requests.h"
#include "client/requests/serials/routing_requests.h"
#include "client/transport/testing/client_fixture.h"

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
        std::ofstream(d + "/records/serial_titles.txt", std::ios::app)
            << "\n245 00 $a Check-in review\n\n245 00 $a Sixty issues\n\n245 00 $a Mixed "
               "arrivals review\n\n245 00 $a Claimed review\n";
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

    // Items are deleted with the administrator's right (the acquisitions group's is refused).
    issue.Delete(out, kLibrary, "ALL", CHK, newest, true);
    EXPECT_EQ(out.error_control_id, 129) << out.error_text;
    fixture.LogIn(1);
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

    // Routing members are dropped by the administrator (the acquisitions group may not).
    RequestC0327 &remove = *RequestC0327::Instance();
    remove.Send(out, kLibrary, "4");
    EXPECT_EQ(out.error_control_id, 129) << out.error_text;
    fixture.LogIn(1);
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
    // Records are deleted with the administrator's right (the acquisitions group's is refused).
    member.Delete(out, kLibrary, CHK, 2, 1, "3");
    EXPECT_EQ(out.error_control_id, 129) << out.error_text;
    directory = fixture.LogIn(1);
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

} // namespace
