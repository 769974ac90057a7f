// The serials request records against bytes built by hand from the layouts: the record sizes,
// every operation's request bytes, the blank record after a reset, replies written by the
// serving side's own codecs and read back, the row splitting and what a failed call keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "client/requests/serials/checkin_requests.h"
#include "client/requests/serials/claim_requests.h"
#include "client/requests/tests/request_support.h"
#include "client/requests/serials/issue_requests.h"
#include "client/requests/serials/pattern_requests.h"
#include "client/requests/serials/routing_list_requests.h"
#include "client/requests/serials/routing_requests.h"
#include "client/requests/serials/schedule_requests.h"
#include "client/requests/serials/subscription_requests.h"
#include "client/transport/server_connection.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"

namespace {

// The helper fills the first and the last of ten printer names, so a record that copied too few of
// them, or in another order, would show in the bytes. The eight between stay as the type leaves
// them, and PrinterWire expects them as blanks.
RequestPrintParams Print(int32_t number, const std::string &first) {
    RequestPrintParams p;
    p.number = number;
    p.devices[0] = first;
    p.devices[9] = "LAST";
    return p;
}
// The wire form of what Print fills in: ten names of ten characters each, 10 + 80 + 10 = 100
// bytes. The two helpers belong together, and a change to the names set in Print has to be made
// here as well.
std::string PrinterWire(const std::string &first) {
    return Pad(first, 10) + Blanks(80) + Pad("LAST", 10);
}

// Fixture of all the tests here. A request sent without a queued entry in RecordedReplies() ends
// with -5, and each queued reply serves one call, in the order queued. The tests use both: -5
// where only the sent bytes matter, a queue where the reading of a reply does.
class SerialsRecords : public RecordedCallTest {
protected:
    // The base class sets up first, and the login is put in afterwards. The user name and password
    // set here are the ones the request test expects in the header at bytes 28 to 47, ten
    // characters each.
    void SetUp() override {
        RecordedCallTest::SetUp();
        LoginState login;
        login.userName = "ACQ";
        login.password = "DEMO-ACQ";
        SetLoginState(login);
    }
    // The objects behind Instance() keep records, rows and outputs from one call to the next,
    // which many of the tests rely on. Emptying the registry at the end keeps that state from
    // reaching the next test, so a test must not hold a reference to such an object beyond its own
    // body.
    void TearDown() override {
        RecordedCallTest::TearDown();
        RequestRegistry::DeleteAll();
    }
};

// A size is the 2255 bytes of the header plus the fields of the layout. C0333 shows the sum at its
// shortest: 2255 + 9 (record number) + 5 (copy) + 3 = 2272. A field added, dropped or widened
// changes the size, and moves the offset of whatever stands behind it in the request test below.
TEST_F(SerialsRecords, SizesOfTheClientLayouts) {
    struct Case {
        // The sizes are computed while the table is built, each from a temporary record, so no
        // request object, connection or login takes part in this test.
        const char *code;
        int32_t size, want;
    } cases[] = {
        {"C0309", RequestC0309Record().Size(), 53738}, {"C0335", RequestC0335Record().Size(), 2502},
        {"C0339", RequestC0339Record().Size(), 2679},  {"C0345", RequestC0345Record().Size(), 2510},
        {"C0306", RequestC0306Record().Size(), 82497}, {"C0308", RequestC0308Record().Size(), 53320},
        {"C0302", RequestC0302Record().Size(), 52332}, {"C0307", RequestC0307Record().Size(), 55044},
        {"C0318", RequestC0318Record().Size(), 2496},  {"C0327", RequestC0327Record().Size(), 2267},
        {"C0305", RequestC0305Record().Size(), 52313}, {"C0340", RequestC0340Record().Size(), 52507},
        {"C0311", RequestC0311Record().Size(), 18547}, {"C0320", RequestC0320Record().Size(), 2473},
        {"C0312", RequestC0312Record().Size(), 53479}, {"C0313", RequestC0313Record().Size(), 3500},
        {"C0310", RequestC0310Record().Size(), 52302}, {"C0317", RequestC0317Record().Size(), 2903},
        {"C0315", RequestC0315Record().Size(), 52286}, {"C0316", RequestC0316Record().Size(), 2311},
        {"C0319", RequestC0319Record().Size(), 52343}, {"C0322", RequestC0322Record().Size(), 2269},
        {"C0324", RequestC0324Record().Size(), 97320}, {"C0325", RequestC0325Record().Size(), 3682},
        {"C0329", RequestC0329Record().Size(), 52344}, {"C0336", RequestC0336Record().Size(), 52279},
        {"C0338", RequestC0338Record().Size(), 5608},  {"C0342", RequestC0342Record().Size(), 6884},
        {"C0343", RequestC0343Record().Size(), 52294}, {"C0344", RequestC0344Record().Size(), 54467},
        {"C0303", RequestC0303Record().Size(), 52344}, {"C0341", RequestC0341Record().Size(), 52294},
        {"C0330", RequestC0330Record().Size(), 2300},  {"C0331", RequestC0331Record().Size(), 2281},
        {"C0333", RequestC0333Record().Size(), 2272},  {"C0301", RequestC0301Record().Size(), 2298},
        {"C0337", RequestC0337Record().Size(), 3278},
    };
    // EXPECT and not ASSERT: one wrong layout is reported by its code and the rest of the table is
    // still compared.
    for (const Case &c : cases)
        EXPECT_EQ(c.size, c.want) << c.code;
}

// Every operation's request as sent (the call fails with -5, nothing is taken): the whole
// record goes out, the header carries the code and the mode word, and the fields stand at
// their offsets.
TEST_F(SerialsRecords, RequestBytesOfEveryOperation) {
    // The lambdas of the table capture these locals by reference and run only in the loop at the
    // end, so the locals must live as long as the table. All the cases share this one result.
    RequestResult out;
    const RequestPrintParams print = Print(3, "SLIPS");
    // One character more than the 30 of C0318's barcode field. Its case expects 30 letters and
    // then the zeros of the next field at 2487, so an uncut barcode would show there.
    const std::string longBarcode(31, 'B');
    // One request: how to send it, the code and action expected in the header, the length of the
    // whole record and the pieces to compare as pairs of offset and text. An empty action stands
    // for ten blanks. An empty list of pieces means that the header and the length are all the
    // case checks.
    struct Case {
        const char *what;
        std::function<void()> send;
        const char *code, *action;
        size_t length;
        std::vector<std::pair<size_t, std::string>> at;
    } cases[] = {
        {"C0309 GET", [&] { RequestC0309::Instance()->Get(out, "L-SER", 4711, 15, print); },
         "C0309", "GET", 53738,
         {{2255, "03"}, {2257, Blanks(100)}, {2357, PrinterWire("SLIPS")}, {2457, "000004711"},
          {2466, "000015"}, {2472, " "}, {2473, Blanks(30)}, {2503, Blanks(8)},
          {3714, "000000000"}, {3733, "0000"}, {3737, Blanks(50000)}, {53737, " "}}},
        {"C0309 PUT with the log", [&] {
             // The last argument becomes the flag in the final byte, 53737: true gives Y here. The
             // AUTO case leaves the argument out and gets N, while GET, which has no such
             // argument, sends a blank.
             RequestC0309::Instance()->Put(out, "L-SER", 4711, 15, print, true);
         }, "C0309", "PUT", 53738, {{2457, "000004711"}, {3737, Blanks(50000)}, {53737, "Y"}}},
        {"C0309 AUTO without", [&] {
             RequestC0309::Instance()->Auto(out, "L-SER", 4711, 15, print);
         }, "C0309", "AUTO", 53738, {{2255, "03"}, {53737, "N"}}},
        // A number wider than its field keeps its first digits.
        {"C0309 LABELS, printout 123", [&] {
             RequestC0309::Instance()->Labels(out, "L-SER", 4711, 15, Print(123, "P"));
         }, "C0309", "LABELS", 53738, {{2255, "12"}, {2357, PrinterWire("P")}}},
        {"C0309 CHECK-FLAG", [&] { RequestC0309::Instance()->CheckFlag(out, "L-SER"); }, "C0309",
         "CHECK-FLAG", 53738, {}},
        {"C0309 UNARRIVE", [&] {
             // Without print parameters the printout number goes out as 00. The same happens in
             // C0306's UNARRIVE below.
             RequestC0309::Instance()->Unarrive(out, "L-SER", 4711, 16, false);
         }, "C0309", "UNARRIVE", 53738, {{2255, "00"}, {2466, "000016"}, {53737, "N"}}},
        {"C0335", [&] { RequestC0335::Instance()->Send(out, "L-SER", "ISSN", "0028-0836"); },
         "C0335", "", 2502,
         {{2255, Pad("0028-0836", 200)}, {2455, Pad("ISSN", 20)}, {2475, "000000000"},
          {2490, " "}}},
        {"C0339 -1", [&] { RequestC0339::Instance()->Send(out, "L-SER", 25, -1); }, "C0339",
         "DOC", 2679, {{2255, "000000025"}, {2264, "000000"}}},
        {"C0339 0", [&] { RequestC0339::Instance()->Send(out, "L-SER", 25, 0); }, "C0339", "DOC",
         2679, {{2264, "000000"}}},
        {"C0339 3", [&] { RequestC0339::Instance()->Send(out, "L-SER", 25, 3); }, "C0339",
         "ITEM", 2679, {{2264, "000003"}, {2479, Blanks(200)}}},
        {"C0345", [&] {
             // The code of 25 letters is cut to its field of 20. The piece at 2275 proves that the
             // cut is clean: the next field begins there with its own text, padded to five.
             RequestC0345::Instance()->Get(out, "L-SER", "ZB", std::string(25, 'V'));
         }, "C0345", "GET", 2510, {{2255, std::string(20, 'V')}, {2275, "ZB   "}}},
        {"C0306 KEYS", [&] {
             // The last argument of Keys picks the action: empty gives KEYS, U gives KEYS-U and A
             // gives KEYS-A. Another letter, such as the X of a later case, is not refused; the
             // request still goes out, with a blank action.
             RequestC0306::Instance()->Keys(out, "L-SER", "SUBLIB", 4711, 5, "");
         }, "C0306", "KEYS", 82497,
         {{2457, Pad("SUBLIB", 20)}, {2477, "000004711"}, {2486, "000005"}, {2492, "0000"},
          {2496, Blanks(50000)}, {52496, " "}, {52497, "000000"}}},
        {"C0306 KEYS-U", [&] {
             RequestC0306::Instance()->Keys(out, "L-SER", "", 4711, 5, "U");
         }, "C0306", "KEYS-U", 82497, {}},
        {"C0306 KEYS-A", [&] {
             RequestC0306::Instance()->Keys(out, "L-SER", "", 4711, 5, "A");
         }, "C0306", "KEYS-A", 82497, {}},
        {"C0306 X", [&] { RequestC0306::Instance()->Keys(out, "L-SER", "", 4711, 5, "X"); },
         "C0306", "", 82497, {}},
        {"C0306 ARRIVE", [&] {
             // C0306 opens with the same print block as C0309: the number at 2255, a blank file
             // name of 100 and the printers at 2357. Its flag is not the last byte but stands at
             // 52496, ahead of the issue keys. LABELS below leaves that flag blank.
             RequestC0306::Instance()->Arrive(out, "L-SER", "", 4711, 5, print, true);
         }, "C0306", "ARRIVE", 82497, {{2255, "03"}, {2357, PrinterWire("SLIPS")}, {52496, "Y"}}},
        {"C0306 UNARRIVE", [&] {
             RequestC0306::Instance()->Unarrive(out, "L-SER", "", 4711, 5, false);
         }, "C0306", "UNARRIVE", 82497, {{2255, "00"}, {52496, "N"}}},
        {"C0306 LABELS", [&] {
             RequestC0306::Instance()->Labels(out, "L-SER", "SUBLIB", 4711, 5, print);
         }, "C0306", "LABELS", 82497, {{2255, "03"}, {52496, " "}}},
        {"C0308 EXPECTED 41/50", [&] {
             // A paged list is asked in two steps: a Set call stores the parameters and picks the
             // action, then a Fetch call sends them with the first line and the number of lines
             // wanted. Here 41 and 50 become 000041 at 3304 and 0050 at 3310.
             RequestC0308 &list = *RequestC0308::Instance();
             list.SetExpected("L-SER", "carried", 4711, 0);
             list.FetchLines(out, 41, 50);
         }, "C0308", "EXPECTED", 53320,
         {{2255, "000004711"}, {2264, "000000"}, {2278, Pad("carried", 1000)},
          {3278, Blanks(20)}, {3304, "000041"}, {3310, "0050"}, {3314, "000000"}}},
        {"C0308 items by sort code", [&] {
             // Parameters live in the object, so this list of its own is untouched by what the
             // case before stored in the shared one. The blank action shows it: EXPECTED was set
             // on the other object.
             RequestC0308 list; // a private object of the same class
             list.SetCheckInParams("L-SER", "2", "", 4711, 7);
             list.FetchPage(out, 1, 20);
         }, "C0308", "", 53320, {{2264, "000007"}, {3278, Pad("2", 20)}, {3310, "0020"}}},
        {"C0302", [&] {
             // The same two steps as C0308 with other offsets, since the fields in front are
             // shorter: the first line is at 2316 and the line count at 2322.
             RequestC0302 &list = *RequestC0302::Instance();
             list.SetParams("L-SER", "1", "SUBLIB", 4711, 9);
             list.FetchLines(out, 1, 50);
         }, "C0302", "", 52332,
         {{2255, "000004711"}, {2264, "000009"}, {2270, Pad("1", 20)}, {2290, Pad("SUBLIB", 20)},
          {2316, "000001"}, {2322, "0050"}}},
        {"C0307 GET", [&] { RequestC0307::Instance()->Get(out, "L-SER", "ALL", 4711, 9); },
         "C0307", "GET", 55044,
         {{2255, Pad("ALL", 20)}, {2275, "000004711"}, {2284, "000009"}, {2290, "0000"},
          {2294, Blanks(50000)}, {54297, Blanks(200)}, {55012, Blanks(1) + "000000000"}}},
        {"C0307 DELETE", [&] {
             // The confirmation given as true is the Y at 52294, the byte right behind the 50000
             // of the list area that starts at 2294.
             RequestC0307::Instance()->Delete(out, "L-SER", "ALL", 4711, 9, true);
         }, "C0307", "DELETE", 55044, {{52294, "Y"}}},
        {"C0318 barcode of 31", [&] {
             // The 31 letters are cut to 30. The nine zeros that follow at 2487 belong to the next
             // number, which this request leaves at 0.
             RequestC0318::Instance()->Send(out, "L-SER", longBarcode, print);
         }, "C0318", "", 2496,
         {{2255, "03"}, {2357, PrinterWire("SLIPS")}, {2457, std::string(30, 'B')},
          {2487, "000000000"}}},
        {"C0327", [&] { RequestC0327::Instance()->Send(out, "L-SER", "4711"); }, "C0327", "",
         2267, {{2255, "000000004711"}}},
        {"C0327 of 12 digits", [&] { RequestC0327::Instance()->Send(out, "L-SER", "987654321012"); },
         "C0327", "", 2267, {{2255, "987654321012"}}},
        {"C0305 page", [&] {
             // The position is set after the record because SetRecord and SetPosition are separate
             // steps, and the next case shows that setting the parameters afterwards wipes a
             // position. The pair 3 and 2 goes out as 00003 and 02.
             RequestC0305 &lists = *RequestC0305::Instance();
             lists.SetRecord("L-SER", 4711);
             lists.SetPosition(3, 2);
             lists.FetchLines(out, 41, 50);
         }, "C0305", "", 52313,
         {{2255, "000004711"}, {2264, "00003"}, {2269, "02"}, {2271, Blanks(20)},
          {2291, "000000"}, {2297, "000041"}, {2303, "0050"}, {2307, "000000"},
          {2313, Blanks(50000)}}},
        {"C0305 position cleared", [&] {
             // The order is turned round on purpose: the position comes first and SetParams then
             // clears it, so seven zeros stand at 2264 where 0000302 would otherwise be. A caller
             // that wants a position must set it last.
             RequestC0305 &lists = *RequestC0305::Instance();
             lists.SetPosition(3, 2);
             lists.SetParams("L-SER", 4711);
             lists.FetchPage(out, 1, 20);
         }, "C0305", "", 52313, {{2264, "0000000"}, {2297, "000001"}, {2303, "0020"}}},
        {"C0340 GET", [&] { RequestC0340::Instance()->List(out, "L-SER", 4711, 3, 7, 2); },
         "C0340", "GET", 52507,
         {{2255, "000004711"}, {2264, "00003"}, {2269, "007"}, {2272, "02"},
          {2274, Blanks(20)}, {2294, "000000"}, {2300, "0000"}, {2304, Blanks(50000)},
          {52304, "000"}, {52307, Zeros(200)}}},
        {"C0311 GET", [&] { RequestC0311::Instance()->Get(out, "L-SER", 4711, 3, 2); }, "C0311",
         "GET", 18547,
         {{2255, "000004711"}, {2264, "00003"}, {2269, "02"}, {2271, "0000"},
          {2275, Blanks(16000)}, {18275, "0000"}, {18279, " "}, {18280, Zeros(12)},
          {18292, Blanks(50)}, {18342, "  "}, {18344, "00"}, {18346, " "}, {18347, Blanks(200)}}},
        {"C0311 DELETE", [&] { RequestC0311::Instance()->Delete(out, "L-SER", 4711, 3, 2); },
         "C0311", "DELETE", 18547, {{2269, "02"}}},
        {"C0320", [&] { RequestC0320::Instance()->Print(out, "L-SER", 4711, 3, 2, print); },
         "C0320", "", 2473,
         {{2255, "03"}, {2257, Blanks(100)}, {2357, PrinterWire("SLIPS")}, {2457, "000004711"},
          {2466, "00003"}, {2471, "02"}}},
        {"C0312 GET", [&] { RequestC0312::Instance()->List(out, "L-SER", 4711, 3, 2); }, "C0312",
         "GET", 53479,
         {{2255, "000004711"}, {2264, "00003"}, {2269, "02"}, {2271, "0000"},
          {2275, Blanks(50000)}, {52275, "0000"}, {52279, Blanks(1200)}}},
        {"C0313 GET", [&] { RequestC0313::Instance()->Get(out, "L-SER", 4711, 3, 2, "42"); },
         "C0313", "GET", 3500,
         {{2255, "000004711"}, {2264, "00003"}, {2269, "02"}, {2271, "000000000042"},
          {2283, Zeros(1200)}, {3483, " "}, {3484, Zeros(12)}, {3496, "0000"}}},
        {"C0310 ITEM", [&] { RequestC0310::Instance()->Item(out, "L-SER", "shown", 4711, 9); },
         "C0310", "ITEM", 52302,
         {{2255, "000004711"}, {2264, "000009"}, {2270, "00000"}, {2275, "000"},
          {2278, Pad("shown", 20)}, {2298, "0000"}, {2302, Blanks(50000)}}},
        {"C0310 SUBSC", [&] {
             // The subscription form has no issue, so the six digits at 2264 are zeros and the
             // copy and the 7 fill 2270 and 2275. ITEM above is the mirror of this: the issue is
             // filled and those two are zeros.
             RequestC0310::Instance()->ListForSubscription(out, "L-SER", "", 4711, 3, 7);
         }, "C0310", "SUBSC", 52302, {{2264, "000000"}, {2270, "00003"}, {2275, "007"}}},
        {"C0317 GET", [&] { RequestC0317::Instance()->Get(out, "L-SER", 4711, 9, 4); }, "C0317",
         "GET", 2903,
         {{2255, "00"}, {2257, Blanks(100)}, {2457, "000004711"}, {2466, "000009"},
          {2472, "00004"}, {2477, Blanks(210)}, {2687, Blanks(200)}, {2887, "00000000"},
          {2895, Blanks(8)}}},
        {"C0317 DELETE", [&] { RequestC0317::Instance()->Delete(out, "L-SER", 4711, 9, 2); },
         "C0317", "DELETE", 2903, {{2472, "00002"}}},
        {"C0313 key of 12 digits", [&] {
             // The key 987654321012 is beyond a 32-bit integer, whose largest value is 2147483647.
             // It has to reach the wire with all its twelve digits, so it must not pass through an
             // int32_t on the way. C0327 has the same case for its id.
             RequestC0313::Instance()->Get(out, "L-SER", 4711, 3, 2, "987654321012");
         }, "C0313", "GET", 3500, {{2271, "987654321012"}}},
        {"C0336 pattern", [&] { RequestC0336::Instance()->Send(out, "L-SER", 4711, "F", 8, 0); },
         "C0336", "PATTERN", 52279,
         {{2255, "000004711"}, {2264, "000000008"}, {2273, "00000"}, {2278, "F"},
          {2279, Blanks(50000)}}},
        {"C0336 level 3", [&] { RequestC0336::Instance()->Send(out, "L-SER", 4711, "", 0, 3); },
         "C0336", "LEVEL-X", 52279, {{2273, "00003"}, {2278, " "}}},
        {"C0316", [&] {
             // The two halves of the call differ in form: the source pattern goes out as library,
             // number and type, the target as number and level only. The 18 zeros at the end are
             // fields this call does not fill.
             RequestC0316::Instance()->Send(out, "L-SER", 4711, "L-PAT", 12, "Y", 7, 2);
         }, "C0316", "", 2311,
         {{2255, "000004711"}, {2264, "L-PAT"}, {2269, "000000012"}, {2278, "Y"},
          {2279, "000000007"}, {2288, "00002"}, {2293, Zeros(18)}}},
        {"C0338 GET", [&] { RequestC0338::Instance()->Get(out, "L-SER", 4711, "C", 9, 3); },
         "C0338", "GET", 5608,
         {{2255, "000004711"}, {2264, "000000009"}, {2273, "00003"}, {2278, "C"},
          {2279, "000000000"}, {2288, "00000"}, {2293, Blanks(2007)}, {4300, Blanks(1300)},
          {5600, Blanks(8)}}},
        {"C0338 DELETE", [&] { RequestC0338::Instance()->Delete(out, "L-SER", 4711, "", 0, 5); },
         "C0338", "DELETE", 5608, {{2273, "00005"}}},
        {"C0338 TEMPLATE", [&] {
             // TEMPLATE names no record, so the number at 2255 is zero. The kind of the template
             // takes five characters at 2295 and its text 2000 from 2300, which ends exactly where
             // the subfields begin, at 4300.
             RequestC0338::Instance()->Template(out, "L-SER", "CAPTS", "free");
         }, "C0338", "TEMPLATE", 5608,
         {{2255, "000000000"}, {2295, "CAPTS"}, {2300, Pad("free", 2000)}}},
        {"C0342 GET", [&] { RequestC0342::Instance()->Get(out, "L-SER", 4711, "L-PAT", 12); },
         "C0342", "GET", 6884,
         {{2255, "000004711"}, {2264, "L-PAT"}, {2269, "000000012"}, {2278, " "},
          {2279, Blanks(2005)}, {4284, Blanks(1600)}, {5884, Blanks(1000)}}},
        {"C0342 TEMPLATE", [&] {
             // The same operation as C0338's TEMPLATE but 16 bytes earlier, because C0342 has
             // fewer numbers in front: the kind at 2279 and the text at 2284. The two layouts must
             // not share offsets.
             RequestC0342::Instance()->Template(out, "L-SER", "LVLX ", "free");
         }, "C0342", "TEMPLATE", 6884, {{2279, "LVLX "}, {2284, Pad("free", 2000)}}},
        {"C0322", [&] { RequestC0322::Instance()->Send(out, "L-SER", 4711); }, "C0322", "", 2269,
         {{2255, "000004711"}, {2264, Blanks(5)}}},
        {"C0319 of a subscription, filtered", [&] {
             // The filter is set after the subscription. The case that follows runs on this same
             // object and calls only SetTitle, which has to blank both filters and the copy. That
             // proves the clearing only because this case ran first, so the order of the two
             // matters.
             RequestC0319 &list = *RequestC0319::Instance();
             list.SetSubscription("L-SER", "shown", "X", 4711, 3, 7);
             list.SetFilter("L-A", 11, "L-B", 22);
             list.FetchLines(out, 41, 50);
         }, "C0319", "SUBSC", 52343,
         {{2255, "000004711"}, {2264, "00003"}, {2269, "007"}, {2272, "X"}, {2273, "L-A  "},
          {2278, "000000011"}, {2287, "L-B  "}, {2292, "000000022"}, {2301, Pad("shown", 20)},
          {2321, "000000"}, {2327, "000041"}, {2333, "0050"}, {2337, "000000"},
          {2343, Blanks(50000)}}},
        {"C0319 of the title, filters cleared", [&] {
             // Left over from the case before would be L-A with 11, the copy 3 and the 7. The
             // blanks at 2273 and the zeros at 2264 and 2278 show that SetTitle dropped them. A
             // page of 0 and 0 is sent as it is given.
             RequestC0319 &list = *RequestC0319::Instance();
             list.SetTitle("L-SER", "", "", 4711);
             list.FetchPage(out, 0, 0);
         }, "C0319", "", 52343,
         {{2264, "00000000"}, {2273, Blanks(5)}, {2278, "000000000"}, {2327, "000000"}}},
        {"C0329 filtered", [&] {
             // SetRecord first, SetPosition second, for the reason given at C0305: a Set call for
             // the record starts from a clear position. The case below uses the same object and
             // finds 2273 blank again.
             RequestC0329 &list = *RequestC0329::Instance();
             list.SetRecord("L-SER", "", "", 4711);
             list.SetPosition("L-A", 11, "Y", 22, 3);
             list.FetchLines(out, 1, 40);
         }, "C0329", "", 52344,
         {{2264, "00000000"}, {2273, "L-A  "}, {2278, "000000011"}, {2287, "Y"},
          {2288, "000000022"}, {2297, "00003"}, {2302, Blanks(20)}, {2328, "000001"},
          {2334, "0040"}, {2344, Blanks(50000)}}},
        {"C0329 SUBSC of copy 0", [&] {
             // Copy 0 does not turn the request back into the plain form: the action is SUBSC all
             // the same, chosen by the call and not by the number.
             RequestC0329 &list = *RequestC0329::Instance();
             list.SetSubscription("L-SER", "", "", 4711, 0, 0);
             list.FetchLines(out, 1, 40);
         }, "C0329", "SUBSC", 52344, {{2264, "00000000"}, {2273, Blanks(5)}}},
        {"C0324", [&] {
             // The three strings written side by side at 52301 are one literal of 9 + 4 + 6 = 19
             // digits. It ends at 52320, where the second area of 45000 begins, and 52320 + 45000
             // gives the 97320 of the whole record.
             RequestC0324 &list = *RequestC0324::Instance();
             list.SetLevel("L-SER", 4711, "Y", 8, 2);
             list.FetchLines(out, 0, 0);
         }, "C0324", "", 97320,
         {{2255, "000004711"}, {2264, "Y"}, {2265, "000000008"}, {2274, "00002"},
          {2279, "000000"}, {2285, "000000"}, {2291, "0000"}, {2295, "000000"},
          {2301, Blanks(50000)}, {52301, "000000000" "0000" "000000"}, {52320, Blanks(45000)}}},
        {"C0325 GET", [&] { RequestC0325::Instance()->Get(out, "L-SER", 4711); }, "C0325", "GET",
         3682, {{2255, "000004711"}, {2264, "  "}, {2266, Blanks(50)}, {2455, "0000"}}},
        {"C0325 Save 256", [&] { RequestC0325::Instance()->Save(out, "L-SER", 4711, 256); },
         "C0325", "REPLACE", 3682, {{2255, "000004711"}}},
        {"C0325 Store 1", [&] { RequestC0325::Instance()->Store(out, "L-SER", 4711, 1); },
         "C0325", "NEW", 3682, {}},
        {"C0325 DELETE", [&] { RequestC0325::Instance()->Delete(out, "L-SER", 4711); }, "C0325",
         "DELETE", 3682, {{2255, "000004711"}}},
        {"C0315 PREVIEW", [&] {
             // A page fetched after SetParams goes out as PREVIEW and needs the two steps. Open is
             // a single call with its own record number, 4712 in the next case, and does not
             // depend on the parameters stored here.
             RequestC0315 &list = *RequestC0315::Instance();
             list.SetParams("L-SER", 4711);
             list.FetchPage(out, 0, 0);
         }, "C0315", "PREVIEW", 52286,
         {{2255, "000004711"}, {2264, "000000"}, {2270, "000000"}, {2276, "0000"},
          {2280, "000000"}, {2286, Blanks(50000)}}},
        {"C0315 OPEN", [&] { RequestC0315::Instance()->Open(out, "L-SER", 4712); }, "C0315",
         "OPEN", 52286, {{2255, "000004712"}}},
        {"C0343 checked", [&] { RequestC0343::Instance()->All(out, "L-SER", true, 4711); },
         "C0343", "CHK-ALL", 52294,
         {{2255, "000004711"}, {2264, "00000"}, {2269, "000"}, {2272, "0000"}, {2276, Blanks(5)},
          {2281, "000000000"}, {2290, "0000"}, {2294, Blanks(50000)}}},
        {"C0343 unchecked", [&] { RequestC0343::Instance()->CheckAll(out, "L-SER", 4711, false); },
         "C0343", "ALL", 52294, {}},
        {"C0343 subscription", [&] {
             // All and Subscription take the flag before the record number, CheckAll and Subsc
             // take it at the end. A bool and an int convert into each other silently in C++, so
             // exchanged arguments would compile; the cases for both forms pin which one is which.
             RequestC0343::Instance()->Subscription(out, "L-SER", true, 4711, 3, 7);
         }, "C0343", "CHK-SUBSC", 52294, {{2264, "00003"}, {2269, "007"}}},
        {"C0343 subscription unchecked", [&] {
             RequestC0343::Instance()->Subsc(out, "L-SER", 4711, 3, 7, false);
         }, "C0343", "SUBSC", 52294, {}},
        {"C0344 LIST", [&] { RequestC0344::Instance()->List(out, "L-SER"); }, "C0344", "LIST",
         54467,
         {{2255, Blanks(200)}, {2455, "000"}, {2458, Blanks(5)}, {2463, "0000"},
          {2467, Blanks(50000)}, {52467, Blanks(2000)}}},
        {"C0344 FILE-LIST", [&] {
             // Two libraries are given in one string and the header still has room for five
             // characters: L-SER stands at 20 and the language follows at 25, as the common checks
             // of the loop demand.
             RequestC0344::Instance()->FileList(out, "L-SER L-BIB", "LVLX", "monthly");
         }, "C0344", "FILE-LIST", 54467, {{2255, Pad("monthly", 200)}, {2458, "LVLX "}}},
        {"C0303 ORDER", [&] {
             // The order form fills the 30 characters at 2272 with the order number. The title
             // case after it runs on the same object and expects 50 blanks from 2272, which covers
             // the order number and the sort field behind it, so SetTitleParams has to empty both.
             RequestC0303 &list = *RequestC0303::Instance();
             list.SetOrderParams("L-SER", "2", 4711, 3, 7, "ORD-1");
             list.FetchPage(out, 41, 50);
         }, "C0303", "ORDER", 52344,
         {{2255, "000004711"}, {2264, "00003"}, {2269, "007"}, {2272, Pad("ORD-1", 30)},
          {2302, Pad("2", 20)}, {2322, "000000"}, {2328, "000041"}, {2334, "0050"},
          {2338, "000000"}, {2344, Blanks(50000)}}},
        {"C0303 title", [&] {
             RequestC0303 &list = *RequestC0303::Instance();
             list.SetTitleParams("L-SER", "", 4711, 0, 0);
             list.FetchLines(out, 1, 50);
         }, "C0303", "", 52344, {{2272, Blanks(50)}}},
        {"C0341", [&] { RequestC0341::Instance()->Send(out, "L-SER", 4711, 3, 7); }, "C0341", "",
         52294,
         {{2255, "000004711"}, {2264, "00003"}, {2269, "007"}, {2272, "0000"}, {2276, Blanks(5)},
          {2281, "000000000"}, {2290, "0000"}, {2294, Blanks(50000)}}},
        {"C0330", [&] { RequestC0330::Instance()->Send(out, "L-SER", 4711, 3, 7, "L-HOL", 88); },
         "C0330", "", 2300,
         {{2255, "000004711"}, {2264, "00003"}, {2269, "007"}, {2272, "L-HOL"},
          {2277, "000000088"}, {2286, Blanks(5)}, {2291, "000000000"}}},
        {"C0331", [&] { RequestC0331::Instance()->Send(out, "L-SER", 4711, 3, 7, 88); }, "C0331",
         "", 2281, {{2255, "000004711"}, {2264, "00003"}, {2269, "007"}, {2272, "000000088"}}},
        {"C0333", [&] { RequestC0333::Instance()->Send(out, "L-SER", 4711, 3, 7); }, "C0333", "",
         2272, {{2255, "000004711"}, {2264, "00003"}, {2269, "007"}}},
        {"C0301", [&] { RequestC0301::Instance()->OpenAll(out, "L-SER", 4711, 3, 7); }, "C0301",
         "", 2298,
         {{2255, "000004711"}, {2264, "00003"}, {2269, "007"}, {2272, Zeros(8)},
          {2280, Zeros(18)}}},
        {"C0337 copy -1", [&] { RequestC0337::Instance()->All(out, "L-SER", 4711, -1, -1, 7); },
         "C0337", "ALL", 3278,
         {{2255, "000004711"}, {2264, "000000"}, {2270, "00000"}, {2275, "000"},
          {2278, Blanks(1000)}}},
        {"C0337 of an item", [&] {
             // With an issue and a copy of its own the 7 is sent as 007. In the case before, the
             // copy of -1 is sent as zeros and the 7 is dropped with it: 2275 holds 000 although 7
             // was passed.
             RequestC0337::Instance()->GetTreeInfo(out, "L-SER", 4711, 9, 3, 7);
         }, "C0337", "ALL", 3278, {{2264, "000009"}, {2270, "00003"}, {2275, "007"}}},
    };
    // The cases run in the order of the table on objects that keep their state, so moving or
    // removing one can change what a later one proves.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied per case, so that the single entry checked next is the one this case sent.
        SentRequests().clear();
        c.send();
        ASSERT_EQ(SentRequests().size(), 1u);
        const std::string &s = SentRequests()[0];
        // ASSERT here guards the lines below: substr throws when its offset is past the end, and a
        // record that is too short would end the test with an exception instead of a message.
        ASSERT_EQ(s.size(), c.length);
        EXPECT_EQ(s.substr(0, 10), Pad(c.code, 10));
        EXPECT_EQ(s.substr(10, 10), Pad(c.action, 10));
        EXPECT_EQ(s.substr(20, 5), "L-SER");
        // No test sets a language; ENG is what the header gets without one. It fills bytes 25 to
        // 27, directly behind the five of the library.
        EXPECT_EQ(s.substr(25, 3), "ENG");
        EXPECT_EQ(s.substr(28, 20), Pad("ACQ", 10) + Pad("DEMO-ACQ", 10));
        // Each piece is compared over its own length only, so a short text such as a single digit
        // checks one byte and says nothing of the padding behind it. Pad and Blanks are used in
        // the table where the whole field counts.
        for (const auto &[offset, text] : c.at)
            EXPECT_EQ(s.substr(offset, text.size()), text) << "at " << offset;
        // The failure that ends every case. It also shows that the request got as far as the
        // transport and was not refused beforehand.
        EXPECT_EQ(out.error_code, -5);
    }
}

// A reset empties the fixed-field rows too (the codec's clear leaves them), and a blank
// record packs blanks in its texts and zeros in its numbers; the code reaches the wire with
// the pack.
TEST_F(SerialsRecords, ResetRecordsPackBlankAndZero) {
    // Text rows and numbers are both filled before the reset, since they are emptied in different
    // ways: a text must pack as blanks and a number as zeros. A leftover in either would go out
    // with the next request.
    RequestC0309Record r;
    C0309Message &m = r.Msg();
    std::strcpy(m.barcode, "BC-1");
    std::strcpy(m.f125, "v.1");
    m.hol_doc_number = 88;
    m.doc_number = 4711;
    r.Reset();
    r.Pack();
    // The wire is copied with its size because it is a record of fixed width, not a C string, and
    // its length does not come from an end character.
    const std::string w(r.Wire(), static_cast<size_t>(r.Size()));
    EXPECT_EQ(w.substr(0, 10), Pad("C0309", 10));
    // Of the header only the code is filled. Library, language and user belong to a call and not
    // to the record, so they stay blank when a record is packed without one.
    EXPECT_EQ(w.substr(10, 28), Blanks(28)) << "action, library, language, user";
    EXPECT_EQ(w.substr(2255, 2), "00");
    EXPECT_EQ(w.substr(2457, 15), "000000000000000");
    EXPECT_EQ(w.substr(2473, 30), Blanks(30));
    EXPECT_EQ(w.substr(3514, 200), Blanks(200));
    EXPECT_EQ(w.substr(3714, 9), "000000000");

    // The same for C0307, whose texts stand behind its list area. The 101 blanks from 54810 end at
    // 54911, the place of the change flag that the flag test below sets for A71, and the zeros at
    // 55013 are the number set to 5 before the reset.
    RequestC0307Record g;
    std::strcpy(g.Msg().fa71, "First run");
    g.Msg().hol_doc_number = 5;
    g.Reset();
    g.Pack();
    const std::string v(g.Wire(), static_cast<size_t>(g.Size()));
    EXPECT_EQ(v.substr(54810, 101), Blanks(101));
    EXPECT_EQ(v.substr(55012, 10), " 000000000");
}

// The serving side's replies read back: the check-in's print file and arrival lines, the
// vendor's name, the find's set, the issue keys counted to the first zero fields.
TEST_F(SerialsRecords, RepliesOfTheServingSide) {
    RequestResult out;
    const RequestPrintParams print = Print(1, "P");
    {
        // A reply is built as the server would: the message is initialised, its header filled, the
        // fields set and the whole written by the codec of the serving side. The client then reads
        // bytes it did not write itself, so an error shared by the client's own pack and unpack
        // cannot hide.
        C0309Message m{};
        IFC_IniC0309(&m);
        ServerHeader(m.header, "C0309");
        std::strcpy(m.printfile, "slip.prt");
        std::strcpy(m.barcode, "CHK-0001");
        // For C0309 the heading counts as a line: 2 lines are announced and 2 entries follow, and
        // Row(0) is the heading. The paged lists further down count differently.
        m.no_lines = 2;
        const std::string lines = Entry("heading") + Entry("v.1 no.1 arrived");
        MEM_DataMoveX(&m.list_lines, static_cast<uint32_t>(lines.size()), 64, lines.data());
        RecordedReplies().push_back({1, Written(m, IFC_PutC0309)});
    }
    RequestC0309 &checkIn = *RequestC0309::Instance();
    // The reply is queued before the call that takes it. This first call uses it up, so the second
    // one finds nothing and fails with -5.
    checkIn.Auto(out, "L-SER", 4711, 1, print, true);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(checkIn.PrintFile(), "slip.prt");
    EXPECT_STREQ(checkIn.Record().Msg().barcode, "CHK-0001");
    ASSERT_EQ(checkIn.RowCount(), 2);
    EXPECT_STREQ(checkIn.Row(0), "heading");
    EXPECT_STREQ(checkIn.Row(1), "v.1 no.1 arrived");
    // A transport failure keeps every output of the last reply.
    checkIn.Auto(out, "L-SER", 4711, 2, print, true);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_STREQ(checkIn.PrintFile(), "slip.prt");
    ASSERT_EQ(checkIn.RowCount(), 2);
    EXPECT_STREQ(checkIn.Row(1), "v.1 no.1 arrived");
    // 99 gives GET the print file name, a refusal of PUT keeps what was there.
    {
        C0309Message m{};
        IFC_IniC0309(&m);
        ServerHeader(m.header, "C0309", 99);
        std::strcpy(m.printfile, "other.prt");
        // Both replies are written from one message. Written runs at once, so the first queued
        // reply keeps its 99 when the code is changed to 20 for the second.
        RecordedReplies().push_back({1, Written(m, IFC_PutC0309)});
        m.header.error_code = 20;
        m.header.error_control_id = 4;
        RecordedReplies().push_back({1, Written(m, IFC_PutC0309)});
    }
    // Although 99 is not success, the print file name of such a reply is taken. The rows are not:
    // the count of 2 checked after PUT still dates from the first Auto.
    checkIn.Get(out, "L-SER", 4711, 2, print);
    EXPECT_EQ(out.error_code, 99);
    EXPECT_STREQ(checkIn.PrintFile(), "other.prt");
    checkIn.Put(out, "L-SER", 4711, 2, print);
    EXPECT_EQ(out.error_code, 20);
    EXPECT_EQ(out.error_control_id, 4);
    EXPECT_EQ(checkIn.RowCount(), 2);

    {
        C0345Message m{};
        IFC_IniC0345(&m);
        ServerHeader(m.header, "C0345");
        std::strcpy(m.vendor_code, "V-1");
        std::strcpy(m.vendor_name, "Periodicals Ltd.");
        std::strcpy(m.header.message_text, "found");
        RecordedReplies().push_back({1, Written(m, IFC_PutC0345)});
    }
    // The message text of the header is handed out through the result, also when the call
    // succeeds, while the vendor's name is read from the record.
    RequestC0345::Instance()->Get(out, "L-SER", "ZB", "V-1");
    EXPECT_STREQ(RequestC0345::Instance()->Record().Msg().vendor_name, "Periodicals Ltd.");
    EXPECT_STREQ(out.message_text, "found");

    {
        C0335Message m{};
        IFC_IniC0335(&m);
        ServerHeader(m.header, "C0335");
        std::strcpy(m.set_flag, "Y");
        std::strcpy(m.set_library, "L-SER");
        m.set_number = 12;
        RecordedReplies().push_back({1, Written(m, IFC_PutC0335)});
    }
    // A set flag of Y is turned into 1, and the number and library of the set come along. The
    // second find has no reply queued and starts by clearing them, so a caller cannot take the old
    // set 12 for the result of a search that failed.
    RequestC0335 &find = *RequestC0335::Instance();
    find.Send(out, "L-SER", "WRD", "review");
    EXPECT_EQ(find.SeveralHits(), 1);
    EXPECT_EQ(find.SetNumber(), 12);
    EXPECT_STREQ(find.SetLibrary(), "L-SER");
    // The find clears its outputs first: a failure leaves them empty.
    find.Send(out, "L-SER", "WRD", "review");
    EXPECT_EQ(find.SeveralHits(), 0);
    EXPECT_EQ(find.SetNumber(), 0);

    {
        C0306Message m{};
        IFC_IniC0306(&m);
        ServerHeader(m.header, "C0306");
        // Only two keys are put into the list and no count is sent with them. The client stops at
        // the first field of zeros, which gives 2, and a key asked for beyond the count is 0. An
        // issue key of 0 can therefore not be carried in the middle.
        for (uint32_t id : {3u, 4u})
            LST_Put(&m.issue_sequences, static_cast<int32_t>(id));
        RecordedReplies().push_back({1, Written(m, IFC_PutC0306)});
    }
    RequestC0306 &group = *RequestC0306::Instance();
    group.Keys(out, "L-SER", "", 4711, 3, "");
    EXPECT_EQ(group.KeyCount(), 2);
    EXPECT_EQ(group.Key(0), 3);
    EXPECT_EQ(group.Key(1), 4);
    EXPECT_EQ(group.Key(2), 0);
}

// The paged lists take a page of 0, 91 and 92 (heading, lines, current line, total) and
// nothing of another answer.
TEST_F(SerialsRecords, ListPagesOfTheAcceptedAnswers) {
    struct Case {
        int error;
        bool taken;
    } cases[] = {{0, true}, {91, true}, {92, true}, {20, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        C0308Message m{};
        IFC_IniC0308(&m);
        ServerHeader(m.header, "C0308", c.error);
        // In the paged lists the heading is not counted: 2 lines are announced while 3 entries
        // follow. The total of 60 describes the whole list on the server and not this page.
        m.line_number = 2;
        m.no_lines = 2;
        m.total_no_lines = 60;
        const std::string lines = Entry("Heading") + Entry("no.1") + Entry("no.2");
        MEM_DataMoveX(&m.list_lines, static_cast<uint32_t>(lines.size()), 64, lines.data());
        RecordedReplies().push_back({1, Written(m, IFC_PutC0308)});
        // A fresh object per answer, so that after the refusal with 20 the empty heading, the zero
        // total and the zero line count cannot be confused with leftovers of a page taken earlier.
        RequestC0308 list;
        list.SetItems("L-SER", "", "", 4711, 0);
        RequestResult out;
        list.FetchLines(out, 1, 50);
        EXPECT_EQ(out.error_code, c.error);
        if (c.taken) {
            ASSERT_NE(list.first_line, nullptr);
            EXPECT_STREQ(list.first_line, "Heading");
            ASSERT_EQ(list.line_count, 2);
            EXPECT_STREQ(list.lines[0], "no.1");
            EXPECT_STREQ(list.lines[1], "no.2");
            // The array of lines is closed by a null pointer behind the last one, so it can be
            // walked without the count.
            EXPECT_EQ(list.lines[2], nullptr);
            EXPECT_EQ(list.CurrentLine(), 2);
            EXPECT_EQ(list.TotalLines(), 60);
        } else {
            // The refused reply carried a full page as well. It is the answer code that keeps the
            // page out, not missing data.
            EXPECT_EQ(list.first_line, nullptr);
            EXPECT_EQ(list.TotalLines(), 0);
            EXPECT_EQ(list.line_count, 0) << "a failed page has no lines";
        }
    }
    // A reply of 0 lines still gives the heading.
    C0302Message m{};
    // No line count is set, so 0 goes out, yet one entry follows. The heading must be read before
    // the count is looked at, otherwise an empty list would lose its column titles.
    IFC_IniC0302(&m);
    ServerHeader(m.header, "C0302");
    const std::string heading = Entry("Groups");
    MEM_DataMoveX(&m.list_lines, static_cast<uint32_t>(heading.size()), 64, heading.data());
    RecordedReplies().push_back({1, Written(m, IFC_PutC0302)});
    RequestC0302 groups;
    groups.SetGroups("L-SER", "", "ALL", 4711, 0);
    RequestResult out;
    groups.FetchLines(out, 1, 50);
    ASSERT_NE(groups.first_line, nullptr);
    EXPECT_STREQ(groups.first_line, "Groups");
    EXPECT_EQ(groups.line_count, 0);
}

// Splitting writes nothing outside the area: lengths 4 and 10, an area filled to its end, and
// the lengths that end the rows (0, 3, not digits, past the area), and a count past the room.
TEST_F(SerialsRecords, RowSplittingStaysInsideTheArea) {
    // Ten entries of 5000 characters fill the area to its end; nine and one of 4995 leave five
    // characters, where an entry of 10 would run past it.
    std::string nine, full;
    // The numbers behind the long texts: the length of an entry includes its own four digits, so
    // 4996 characters make an entry of 5000 and ten of these fill 50000. For the other area it is
    // 45000 + 4995 = 49995, and an entry of length 10 would end at 50005.
    std::vector<std::string> nineRows;
    for (int i = 0; i < 9; ++i) {
        nineRows.push_back(std::string(4996, static_cast<char>('a' + i)));
        nine += Entry(nineRows.back());
    }
    // Its last row ends on the last byte of the area. This is the case where an end character
    // written behind the row would land outside.
    full = nine + Entry(std::string(4996, 'z'));
    std::vector<std::string> fullRows = nineRows;
    fullRows.push_back(std::string(4996, 'z'));
    std::vector<std::string> pastRows = nineRows;
    pastRows.push_back(std::string(4991, 'y'));
    // The last five characters are a length of 10 and one letter. The row is dropped, not
    // shortened, and the ten before it stay.
    const std::string past = nine + Entry(std::string(4991, 'y')) + "0010a";
    // More entries than the table of rows can hold, all of them valid, so that the limit of the
    // table ends the splitting and not the text or the count announced.
    std::string many;
    for (int i = 0; i < 600; ++i)
        many += Entry("r" + std::to_string(i));
    // What a case feeds in and what must come of it. The rows list may be shorter than the count
    // kept, as with the 600 entries, where only the first two are compared.
    struct Case {
        const char *what;
        std::string area;
        int32_t count;
        std::vector<std::string> rows; // the first rows expected
        int32_t kept;
    } cases[] = {
        {"length 4 and 10", Entry("") + Entry("sixsix"), 2, {"", "sixsix"}, 2},
        {"count below the entries", Entry("a") + Entry("b"), 1, {"a"}, 1},
        {"area filled to its end", full, 10, fullRows, 10},
        {"length 0", Entry("a") + "0000rest", 5, {"a"}, 1},
        {"length 3", Entry("a") + "0003rest", 5, {"a"}, 1},
        {"not digits", Entry("a") + "00x9rest", 5, {"a"}, 1},
        {"past the area", past, 20, pastRows, 10},
        {"600 announced", many, 600, {"r0", "r1"}, kSerialRows},
        {"the last entry's blanks dropped", Entry("a") + "0010ab", 5, {"a", "ab"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The area exactly as long as its text plus the end, as a read leaves it.
        DataBuffer area{};
        // The case "0010ab" depends on this exact length. The entry announces six characters and
        // two are left because trailing blanks are not stored, and it is still taken as "ab". What
        // ends the rows in "past the area" is the full 50000, not the current length of the text.
        ASSERT_EQ(MEM_DataMoveX(&area, static_cast<uint32_t>(c.area.size()), 1, c.area.data()), 0);
        SerialRows rows;
        EXPECT_EQ(rows.Take(area, c.count), c.kept);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const char *row = rows.Row(static_cast<int32_t>(i));
            ASSERT_NE(row, nullptr) << i;
            // Compared inside EXPECT_TRUE so that a failure prints the row number and the length,
            // not two texts of up to 4996 characters.
            EXPECT_TRUE(c.rows[i] == row) << "row " << i << " of " << std::strlen(row);
        }
        // A row number equal to the count kept is already out of range and gives a null pointer,
        // the value callers can test for.
        EXPECT_EQ(rows.Row(c.kept), nullptr);
        // In place on a storage just as long: nothing written past it, the same count.
        DataBuffer tight{};
        // Allocated to the byte and without an end character, so that a memory checker sees a
        // single byte written behind it. Being plain malloc storage it is released with free,
        // while the area above goes back through MEM_DataFree.
        tight.data = static_cast<char *>(std::malloc(c.area.size()));
        std::memcpy(tight.data, c.area.data(), c.area.size());
        tight.size = tight.length = static_cast<uint32_t>(c.area.size());
        char *in[kSerialRows] = {};
        // Less or equal, since rows are cut in place as C strings. A last row that ends with the
        // storage has no byte left for its end character, so the count may be lower here than in
        // Take, which works on an area of its own.
        EXPECT_LE(SplitSerialRows(tight, c.count, in, kSerialRows), c.kept);
        std::free(tight.data);
        MEM_DataFree(&area);
    }
}

// C0327: an id that is not 1 to 12 digits is refused before anything is sent; the record is
// never reset, so the previous reply's error fields go out again.
TEST_F(SerialsRecords, RoutingUserIdAndTheUnresetRecord) {
    RequestResult out;
    RequestC0327 &remove = *RequestC0327::Instance();
    // The refused kinds: empty, a letter inside, 13 digits, a sign and a leading blank. The last
    // two would pass a conversion such as atoi, which is why the characters have to be checked and
    // not the resulting number.
    for (const char *id : {"", "12a", "1234567890123", "-5", " 12"}) {
        SCOPED_TRACE(id);
        remove.Send(out, "L-SER", id);
        EXPECT_EQ(out.error_code, kRoutUserIdNotNumber);
        EXPECT_STREQ(out.error_text, "RoutUserIdNotNumber");
    }
    // The result alone could not tell a refusal on the client's side from one by the server. The
    // empty list of sent requests does.
    EXPECT_TRUE(SentRequests().empty());
    {
        C0327Message m{};
        IFC_IniC0327(&m);
        // The code 10 and the control number 100 are chosen so that they can be told apart on the
        // wire: they come back as 10 and 0100, together 100100 at offset 48.
        ServerHeader(m.header, "C0327", 10);
        m.header.error_control_id = 100;
        std::strcpy(m.header.error_text, "Still on a routing list");
        RecordedReplies().push_back({1, Written(m, IFC_PutC0327)});
    }
    remove.Send(out, "L-SER", "7");
    EXPECT_EQ(out.error_control_id, 100);
    // No reply is queued for this one; only what it sends is of interest. The id at 2255 is the
    // new one, 8, while the header still carries the error of the call for 7. Code that reads such
    // a header must not take these fields as news.
    remove.Send(out, "L-SER", "8");
    ASSERT_EQ(SentRequests().size(), 2u);
    EXPECT_EQ(SentRequests()[1].substr(48, 6), "100100");
    EXPECT_EQ(SentRequests()[1].substr(55, 23), "Still on a routing list");
    EXPECT_EQ(SentRequests()[1].substr(2255, 12), "000000000008");
}

// C0307's change flags are the one-character rows that Server reads after each value.
TEST_F(SerialsRecords, ChangeFlagsFollowTheirValues) {
    // One shared record serves all four flags, and Replace does not reset it. That is how a flag
    // written by the screen gets out at all, and also why each round has to begin with a reset.
    RequestC0307 &issue = *RequestC0307::Instance();
    RequestResult out;
    struct Case {
        const char *ref;
        size_t flagAt; // wire offset of the flag
    } cases[] = {{"125", 54497}, {"A82", 54518}, {"A71", 54911}, {"A97", 55039}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ref);
        issue.Record().Reset();
        // The flag is asked for by the name of its value and returned as a place to write to. Each
        // one stands directly behind its value: that of 125 at 54497, which is 54297 + 200.
        char *flag = issue.ChangeFlag(c.ref);
        ASSERT_NE(flag, nullptr);
        std::strcpy(flag, "Y");
        SentRequests().clear();
        issue.Replace(out, "L-SER", "ALL", 4711, 9);
        ASSERT_EQ(SentRequests().size(), 1u);
        EXPECT_EQ(SentRequests()[0].substr(c.flagAt, 1), "Y");
        // Counts the letter from the first value to the end of the record. Exactly one means that
        // the flag reached its own place and no other, and that the round before left nothing.
        EXPECT_EQ(std::count(SentRequests()[0].begin() + 54297, SentRequests()[0].end(), 'Y'), 1);
    }
    // An unknown name gives a null pointer, so a caller with a name from outside has to check
    // before writing.
    EXPECT_EQ(issue.ChangeFlag("XYZ"), nullptr);
}

// The storing operations of the routing list and member records send what the record holds:
// NEW of a routing list sequence 0 with the fields the screen wrote, MODIFY of a member right
// after GET the fetched fields unchanged; a member key that is not digits is refused here.
TEST_F(SerialsRecords, RoutingRecordsSentAsTheScreenLeftThem) {
    RequestResult out;
    RequestC0311 &list = *RequestC0311::Instance();
    {
        // The fields are written straight into the record, as the screen does it. New must not
        // reset the record first, or everything set here would be lost.
        C0311Message &m = list.Record().Msg();
        m.routing_sequence = 7; // the new list has none yet
        m.patron_number = 3;
        std::strcpy(m.f101, "Staff budget");
        std::strcpy(m.f102, "AC");
        m.f103 = 14;
        std::strcpy(m.f104, "Y");
        std::strcpy(m.f105, "Weekly");
    }
    list.New(out, "L-SER", 4711, 3);
    ASSERT_EQ(SentRequests().size(), 1u);
    EXPECT_EQ(SentRequests()[0].substr(10, 10), Pad("NEW", 10));
    // The 7 in the record is overruled: a new list goes out with sequence 00.
    EXPECT_EQ(SentRequests()[0].substr(2269, 2), "00");
    EXPECT_EQ(SentRequests()[0].substr(18280, 12), "000000000003");
    EXPECT_EQ(SentRequests()[0].substr(18292, 50), Pad("Staff budget", 50));
    // Three neighbouring fields in one look: two letters, the number 14 in two digits and the
    // one-letter flag. A shift of one byte in any of them breaks the comparison.
    EXPECT_EQ(SentRequests()[0].substr(18342, 5), "AC14Y");
    EXPECT_EQ(SentRequests()[0].substr(18347, 6), "Weekly");

    RequestC0313 &member = *RequestC0313::Instance();
    {
        C0313Message m{};
        IFC_IniC0313(&m);
        ServerHeader(m.header, "C0313");
        m.doc_number = 4711;
        m.member_id = 42;
        m.patron_number = 42;
        m.f101 = 3;
        m.f102 = 5;
        RecordedReplies().push_back({1, Written(m, IFC_PutC0313)});
    }
    // The member is fetched first so that Modify has something to send back. Between the two calls
    // nothing is written, so the bytes compared below can only come from the reply.
    member.Get(out, "L-SER", 4711, 3, 2, "42");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(member.Record().Msg().f102, 5);
    member.Modify(out, "L-SER", 4711, 3, 2, "42");
    ASSERT_EQ(SentRequests().size(), 3u);
    EXPECT_EQ(SentRequests()[2].substr(10, 10), Pad("MODIFY", 10));
    EXPECT_EQ(SentRequests()[2].substr(2271, 12), "000000000042");
    // Twelve digits for the patron number 42, then 3 and 5 in two digits each: 000000000042, 03,
    // 05. They fill the last 16 bytes of the 3500.
    EXPECT_EQ(SentRequests()[2].substr(3484, 16), "0000000000420305");

    // The member key follows the same rule as the id of C0327 and gives the same error. The count
    // of 3 sent requests is that of New, Get and Modify; the refused deletes add none.
    for (const char *key : {"4a", "-1", "1234567890123", " 4"}) {
        SCOPED_TRACE(key);
        member.Delete(out, "L-SER", 4711, 3, 2, key);
        EXPECT_EQ(out.error_code, kRoutUserIdNotNumber);
        EXPECT_STREQ(out.error_text, "RoutUserIdNotNumber");
    }
    EXPECT_EQ(SentRequests().size(), 3u) << "nothing sent";
}

// The new orders keep their first 100 entries: C0340's count goes out as "100" with the
// sequences in two digits, C0312's member keys in twelve; a clear empties every place, and
// SORT sends the record unreset.
TEST_F(SerialsRecords, RoutingOrdersKeepTheirFirstHundred) {
    RequestResult out;
    RequestC0340 &lists = *RequestC0340::Instance();
    // The remainder keeps the sequence within two digits: 1 to 99 stay as they are, 100 becomes 0
    // and 101 becomes 1. The 101st call must return false because the hundred places are taken;
    // its value alone would be fine.
    for (int i = 1; i <= 101; ++i)
        EXPECT_EQ(lists.AddSequence(i % 100), i <= 100) << i;
    EXPECT_FALSE(lists.AddToOrder(100)) << "two digits";
    lists.Sort(out, "L-SER", 4711, 3);
    ASSERT_EQ(SentRequests().size(), 1u);
    EXPECT_EQ(SentRequests()[0].substr(10, 10), Pad("SORT", 10));
    EXPECT_EQ(SentRequests()[0].substr(52304, 3), "100");
    EXPECT_EQ(SentRequests()[0].substr(52307, 6), "010203");
    // The places are two bytes wide and counted from 52307, so the 100th stands at 52307 + 198.
    // The check of the 99th right after it shows that the zeros there are an entry and not an
    // unfilled rest.
    EXPECT_EQ(SentRequests()[0].substr(52307 + 99 * 2, 2), "00") << "the 100th, 100 % 100";
    EXPECT_EQ(SentRequests()[0].substr(52307 + 98 * 2, 2), "99");
    // Without the clear the next entry would be refused, the order being full. The count then goes
    // out as 001, followed by 02, and the other 99 places must be zeros again: 99 * 2 = 198 bytes.
    lists.ClearSequences();
    lists.AddSequence(2);
    lists.Sort(out, "L-SER", 4711, 3);
    EXPECT_EQ(SentRequests()[1].substr(52304, 5), "00102");
    EXPECT_EQ(SentRequests()[1].substr(52309, 198), Zeros(198));

    RequestC0312 &members = *RequestC0312::Instance();
    for (int i = 1; i <= 101; ++i)
        EXPECT_EQ(members.AddKey(std::to_string(i)), i <= 100) << i;
    EXPECT_EQ(members.KeyCount(), 100);
    members.ClearOrder();
    EXPECT_FALSE(members.AddToOrder("4x"));
    // Two keys at the ends of the range: 4 is filled up to twelve digits with zeros, the other has
    // twelve already. With the count 0002 in front they make the 28 bytes compared below.
    members.AddKey("4");
    members.AddKey("987654321012");
    members.Sort(out, "L-SER", 4711, 3, 2);
    ASSERT_EQ(SentRequests().size(), 3u);
    EXPECT_EQ(SentRequests()[2].substr(52275, 4 + 24), "0002000000000004987654321012");
    // The unused places of this order are blank, while those of C0340 are zeros. The 98 of them
    // start at 52303, which is 52279 plus the two keys of 12.
    EXPECT_EQ(SentRequests()[2].substr(52303, 98 * 12), Blanks(98 * 12));
    // The previous reply's error fields are not carried back.
    EXPECT_EQ(SentRequests()[2].substr(48, 6), "000000");
}

// The routing replies read back: C0312 keeps at most 200 rows (the heading and 199 members)
// of a longer list, a failure keeps the rows of before; a C0340 list of no routing list is its
// heading; C0305's page of 92 gives its lines, current line and total; C0320's print file is
// kept from a reply of 0 only.
TEST_F(SerialsRecords, RoutingRepliesOfTheServingSide) {
    RequestResult out;
    {
        C0312Message m{};
        IFC_IniC0312(&m);
        ServerHeader(m.header, "C0312");
        std::string lines = Entry("No Patron");
        // The number of a line is part of its text, and the heading takes row 0, so row i has to
        // show member i. Row 199 is then the last one kept, and a shift by one would be seen at
        // once.
        for (int i = 1; i <= 250; ++i)
            lines += Entry(Digits(i, 2) + " " + Digits(i, 9));
        m.no_lines = 251;
        MEM_DataMoveX(&m.list_lines, static_cast<uint32_t>(lines.size()), 64, lines.data());
        RecordedReplies().push_back({1, Written(m, IFC_PutC0312)});
    }
    RequestC0312 &members = *RequestC0312::Instance();
    members.List(out, "L-SER", 4711, 3, 2);
    ASSERT_EQ(out.error_code, 0);
    ASSERT_EQ(members.RowCount(), kRoutingMemberRows);
    EXPECT_STREQ(members.Row(0), "No Patron");
    EXPECT_STREQ(members.Row(199), "199 000000199");
    EXPECT_EQ(members.Row(200), nullptr);
    // The second call has no reply. The count and row 1 are compared afterwards, since a list that
    // was emptied before the call would have lost them.
    members.List(out, "L-SER", 4711, 3, 2);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(members.RowCount(), kRoutingMemberRows);
    EXPECT_STREQ(members.Row(1), "01 000000001");

    {
        C0340Message m{};
        IFC_IniC0340(&m);
        ServerHeader(m.header, "C0340");
        m.no_lines = 1;
        m.line_number = 1;
        const std::string heading = Entry("Name St Days");
        MEM_DataMoveX(&m.list_lines, static_cast<uint32_t>(heading.size()), 64, heading.data());
        RecordedReplies().push_back({1, Written(m, IFC_PutC0340)});
    }
    RequestC0340 &lists = *RequestC0340::Instance();
    // One line, and that line is the heading: for C0340 the heading is part of the count, as in
    // C0309. A caller that wants to know whether there are lists has to compare with 1 and not
    // with 0.
    lists.Get(out, "L-SER", 4711, 3, 0, 0);
    ASSERT_EQ(out.error_code, 0);
    ASSERT_EQ(lists.RowCount(), 1);
    EXPECT_STREQ(lists.Row(0), "Name St Days");
    EXPECT_EQ(lists.CurrentLine(), 1);

    {
        C0305Message m{};
        IFC_IniC0305(&m);
        ServerHeader(m.header, "C0305", 92);
        m.line_number = 3;
        m.no_lines = 2;
        m.total_no_lines = 45;
        const std::string lines = Entry("Heading") + Entry("First") + Entry("Second");
        MEM_DataMoveX(&m.list_lines, static_cast<uint32_t>(lines.size()), 64, lines.data());
        RecordedReplies().push_back({1, Written(m, IFC_PutC0305)});
    }
    RequestC0305 &page = *RequestC0305::Instance();
    // The page is asked through SetRecord and FetchLines like the other paged lists, and 92 is
    // accepted with its lines. Here the count of 2 leaves the heading out again.
    page.SetRecord("L-SER", 4711);
    page.FetchLines(out, 1, 50);
    EXPECT_EQ(out.error_code, 92);
    ASSERT_EQ(page.line_count, 2);
    EXPECT_STREQ(page.first_line, "Heading");
    EXPECT_STREQ(page.lines[1], "Second");
    // The current line is passed on as the server gave it and is not limited to the lines of the
    // page: 3 with only two lines present.
    EXPECT_EQ(page.CurrentLine(), 3);
    EXPECT_EQ(page.TotalLines(), 45);

    {
        C0320Message m{};
        IFC_IniC0320(&m);
        ServerHeader(m.header, "C0320");
        std::strcpy(m.printfile, "routl.prt");
        RecordedReplies().push_back({1, Written(m, IFC_PutC0320)});
    }
    RequestC0320 &slip = *RequestC0320::Instance();
    slip.Print(out, "L-SER", 4711, 3, 2, Print(1, "P"));
    EXPECT_STREQ(slip.PrintFile(), "routl.prt");
    // Another list is asked for and the call fails, so the name kept is that of the list before.
    // The error code has to be looked at before the name is used.
    slip.Print(out, "L-SER", 4711, 3, 9, Print(1, "P"));
    EXPECT_EQ(out.error_code, -5);
    EXPECT_STREQ(slip.PrintFile(), "routl.prt") << "kept after a failure";
}

// C0317 SEND and REPLACE send the claim fields the screen wrote (no reset): SEND with claim
// sequence 0, the print block and a blank print file whatever the last reply named; REPLACE
// with a vendor reply date 0 sends "00000000", which Server stores as today.
TEST_F(SerialsRecords, ClaimFieldsSentAsTheScreenWroteThem) {
    RequestResult out;
    RequestC0317 &claim = *RequestC0317::Instance();
    {
        C0317Message m{};
        IFC_IniC0317(&m);
        ServerHeader(m.header, "C0317");
        std::strcpy(m.printfile, "claim.prt");
        m.claim_sequence = 3;
        RecordedReplies().push_back({1, Written(m, IFC_PutC0317)});
    }
    claim.Get(out, "L-SER", 4711, 9, 3);
    ASSERT_EQ(out.error_code, 0);
    // The reference into the record stays in use across Send and Replace below. It works because
    // the calls keep filling one and the same record of the shared object.
    C0317Message &m = claim.Record().Msg();
    std::strcpy(m.claim_format, "02");
    std::strcpy(m.claim_date, "20260315");
    std::strcpy(m.claim_text, "Not received");
    // Claim 3 was fetched just before, but SEND makes a new claim: the sequence goes out as 00000
    // and the name claim.prt from the reply is blanked. The claim texts written above are what
    // must survive.
    claim.Send(out, "L-SER", 4711, 9, Print(4, "LETTERS"));
    ASSERT_EQ(SentRequests().size(), 2u);
    EXPECT_EQ(SentRequests()[1].substr(10, 10), Pad("SEND", 10));
    EXPECT_EQ(SentRequests()[1].substr(2255, 2), "04");
    EXPECT_EQ(SentRequests()[1].substr(2257, 100), Blanks(100));
    EXPECT_EQ(SentRequests()[1].substr(2357, 100), PrinterWire("LETTERS"));
    EXPECT_EQ(SentRequests()[1].substr(2457, 20), "000004711000009" "00000");
    // Format, date and text stand without a gap: 02 at 2477, eight digits from 2479 and the text
    // from 2487.
    EXPECT_EQ(SentRequests()[1].substr(2477, 22), "0220260315Not received");
    // This call failed, and the name from GET is gone all the same. It is emptied before sending,
    // so an old letter cannot be printed in place of the new one.
    EXPECT_STREQ(claim.PrintFile(), "") << "only SEND's own reply names the letter";

    std::strcpy(m.vendor_reply, "Shipped");
    // The end character in the first place makes the date empty. On the wire an empty date of this
    // field is eight zeros, while the arrival date behind it goes out as text, which gives the 16
    // digits compared below.
    m.vendor_reply_date[0] = '\0';
    std::strcpy(m.expected_arrival_date, "20260401");
    claim.Replace(out, "L-SER", 4711, 9, 3);
    ASSERT_EQ(SentRequests().size(), 3u);
    EXPECT_EQ(SentRequests()[2].substr(10, 10), Pad("REPLACE", 10));
    EXPECT_EQ(SentRequests()[2].substr(2472, 5), "00003");
    EXPECT_EQ(SentRequests()[2].substr(2687, 7), "Shipped");
    EXPECT_EQ(SentRequests()[2].substr(2887, 16), "0000000020260401");
    std::strcpy(m.vendor_reply_date, "20260310");
    claim.Replace(out, "L-SER", 4711, 9, 3);
    EXPECT_EQ(SentRequests()[3].substr(2887, 8), "20260310");
}

} // namespace

// The pattern records as the screen fills them: C0342's option characters at 5882 and 5883,
// $y from 5884 and the seven $u/$v pairs from 5805; REPLACE and NEW send what GET and the
// screen left (no reset), C0338's $3 as eight digits and 0 as blanks.
TEST_F(SerialsRecords, PatternRecordsSentAsTheScreenLeftThem) {
    RequestResult out;
    RequestC0342 &pattern = *RequestC0342::Instance();
    // The rest of the tests stand behind the end of the unnamed namespace and still use its
    // fixture, since its names are visible in the whole translation unit. Nothing is fetched here
    // first: the record is filled by hand and Replace has to send it without a reset.
    C0342Message &p = pattern.Record().Msg();
    std::strcpy(p.f853_a, "v.");
    std::strcpy(p.f853_w, "m");
    // Only the first, second and last pair have a number, and the second characters alternate
    // between r and c. An exchanged or skipped pair would therefore change the 77 bytes compared
    // below.
    const std::string units[7] = {"12", "4", "", "", "", "", "7"};
    char *u[7] = {p.f853_u_1, p.f853_u_2, p.f853_u_3, p.f853_u_4,
                  p.f853_u_5, p.f853_u_6, p.f853_u_7};
    char *v[7] = {p.f853_v_1, p.f853_v_2, p.f853_v_3, p.f853_v_4,
                  p.f853_v_5, p.f853_v_6, p.f853_v_7};
    for (int i = 0; i < 7; ++i) {
        std::strcpy(u[i], units[i].c_str());
        std::strcpy(v[i], i % 2 == 0 ? "r" : "c");
    }
    std::strcpy(pattern.Record().option_1, "Y");
    std::strcpy(pattern.Record().option_2, "N");
    // 7 characters and 993 more give 1000, the full field from 5884 to the end of the record at
    // 6884. One character lost at either end would show.
    const std::string regularity = "cm01,02" + std::string(993, 'x');
    std::strcpy(p.f853_y, regularity.c_str());
    SentRequests().clear();
    pattern.Replace(out, "L-SER", 4711, "L-PAT", 12);
    ASSERT_EQ(SentRequests().size(), 1u);
    std::string s = SentRequests()[0];
    ASSERT_EQ(s.size(), 6884u);
    EXPECT_EQ(s.substr(10, 10), Pad("REPLACE", 10));
    EXPECT_EQ(s.substr(4284, 100), Pad("v.", 100));
    EXPECT_EQ(s.substr(5684, 10), Pad("m", 10));
    std::string pairs;
    for (int i = 0; i < 7; ++i)
        pairs += Pad(units[i], 10) + (i % 2 == 0 ? "r" : "c");
    // Each pair takes 10 + 1 bytes, so seven take 77 and end at 5882, where the two option
    // characters stand. They are kept beside the message in the record, not in its fields.
    EXPECT_EQ(s.substr(5805, 77), pairs);
    EXPECT_EQ(s.substr(5882, 2), "YN");
    EXPECT_EQ(s.substr(5884), regularity);
    // Replace keeps the number it was called with, even though no reply came. New below behaves
    // differently: its number comes from the reply, so the 77 of a failed call is sent but not
    // kept.
    EXPECT_EQ(pattern.RecordNumber(), 12);
    // A failed NEW leaves the kept number; the unreset record goes out again.
    SentRequests().clear();
    pattern.New(out, "L-SER", 4711, "L-PAT", 77);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(pattern.RecordNumber(), 12);
    ASSERT_EQ(SentRequests().size(), 1u);
    EXPECT_EQ(SentRequests()[0].substr(5882), "YN" + regularity);
    EXPECT_EQ(SentRequests()[0].substr(2269, 9), "000000077");

    RequestC0338 &level = *RequestC0338::Instance();
    // This GET fails for lack of a reply and serves only to start the record for the fields that
    // follow.
    level.Get(out, "L-SER", 4711, "", 0, 3);
    C0338Message &l = level.Record().Msg();
    std::strcpy(l.f863_a, "5");
    std::strcpy(l.f863_m, "spring");
    // The subfield $3 is held as a number beside the message and turned into text when the record
    // is sent: 20040101 as its eight digits, 0 as eight blanks and not as zeros.
    level.Record().subfield_3 = 20040101;
    SentRequests().clear();
    level.New(out, "L-SER", 4711, "", 0, 3);
    level.Record().subfield_3 = 0;
    // The target is passed as type, number and level but stands on the wire as number, level and
    // type: 000000066, 00005, Z.
    level.Move(out, "L-SER", 4711, "", 0, 3, "Z", 66, 5);
    ASSERT_EQ(SentRequests().size(), 2u);
    s = SentRequests()[0];
    EXPECT_EQ(s.substr(10, 10), Pad("NEW", 10));
    EXPECT_EQ(s.substr(2273, 5), "00003");
    EXPECT_EQ(s.substr(4300, 100), Pad("5", 100));
    // The subfields are 100 wide from 4300 on. 5500 is 1200 further, the thirteenth and last of
    // them, so the first and the last are both compared.
    EXPECT_EQ(s.substr(5500, 100), Pad("spring", 100));
    EXPECT_EQ(s.substr(5600, 8), "20040101");
    s = SentRequests()[1];
    EXPECT_EQ(s.substr(10, 10), Pad("MOVE", 10));
    EXPECT_EQ(s.substr(2279, 15), "000000066" "00005" "Z");
    EXPECT_EQ(s.substr(4300, 100), Pad("5", 100)) << "the subfields as the screen left them";
    EXPECT_EQ(s.substr(5600, 8), Blanks(8)) << "no $3";
}

// The pattern replies of the serving side: the information text of exactly 50000 characters
// whole, C0338's $3 of non-digits read as 0, the kept record number of NEW, where the pattern
// is kept, a schedule's found flag, and what a failure keeps.
TEST_F(SerialsRecords, PatternRepliesOfTheServingSide) {
    RequestResult out;
    // 3 + 49993 + 4 = 50000 characters, the whole area. The closing tag at the very end would be
    // the first thing lost if the text were cut for an end character.
    const std::string xml = "<a>" + std::string(49993, 'x') + "</a>";
    {
        C0336Message m{};
        IFC_IniC0336(&m);
        ServerHeader(m.header, "C0336");
        MEM_DataMoveX(&m.xml_data, static_cast<uint32_t>(xml.size()), 64, xml.data());
        RecordedReplies().push_back({1, Written(m, IFC_PutC0336)});
        MEM_DataFree(&m.xml_data);
    }
    RequestC0336 &info = *RequestC0336::Instance();
    info.Send(out, "L-SER", 4711, "", 0, 0);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(info.Text().size(), 50000u);
    EXPECT_EQ(info.Text(), xml);
    info.Send(out, "L-SER", 4711, "", 0, 2);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(info.Text(), xml) << "kept after a failure";

    // A text is taken as a number only if all of it is digits. 2004-1 must give 0 and not the 2004
    // that a conversion stopping at the dash would return.
    const std::pair<const char *, int32_t> subfield3[] = {
        {"20040101", 20040101}, {"2004-1", 0}, {"ab", 0}, {"", 0}};
    for (const auto &[text, want] : subfield3) {
        C0338Message m{};
        IFC_IniC0338(&m);
        ServerHeader(m.header, "C0338");
        m.copy_sequence = 2;
        std::strcpy(m.f863_3, text);
        std::strcpy(m.f863_a, "5");
        RecordedReplies().push_back({1, Written(m, IFC_PutC0338)});
        RequestC0338 &level = *RequestC0338::Instance();
        level.Get(out, "L-SER", 4711, "", 0, 2);
        ASSERT_EQ(out.error_code, 0);
        EXPECT_EQ(level.Record().subfield_3, want) << text;
        // A bad $3 does not spoil the reply: the other subfields are still taken.
        EXPECT_STREQ(level.Record().Msg().f863_a, "5");
    }

    {
        // Two replies are queued here, for C0342 and then C0322. They are handed out in this
        // order, so the calls below have to come in the same one.
        C0342Message m{};
        IFC_IniC0342(&m);
        ServerHeader(m.header, "C0342");
        m.spare_3 = 4242;
        std::strcpy(m.f853_y, "YNcm01");
        RecordedReplies().push_back({1, Written(m, IFC_PutC0342)});
        C0322Message c{};
        IFC_IniC0322(&c);
        ServerHeader(c.header, "C0322");
        std::strcpy(c.pattern_source, "Z12");
        RecordedReplies().push_back({1, Written(c, IFC_PutC0322)});
    }
    RequestC0342 &pattern = *RequestC0342::Instance();
    // The call passes 0 as the number and the reply brings 4242, which is the one kept for the
    // record just created.
    pattern.New(out, "L-SER", 4711, "", 0);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(pattern.RecordNumber(), 4242);
    // Server's $y begins where the client's options stand.
    EXPECT_STREQ(pattern.Record().option_1, "Y");
    // The first two characters of the server's text are split off as options and the rest, cm01,
    // is the regularity. When the record is sent, they go out again in front of it, at 5882 and
    // 5883.
    EXPECT_STREQ(pattern.Record().option_2, "N");
    EXPECT_STREQ(pattern.Record().Msg().f853_y, "cm01");
    RequestC0322 &where = *RequestC0322::Instance();
    where.Send(out, "L-SER", 4711);
    EXPECT_STREQ(where.Location(), "Z12");
    where.Send(out, "L-SER", 4711);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_STREQ(where.Location(), "Z12");

    {
        C0325Message m{};
        IFC_IniC0325(&m);
        ServerHeader(m.header, "C0325");
        std::strcpy(m.record_exists, "y");
        std::strcpy(m.f100, "v.$V ($Y)");
        RecordedReplies().push_back({1, Written(m, IFC_PutC0325)});
    }
    RequestC0325 &schedule = *RequestC0325::Instance();
    schedule.Get(out, "L-SER", 4711);
    // The small y counts as found as well.
    EXPECT_EQ(schedule.Found(), 1);
    EXPECT_STREQ(schedule.Record().Msg().f100, "v.$V ($Y)");
    // The flag is cleared before the call, unlike the location of C0322 above, so a failed GET
    // reads as not found. The error code has to tell the two apart.
    schedule.Get(out, "L-SER", 4711);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(schedule.Found(), 0) << "a failed GET clears the flag";
}

// The rows of C0343 and C0344 are replaced per reply (sized to it; the sanitizers see the old
// array go), a failure or Server's 99 keeps them; C0341's current line and a reply of the
// heading alone; C0330's outputs; C0337's texts.
TEST_F(SerialsRecords, RowsAndOutputsOfTheLinkAndTreeReplies) {
    RequestResult out;
    // Queues a reply with a heading and rows - 1 numbered lines. The record number is set to the
    // number of rows as well, so the outputs show which reply they came from.
    auto links = [](int rows, int error) {
        C0343Message m{};
        IFC_IniC0343(&m);
        ServerHeader(m.header, "C0343", error);
        std::string lines = Entry("001L0013000L01C01");
        for (int i = 1; i < rows; ++i)
            lines += Entry(" L-BIB" + Digits(i, 9));
        m.no_lines = rows;
        std::strcpy(m.hol_library, "L-BIB");
        m.bib_doc_number = rows;
        m.line_number = 1;
        MEM_DataMoveX(&m.list_lines, static_cast<uint32_t>(lines.size()), 64, lines.data());
        RecordedReplies().push_back({1, Written(m, IFC_PutC0343)});
    };
    RequestC0343 &link = *RequestC0343::Instance();
    links(2, 0);
    link.All(out, "L-BIB", false, 25);
    ASSERT_EQ(link.RowCount(), 2);
    EXPECT_STREQ(link.Row(0), "001L0013000L01C01");
    EXPECT_STREQ(link.Row(1), " L-BIB000000001");
    EXPECT_STREQ(link.Library(), "L-BIB");
    EXPECT_EQ(link.RecordNumber(), 2);
    // From 2 rows to 300 and back to 1, through two different calls that share one array. Growing
    // shows that it is not bound to the first size, and after shrinking Row(1) must be null and
    // not a row of the reply before.
    links(300, 0);
    link.Subscription(out, "L-BIB", true, 25, 1, 0);
    ASSERT_EQ(link.RowCount(), 300);
    EXPECT_STREQ(link.Row(299), " L-BIB000000299");
    links(1, 0);
    link.All(out, "L-BIB", false, 25);
    ASSERT_EQ(link.RowCount(), 1);
    EXPECT_EQ(link.Row(1), nullptr);
    // The refusal carries four rows and the library L-BIB. Neither is taken: the single row of the
    // reply before stays and the library is empty.
    links(4, 20);
    link.All(out, "L-BIB", false, 25);
    EXPECT_EQ(out.error_code, 20);
    EXPECT_EQ(link.RowCount(), 1) << "a refusal keeps the rows";
    EXPECT_STREQ(link.Library(), "") << "the outputs are cleared at the start";

    auto templates = [](std::vector<std::string> rows, int error) {
        C0344Message m{};
        IFC_IniC0344(&m);
        ServerHeader(m.header, "C0344", error);
        std::string lines;
        for (const std::string &r : rows)
            lines += Entry(r);
        m.no_lines = static_cast<int32_t>(rows.size());
        MEM_DataMoveX(&m.list_lines, static_cast<uint32_t>(lines.size()), 64, lines.data());
        RecordedReplies().push_back({1, Written(m, IFC_PutC0344)});
    };
    RequestC0344 &tpl = *RequestC0344::Instance();
    templates({"Templates", "monthly", "quarterly"}, 0);
    tpl.List(out, "L-BIB");
    ASSERT_EQ(tpl.RowCount(), 3);
    EXPECT_STREQ(tpl.Row(2), "quarterly");
    templates({"Captions", "v.", "no."}, 0);
    // List and FileList fill the same rows, so the captions replace the template names. The row
    // checked after the 99 below is no. and not quarterly for this reason.
    tpl.FileList(out, "L-BIB", "CAPT", "monthly");
    EXPECT_STREQ(tpl.Row(1), "v.");
    templates({}, 99);
    tpl.List(out, "L-BIB");
    EXPECT_EQ(out.error_code, 99);
    ASSERT_EQ(tpl.RowCount(), 3) << "Server's 99 keeps the rows";
    EXPECT_STREQ(tpl.Row(2), "no.");

    {
        C0341Message m{};
        IFC_IniC0341(&m);
        ServerHeader(m.header, "C0341");
        m.line_number = 1;
        m.no_lines = 1;
        std::strcpy(m.hol_library, "L-BIB");
        m.bib_doc_number = 25;
        const std::string heading = Entry("Holdings");
        MEM_DataMoveX(&m.list_lines, static_cast<uint32_t>(heading.size()), 64, heading.data());
        RecordedReplies().push_back({1, Written(m, IFC_PutC0341)});
    }
    RequestC0341 &holdings = *RequestC0341::Instance();
    holdings.Send(out, "L-BIB", 25, 1, 0);
    ASSERT_EQ(holdings.RowCount(), 1);
    EXPECT_STREQ(holdings.Row(0), "Holdings");
    EXPECT_EQ(holdings.CurrentLine(), 1);
    EXPECT_EQ(holdings.DocNumber(), 25);
    // A failed call for 26 leaves 25 as the record number: C0341 does not clear its outputs at the
    // start as C0343 does. After a failure they still describe the request before.
    holdings.Send(out, "L-BIB", 26, 1, 0);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(holdings.DocNumber(), 25);
    EXPECT_EQ(holdings.RowCount(), 1);

    {
        C0330Message m{};
        IFC_IniC0330(&m);
        ServerHeader(m.header, "C0330");
        std::strcpy(m.hol_library, "L-HOL");
        std::strcpy(m.hol_base, "HOLDS");
        m.bib_doc_number = 25;
        m.hol_doc_number = 31;
        RecordedReplies().push_back({1, Written(m, IFC_PutC0330)});
        // The message of the success is reused for the refusal with only the code, the control
        // number and the holdings number changed. The 32 must not be taken, so a caller never sees
        // a number from a refused creation.
        m.header.error_code = 11;
        m.header.error_control_id = 112;
        m.hol_doc_number = 32;
        RecordedReplies().push_back({1, Written(m, IFC_PutC0330)});
    }
    RequestC0330 &create = *RequestC0330::Instance();
    create.Send(out, "L-BIB", 25, 1, 0, "", 0);
    EXPECT_EQ(create.HoldingsNumber(), 31);
    EXPECT_STREQ(create.Storage(), "HOLDS");
    EXPECT_STREQ(create.Library(), "L-HOL");
    create.Send(out, "L-BIB", 25, 1, 0, "L-HOL", 25);
    EXPECT_EQ(out.error_control_id, 112);
    EXPECT_EQ(create.HoldingsNumber(), 31) << "kept after a refusal";

    {
        C0337Message m{};
        IFC_IniC0337(&m);
        ServerHeader(m.header, "C0337");
        // The texts are counted from 0 in the message and from 1 in Text: place 5 is Text(6) and
        // place 19 is Text(20), the last. Text(19) is valid but empty, and 21 is past the end and
        // gives a null pointer.
        std::strcpy(m.node_texts[5], "(2)");
        std::strcpy(m.node_texts[19], "last");
        RecordedReplies().push_back({1, Written(m, IFC_PutC0337)});
    }
    RequestC0337 &tree = *RequestC0337::Instance();
    tree.All(out, "L-BIB", 25, -1, -1, 0);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(tree.Text(6), "(2)");
    EXPECT_STREQ(tree.Text(20), "last");
    EXPECT_STREQ(tree.Text(19), "");
    EXPECT_EQ(tree.Text(21), nullptr);
}
