// The circulation request records against bytes built by hand from the layouts: the record
// sizes, one operation's request bytes per class and the serving side's reading of them,
// replies written by the serving side's own codecs and read back, and the table cases of the
// override lists, the list splitting and the kept values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "client/requests/circulation/cash_requests.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/list_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/circulation/receipt_requests.h"
#include "client/requests/tests/request_support.h"
#include "client/transport/server_connection.h"
#include "server/codecs/gen/fix.h"
#include "server/codecs/secrets.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"

namespace {

// The header as the client packs it (result fields empty), or as Server answers.
std::string DeskHeader(const char *code, const std::string &action, const char *library = "L-PAT",
                   int error = 0, int control = 0, const std::string &text = "") {
    // The widths add up to 10 + 10 + 5 + 3 + 10 + 10 + 2 + 4 + 1 + 200 + 2000 = 2255 characters.
    // That is why the tests below read the first field of a request's body at offset 2255, and the
    // two error digits at 48. The "L" after the control number appears only with an error other
    // than 0.
    return Pad(code, 10) + Pad(action, 10) + Pad(library, 5) + "ENG" + Pad("DESK", 10) +
           Pad("DEMO-DESK", 10) + Digits(error, 2) + Digits(control, 4) +
           (error != 0 ? "L" : " ") + Pad(text, 200) + Blanks(2000);
}

// The whole record a client sends: the fields, then blanks up to the record's size.
std::string Record(const std::string &fields, size_t size) {
    // The subtraction is guarded because size_t can't go below zero: without the test, fields
    // longer than the record would ask for a huge number of blanks. Such fields come back uncut,
    // so a comparison with the sent bytes fails on the length.
    return fields + Blanks(size > fields.size() ? size - fields.size() : 0);
}

// Gives each test a desk login and a recorded call layer. A test queues answers in
// RecordedReplies, and the bytes sent are read from SentRequests. With no answer queued the call
// ends in -5, which is how the request-byte tests run without any Server.
class CirculationRecords : public RecordedCallTest {
protected:
    void SetUp() override {
        // The base class sets up first and the login comes after it. DeskHeader has "DESK" and
        // "DEMO-DESK" built in, so a change of either value here breaks the comparisons of whole
        // headers below.
        RecordedCallTest::SetUp();
        LoginState login;
        login.userName = "DESK";
        login.password = "DEMO-DESK";
        SetLoginState(login);
    }
    void TearDown() override {
        RecordedCallTest::TearDown();
        // Drops the request objects handed out by Instance(). They keep values from reply to
        // reply, so without this a test that expects fresh values, such as a due hour of 2400
        // before the first reply, would depend on the tests run before it.
        RequestRegistry::DeleteAll();
    }
};

TEST_F(CirculationRecords, SizesOfTheClientLayouts) {
    struct Case {
        const char *code;
        // Each size is the whole record, header included. It can be checked from the field widths:
        // C0423 has 2255 + 9 + 6 + 60 + 14 = 2344, and C0443 has 2255 + 202 + 4 + 200 entries of
        // 27 = 7861. A wrong width anywhere in a layout shows here before the byte comparisons
        // below point to the field.
        int32_t size, want;
    } cases[] = {
        {"C0441", RequestC0441Record().Size(), 23139}, {"C0442", RequestC0442Record().Size(), 65396},
        {"C0445", RequestC0445Record().Size(), 14470}, {"C0440", RequestC0440Record().Size(), 22614},
        {"C0434", RequestC0434Record().Size(), 52271}, {"C0453", RequestC0453Record().Size(), 3511},
        {"C0423", RequestC0423Record().Size(), 2344},  {"C0428", RequestC0428Record().Size(), 2322},
        {"C0413", RequestC0413Record().Size(), 2302},  {"C0469", RequestC0469Record().Size(), 2498},
        {"C0401", RequestC0401Record().Size(), 32776}, {"C0411", RequestC0411Record().Size(), 2479},
        {"C0443", RequestC0443Record().Size(), 7861},  {"C0444", RequestC0444Record().Size(), 15061},
        {"C0449", RequestC0449Record().Size(), 2477},  {"C0450", RequestC0450Record().Size(), 2486},
        {"C0404", RequestC0404Record().Size(), 12435}, {"C0438", RequestC0438Record().Size(), 72380},
        {"C0439", RequestC0439Record().Size(), 3777},  {"C0463", RequestC0463Record().Size(), 2777},
        {"C0464", RequestC0464Record().Size(), 2477},  {"C0468", RequestC0468Record().Size(), 3247},
        {"C0461", RequestC0461Record().Size(), 2806}, {"C0462", RequestC0462Record().Size(), 52283},
        {"C0408", RequestC0408Record().Size(), 52270}, {"C0424", RequestC0424Record().Size(), 12461},
        {"C0452", RequestC0452Record().Size(), 2319}, {"C0407", RequestC0407Record().Size(), 97312},
        {"C0140", RequestC0140Record().Size(), 3663},
        {"C0405", RequestC0405Record().Size(), 52291}, {"C0406", RequestC0406Record().Size(), 13119},
        {"C0412", RequestC0412Record().Size(), 2272},  {"C0414", RequestC0414Record().Size(), 54320},
        {"C0415", RequestC0415Record().Size(), 52278}, {"C0436", RequestC0436Record().Size(), 52308},
        {"C0448", RequestC0448Record().Size(), 2588},  {"C0454", RequestC0454Record().Size(), 52312},
        {"C0460", RequestC0460Record().Size(), 3132},  {"C0465", RequestC0465Record().Size(), 52276},
        {"C0470", RequestC0470Record().Size(), 52274},
        {"C0703", RequestC0703Record().Size(), 2484},  {"C0704", RequestC0704Record().Size(), 2474},
        {"C0705", RequestC0705Record().Size(), 52324}, {"C0706", RequestC0706Record().Size(), 12649},
        {"C0708", RequestC0708Record().Size(), 17619}, {"C0709", RequestC0709Record().Size(), 2482},
        {"C0710", RequestC0710Record().Size(), 52282}, {"C0711", RequestC0711Record().Size(), 52301},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.size, c.want) << c.code;
}

// One operation per class: its request as sent (the call fails, so nothing is taken) and the
// serving side's reading of the same bytes.
TEST_F(CirculationRecords, RequestBytesOfTheLoanReturnAndRenewalClassesAndTheirServerReading) {
    RequestResult out;
    {
        // A local object instead of Instance() starts with empty override lists, so the request
        // holds just the one list merged here: count 01 and code 0101.
        RequestC0441 loan;
        OverrideList given = OverrideList::FromText("010101");
        loan.MergeOverrides(given);
        loan.Send(out, "L-PAT", "4!", "LN-1", true);
        EXPECT_EQ(out.error_code, -5);
        // The override area is 162 characters: two digits of count and room for 40 codes of four.
        // "010101" takes six of them and the 156 zeros fill the rest. The fields listed end at
        // 11139, and Record adds blanks up to 23139.
        std::string golden = Record(DeskHeader("C0441", "") + "000000000004" + Pad("LN-1", 30) +
                                        "000" + "Y" + "010101" + Zeros(156) + "00" +
                                        Blanks(8620) + " " + Zeros(14) + " " + Zeros(14) + " " +
                                        Zeros(9 + 6 + 4 + 4),
                                    23139);
        // The length is asserted first, so that a size error stops the test with two short
        // numbers, not with a dump of two records of 23139 characters.
        ASSERT_EQ(SentRequests().back().size(), golden.size());
        EXPECT_EQ(SentRequests().back(), golden);
        // The message is static, so its storage lasts as long as the program and is shared by
        // repeated runs of the test. IFC_IniC0441 therefore comes before the reading. The line
        // blocks belong to the message and are released by hand once the checks are done.
        static C0441Message m{};
        IFC_IniC0441(&m);
        int32_t n = static_cast<int32_t>(golden.size());
        // The reader takes the length and a cursor of its own, so n and p are separate variables.
        // The golden text is read, which equals the sent bytes by the check above.
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0441(n, p, &m), 0);
        EXPECT_EQ(m.id, 4);
        EXPECT_STREQ(m.barcode, "LN-1");
        EXPECT_STREQ(m.force, "Y");
        EXPECT_EQ(std::string(m.buf_error).substr(0, 6), "010101");
        MEM_DataFree(&m.loan_lines);
        MEM_DataFree(&m.error_lines);
    }
    {
        RequestC0442 ret;
        ret.Send(out, "L-PAT", "LN-1", false, 20240301, 930);
        // The date and hour passed as the numbers 20240301 and 930 travel as eight and four
        // digits, so the hour becomes "0930". The named fields end at 15396, and the 50000
        // characters up to the record's size are blanks.
        std::string fields = DeskHeader("C0442", "") + Pad("LN-1", 30) + "N" + "00" + Blanks(12930) +
                             Blanks(12 + 10 + 100) + Zeros(9 + 6) + "20240301" + "0930" +
                             Blanks(8 + 4 + 12 + 5);
        EXPECT_EQ(SentRequests().back(), Record(fields, 65396));
        static C0442Message m{};
        IFC_IniC0442(&m);
        std::string golden = SentRequests().back();
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0442(n, p, &m), 0);
        EXPECT_STREQ(m.barcode, "LN-1");
        EXPECT_STREQ(m.returned_date, "20240301");
        EXPECT_STREQ(m.returned_hour, "0930");
        MEM_DataFree(&m.item_lines);
    }
    {
        RequestC0445 renew;
        renew.Get(out, "L-PAT", 4, 2);
        // The body's layout matters again in the renewal test further down: title at +0, item at
        // +9, a number of four digits at +15, patron at +19, date at +31, hour at +39, a flag at
        // +43 and the override area at +44. GET fills just the title and the item.
        std::string fields = DeskHeader("C0445", "GET") + "000000004" + "000002" + "0000" +
                             Zeros(12) + Zeros(8) + Zeros(4) + " " + Zeros(162);
        EXPECT_EQ(SentRequests().back(), Record(fields, 14470));
        static C0445Message m{};
        IFC_IniC0445(&m);
        std::string golden = SentRequests().back();
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0445(n, p, &m, 0), 0);
        EXPECT_EQ(m.doc_number, 4);
        EXPECT_EQ(m.item_sequence, 2);
        EXPECT_STREQ(m.header.action, "GET");
        MEM_DataFree(&m.data_lines);
        MEM_DataFree(&m.error_lines);
    }
    {
        RequestC0440 dialogue;
        dialogue.Get(out, "L-PAT", 4, 2);
        // The new date goes out as zeros, not as blanks, and the serving side reads it back as the
        // text "00000000". A blank there would read as an empty string, which is a different
        // answer to whether a date was given.
        std::string fields = DeskHeader("C0440", "GET") + "000000004" + "000002" + Zeros(8 + 4) +
                             Zeros(12) + Blanks(1 + 5 + 8 + 4 + 8 + 4 + 250 + 30 + 2) +
                             Zeros(8) + Blanks(10000);
        EXPECT_EQ(SentRequests().back(), Record(fields, 22614));
        static C0440Message m{};
        IFC_IniC0440(&m);
        std::string golden = SentRequests().back();
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0440(n, p, &m), 0);
        EXPECT_EQ(m.doc_number, 4);
        EXPECT_STREQ(m.new_date, "00000000");
        MEM_DataFree(&m.data_lines);
        MEM_DataFree(&m.error_lines);
    }
}

TEST_F(CirculationRecords, RequestBytesOfTheDeskAndReceiptClassesAndTheirServerReading) {
    RequestResult out;
    RequestPrintParams print;
    print.number = 7;
    print.devices[0] = "LASER";
    print.devices[9] = "TENTHPRINTERX";
    // Ten printer names share 100 characters, ten each. Name 0 starts at 0 and name 9 at 90, with
    // the unused ones between them blank. "TENTHPRINTERX" has 13 characters and is cut to the
    // first ten, "TENTHPRINT", so that it doesn't run into the next field.
    std::string printers = Pad("LASER", 90) + "TENTHPRIN" "T";
    {
        RequestC0434 offline;
        // One offline line is 8 + 4 + 1 + 80 + 20 = 113 characters. The barcode and the patron key
        // are padded to full width, since the parts have no separators and are found by position.
        std::string line = "20240301" "0930" "L" + Pad("LN-1", 80) + Pad("20009000000001", 20);
        offline.SetLines(line);
        offline.Send(out, "L-PAT", 20240301, 1000, 1);
        std::string fields = DeskHeader("C0434", "") + "20240301" + "1000" + "0001" + line;
        EXPECT_EQ(SentRequests().back(), Record(fields, 52271));
        static C0434Message m{};
        IFC_IniC0434(&m);
        std::string golden = SentRequests().back();
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0434(n, p, &m), 0);
        EXPECT_EQ(m.no_lines, 1);
        ASSERT_NE(m.transaction_lines.data, nullptr);
        // The serving side reads the field as text: its trailing blanks dropped.
        EXPECT_EQ(std::string(m.transaction_lines.data), line.substr(0, line.find_last_not_of(' ') + 1));
        MEM_DataFree(&m.transaction_lines);
        MEM_DataFree(&m.error_lines);
    }
    {
        RequestC0453 fast;
        // The numbers are added before any patron was used, so the "00" expected below shows the
        // clearing and not an empty start. Only numbers added after a loan of the same patron go
        // out with the next one, as the test of the confirmed numbers traces.
        fast.AddConfirmedNumber(139);
        fast.AddConfirmedNumber(139);
        fast.AddConfirmedNumber(7);
        // The first loan of a patron clears the numbers of any other.
        fast.Loan(out, "L-PAT", "20009000000001", "LN-3", "N", print);
        std::string fields = DeskHeader("C0453", "LOAN") + "07" + Blanks(100) + printers +
                             Pad("20009000000001", 20) + Pad("LN-3", 30) + "N" + " " + "00";
        EXPECT_EQ(SentRequests().back(), Record(fields, 3511));
        static C0453Message m{};
        IFC_IniC0453(&m);
        std::string golden = SentRequests().back();
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0453(n, p, &m), 0);
        EXPECT_STREQ(m.key_data, "20009000000001");
        EXPECT_STREQ(m.prtfile, "");
        EXPECT_EQ(m.print_id, 7);
        MEM_DataFree(&m.error_lines);
    }
    {
        RequestC0423 loans;
        loans.Lost(out, "L-PAT", 4, 2, 12.5);
        // The amount travels as whole hundredths in 14 digits without a decimal point: 12.5
        // becomes 1250, padded to "00000000001250". The serving side divides it again, which the
        // check on replacement_sum confirms.
        std::string fields = DeskHeader("C0423", "LOST") + "000000004" + "000002" + Blanks(60) +
                             "00000000001250";
        EXPECT_EQ(SentRequests().back(), Record(fields, 2344));
        C0423Message m{};
        std::string golden = SentRequests().back();
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0423(n, p, &m), 0);
        EXPECT_DOUBLE_EQ(m.replacement_sum, 12.5);
    }
    {
        RequestC0428 change;
        RequestC0428Record &r = change.Record();
        r.Reset();
        r.sub_library = "ZB";
        r.item_status = "01";
        r.due_date_from = 20240101;
        r.due_date_to = 20241231;
        r.due_hour_to = 2400;
        r.new_due_date = 20250115;
        r.title_number = 9; // sent as 0
        // The number of requests before the call is kept so that the next check can tell one call
        // from several. Without it, comparing only the last request would let a second, continued
        // call pass unseen.
        size_t before = SentRequests().size();
        change.Check(out, "L-PAT");
        EXPECT_EQ(SentRequests().size(), before + 1) << "one call: the continuation flag goes out blank";
        std::string fields = DeskHeader("C0428", "CHECK") + Pad("ZB", 5) + "01" + "20240101" +
                             "0000" + "20241231" + "2400" + "20250115" + "0000" + Zeros(9 + 6) +
                             " " + Zeros(8);
        EXPECT_EQ(SentRequests().back(), Record(fields, 2322));
        C0428Message m{};
        std::string golden = SentRequests().back();
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0428(n, p, &m), 0);
        EXPECT_STREQ(m.sub_library, "ZB");
        EXPECT_STREQ(m.due_date_to, "20241231");
        EXPECT_STREQ(m.spare_flag, "");
    }
    {
        RequestC0413 who;
        who.Send(out, "L-PAT", 4, 2, "BYDATE");
        EXPECT_EQ(SentRequests().back(), Record(DeskHeader("C0413", "") + "000000004" + "000002" +
                                          Pad("BYDATE", 20) + Zeros(12),
                                      2302));
    }
    {
        RequestC0469 recall;
        recall.Get(out, "L-PAT", 4, 2, 1);
        // The 202 characters before the title number are the print number, the print file and the
        // printer names. This GET takes no print settings, so they go out as "00" and blanks. The
        // last argument, 1, is sent as the two digits "01".
        std::string fields = DeskHeader("C0469", "GET") + "00" + Blanks(100) + Blanks(100) +
                             "000000004" + "000002" + "01" + Zeros(8 + 4 + 8 + 4);
        EXPECT_EQ(SentRequests().back(), Record(fields, 2498));
        C0469Message m{};
        std::string golden = SentRequests().back();
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0469(n, p, &m), 0);
        EXPECT_EQ(m.spare_number, 1);
    }
    {
        RequestC0401 calendar;
        // The calendar is sent as one text line per row, joined without separators. The count
        // "0001" in front of the lines comes from the number of rows pushed.
        CalendarRow row;
        row.item_status = "01";
        row.bor_status = "##";
        row.loan_mode = 'D';
        row.loan_days = 14;
        row.loan_due_date = 20240315;
        row.hour_mode = 'H';
        row.due_hour = 1800;
        calendar.Rows().push_back(row);
        calendar.Put(out, "L-PAT", "ZB", 20240301);
        std::string line = "01##D0000001420240315H00001800 " + Zeros(8) + Zeros(8) + " " +
                           Zeros(4) + Zeros(4) + Blanks(5);
        // The length of the hand-built line is checked by itself, because a slip in it would
        // otherwise look like a fault in the request. At 61 characters a row, the 30500 left after
        // the fixed part of 2276 hold 500 rows.
        ASSERT_EQ(line.size(), 61u);
        EXPECT_EQ(SentRequests().back(), Record(DeskHeader("C0401", "PUT") + "0000" + Pad("ZB", 5) +
                                          "20240301" + "0001" + line,
                                      32776));
        static C0401Message m{};
        IFC_IniC0401(&m);
        std::string golden = SentRequests().back();
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0401(n, p, &m), 0);
        ASSERT_EQ(m.no_lines, 1);
        EXPECT_STREQ(m.lines[0].loan_due_date, "20240315");
        EXPECT_STREQ(m.lines[0].loan_due_hour, "1800");
        // The rows the reader made are plain memory reached through a pointer, and the message is
        // static. The pointer is cleared after the release so that no later use of the message
        // finds a dangling one.
        MEM_Free(m.lines);
        m.lines = nullptr;
    }
    {
        RequestC0411 letter;
        letter.Send(out, "L-PAT", "00000000004!", "CARD", print);
        EXPECT_EQ(SentRequests().back(), Record(DeskHeader("C0411", "") + "07" + Blanks(100) + printers +
                                          "000000000004" + Pad("CARD", 10),
                                      2479));
    }
    {
        RequestC0443 receipt;
        receipt.Clear();
        // The two ids are given in different forms on purpose: "4!" and the padded "00000000005!"
        // must both travel as 12 digits. An entry is 9 + 6 + 12 = 27 characters, in the order
        // title, item, patron, which isn't the order of the arguments.
        receipt.Add("4!", 4, 2);
        receipt.Add("00000000005!", 6, 1);
        receipt.Send(out, "L-PAT", print);
        std::string fields = DeskHeader("C0443", "") + "07" + Blanks(100) + printers + "0002" +
                             "000000004" "000002" "000000000004" +
                             "000000006" "000001" "000000000005";
        EXPECT_EQ(SentRequests().back(), Record(fields, 7861));
        C0443Message m{};
        std::string golden = SentRequests().back();
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0443(n, p, &m), 0);
        EXPECT_EQ(m.no_loans, 2);
        EXPECT_EQ(m.ben_idn[0], 4);
        EXPECT_EQ(m.ben_idn[1], 5);
        EXPECT_EQ(m.doc_number[1], 6);
    }
    {
        RequestC0444 receipt;
        receipt.Clear();
        // The arguments name the return before the due date, while the bytes carry the due date
        // and hour first. The checks on returned_date and due_hour below make sure that the two
        // pairs aren't swapped on the way. An entry is 9 + 6 + 12 + 8 + 4 + 8 + 4 + 12 = 63
        // characters.
        receipt.AddLine("4!", "PROXY-1", 4, 2, 20240301, 930, 20240315, 2400);
        receipt.Send(out, "L-PAT", print);
        std::string fields = DeskHeader("C0444", "") + "07" + Blanks(100) + printers + "0001" +
                             "000000004" "000002" "000000000004" "20240315" "2400" "20240301"
                             "0930" + Pad("PROXY-1", 12);
        EXPECT_EQ(SentRequests().back(), Record(fields, 15061));
        C0444Message m{};
        std::string golden = SentRequests().back();
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0444(n, p, &m), 0);
        EXPECT_EQ(m.no_returns, 1);
        EXPECT_STREQ(m.returned_date[0], "20240301");
        EXPECT_STREQ(m.due_hour[0], "2400");
    }
    {
        RequestC0449 ticket;
        ticket.Transfer(out, "L-PAT", 4, 2, "ZW", print);
        EXPECT_EQ(SentRequests().back(), Record(DeskHeader("C0449", "TRANS") + "07" + Blanks(100) + printers +
                                          "000000004" "000002" + Pad("ZW", 5),
                                      2477));
        // Print resets the record: the sublibrary of the transfer does not go again.
        ticket.Print(out, "L-PAT", 4, 2, print);
        EXPECT_EQ(SentRequests().back(), Record(DeskHeader("C0449", "PRINT") + "07" + Blanks(100) + printers +
                                          "000000004" "000002" + Blanks(5),
                                      2477));
        C0449Message m{};
        std::string golden = SentRequests().back();
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0449(n, p, &m), 0);
        EXPECT_STREQ(m.transfer_sublib, "");
        EXPECT_EQ(m.item_sequence, 2);
    }
    {
        RequestC0450 bill;
        // Put takes no amount: it sends the sum kept in the object. That sum must be set first,
        // either by hand as here or by a GET, as in the test of the lost bill.
        bill.SetReplacementSum(12.5);
        bill.Put(out, "L-PAT", 4, 2, print);
        EXPECT_EQ(SentRequests().back(), Record(DeskHeader("C0450", "PUT") + "07" + Blanks(100) + printers +
                                          "000000004" "000002" "00000000001250",
                                      2486));
        C0450Message m{};
        std::string golden = SentRequests().back();
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0450(n, p, &m), 0);
        EXPECT_DOUBLE_EQ(m.replacement_sum, 12.5);
        EXPECT_STREQ(m.printer_names, printers.c_str());
    }
}

TEST_F(CirculationRecords, MergedOverrideLists) {
    // Builds an override list from its codes in the wire form: two digits of count, the codes, and
    // zeros up to 162 characters. With 40 codes the text is already 2 + 40 * 4 = 162 long and no
    // zeros are added; more codes would make the subtraction wrap.
    auto list = [](const std::vector<std::string> &codes) {
        std::string t = Digits(static_cast<long>(codes.size()), 2);
        for (const std::string &c : codes)
            t += c;
        return OverrideList::FromText(t + Zeros(162 - t.size()));
    };
    // The codes 0001 to 0040 fill the list to its last place, so the case that uses them shows
    // what merging one more code into a full list does.
    std::vector<std::string> forty;
    for (int i = 1; i <= 40; ++i)
        forty.push_back(Digits(i, 4));
    struct Case {
        const char *what;
        std::vector<std::string> own, given, want;
    } cases[] = {
        {"a code present adds nothing for it", {"0202"}, {"0101", "0202"}, {"0202", "0101"}},
        {"into an empty list", {}, {"0101"}, {"0101"}},
        {"unused codes and repeats are dropped", {"0101"}, {"0000", "0303", "0303"}, {"0101", "0303"}},
        {"into 40 codes nothing is added", forty, {"9999"}, forty},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new object per case starts with an empty list. The first merge therefore gives it the
        // codes of own, and the second one is the merge under test. Codes already there keep their
        // place and new ones go behind them: 0202 merged with 0101 and 0202 gives 0202, 0101.
        RequestC0441 loan;
        loan.MergeOverrides(list(c.own));
        loan.MergeOverrides(list(c.given));
        EXPECT_EQ(loan.Overrides().Text(), list(c.want).Text());
        EXPECT_EQ(loan.OverrideCount(), static_cast<int32_t>(c.want.size()));
        // The text keeps its full width whatever the count, because it is copied into a field of
        // fixed width and a shorter one would move the fields behind it.
        EXPECT_EQ(loan.Overrides().Text().size(), 162u);
    }
    // A count that is not two digits reads as none; one above 40 as 40.
    EXPECT_EQ(OverrideList::FromText("X1" + Zeros(160)).Count(), 0);
    EXPECT_EQ(OverrideList::FromText("99" + Zeros(160)).Count(), 40);
    RequestC0441 loan;
    loan.MergeOverrides(list({"0101"}));
    loan.ClearOverrides();
    EXPECT_EQ(loan.Overrides().Text(), Zeros(162));
    EXPECT_EQ(loan.OverrideCount(), 0);
}

TEST_F(CirculationRecords, SplitListsEndWithinTheFieldAndTheReceivedLength) {
    // The entries take 7, 7 and 9 characters: four digits of length and then the text. The limits
    // in the table follow from this: 14 ends exactly behind "two", and 20 falls inside "three",
    // which is then dropped whole and not cut.
    std::string three = Entry("one") + Entry("two") + Entry("three");
    struct Case {
        const char *what;
        std::string text;
        // Four limits act together: the field's width, the bytes received, the count from the
        // reply and the room passed as the last argument. The list ends at the first one reached,
        // or at a length that can't be right. Entries found before that are kept.
        int32_t width, received, count;
        std::vector<std::string> want;
    } cases[] = {
        {"count 0 is empty", three, 100, 100, 0, {}},
        {"three entries", three, 100, 100, 3, {"one", "two", "three"}},
        {"a count above the entries", three, 100, 100, 9, {"one", "two", "three"}},
        {"the field ends the list", three, 14, 100, 3, {"one", "two"}},
        {"the received length ends the list", three, 100, 20, 3, {"one", "two"}},
        {"a length that is not digits", Entry("one") + "00x9abc", 100, 100, 3, {"one"}},
        {"a length below 4", Entry("one") + "0003" + Entry("two"), 100, 100, 3, {"one"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The list starts behind four other characters, so an offset that is ignored would show.
        // The received length is counted from the start of the whole reply, hence the 4 added to
        // it in the call. The blanks at the end stand for the unused rest of a record.
        std::string wire = "HEAD" + c.text + Blanks(100);
        EXPECT_EQ(SplitEntries(wire.data(), 4, c.width, 4 + c.received, c.count, 50), c.want);
    }
    EXPECT_EQ(SplitEntries(three.data(), 0, 100, 100, 3, 2).size(), 2u) << "the room";
}

TEST_F(CirculationRecords, BorrowerIdsOfEveryFormReachTheSameNumber) {
    struct Case {
        const char *id;
        int32_t number;
    } cases[] = {{"4!", 4},       {"00000000004!", 4}, {"000000000004", 4}, {" 4! ", 4},
                 {"", 0},         {"4X!", 0},          {"!", 0},           {"1234567890123", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(BorrowerNumber(c.id), c.number) << c.id;
}

// A C0441 reply written by the serving side's codec: flag lines, warning lines, result 20.
std::string loanReply(int error, const char *flag, const std::vector<std::string> &warnings) {
    static C0441Message m{};
    // The message is static and used for every reply built here, so this call also clears the
    // flags and lines of the previous one. It has to run before the loop over flag_line, which
    // finds a flag by the name written here.
    IFC_IniC0441(&m); // names the flag lines for the writer
    ServerHeader(m.header, "C0441", error);
    if (flag != nullptr) {
        for (auto &line : m.flag_line)
            if (std::strcmp(line.flag_name, flag) == 0) {
                std::strcpy(line.flag_val, "Y");
                std::strcpy(line.flag_text, "raised");
            }
    }
    // The override permission, the key 4 and 2 and one loan line "lent" are in each reply,
    // whatever the result. A test that finds them kept or replaced learns from this which reply
    // the object took its values from.
    std::strcpy(m.over_permission, "Y");
    m.doc_number = 4;
    m.item_sequence = 2;
    std::string lines;
    for (const std::string &w : warnings)
        lines += Entry(w);
    m.no_error_lines = static_cast<int32_t>(warnings.size());
    MEM_DataMoveX(&m.error_lines, static_cast<uint32_t>(lines.size()), 1024, lines.data());
    std::string loan = Entry("lent");
    m.no_loan_lines = 1;
    MEM_DataMoveX(&m.loan_lines, static_cast<uint32_t>(loan.size()), 1024, loan.data());
    return Written(m, IFC_PutC0441);
}

TEST_F(CirculationRecords, KeptValuesComeFromRepliesOfZeroOrTwentyOnly) {
    // The shared object is used throughout, because the test is about what stays in it from call
    // to call. It first gets a 20 with two warnings, then two calls that reach no Server, and last
    // a 0. The barcode sent in the failing calls is "OTHER", so a value taken from the request
    // would be noticed.
    RequestC0441 &loan = *RequestC0441::Instance();
    RequestResult out;
    RecordedReplies().push_back({1, loanReply(20, nullptr, {"Caption", "Item is on hold"})});
    loan.Send(out, "L-PAT", "4!", "LN-2", false);
    ASSERT_EQ(out.error_code, 20);
    EXPECT_TRUE(loan.OverPermission());
    EXPECT_EQ(loan.ErrorLines(), (std::vector<std::string>{"Caption", "Item is on hold"}));
    EXPECT_EQ(loan.DocNumber(), 4);

    // A transport failure (the library unknown, the framework busy) keeps them.
    for (int status : {kCallNoLibrary, kCallBusy}) {
        SCOPED_TRACE(status);
        RecordedReplies().push_back({status, ""});
        loan.Send(out, "L-XYZ", "5!", "OTHER", true);
        EXPECT_EQ(out.error_code, status);
        EXPECT_NE(out.error_code, 0) << "a refused call is never a success";
        EXPECT_EQ(loan.Barcode(), "LN-2");
        EXPECT_EQ(loan.ErrorLines().size(), 2u);
        EXPECT_TRUE(loan.OverPermission());
    }
    // The resend lends; the flag is tested by name.
    RecordedReplies().push_back({1, loanReply(0, "ON-LOAN", {})});
    loan.Send(out, "L-PAT", "4!", "LN-2", true);
    ASSERT_EQ(out.error_code, 0);
    // The 0 replaces the kept warnings with its own empty list. Without this the desk would still
    // see "Item is on hold" after the loan went through.
    EXPECT_TRUE(loan.ErrorLines().empty());
    EXPECT_EQ(loan.LoanLines(), std::vector<std::string>{"lent"});
    // Both texts start as "x" to show that HasFlag writes to them also when it answers false: for
    // an unknown flag they come back empty. Null pointers are allowed when the caller wants just
    // the yes or no.
    std::string text = "x", code = "x";
    EXPECT_TRUE(loan.HasFlag("ON-LOAN", &text, &code));
    EXPECT_EQ(text, "raised");
    EXPECT_FALSE(loan.HasFlag("LOAN-ENABLED", nullptr, nullptr));
    EXPECT_FALSE(loan.HasFlag("NO-SUCH-FLAG", &text, &code));
    EXPECT_EQ(text, "");
    EXPECT_EQ(code, "");
}

TEST_F(CirculationRecords, RenewalValuesBeforeAnyReplyAndAfterAFailure) {
    RequestC0445 &renew = *RequestC0445::Instance();
    RequestC0440 &dialogue = *RequestC0440::Instance();
    // With no reply yet the hour is 2400, the end of the day, while the date is 0. A caller that
    // shows these values needs no case of its own for the time before the first answer, and the
    // failed GET below doesn't change them.
    EXPECT_EQ(renew.DueHour(), 2400);
    EXPECT_EQ(renew.DueDate(), 0);
    EXPECT_EQ(dialogue.NewHour(), 2400);
    EXPECT_TRUE(renew.DataLines().empty());
    RequestResult out;
    RecordedReplies().push_back({kCallNoLibrary, ""});
    renew.Get(out, "L-XYZ", 4, 2);
    EXPECT_EQ(out.error_code, kCallNoLibrary);
    EXPECT_EQ(renew.DueHour(), 2400);
    EXPECT_EQ(renew.DocNumber(), 0);
}

TEST_F(CirculationRecords, FastLoanConfirmedNumbersFollowThePatron) {
    RequestC0453 &fast = *RequestC0453::Instance();
    RequestResult out;
    RequestPrintParams print;
    // The count of confirmed numbers stands at 2255 + 2 + 100 + 100 + 20 + 30 + 1 + 1 = 2509,
    // behind the print fields, the patron key, the item and two flags. Ten characters cover the
    // two digits of count and the first two numbers of four digits.
    auto confirmedSent = [] { return SentRequests().back().substr(2509, 2 + 8); };
    // A reply with two confirmable entries, written by the serving side's codec.
    static C0453Message m{};
    IFC_IniC0453(&m);
    ServerHeader(m.header, "C0453");
    std::strcpy(m.force, "Y");
    // An entry is read by position: four digits of number, "Y" or "N" for confirmable, one letter
    // of kind, then the text. "0139YLThe item is on hold" gives 139, true, 'L' and the rest. The
    // second entry has number 0 and can't be confirmed.
    std::string entries = Entry("0139YLThe item is on hold") + Entry("0000NLA blocked card");
    m.no_error_lines = 2;
    MEM_DataMoveX(&m.error_lines, static_cast<uint32_t>(entries.size()), 1024, entries.data());
    std::string reply = Written(m, IFC_PutC0453);

    RecordedReplies().push_back({1, reply});
    fast.Loan(out, "L-PAT", "P-ONE", "LN-4", "N", print);
    ASSERT_EQ(out.error_code, 0);
    ASSERT_EQ(fast.Entries().size(), 2u);
    EXPECT_EQ(fast.Entries()[0].number, 139);
    EXPECT_TRUE(fast.Entries()[0].confirmable);
    EXPECT_EQ(fast.Entries()[0].kind, 'L');
    EXPECT_EQ(fast.Entries()[0].text, "The item is on hold");
    EXPECT_FALSE(fast.Entries()[1].confirmable);
    EXPECT_TRUE(fast.OverrideAllowed());
    for (const auto &e : fast.Entries())
        fast.AddOverride(e.number);

    // The same patron: the numbers go again.
    fast.Loan(out, "L-PAT", "P-ONE", "LN-4", "Y", print);
    EXPECT_EQ(confirmedSent(), "02" "0139" "0000");
    // Another patron: they are cleared first.
    fast.Loan(out, "L-PAT", "P-TWO", "LN-4", "Y", print);
    // The check covers the ten characters only: count "00" and blanks where the two numbers stood.
    // The numbers confirmed for one patron must not let a loan to another one through.
    EXPECT_EQ(confirmedSent(), "00" + Blanks(8));
    EXPECT_TRUE(fast.ConfirmedNumbers().empty());
}

TEST_F(CirculationRecords, ReceiptEntriesStopAtTwoHundred) {
    RequestC0443 &loans = *RequestC0443::Instance();
    RequestC0444 &returns = *RequestC0444::Instance();
    loans.Clear();
    returns.Clear();
    for (int i = 1; i <= 200; ++i) {
        // Add answers the number of entries after the call, so the result runs from 1 to 200 in
        // step with i. Both classes are filled side by side, since they share the limit although
        // their entries differ in length.
        EXPECT_EQ(loans.Add("4!", i, 1), i);
        EXPECT_EQ(returns.Add("4!", "", i, 1, 0, 0, 0, 0), i);
    }
    // An entry beyond the 200th isn't taken, and the answer is 1 where 201 would have followed.
    // The check on Count shows that the list is unchanged.
    EXPECT_EQ(loans.Add("4!", 201, 1), 1);
    EXPECT_EQ(returns.Add("4!", "", 201, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(loans.Count(), 200);
    RequestResult out;
    loans.Send(out, "L-PAT", RequestPrintParams());
    // The entries start at 2461, behind the count at 2457. Entry 200 begins 199 * 27 = 5373
    // characters later, at 7834, and must carry title 200: the last one accepted is sent, and the
    // refused 201 hasn't overwritten it.
    EXPECT_EQ(SentRequests().back().substr(2457, 4), "0200");
    EXPECT_EQ(SentRequests().back().substr(2461 + 199 * 27, 9), "000000200");
}

TEST_F(CirculationRecords, LostBillSumTravelsInHundredths) {
    RequestC0450 &bill = *RequestC0450::Instance();
    static C0450Message m{};
    ServerHeader(m.header, "C0450");
    m.doc_number = 4;
    m.item_sequence = 2;
    m.replacement_sum = 12.5;
    // The sum goes through the serving side's writer and comes back as 12.5, then Put sends it
    // unchanged. Its place in the request is 2255 + 202 for the print fields + 15 for the key =
    // 2255 + 217.
    RecordedReplies().push_back({1, Written(m, IFC_PutC0450)});
    RequestResult out;
    bill.Get(out, "L-PAT", 4, 2);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_DOUBLE_EQ(bill.ReplacementSum(), 12.5);
    bill.Put(out, "L-PAT", 4, 2, RequestPrintParams());
    EXPECT_EQ(SentRequests().back().substr(2255 + 217, 14), "00000000001250");
    // A refused GET leaves the kept sum 0: a following PUT books nothing.
    RecordedReplies().push_back({1, DeskHeader("C0450", "GET", "L-PAT", 12, 1234, "no item")});
    // Item 3 is asked for after item 2, and the refusal must not leave the 12.50 of item 2 behind.
    // Put sends the kept sum, so the old amount would otherwise be booked on the wrong item.
    bill.Get(out, "L-PAT", 4, 3);
    EXPECT_NE(out.error_code, 0);
    EXPECT_DOUBLE_EQ(bill.ReplacementSum(), 0);
}

} // namespace

namespace {

// GET and CHECK reset the record; AUTO, FORCE-AUTO, PUT and EXTEND send it as the last call
// left it, with their own fields set anew.
TEST_F(CirculationRecords, RenewalOperationsResetOrSendTheRecordAsLeft) {
    RequestC0445 &renew = *RequestC0445::Instance();
    RequestResult out;
    // Reads a piece of the last request sent. It is called after each operation, so no test step
    // may send something in between.
    auto field = [](size_t offset, size_t width) { return SentRequests().back().substr(offset, width); };
    renew.Check(out, "L-PAT", "00000000004!");
    EXPECT_EQ(field(10, 10), Pad("CHECK", 10));
    EXPECT_EQ(field(2255 + 19, 12), "000000000004");
    // The caller's running list: its first two codes go.
    OverrideList running = OverrideList::FromText("03" "0101" "0202" "0303");
    // Auto is given no patron, yet the bytes still show 000000000004: the number comes from the
    // Check before it, as the record isn't reset. From the running list of three codes the last
    // argument takes the first two, so the count becomes "02" and 0303 stays behind.
    renew.Auto(out, "L-PAT", 4, 2, 20240320, 1800, 3, running, 2);
    EXPECT_EQ(field(10, 10), Pad("AUTO", 10));
    EXPECT_EQ(field(2255, 9 + 6 + 4 + 12 + 8 + 4),
              "000000004" "000002" "0003" "000000000004" "20240320" "1800");
    EXPECT_EQ(field(2255 + 43, 1 + 162), " " "02" "0101" "0202" + Zeros(152));
    // The key of 15 digits splits into nine for the title and six for the item: "000000007000005"
    // is title 7, item 5. The number 4 replaces the 3 of the previous call, while the patron is
    // still the one of the Check.
    renew.ForceAutoByKey(out, "L-PAT", "000000007000005", 0, 0, 4);
    EXPECT_EQ(field(10, 10), Pad("FORCE-AUTO", 10));
    EXPECT_EQ(field(2255, 9 + 6 + 4 + 12), "000000007" "000005" "0004" "000000000004");
    renew.Extend(out, "L-PAT", 7, 5, 20240430, 1800, true);
    EXPECT_EQ(field(2255 + 43, 1), "Y");
    // The two literals are one text, "202404301800": the eight digits of the new date and the four
    // of the hour, in the places that Auto used for its own date.
    EXPECT_EQ(field(2255 + 31, 12), "2024043018" "00");
    // A key that is not 15 digits names no loan.
    renew.AutoByKey(out, "L-PAT", "00000000700000X", 0, 0, 1);
    EXPECT_EQ(field(2255, 15), Zeros(15));
    renew.Get(out, "L-PAT", 4, 2);
    EXPECT_EQ(field(2255 + 19, 12), Zeros(12)) << "GET resets the record";
}

// ---- Patron classes ----

TEST_F(CirculationRecords, PatronRequestBytesAndTheirServerReading) {
    RequestResult out;
    {
        // The object's list 0202 merged with 0101 0202: 0202 then 0101, count 02.
        RequestC0404 check;
        // The first merge fills the empty list with 0202. The second brings 0101 and 0202, of
        // which only 0101 is new, so it goes behind: "02" "0202" "0101", which is ten characters
        // and leaves 152 zeros of the 162.
        check.MergeOverrides(OverrideList::FromText("010202"));
        check.MergeOverrides(OverrideList::FromText("0201010202"));
        check.Recheck(out, "L-PAT", "4!");
        std::string golden = Record(DeskHeader("C0404", "RECHECK") + "000000000004" + "  " +
                                        "0202020101" + Zeros(152),
                                    12435);
        ASSERT_EQ(SentRequests().back(), golden);
        check.Check(out, "L-PAT", "4!");
        // The object still holds its two codes at this point. They stand 12 + 2 = 14 characters
        // into the body, and the plain check leaves that area blank instead of sending them.
        EXPECT_EQ(SentRequests().back().substr(2255 + 14, 162), Blanks(162)) << "the plain check sends none";
        static C0404Message m{};
        IFC_IniC0404(&m);
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0404(n, p, &m, 0), 0);
        EXPECT_EQ(m.id, 4);
        EXPECT_STREQ(m.header.action, "RECHECK");
        MEM_DataFree(&m.dsp);
    }
    {
        RequestC0438 summary;
        summary.Send(out, "L-PAT", "00000000004!", "ZB", true);
        // Asking for the loan permission changes the action in the header to "LOANPER" and adds
        // nothing to the body, which is just the patron and the sublibrary.
        std::string golden = Record(DeskHeader("C0438", "LOANPER") + "000000000004" + Pad("ZB", 5), 72380);
        ASSERT_EQ(SentRequests().back(), golden);
        C0438Message *m = IFC_GetReqC0438();
        IFC_IniC0438(m);
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0438(n, p, m, 0), 0);
        EXPECT_EQ(m->id, 4);
        EXPECT_STREQ(m->sub_library, "ZB");
        MEM_DataFree(&m->perm_lines);
        MEM_DataFree(&m->ben_info);
    }
    {
        // PUT with 2 sends "N" in the first client flag, the second blank; DEL asks with "N".
        RequestC0439 local;
        local.Put(out, "L-PAT", "4!", "ZB", 2);
        const std::string put = SentRequests().back();
        // The two flags stand 12 + 5 = 17 characters into the body. Put writes the first and
        // Delete the second, with the other one blank. The calls run on one object, so the checks
        // also show that a flag of the last call isn't sent again with the next.
        EXPECT_EQ(put.substr(2255, 19), "000000000004" + Pad("ZB", 5) + "N ");
        local.Put(out, "L-PAT", "4!", "ZB", 1);
        EXPECT_EQ(SentRequests().back().substr(2255 + 17, 2), "Y ");
        local.DeleteConfirmed(out, "L-PAT", "4!", "ZB");
        EXPECT_EQ(SentRequests().back().substr(2255 + 17, 2), " Y");
        local.Delete(out, "L-PAT", "4!", "ZB");
        EXPECT_EQ(SentRequests().back().substr(2255 + 17, 2), " N");
        EXPECT_EQ(SentRequests().back().substr(0, 20), Pad("C0439", 10) + Pad("DEL", 10));
        static C0439Message m{};
        IFC_IniC0439(&m);
        std::string golden = put;
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        EXPECT_EQ(IFC_GetC0439(n, p, &m), 0);
        EXPECT_EQ(m.id, 4);
        EXPECT_STREQ(m.spare_3, "N");
    }
    {
        RequestC0463 key;
        key.Send(out, "L-PAT", "20001000000001");
        EXPECT_EQ(SentRequests().back(), Record(DeskHeader("C0463", "") + Pad("20001000000001", 20), 2777));
    }
    {
        // The date "105" as eight digits, empty as zeros; the verification mark true before
        // any call and read from every reply, a failed call's too.
        RequestC0468 reg;
        // The mark starts true and the failed call sets it to false. A caller that wants to know
        // it has to ask again after each call and can't keep the first answer.
        EXPECT_TRUE(reg.PlainVerification());
        reg.Record().Reset();
        std::snprintf(reg.Record().Msg().f100, 21, "%s", "REG-1");
        reg.New(out, "L-PAT", "");
        EXPECT_EQ(out.error_code, -5);
        EXPECT_FALSE(reg.PlainVerification());
        EXPECT_EQ(SentRequests().back().substr(0, 20), Pad("C0468", 10) + Pad("NEW", 10));
        // The id goes out as twelve zeros, because the patron has none until Server answers one.
        // The registration against the real Server reads the new number from the same field.
        EXPECT_EQ(SentRequests().back().substr(2255, 32), Zeros(12) + Pad("REG-1", 20));
        EXPECT_EQ(SentRequests().back().substr(2255 + 572, 8), "00000000");
        EXPECT_EQ(SentRequests().back().size(), 3247u);
    }
    {
        // A picture's extension, lower case, or nothing is sent.
        RequestC0464 picture;
        size_t before = SentRequests().size();
        // A refused extension gives 1 before anything is packed, and the number of requests stays
        // the same. "jpg/../x" shows that the whole text has to match and not just its beginning,
        // since the extension is sent to Server for use with a file.
        for (const char *bad : {"exe", "jpg/../x", "", "png"}) {
            picture.Store(out, "L-PAT", "4!", "upload-4", bad);
            EXPECT_EQ(out.error_code, 1) << bad;
        }
        EXPECT_EQ(SentRequests().size(), before);
        picture.Store(out, "L-PAT", "4!", "upload-4", "JPEG");
        EXPECT_EQ(SentRequests().back(), Record(DeskHeader("C0464", "UPDATE") + "000000000004" +
                                          Pad("upload-4", 100) + Pad("jpeg", 10),
                                      2477));
    }
}

TEST_F(CirculationRecords, PatronRepliesWrittenByTheServingSide) {
    RequestResult out;
    {
        static C0438Message m{};
        IFC_IniC0438(&m);
        ServerHeader(m.header, "C0438");
        m.id = 4;
        std::snprintf(m.f206, 2, "Y");
        std::snprintf(m.spare_flag_1, 2, "Y");
        // The amount itself has no sign; the letter beside it gives the direction. "D" turns 3.00
        // into -3.00, and the small "d" of the second amount works the same: 1.25 becomes -1.25.
        std::snprintf(m.credit_debit, 2, "D");
        m.balance = 3.00;
        std::snprintf(m.spare_flag_2, 2, "d");
        m.spare_sum = 1.25;
        m.no_perm_lines = 2;
        std::snprintf(m.email_address, 61, "pat@mail.invalid");
        const std::string lines = Entry("ZB local") + Entry("XY local");
        MEM_DataInit(MEM_DataFree(&m.perm_lines), 20001);
        MEM_DataMove(&m.perm_lines, static_cast<uint32_t>(lines.size()), lines.c_str());
        MEM_DataInit(MEM_DataFree(&m.ben_info), 50001);
        MEM_DataMove(&m.ben_info, 9, "Info text");
        std::vector<char> buffer(80000);
        int32_t length = 0;
        char *cursor = buffer.data();
        // The writer needs an open window over the buffer, which tells it how far it may write; it
        // is closed as soon as the reply is complete. The writer moves cursor and sets length, so
        // both have to be set back before the buffer is used again below.
        IfcWindow w = IFC_OpenWindow(cursor, static_cast<int32_t>(buffer.size()));
        IFC_PutC0438(length, cursor, &m, 0);
        IFC_CloseWindow(w);
        RecordedReplies().push_back({1, std::string(buffer.data(), static_cast<size_t>(length))});
        RequestC0438 summary;
        summary.Send(out, "L-PAT", "4!", "", true);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_TRUE(summary.LoanPermission());
        EXPECT_TRUE(summary.OverPermission());
        EXPECT_DOUBLE_EQ(summary.Balance(), -3.00);
        EXPECT_DOUBLE_EQ(summary.SecondAmount(), -1.25);
        EXPECT_EQ(summary.Email(), "pat@mail.invalid");
        EXPECT_EQ(summary.LineCount(), 2);
        EXPECT_EQ(summary.Lines(), (std::vector<std::string>{"ZB local", "XY local"}));
        EXPECT_EQ(summary.Information(), "Info text");
        // A credit stays positive; a refusal keeps what the last good reply gave.
        std::snprintf(m.credit_debit, 2, "C");
        std::snprintf(m.spare_flag_1, 2, "N");
        length = 0;
        // The cursor stands behind the first reply and would write the second one after it. With
        // length and cursor reset, the same buffer is filled from its start, and the old reply was
        // already copied into the queue.
        cursor = buffer.data();
        w = IFC_OpenWindow(cursor, static_cast<int32_t>(buffer.size()));
        IFC_PutC0438(length, cursor, &m, 0);
        IFC_CloseWindow(w);
        RecordedReplies().push_back({1, std::string(buffer.data(), static_cast<size_t>(length))});
        summary.Send(out, "L-PAT", "4!", "", true);
        EXPECT_DOUBLE_EQ(summary.Balance(), 3.00);
        EXPECT_FALSE(summary.LoanPermission());
        // The third reply is a failed call. The balance stays at the 3.00 of the second reply, so
        // the value shown belongs to the last answer that was good and not to the failure.
        RecordedReplies().push_back({kCallNoLibrary, ""});
        summary.Send(out, "L-PAT", "4!", "", true);
        EXPECT_EQ(out.error_code, kCallNoLibrary);
        EXPECT_DOUBLE_EQ(summary.Balance(), 3.00);
        MEM_DataFree(&m.perm_lines);
        MEM_DataFree(&m.ben_info);
    }
    {
        // The check's lines and flags; a reply with no lines gives an empty list.
        static C0404Message m{};
        IFC_IniC0404(&m);
        ServerHeader(m.header, "C0404");
        m.id = 4;
        std::snprintf(m.over_permission, 2, "Y");
        std::snprintf(m.item_on_hold, 2, "N");
        std::snprintf(m.buf_error, 163, "%s", "010122");
        m.no_lines = 2;
        const std::string lines = Entry("Caption") + Entry("Card expired");
        MEM_DataMove(&m.dsp, static_cast<uint32_t>(lines.size()), lines.c_str());
        // The writer of this message has a fourth argument, while Written takes a function of
        // three. The lambda fills it with 0, and the leading "+" turns it into a plain function
        // pointer, which is possible because it captures nothing.
        RecordedReplies().push_back({1, Written(m, +[](int32_t &n, char *&c, C0404Message *msg) {
                               return IFC_PutC0404(n, c, msg, 0);
                           })});
        RequestC0404 check;
        check.Check(out, "L-PAT", "4!");
        ASSERT_EQ(out.error_code, 0);
        EXPECT_TRUE(check.OverPermission());
        EXPECT_FALSE(check.ItemOnHold());
        // The reply's list is kept apart from the one the caller merges: "010122" is read as count
        // 1 with code 0122. The caller may take it over for the recheck, and nothing is sent until
        // it does.
        EXPECT_EQ(check.ReplyOverrides().Count(), 1);
        EXPECT_EQ(check.ReplyOverrides().Code(0), "0122");
        EXPECT_EQ(check.Lines(), (std::vector<std::string>{"Caption", "Card expired"}));
        IFC_IniC0404(&m);
        ServerHeader(m.header, "C0404");
        m.no_lines = 0;
        // The same object gets the reply of no lines right after the one with two, so an empty
        // result can come only from the second reply replacing the first.
        RecordedReplies().push_back({1, Written(m, +[](int32_t &n, char *&c, C0404Message *msg) {
                               return IFC_PutC0404(n, c, msg, 0);
                           })});
        check.Check(out, "L-PAT", "4!");
        ASSERT_EQ(out.error_code, 0);
        EXPECT_TRUE(check.Lines().empty());
        MEM_DataFree(&m.dsp);
    }
    {
        // DEL answers: one flag each, and the answered mark; another answer sets none.
        struct Case {
            const char *answer;
            bool answered, cash, loans, holds;
        } cases[] = {
            {"C", true, true, false, false},
            {"L", true, false, true, false},
            {"H", true, false, false, true},
            {"Y", false, false, false, false},
        };
        RequestC0439 local;
        for (const Case &c : cases) {
            // The message comes from the codec's own accessor and is the same storage for each
            // case. IFC_IniC0439 has to run every time, or the answer of the case before would
            // still be in it.
            C0439Message *m = IFC_GetReqC0439();
            IFC_IniC0439(m);
            ServerHeader(m->header, "C0439");
            m->id = 4;
            std::snprintf(m->spare_4, 2, "%s", c.answer);
            RecordedReplies().push_back({1, Written(*m, IFC_PutC0439)});
            local.Delete(out, "L-PAT", "4!", "ZB");
            ASSERT_EQ(out.error_code, 0) << c.answer;
            EXPECT_EQ(local.Answered(), c.answered) << c.answer;
            // For "Y" nothing was asked, so the three flags have no meaning and aren't checked. A
            // caller should likewise look at Answered first and at the reasons after it.
            if (!c.answered) continue;
            EXPECT_EQ(local.HasCash(), c.cash) << c.answer;
            EXPECT_EQ(local.HasLoans(), c.loans) << c.answer;
            EXPECT_EQ(local.HasHolds(), c.holds) << c.answer;
        }
    }
}

// The traffic log masks the verifications of the local record and the registration.
TEST_F(CirculationRecords, VerificationsAreMaskedInTheTrafficLog) {
    RequestC0439Record local;
    std::snprintf(local.Msg().f108, 16, "pin-108");
    std::snprintf(local.Msg().f101, 16, "pin-101");
    RequestC0468Record reg;
    std::snprintf(reg.Msg().f108, 21, "pin-108");
    std::snprintf(reg.Msg().f101, 21, "pin-101");
    struct Case {
        RequestRecordBase *record;
    } cases[] = {{&local}, {&reg}};
    for (const Case &c : cases) {
        ASSERT_EQ(c.record->Pack(), 0);
        std::string payload = Blanks(100) + std::string(c.record->Wire(), c.record->Size());
        // This first search shows that the text really is in the packed record. Without it, the
        // searches after the masking would also pass if the field had never been packed.
        ASSERT_NE(payload.find("pin-108"), std::string::npos);
        // The masking changes the payload in place and finds the fields by the record's own
        // description. The 100 blanks in front make sure that the record is found when it doesn't
        // start at the first character, as in a log line with something before it.
        CDC_MaskSecrets(payload.data(), static_cast<int32_t>(payload.size()), &c.record->Desc(), 1);
        EXPECT_EQ(payload.find("pin-108"), std::string::npos);
        EXPECT_EQ(payload.find("pin-101"), std::string::npos);
    }
}

// ---- Item classes ----

TEST_F(CirculationRecords, ItemRequestBytesAndTheirServerReading) {
    RequestResult out;
    RequestC0407 loans;
    struct Start {
        int32_t start, sent;
    } starts[] = {{-1, 1}, {0, 1}, {5, 6}, {20, 21}};
    for (const Start &c : starts) {
        loans.List(out, "L-PAT", "4!", "DUE", c.start);
        EXPECT_EQ(SentRequests().back(), Record(DeskHeader("C0407", "LIST") + "000000000004" + Digits(c.sent, 4) +
                                          Pad("DUE", 20) + Zeros(15),
                                      97312))
            << c.start;
    }
    // The key "000012345000003" is split on the client's side: the serving side reads title 12345
    // and item 3 from fields of their own. The checks use these and not the bytes, so the test
    // doesn't depend on where in the record they stand.
    loans.LineByKey(out, "L-PAT", "000012345000003");
    std::string line = SentRequests().back();
    EXPECT_EQ(line.substr(0, 20), Pad("C0407", 10) + Pad("LINE", 10));
    static C0407Message m{};
    IFC_IniC0407(&m);
    int32_t n = static_cast<int32_t>(line.size());
    char *p = line.data();
    EXPECT_EQ(IFC_GetC0407(n, p, &m, 0), 0);
    EXPECT_EQ(m.doc_number, 12345);
    EXPECT_EQ(m.item_sequence, 3);
    MEM_DataFree(&m.loan_data);

    RequestC0461 item;
    item.ByDocNo(out, "L-PAT", 77, "KEY-1");
    EXPECT_EQ(SentRequests().back(), Record(DeskHeader("C0461", "BY-DOCNO") + Pad("KEY-1", 20) + Blanks(110) +
                                      "000000077" + Zeros(6 + 5),
                                  2806));
    RequestC0140 query;
    // The first library goes into the header and the second into the body, behind the query padded
    // to 500 characters. Both are "L-BIB" here, and the header builder is told so because its
    // default is another library.
    query.Send(out, "L-BIB", "L-BIB", "WTI=quillon#WAU=ada");
    EXPECT_EQ(SentRequests().back(), Record(DeskHeader("C0140", "", "L-BIB") + Pad("WTI=quillon#WAU=ada", 500) +
                                      Pad("L-BIB", 5) + "000",
                                  3663));
    RequestC0452 rights;
    rights.Send(out, "L-PAT", "00000000004!");
    EXPECT_EQ(SentRequests().back(), Record(DeskHeader("C0452", "") + "000000000004", 2319));
}

TEST_F(CirculationRecords, ItemRepliesWrittenByTheServingSide) {
    RequestResult out;
    {
        // An item never lent: status "N", the on-loan flag false.
        static C0461Message m{};
        IFC_IniC0461(&m);
        ServerHeader(m.header, "C0461");
        std::snprintf(m.barcode, 31, "00000000077!");
        m.doc_number = 77;
        m.item_sequence = 10;
        std::snprintf(m.loan_status, 2, "N");
        std::snprintf(m.bar_text, 201, "Title of 77");
        RecordedReplies().push_back({1, Written(m, IFC_PutC0461)});
        RequestC0461 item;
        item.ByRecKey(out, "L-PAT", 77, 10);
        ASSERT_EQ(out.error_code, 0);
        EXPECT_FALSE(item.OnLoan());
        EXPECT_EQ(item.Status(), 'N');
        EXPECT_EQ(item.Barcode(), "00000000077!");
        EXPECT_EQ(item.BarText(), "Title of 77");
        // The same message is sent again with just the status changed, which shows that the
        // on-loan flag follows the status and nothing else in the reply: false for "N", true for
        // "A".
        std::snprintf(m.loan_status, 2, "A");
        RecordedReplies().push_back({1, Written(m, IFC_PutC0461)});
        item.ByRecKey(out, "L-PAT", 77, 10);
        EXPECT_TRUE(item.OnLoan());
    }
    {
        // A count of 0 keeps 0 numbers; a count of 2 two.
        static C0140Message m{};
        // The count 0 comes after 2 on purpose. The message is used for both, and LST_Put appends
        // to its list, so the second turn is empty only because the initialisation at the top of
        // the loop clears the numbers 26 and 27.
        for (int32_t count : {2, 0}) {
            IFC_IniC0140(&m);
            ServerHeader(m.header, "C0140");
            for (int32_t k = 0; k < count; ++k)
                LST_Put(&m.doc_number, 26 + k);
            RecordedReplies().push_back({1, Written(m, +[](int32_t &n, char *&c, C0140Message *msg) {
                                   return IFC_PutC0140(n, c, msg, 0);
                               })});
            RequestC0140 query;
            query.Send(out, "L-BIB", "L-BIB", "WTI=x");
            ASSERT_EQ(out.error_code, 0);
            EXPECT_EQ(query.Count(), count);
            EXPECT_EQ(query.DocNumbers().size(), static_cast<size_t>(count));
            if (count == 2) EXPECT_EQ(query.DocNumbers()[1], 27);
        }
        LST_Free(&m.doc_number);
    }
    {
        // The loan list's flags and lines; a reply with no lines empties the list.
        static C0407Message m{};
        // One object takes both replies, so the second turn starts with two lines kept from the
        // first and has to end with none.
        RequestC0407 loans;
        for (int32_t count : {2, 0}) {
            IFC_IniC0407(&m);
            ServerHeader(m.header, "C0407");
            std::snprintf(m.have_active, 2, "Y");
            std::snprintf(m.have_more, 2, count > 0 ? "Y" : "N");
            m.no_lines = count;
            const std::string lines = count > 0 ? Entry("Caption") + Entry("000000077000010 Loan") : "";
            MEM_DataMove(&m.loan_data, static_cast<uint32_t>(lines.size()), lines.c_str());
            RecordedReplies().push_back({1, Written(m, +[](int32_t &n, char *&c, C0407Message *msg) {
                                   return IFC_PutC0407(n, c, msg, 0);
                               })});
            loans.List(out, "L-PAT", "4!", "", -1);
            ASSERT_EQ(out.error_code, 0);
            EXPECT_TRUE(loans.HaveActive());
            EXPECT_EQ(loans.HaveMore(), count > 0);
            EXPECT_EQ(loans.Lines().size(), static_cast<size_t>(count));
        }
        // A loan's line: Server counts the loan, not the heading it sends before it.
        MEM_DataFree(&m.loan_data);
        IFC_IniC0407(&m);
        ServerHeader(m.header, "C0407");
        // The count is 1 although two entries follow, and both must be kept. In the replies of the
        // list above the count of 2 includes the heading. Code that splits by the count alone
        // would lose the loan here and keep just the caption.
        m.no_lines = 1;
        const std::string line = Entry("Caption") + Entry("000000077000010 Loan");
        MEM_DataMove(&m.loan_data, static_cast<uint32_t>(line.size()), line.c_str());
        RecordedReplies().push_back({1, Written(m, +[](int32_t &n, char *&c, C0407Message *msg) {
                               return IFC_PutC0407(n, c, msg, 0);
                           })});
        loans.Line(out, "L-PAT", 77, 10);
        ASSERT_EQ(out.error_code, 0);
        ASSERT_EQ(loans.Lines().size(), 2u);
        EXPECT_EQ(loans.Lines()[1], "000000077000010 Loan");
        MEM_DataFree(&m.loan_data);
    }
}

// ---- Hold classes ----

TEST_F(CirculationRecords, HoldKeysSplitByPosition) {
    struct Case {
        const char *text;
        int32_t doc, item, hold;
    } cases[] = {
        {"0000123450000020007", 12345, 2, 7},
        {"9999999999999999999", 999999999, 999999, 9999},
        {"000012345000002", 12345, 2, 0}, // no hold part
        {"00001234X0000020007", 0, 2, 7}, // a part that is not digits
        {"", 0, 0, 0},
    };
    for (const Case &c : cases) {
        HoldKey key = HoldKey::FromText(c.text);
        EXPECT_EQ(key.docNumber, c.doc) << c.text;
        EXPECT_EQ(key.itemSequence, c.item) << c.text;
        EXPECT_EQ(key.sequence, c.hold) << c.text;
    }
    EXPECT_EQ(HoldKey::FromText("0000123450000020007").Text(), "0000123450000020007");
}

TEST_F(CirculationRecords, BulkHoldDeletionSendsTheRecordAsTheViewLeftIt) {
    RequestResult out;
    RequestC0427 bulk;
    EXPECT_EQ(bulk.Record().Size(), 2302);
    // The query is written straight into the record and Send takes no values of its own. A view
    // has to fill in the fields before the call, and m stays valid because it refers to the record
    // inside bulk.
    C0427Message &m = bulk.Record().Msg();
    std::snprintf(m.request_date, 9, "20240101");
    std::snprintf(m.end_request_date, 9, "20240131");
    std::snprintf(m.sub_library, 6, "ZB");
    bulk.Send(out, "L-PAT");
    const std::string golden = Record(DeskHeader("C0427", "") + "20240101" + Blanks(3) + "20240131" +
                                          Blanks(3 + 8) + Pad("ZB", 5) + Blanks(4) + Zeros(8),
                                      2302);
    ASSERT_EQ(SentRequests().back(), golden);
    static C0427Message r{};
    IFC_IniC0427(&r);
    std::string request = golden;
    int32_t n = static_cast<int32_t>(request.size());
    char *p = request.data();
    EXPECT_EQ(IFC_GetC0427(n, p, &r), 0);
    EXPECT_STREQ(r.request_date, "20240101");
    EXPECT_STREQ(r.sub_library, "ZB");
    // The counts of a reply; the next send still carries the query.
    ServerHeader(r.header, "C0427");
    r.no_holds = 3;
    r.no_deleted_holds = 2;
    RecordedReplies().push_back({1, Written(r, IFC_PutC0427)});
    bulk.Send(out, "L-PAT");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(bulk.Holds(), 3);
    EXPECT_EQ(bulk.DeletedHolds(), 2);
    bulk.Send(out, "L-PAT");
    EXPECT_EQ(SentRequests().back().substr(2255, 8), "20240101");
}

TEST_F(CirculationRecords, HoldLetterAndPrintoutRequestsAndReplies) {
    RequestResult out;
    PrintSettings print;
    print.number = 3;
    print.devices[0] = "LASER-1";
    print.devices[1] = "NO-PRINT";
    // Two names of ten characters leave 80 blanks of the 100. The serving side reads this area as
    // one text and drops the blanks at its end, which is why the check below compares with
    // "NO-PRINT" unpadded but with "LASER-1" padded to ten.
    std::string names = Pad("LASER-1", 10) + Pad("NO-PRINT", 10) + Blanks(80);
    RequestC0429 letter;
    letter.SendByKey(out, "L-PAT", "0000123450000020007", false, 'L', print, "LETTER");
    // The call's false and 'L' become the pair "NL" behind the key. They stand 202 + 9 + 6 + 4 =
    // 221 characters into the body, the place that is read again below when the same call is made
    // with true.
    const std::string golden = Record(DeskHeader("C0429", "LETTER") + "03" + Blanks(100) + names +
                                          "000012345" + "000002" + "0007" + "NL" + " " +
                                          Zeros(162) + Zeros(4),
                                      12645);
    ASSERT_EQ(SentRequests().back(), golden);
    static C0429Message m{};
    IFC_IniC0429(&m);
    std::string request = golden;
    int32_t n = static_cast<int32_t>(request.size());
    char *p = request.data();
    EXPECT_EQ(IFC_GetC0429(n, p, &m), 0);
    EXPECT_EQ(m.doc_number, 12345);
    EXPECT_EQ(m.item_sequence, 2);
    EXPECT_EQ(m.sequence, 7);
    EXPECT_STREQ(m.spare_flag_1, "N");
    EXPECT_STREQ(m.printer_names, (Pad("LASER-1", 10) + "NO-PRINT").c_str());
    // 20 with lines: the flag and the lines, no print file; 0: the file.
    ServerHeader(m.header, "C0429", 20);
    // The reply names a print file although its result is 20. The client must not report it, since
    // with a 20 nothing was printed and the caller would open a letter that wasn't made.
    std::snprintf(m.prtfile, 101, "/srv/tmp/hold.prt");
    std::snprintf(m.spare_flag_3, 2, "Y");
    m.no_error_lines = 2;
    const std::string lines = Entry("Caption") + Entry("Hold not yet due");
    MEM_DataClear(&m.error_lines);
    MEM_DataMove(&m.error_lines, static_cast<uint32_t>(lines.size()), lines.c_str());
    RecordedReplies().push_back({1, Written(m, IFC_PutC0429)});
    letter.SendByKey(out, "L-PAT", "0000123450000020007", false, 'L', print, "LETTER");
    ASSERT_EQ(out.error_code, 20);
    EXPECT_TRUE(letter.ReplyFlag());
    EXPECT_EQ(letter.ErrorLines(), (std::vector<std::string>{"Caption", "Hold not yet due"}));
    EXPECT_EQ(letter.PrintFile(), "");
    IFC_IniC0429(&m);
    ServerHeader(m.header, "C0429");
    // The initialisation has cleared the key that was read from the request, so the reply has to
    // be given one again. letter.Key() takes it from the reply, and the text must be the same 19
    // digits that were asked for.
    m.doc_number = 12345;
    m.item_sequence = 2;
    m.sequence = 7;
    std::snprintf(m.prtfile, 101, "/srv/tmp/hold.prt");
    m.no_error_lines = 0;
    RecordedReplies().push_back({1, Written(m, IFC_PutC0429)});
    letter.SendByKey(out, "L-PAT", "0000123450000020007", true, 'L', print, "LETTER");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(SentRequests().back().substr(2255 + 221, 1), "Y");
    EXPECT_EQ(letter.PrintFile(), "/srv/tmp/hold.prt");
    EXPECT_EQ(letter.Key().Text(), "0000123450000020007");
    EXPECT_TRUE(letter.ErrorLines().empty()) << "a reply without lines empties the list";
    MEM_DataFree(&m.error_lines);

    RequestC0430 printout;
    printout.SendByKey(out, "L-PAT", "0000123450000020007", print);
    EXPECT_EQ(SentRequests().back(), Record(DeskHeader("C0430", "") + "03" + Blanks(100) + names + "000012345" +
                                      "000002" + "0007",
                                  2476));
    static C0430Message r{};
    IFC_IniC0430(&r);
    ServerHeader(r.header, "C0430");
    std::snprintf(r.prtfile, 101, "/srv/tmp/slip.prt");
    r.doc_number = 12345;
    RecordedReplies().push_back({1, Written(r, IFC_PutC0430)});
    printout.SendByKey(out, "L-PAT", "0000123450000020007", print);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(printout.PrintFile(), "/srv/tmp/slip.prt");
}

// PUT after GET sends the hold fields GET answered (the request period among them) and the
// caller's force; GET answered 20 tells whether the override is allowed.
TEST_F(CirculationRecords, HoldPutSendsWhatTheCheckFilledIn) {
    RequestResult out;
    RequestC0419 hold;
    EXPECT_EQ(hold.Record().Size(), 12904);
    hold.Get(out, "L-PAT", "4!", 12345, 2);
    // The answer is made from the request itself, by writing over some of its characters. This
    // works because request and reply share one layout: error at 48, force at 2283, name at 2284,
    // the hold fields from 2384, the line count at 2900 and the lines from 2904.
    std::string reply = SentRequests().back();
    ASSERT_EQ(reply.size(), 12904u);
    EXPECT_EQ(reply.substr(2255, 27), "000000000004" + std::string("000012345") + "000002");
    reply.replace(48, 2, "20");
    reply.replace(2283, 1, "Y");
    reply.replace(2284, 6, "Tester");
    const std::string period = "20240201" + std::string(1, ' ') + "20240301";
    // replace is given the new text's own length each time. The record thus stays 12904 characters
    // long and the fields behind the changed ones don't move.
    reply.replace(2384 + 10, period.size(), period);
    const std::string lines = Entry("Caption") + Entry("Already on hold");
    reply.replace(2900, 4, "0002");
    reply.replace(2904, lines.size(), lines);
    RecordedReplies().push_back({1, reply});
    hold.Get(out, "L-PAT", "4!", 12345, 2);
    ASSERT_EQ(out.error_code, 20);
    EXPECT_TRUE(hold.OverrideAllowed());
    EXPECT_EQ(hold.Name(), "Tester");
    EXPECT_EQ(hold.ErrorLines(), (std::vector<std::string>{"Caption", "Already on hold"}));
    // The 258 characters of hold fields are copied before Put, as Put packs the record again.
    // Comparing them with the request shows that the hold fields return as Server gave them,
    // including those the client never reads.
    const std::string filled = std::string(hold.Record().Wire() + 2384, 258);
    hold.Put(out, "L-PAT", "4!", 12345, 2, false);
    const std::string put = SentRequests().back();
    EXPECT_EQ(put.substr(0, 20), Pad("C0419", 10) + Pad("PUT", 10));
    EXPECT_EQ(put.substr(48, 2), "00") << "the reply's error fields are cleared";
    // The reply had "Y" here, as the permission to override, and the call sends false. So the
    // field means something different in each direction, and Put has to write it anew instead of
    // leaving the reply's value in place.
    EXPECT_EQ(put.substr(2283, 1), "N");
    EXPECT_EQ(put.substr(2384, 258), filled);
    EXPECT_NE(put.substr(2384, 258).find(period), std::string::npos);
    // A reply without lines empties the list.
    hold.Get(out, "L-PAT", "4!", 12345, 2);
    // This GET had no queued answer, so its request is the clean record that the next reply is
    // made from. The error digits are still "00", which makes the result 0.
    reply = SentRequests().back();
    reply.replace(2900, 4, "0000");
    RecordedReplies().push_back({1, reply});
    hold.Get(out, "L-PAT", "4!", 12345, 2);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_TRUE(hold.ErrorLines().empty());
    EXPECT_FALSE(hold.OverrideAllowed());
}

// C0425: GET resets, sends the key fields and keeps the title and check lines of a 20 with
// the override right; PUT sends what GET filled in and the force.
TEST_F(CirculationRecords, DeskHoldWithTheTitleTextKeepsBothLineLists) {
    RequestResult out;
    RequestC0425 hold;
    EXPECT_EQ(hold.Record().Size(), 22938);
    hold.Get(out, "L-PAT", "4!", 12345, 2);
    const std::string request = SentRequests().back();
    ASSERT_EQ(request.size(), 22938u);
    EXPECT_EQ(request.substr(0, 2255), DeskHeader("C0425", "GET"));
    EXPECT_EQ(request.substr(2255, 27), "000000000004" + std::string("000012345") + "000002");
    static C0425Message m{};
    IFC_IniC0425(&m);
    std::string read = request;
    int32_t n = static_cast<int32_t>(read.size());
    char *p = read.data();
    EXPECT_EQ(IFC_GetC0425(n, p, &m), 0);
    EXPECT_EQ(m.id, 4);
    EXPECT_EQ(m.doc_number, 12345);
    EXPECT_EQ(m.item_sequence, 2);
    // Server's answer: 20 with the override allowed, the request period filled in.
    ServerHeader(m.header, "C0425", 20);
    std::snprintf(m.override, 2, "Y");
    std::snprintf(m.name, 101, "Tester");
    // The hold's own fields are reached through a pointer in the message, so they are written
    // through hold and not in the message itself. They have to be set after the initialisation
    // above.
    std::snprintf(m.hold->f103, 9, "20240201");
    std::snprintf(m.hold->f104, 9, "20240301");
    m.no_lines = 2;
    m.no_error_lines = 1;
    const std::string title = Entry("Title: Music") + Entry("Author: Wood");
    const std::string lines = Entry("Already on hold");
    // The two blocks have their own counts, 2 title lines and 1 check line. Both are cleared
    // before the lines are put in, because the message was read from a request before and
    // MEM_DataMove is meant to start from an empty block.
    MEM_DataClear(&m.data_lines);
    MEM_DataMove(&m.data_lines, static_cast<uint32_t>(title.size()), title.c_str());
    MEM_DataClear(&m.error_lines);
    MEM_DataMove(&m.error_lines, static_cast<uint32_t>(lines.size()), lines.c_str());
    RecordedReplies().push_back({1, Written(m, IFC_PutC0425)});
    hold.Get(out, "L-PAT", "4!", 12345, 2);
    ASSERT_EQ(out.error_code, 20);
    EXPECT_TRUE(hold.OverrideAllowed());
    EXPECT_EQ(hold.DocNumber(), 12345);
    EXPECT_EQ(hold.ItemSequence(), 2);
    EXPECT_EQ(hold.Id(), 4);
    EXPECT_EQ(hold.TitleLines(), (std::vector<std::string>{"Title: Music", "Author: Wood"}));
    EXPECT_EQ(hold.ErrorLines(), (std::vector<std::string>{"Already on hold"}));
    hold.Put(out, "L-PAT", "4!", 12345, 2, true);
    const std::string put = SentRequests().back();
    EXPECT_EQ(put.substr(0, 20), Pad("C0425", 10) + Pad("PUT", 10));
    EXPECT_EQ(put.substr(48, 2), "00") << "the reply's error fields are cleared";
    EXPECT_EQ(put.substr(2283, 1), "Y");
    // The period stands 30 characters into the hold fields that begin at 2384. The start and end
    // dates follow each other without a gap here, while the C0419 record has one character between
    // them, so the offsets of the two classes can't be exchanged.
    EXPECT_EQ(put.substr(2414, 16), "2024020120240301") << "the period GET filled in";
    // A reply of 0 without lines empties both lists; the override right stays unset.
    IFC_IniC0425(&m);
    ServerHeader(m.header, "C0425");
    RecordedReplies().push_back({1, Written(m, IFC_PutC0425)});
    hold.Get(out, "L-PAT", "4!", 12345, 2);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_TRUE(hold.TitleLines().empty());
    EXPECT_TRUE(hold.ErrorLines().empty());
    EXPECT_FALSE(hold.OverrideAllowed());
    MEM_DataFree(&m.data_lines);
    MEM_DataFree(&m.error_lines);
}

// C0421: the key by position, the delete's scope flag, and the whole hold both ways: GET reads
// what Server wrote into the hold record, REPLACE sends it back as the view edited it.
TEST_F(CirculationRecords, OneHoldShownChangedAndCancelledWithItsFields) {
    RequestResult out;
    RequestC0421 one;
    EXPECT_EQ(one.Record().Size(), 2846);
    const std::string key = "0000123450000020007";
    struct Scope {
        int32_t scope;
        const char *flag;
    } scopes[] = {{2, "A"}, {1, "S"}, {0, "S"}, {3, "S"}};
    for (const Scope &c : scopes) {
        one.DeleteByKey(out, "L-PAT", c.scope, key);
        const std::string sent = SentRequests().back();
        ASSERT_EQ(sent.size(), 2846u);
        EXPECT_EQ(sent.substr(0, 20), Pad("C0421", 10) + Pad("DELETE", 10));
        // The flag is the character right behind the 19 digits of the key, so one comparison of 20
        // characters covers both.
        EXPECT_EQ(sent.substr(2255, 20), key + c.flag) << c.scope;
    }
    one.GetByKey(out, "L-PAT", key);
    std::string request = SentRequests().back();
    EXPECT_EQ(request.substr(0, 2255), DeskHeader("C0421", "GET"));
    static C0421Message m{};
    IFC_IniC0421(&m);
    int32_t n = static_cast<int32_t>(request.size());
    char *p = request.data();
    EXPECT_EQ(IFC_GetC0421(n, p, &m, 0), 0);
    EXPECT_EQ(m.doc_number, 12345);
    EXPECT_EQ(m.item_sequence, 2);
    EXPECT_EQ(m.sequence, 7);
    // Server's answer with the hold's fields; the title travels in 100 characters here.
    ServerHeader(m.header, "C0421");
    std::snprintf(m.name, 101, "Tester");
    m.id = 4;
    // 90 characters are long enough to show a title cut too early, and short enough to leave ten
    // blanks of the 100, which the check of the sent request then expects as padding.
    const std::string longTitle(90, 'T');
    std::snprintf(m.hold->f203, 101, "%s", longTitle.c_str());
    std::snprintf(m.hold->f103, 9, "20240201");
    std::snprintf(m.hold->f100, 2, "V");
    std::snprintf(m.hold->f206, 6, "ZB");
    const std::string reply = Written(m, +[](int32_t &k, char *&c, C0421Message *msg) {
        return IFC_PutC0421(k, c, msg, 0);
    });
    // The hold record was filled while the reply was being built. Clearing it before the call
    // means that the title and sublibrary found in it afterwards were read from the reply's bytes.
    HOLD_InitRec();
    RecordedReplies().push_back({1, reply});
    one.GetByKey(out, "L-PAT", key);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(one.Key().Text(), key);
    EXPECT_EQ(std::string(one.Record().Msg().name), "Tester");
    EXPECT_EQ(std::string(HOLD_GetRec()->f203), longTitle);
    EXPECT_STREQ(HOLD_GetRec()->f206, "ZB");
    // The view changes the pickup place; REPLACE sends every field, Server reads them back.
    std::snprintf(HOLD_GetRec()->f206, 6, "ZX");
    one.Replace(out, "L-PAT", key);
    request = SentRequests().back();
    EXPECT_EQ(request.substr(0, 20), Pad("C0421", 10) + Pad("REPLACE", 10));
    EXPECT_EQ(request.substr(48, 2), "00");
    EXPECT_EQ(request.substr(2500, 100), Pad(longTitle, 100));
    // Cleared once more before the serving side reads, for the same reason: "ZX", the date and the
    // status must come from the request. f103 and f100 weren't edited and show that Replace sends
    // the untouched fields too.
    HOLD_InitRec();
    IFC_IniC0421(&m);
    n = static_cast<int32_t>(request.size());
    p = request.data();
    EXPECT_EQ(IFC_GetC0421(n, p, &m, 0), 0);
    EXPECT_EQ(m.sequence, 7);
    EXPECT_EQ(m.id, 4);
    EXPECT_STREQ(m.hold->f206, "ZX");
    EXPECT_STREQ(m.hold->f103, "20240201");
    EXPECT_STREQ(m.hold->f100, "V");
    // A refusal keeps the key of the last 0.
    RecordedReplies().push_back({1, DeskHeader("C0421", "GET", "L-PAT", 12, 0, "no hold")});
    one.GetByKey(out, "L-PAT", "0000000010000000001");
    EXPECT_EQ(out.error_code, 12);
    // The key asked for was title 1, hold 1, but after the refusal the kept key is all zeros. It
    // is neither the one asked for nor the one of the last good answer.
    EXPECT_EQ(one.Key().Text(), "0000000000000000000") << "GET clears the kept key first";
    HOLD_InitRec();
}

// C0402: record field "002" as eight digits, the document numbers kept after every call, and
// a warning of 20 that keeps its control id and not the lines.
TEST_F(CirculationRecords, QuickCataloguingNumbersAndWarnings) {
    RequestResult out;
    RequestC0402 brief;
    EXPECT_EQ(brief.Record().Size(), 20047);
    brief.Get(out, "L-PAT", "AB");
    std::string request = SentRequests().back();
    ASSERT_EQ(request.size(), 20047u);
    EXPECT_EQ(request.substr(0, 2255), DeskHeader("C0402", "GET"));
    EXPECT_EQ(request.substr(2255, 5), Pad("AB", 5));
    EXPECT_EQ(request.substr(2326, 8), Zeros(8)) << "an empty 002 goes out as zeros";
    struct Field002 {
        // A short value is filled up with zeros on the left, a full one goes as it is, and one
        // with a letter becomes zeros as a whole, with nothing of "12a" kept.
        const char *typed, *sent;
    } cases[] = {{"123", "00000123"}, {"20240101", "20240101"}, {"12a", "00000000"}};
    // r refers to the message inside brief, so the values set through it are what Write sends. It
    // is used on after the Reset below, which clears the fields but keeps the message in its
    // place.
    C0402Message &r = brief.Record().Msg();
    for (const Field002 &c : cases) {
        std::snprintf(r.f002, sizeof r.f002, "%s", c.typed);
        brief.Write(out, "L-PAT", "");
        EXPECT_EQ(SentRequests().back().substr(2326, 8), c.sent) << c.typed;
    }
    // The serving side reads a written request's item and form lines.
    brief.Record().Reset();
    r.doc_number = 77;
    std::snprintf(r.barcode, sizeof r.barcode, "QC-1");
    std::snprintf(r.item_status, sizeof r.item_status, "01");
    r.no_form_lines = 1;
    std::snprintf(r.form_lines[0].tag, 6, "331");
    std::snprintf(r.form_lines[0].data, 101, "A brief title");
    brief.Write(out, "L-PAT", "");
    EXPECT_EQ(out.error_code, -5);
    // The number is taken from the record after the call. With no answer the record still holds
    // the 77 that was sent, so a caller has to look at the error code before using it as Server's
    // number.
    EXPECT_EQ(brief.DocNumber(), 77) << "after a failure: what was sent";
    request = SentRequests().back();
    static C0402Message m{};
    IFC_IniC0402(&m);
    int32_t n = static_cast<int32_t>(request.size());
    char *p = request.data();
    EXPECT_EQ(IFC_GetC0402(n, p, &m), 0);
    EXPECT_EQ(m.doc_number, 77);
    EXPECT_STREQ(m.barcode, "QC-1");
    EXPECT_EQ(m.no_form_lines, 1);
    EXPECT_STREQ(m.form_lines[0].data, "A brief title");
    // 0 with lines: numbers and lines kept; then 20 at the item status: numbers, not lines.
    ServerHeader(m.header, "C0402");
    // The two numbers differ from the 77 sent and from each other, so the checks can tell which
    // field each accessor reads.
    m.doc_number = 88;
    m.spare_3 = 89;
    m.no_lines = 1;
    const std::string lines = Entry("A brief title / 2024");
    MEM_DataClear(&m.title_lines);
    MEM_DataMove(&m.title_lines, static_cast<uint32_t>(lines.size()), lines.c_str());
    RecordedReplies().push_back({1, Written(m, IFC_PutC0402)});
    brief.Write(out, "L-PAT", "");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(brief.DocNumber(), 88);
    EXPECT_EQ(brief.DocNumber2(), 89);
    EXPECT_EQ(brief.Lines(), (std::vector<std::string>{"A brief title / 2024"}));
    ServerHeader(m.header, "C0402", 20);
    m.header.error_control_id = 22;
    // The warning carries 0 and no lines. DocNumber then becomes 0, while Lines still gives the
    // title of the last success, so after a 20 the two no longer belong to the same answer.
    m.doc_number = 0;
    m.no_lines = 0;
    MEM_DataFree(&m.title_lines);
    RecordedReplies().push_back({1, Written(m, IFC_PutC0402)});
    brief.Write(out, "L-PAT", "");
    EXPECT_EQ(out.error_code, 20);
    EXPECT_EQ(out.error_control_id, 22);
    EXPECT_EQ(brief.DocNumber(), 0);
    EXPECT_EQ(brief.Lines(), (std::vector<std::string>{"A brief title / 2024"}));
}

// One operation per class: the request as sent (the call fails) against bytes built by hand.
TEST_F(CirculationRecords, RequestBytesOfTheListAndSummaryClasses) {
    RequestResult out;
    PrintSettings print;
    print.number = 2;
    print.devices[0] = "LASER-1";
    const std::string names = Pad("LASER-1", 10) + Blanks(90);
    // Both texts hold the same 19 digits. The second is written in parts of 9, 6 and 4 to show how
    // the key lies in the request.
    const std::string key = "0000123450000020007", keyDigits = "000012345" "000002" "0007";
    RequestC0414 &items = *RequestC0414::Instance();
    // Setup sends nothing and only stores what the later page calls need. That matters here,
    // because the requests are picked by number further down and an extra one would shift them.
    items.Setup(1, "L-PAT", "CALL", 12345, 2);
    struct Case {
        const char *code;
        // The call is kept as a function so that the table can hold different classes. The lambdas
        // catch out, print, key and items by reference, which is fine as they run inside this test
        // while those variables still exist.
        std::function<void()> send;
        std::string fields;
        size_t size;
    } cases[] = {
        {"C0405 without a key", [&] { RequestC0405::Instance()->List(out, "L-PAT", "4!"); },
         DeskHeader("C0405", "LIST") + "000000000004" + Zeros(19), 52291},
        {"C0405 after a key", [&] { RequestC0405::Instance()->List(out, "L-PAT", "4!", key); },
         DeskHeader("C0405", "LIST") + "000000000004" + keyDigits, 52291},
        {"C0405 line", [&] { RequestC0405::Instance()->LineByKey(out, "L-PAT", key); },
         DeskHeader("C0405", "LINE") + Zeros(12) + keyDigits, 52291},
        {"C0406", [&] { RequestC0406::Instance()->SendByKey(out, "L-PAT", key); },
         DeskHeader("C0406", "") + keyDigits, 13119},
        {"C0412", [&] { RequestC0412::Instance()->Send(out, "L-PAT", 12345, 2); },
         DeskHeader("C0412", "") + "000012345" "000002", 2272},
        {"C0414 item", [&] { items.FetchPage(out, 41, 40); },
         DeskHeader("C0414", "ITEM") + "000012345" "000002" + Pad("CALL", 20) + Zeros(6) +
             "000041" "0040" + Zeros(6 + 4 + 4),
         54320},
        {"C0415", [&] { RequestC0415::Instance()->Send(out, "L-PAT", 12345, 2); },
         DeskHeader("C0415", "") + "000012345" "000002" + Zeros(8), 52278},
        {"C0436", [&] { RequestC0436::Instance()->Util(out, "L-PAT", 12345, 2); },
         DeskHeader("C0436", "UTIL") + "000012345" "000002" + Blanks(30) + Zeros(8), 52308},
        {"C0448", [&] {
             RequestC0448::Instance()->DeleteHold(out, "L-PAT", 12345, 2, 7, "Gone", print);
         },
         DeskHeader("C0448", "HOLD") + "02" + Blanks(100) + names + Zeros(12) + keyDigits +
             Pad("Gone", 100),
         2588},
        {"C0454", [&] { RequestC0454::Instance()->Send(out, "L-PAT", 12345, 2); },
         DeskHeader("C0454", "") + "000012345" "000002" "0000" + Blanks(30) + Zeros(8), 52312},
        {"C0460 bor", [&] { RequestC0460::Instance()->Bor(out, "L-PAT", "4!"); },
         DeskHeader("C0460", "BOR") + "000000000004" + Zeros(15), 3132},
        {"C0465 first page", [&] { RequestC0465::Instance()->List(out, "L-PAT", "4!", -1); },
         DeskHeader("C0465", "LIST") + "000000000004" "0001" + " " + Zeros(4), 52276},
        {"C0465 after 40", [&] { RequestC0465::Instance()->List(out, "L-PAT", "4!", 40); },
         DeskHeader("C0465", "LIST") + "000000000004" "0041" + " " + Zeros(4), 52276},
        {"C0470", [&] { RequestC0470::Instance()->Send(out, "L-PAT", 12345, 2, 7); },
         DeskHeader("C0470", "") + keyDigits, 52274},
    };
    for (const Case &c : cases) {
        c.send();
        EXPECT_EQ(out.error_code, -5) << c.code;
        const std::string &sent = SentRequests().back();
        ASSERT_EQ(sent.size(), c.size) << c.code;
        // Only the listed fields are compared. What follows them is covered by the size check
        // alone, since its filling differs from class to class.
        EXPECT_EQ(sent.substr(0, c.fields.size()), c.fields) << c.code;
    }
    // The serving side reads a request back: C0405's key, C0448's note and key.
    static C0405Message list{};
    IFC_IniC0405(&list);
    // The requests are found by the order of the table: 1 is the list after a key and 8 the C0448
    // call. A case added or moved before them changes these numbers.
    std::string request = SentRequests()[1];
    int32_t n = static_cast<int32_t>(request.size());
    char *p = request.data();
    EXPECT_EQ(IFC_GetC0405(n, p, &list, 0), 0);
    EXPECT_EQ(list.id, 4);
    EXPECT_EQ(list.sequence, 7);
    MEM_DataFree(&list.hold_data);
    static C0448Message letter{};
    IFC_IniC0448(&letter);
    request = SentRequests()[8];
    n = static_cast<int32_t>(request.size());
    p = request.data();
    EXPECT_EQ(IFC_GetC0448(n, p, &letter), 0);
    EXPECT_EQ(letter.doc_number, 12345);
    EXPECT_EQ(letter.sequence, 7);
    EXPECT_STREQ(letter.note_1, "Gone");
    EXPECT_STREQ(letter.printer_names, "LASER-1");
}

// Replies written by the serving side: lines split by their counts (two blocks in one walk),
// flags only for "Y", a count of 0 giving an empty list, and a refusal releasing the lines.
TEST_F(CirculationRecords, ListRepliesSplitByTheirCounts) {
    RequestResult out;
    static C0405Message holds{};
    IFC_IniC0405(&holds);
    ServerHeader(holds.header, "C0405");
    std::snprintf(holds.have_more, 2, "Y");
    holds.no_lines = 2;
    std::string lines = Entry("0000000010000020001 first") + Entry("0000000010000020002 second");
    MEM_DataClear(&holds.hold_data);
    MEM_DataMove(&holds.hold_data, static_cast<uint32_t>(lines.size()), lines.c_str());
    RecordedReplies().push_back({1, Written(holds, +[](int32_t &k, char *&c, C0405Message *m) {
                                     return IFC_PutC0405(k, c, m, 0);
                                 })});
    RequestC0405 &list = *RequestC0405::Instance();
    list.List(out, "L-PAT", "4!");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_TRUE(list.HaveMore());
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"0000000010000020001 first",
                                                      "0000000010000020002 second"}));
    RecordedReplies().push_back({1, DeskHeader("C0405", "LIST", "L-PAT", 12, 0, "refused")});
    // The next page is asked for with the key in the first 19 characters of the last line. substr
    // makes a copy, which is needed here because the refusal empties the list the line came from.
    list.List(out, "L-PAT", "4!", list.Lines().back().substr(0, 19));
    EXPECT_EQ(out.error_code, 12);
    EXPECT_TRUE(list.Lines().empty()) << "a refusal reports no lines";
    EXPECT_FALSE(list.HaveMore());
    std::snprintf(holds.have_more, 2, "N");
    // Count and data are both emptied for this reply. The list was already cleared by the refusal,
    // so the checks confirm that an empty answer of 0 is valid and leaves no error.
    holds.no_lines = 0;
    MEM_DataFree(&holds.hold_data);
    RecordedReplies().push_back({1, Written(holds, +[](int32_t &k, char *&c, C0405Message *m) {
                                     return IFC_PutC0405(k, c, m, 0);
                                 })});
    list.List(out, "L-PAT", "4!");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_TRUE(list.Lines().empty());
    EXPECT_FALSE(list.HaveMore());
    MEM_DataFree(&holds.hold_data);

    // C0454: barcode, hold sequence, 1 title line then 2 hold lines in one block.
    static C0454Message one{};
    IFC_IniC0454(&one);
    ServerHeader(one.header, "C0454");
    one.doc_number = 12345;
    one.item_sequence = 2;
    one.hold_sequence = 3;
    std::snprintf(one.barcode, 31, "BC-9");
    one.no_lines_bib = 1;
    one.no_lines_hol = 2;
    // Title and hold lines are packed one behind the other and have separate counts of 1 and 2.
    // The split has to go on where the title lines end: a wrong first count would put "Hold 1"
    // among the titles.
    const std::string title = Entry("Music"), held = Entry("Hold 1") + Entry("Hold 2");
    MEM_DataMove(&one.bibdata, static_cast<uint32_t>(title.size()), title.c_str());
    MEM_DataMove(&one.holdata, static_cast<uint32_t>(held.size()), held.c_str());
    RecordedReplies().push_back({1, Written(one, IFC_PutC0454)});
    RequestC0454 &del = *RequestC0454::Instance();
    del.Send(out, "L-PAT", 12345, 2);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(del.Barcode(), "BC-9");
    EXPECT_EQ(del.HoldSequence(), 3);
    EXPECT_EQ(del.TitleLines(), (std::vector<std::string>{"Music"}));
    EXPECT_EQ(del.HoldLines(), (std::vector<std::string>{"Hold 1", "Hold 2"}));
    // This class gives up its values before a call, so a failed one leaves barcode and sequence
    // empty. The loan class does the opposite and keeps them, which callers that switch between
    // the two have to know.
    RecordedReplies().push_back({-11, ""});
    del.Send(out, "L-PAT", 12345, 2);
    EXPECT_EQ(out.error_code, -11);
    EXPECT_EQ(del.Barcode(), "") << "emptied before each call";
    EXPECT_EQ(del.HoldSequence(), 0);
    EXPECT_TRUE(del.HoldLines().empty());
    MEM_DataFree(&one.bibdata);
    MEM_DataFree(&one.holdata);

    // C0460: the 17 decorations, read 0-based.
    static C0460Message tree{};
    IFC_IniC0460(&tree);
    ServerHeader(tree.header, "C0460");
    std::snprintf(tree.info_line[0], 51, "Balance -3.00");
    // Index 16 is the last of the 17 places. Asking for 17 gives an empty text and doesn't read
    // past the array, so a caller may loop without knowing the exact number.
    std::snprintf(tree.info_line[16], 51, "Last");
    RecordedReplies().push_back({1, Written(tree, IFC_PutC0460)});
    RequestC0460 &decorations = *RequestC0460::Instance();
    decorations.Bor(out, "L-PAT", "4!");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(decorations.Decoration(0), "Balance -3.00");
    EXPECT_EQ(decorations.Decoration(1), "");
    EXPECT_EQ(decorations.Decoration(16), "Last");
    EXPECT_EQ(decorations.Decoration(17), "");
}

// One hold's detail: every reply field stays in the record for the hold dialog, the hold's own
// in the hold record the message points at, after the record's reset cleared them.
TEST_F(CirculationRecords, HoldDetailKeepsEveryReplyFieldInTheRecord) {
    RequestResult out;
    static C0406Message detail{};
    IFC_IniC0406(&detail);
    ServerHeader(detail.header, "C0406");
    detail.doc_number = 12345;
    detail.item_sequence = 2;
    detail.sequence = 1;
    std::snprintf(detail.barcode, 31, "BC-9");
    detail.id = 4711;
    std::snprintf(detail.name, 101, "Patron, Pat");
    detail.hold_group = 5;
    detail.hold_sequence = 3;
    // The hold fields belong to the record the message points at. They have to be written before
    // the reply is built, as the writer copies them into the bytes at that moment.
    HoldRecord &h = *detail.hold;
    std::snprintf(h.f103, sizeof h.f103, "20260301");
    std::snprintf(h.f106, sizeof h.f106, "20260331");
    std::snprintf(h.f200, sizeof h.f200, "Desk note");
    std::snprintf(h.f100, sizeof h.f100, "A");
    std::snprintf(h.f206, sizeof h.f206, "ZB");
    std::snprintf(h.f216, sizeof h.f216, "Vol. 2");
    std::snprintf(h.sub_library, sizeof h.sub_library, "ZB");
    std::snprintf(h.f111, sizeof h.f111, "01");
    detail.no_lines = 1;
    const std::string title = Entry("Music");
    MEM_DataMove(&detail.title_lines, static_cast<uint32_t>(title.size()), title.c_str());
    RecordedReplies().push_back({1, Written(detail, IFC_PutC0406)});
    // The lines can be released already, because the queued reply is a finished text with its own
    // copy of them.
    MEM_DataFree(&detail.title_lines);
    RequestC0406 &one = *RequestC0406::Instance();
    one.Send(out, "L-PAT", 12345, 2, 1);
    ASSERT_EQ(out.error_code, 0);
    const C0406Message &m = one.Record().Msg();
    EXPECT_STREQ(m.barcode, "BC-9");
    EXPECT_EQ(m.id, 4711);
    EXPECT_STREQ(m.name, "Patron, Pat");
    EXPECT_EQ(m.hold_group, 5);
    EXPECT_EQ(m.hold_sequence, 3);
    EXPECT_EQ(m.no_lines, 1);
    // The pointer is asserted before the table is built, since the table reads through it at once
    // and a null pointer would end the whole test program.
    ASSERT_NE(m.hold, nullptr);
    const struct {
        const char *field, *got, *want;
    } fields[] = {{"request date", m.hold->f103, "20260301"}, {"end hold date", m.hold->f106, "20260331"},
                  {"note", m.hold->f200, "Desk note"},        {"status", m.hold->f100, "A"},
                  {"pickup", m.hold->f206, "ZB"},            {"volume filter", m.hold->f216, "Vol. 2"},
                  {"sublibrary", m.hold->sub_library, "ZB"}, {"patron status", m.hold->f111, "01"}};
    for (const auto &f : fields)
        EXPECT_STREQ(f.got, f.want) << f.field;
    EXPECT_EQ(one.TitleLines(), (std::vector<std::string>{"Music"}));
    EXPECT_EQ(one.Barcode(), "BC-9");
}

// C0414 as a paged line source: the heading kept apart, also on a page of 0 lines; 91 and 92
// are pages too.
TEST_F(CirculationRecords, ItemListPagesKeepTheHeadingApart) {
    RequestResult out;
    RequestC0414 &items = *RequestC0414::Instance();
    items.Setup(2, "L-PAT", "", 12345, 0);
    static C0414Message m{};
    struct Page {
        int error;
        // lines is the number of rows without the heading. The four pages cover rows with 0, a 91
        // with a row, and empty pages with 92 and with 0. All of them are to be taken as pages and
        // none as a refusal.
        int32_t lines;
    } pages[] = {{0, 3}, {91, 1}, {92, 0}, {0, 0}};
    for (const Page &c : pages) {
        IFC_IniC0414(&m);
        ServerHeader(m.header, "C0414", c.error);
        m.no_lines = c.lines;
        m.total_no_lines = 45;
        m.no_lines_bib = 1;
        const std::string title = Entry("Music");
        MEM_DataMove(&m.bibdata, static_cast<uint32_t>(title.size()), title.c_str());
        // The heading is put in front on each page and isn't counted in no_lines, so a page of 3
        // has four entries. Splitting by the count alone would make the heading the first row and
        // drop the last one.
        std::string block = Entry("Barcode  Status");
        for (int32_t i = 0; i < c.lines; ++i)
            block += Entry("Item " + std::to_string(i + 1));
        MEM_DataMove(&m.data, static_cast<uint32_t>(block.size()), block.c_str());
        RecordedReplies().push_back({1, Written(m, IFC_PutC0414)});
        items.FetchRows(out, 1, 40);
        EXPECT_EQ(out.error_code, c.error);
        EXPECT_EQ(SentRequests().back().substr(0, 20), Pad("C0414", 10) + Pad("LOAN", 10));
        ASSERT_NE(items.first_line, nullptr) << c.error << "/" << c.lines;
        EXPECT_STREQ(items.first_line, "Barcode  Status");
        ASSERT_EQ(items.line_count, c.lines);
        // The last row is compared because it is the one that goes missing if the heading is
        // counted as a row: with 3 lines it must read "Item 3".
        if (c.lines > 0) EXPECT_STREQ(items.lines[c.lines - 1], ("Item " + std::to_string(c.lines)).c_str());
        EXPECT_EQ(items.TotalLines(), 45);
        EXPECT_EQ(items.TitleLines(), (std::vector<std::string>{"Music"}));
        MEM_DataFree(&m.bibdata);
        MEM_DataFree(&m.data);
    }
    RecordedReplies().push_back({1, DeskHeader("C0414", "LOAN", "L-PAT", 12, 0, "no title")});
    items.FetchRows(out, 1, 40);
    // A refusal after four good pages has to take back both the rows and the heading. The caller
    // tests first_line for null and would otherwise draw the old heading above nothing.
    EXPECT_EQ(items.line_count, 0);
    EXPECT_EQ(items.first_line, nullptr);
}

// The amounts' table cases: the payment's absolute hundredths with its mark, transaction
// numbers of another length as zeros, and kept balances negated for "D".
TEST_F(CirculationRecords, CashAmountsAndTransactionNumbers) {
    RequestResult out;
    PrintSettings print;
    RequestC0708 &pay = *RequestC0708::Instance();
    struct Amount {
        int64_t hundredths;
        // Payments are counted in whole hundredths, so no rounding is involved: -1250 goes out as
        // 1250 with "D", and 29 as 29 with "C". Zero counts as positive and gets "C".
        const char *digits, *mark;
    } amounts[] = {{-1250, "00000000001250", "D"}, {1250, "00000000001250", "C"},
                   {29, "00000000000029", "C"},    {-1, "00000000000001", "D"},
                   {0, "00000000000000", "C"}};
    for (const Amount &c : amounts) {
        RequestC0708::Payment p;
        p.hundredths = c.hundredths;
        pay.PayTotal(out, "L-PAT", "4!", p, print);
        const std::string &sent = SentRequests().back();
        ASSERT_EQ(sent.size(), 17619u);
        // The amount begins at 2591: 2255 + 202 print characters + 27 up to the filter + 5 filter
        // + 100 remark + 2 payment type. The mark is the 15th character, directly behind the 14
        // digits.
        EXPECT_EQ(sent.substr(2591, 15), std::string(c.digits) + c.mark) << c.hundredths;
    }
    // Sequences go out only for "MUL..." and "PARTIAL-W"; a 14-digit number as zeros.
    RequestC0708::Payment p;
    p.filter = "O";
    // The middle number has 14 digits and not 15. It is sent as zeros in its own place, so the
    // third number stays third and isn't moved up.
    p.transactions = {"000000000000012", "00000000000013", "000000000000014"};
    p.hundredths = -250;
    p.copies = 1;
    p.paymentType = 2;
    p.remark = "cash";
    pay.PayMulti(out, "L-PAT", "4!", p, print);
    std::string sent = SentRequests().back();
    EXPECT_EQ(sent.substr(0, 20), Pad("C0708", 10) + Pad("MULTI-P", 10));
    EXPECT_EQ(sent.substr(2255, 2 + 100), "00" + Blanks(100)) << "the print file goes out blank";
    EXPECT_EQ(sent.substr(2484, 5), Pad("O", 5));
    EXPECT_EQ(sent.substr(2489, 100), Blanks(100)) << "no remark with a payment";
    EXPECT_EQ(sent.substr(2589, 2), "02");
    EXPECT_EQ(sent.substr(2606, 13), "000000000004" "1");
    EXPECT_EQ(sent.substr(2619, 45), "000000000000012" + Zeros(15) + "000000000000014");
    static C0708Message m{};
    IFC_IniC0708(&m);
    int32_t n = static_cast<int32_t>(sent.size());
    char *cursor = sent.data();
    EXPECT_EQ(IFC_GetC0708(n, cursor, &m), 0);
    EXPECT_EQ(m.transaction_numbers[0], 12);
    EXPECT_EQ(m.transaction_numbers[1], 0);
    EXPECT_DOUBLE_EQ(m.pay_amount, 2.50);
    EXPECT_STREQ(m.pay_type, "D");
    pay.PaySum(out, "L-PAT", "4!", p, print);
    // The area has 15000 characters, enough for 1000 numbers of 15 digits. The payment still holds
    // its three transactions at this point, and the operation decides that they aren't sent.
    EXPECT_EQ(SentRequests().back().substr(2619, 15000), Zeros(15000)) << "SUM-P sends none";
    pay.WaivePartial(out, "L-PAT", "4!", p, print);
    sent = SentRequests().back();
    EXPECT_EQ(sent.substr(2619, 15), "000000000000012");
    // With the same payment a waiver sends the remark and blanks the payment type to "00", while
    // the payment above did the reverse. The caller may fill in all the fields and leave the
    // choice to the operation.
    EXPECT_EQ(sent.substr(2489, 4), "cash");
    EXPECT_EQ(sent.substr(2589, 2), "00");
    pay.WaiveMulti(out, "L-PAT", "4!", p, print);
    sent = SentRequests().back();
    EXPECT_EQ(sent.substr(2591, 15), Zeros(14) + "C") << "a waiver sends no amount";
    // A reply's balance: 3.00 "D" is -3.00 here, "C" 3.00; a refusal keeps the last.
    struct Balance {
        const char *type;
        double amount;
        int64_t want;
    } balances[] = {{"D", 3.00, -300}, {"C", 3.00, 300}, {"d", 12.50, -1250}};
    for (const Balance &c : balances) {
        IFC_IniC0708(&m);
        ServerHeader(m.header, "C0708");
        m.open_amount = c.amount;
        std::snprintf(m.open_type, 2, "%s", c.type);
        std::snprintf(m.printfile, 101, "/srv/tmp/pay.prt");
        RecordedReplies().push_back({1, Written(m, IFC_PutC0708)});
        pay.PaySum(out, "L-PAT", "4!", p, print);
        ASSERT_EQ(out.error_code, 0);
        EXPECT_EQ(pay.Balance().hundredths, c.want) << c.type;
        EXPECT_EQ(pay.PrintFile(), "/srv/tmp/pay.prt");
    }
    RecordedReplies().push_back({-11, ""});
    pay.PaySum(out, "L-PAT", "4!", p, print);
    EXPECT_EQ(out.error_code, -11);
    EXPECT_DOUBLE_EQ(pay.Balance().Value(), -12.50);
    // A transaction number needs exactly 15 digits. One digit fewer, or a letter in the last
    // place, gives 0, and a 0 can't be mistaken for a real number by the places that send zeros
    // for "none".
    EXPECT_EQ(TransactionNumber("00000000000001"), 0);
    EXPECT_EQ(TransactionNumber("000000000000001"), 1);
    EXPECT_EQ(TransactionNumber("00000000000001a"), 0);
}

// One operation per cash class: the request as sent, and the list replies split.
TEST_F(CirculationRecords, CashRequestBytesAndLists) {
    RequestResult out;
    PrintSettings print;
    print.number = 1;
    print.devices[0] = "LASER-1";
    const std::string names = Pad("LASER-1", 10) + Blanks(90);
    RequestC0705 &list = *RequestC0705::Instance();
    // The keys are stored for the page calls, as FetchRows gets just a start line and a count.
    // They must be set before the first case that fetches.
    list.SetKeys("L-PAT", "4!", "O");
    struct Case {
        const char *code;
        std::function<void()> send;
        std::string fields;
        size_t size;
    } cases[] = {
        {"C0703", [&] { RequestC0703::Instance()->Send(out, "L-PAT", "4!", "000000000000012", print); },
         DeskHeader("C0703", "") + "01" + Blanks(100) + names + "000000000004" "000000000000012", 2484},
        {"C0704", [&] { RequestC0704::Instance()->Send(out, "L-PAT", "4!", "O", print); },
         DeskHeader("C0704", "") + "01" + Blanks(100) + names + "000000000004" + Pad("O", 5), 2474},
        {"C0705", [&] { list.FetchRows(out, 1, 0); },
         DeskHeader("C0705", "") + "000000000004" + Pad("O", 5) + Blanks(30) + Zeros(6) + "000001" "0000", 52324},
        {"C0709", [&] {
             RequestC0709::Instance()->Send(out, "L-PAT", 2, 20240201, 800, 20240229, 1800, true, print);
         },
         DeskHeader("C0709", "IP") + "01" + Blanks(100) + names + "20240201" "0800" "20240229" "1800" "Y", 2482},
        {"C0710", [&] { RequestC0710::Instance()->Send(out, "L-PAT", "4!", "12"); },
         DeskHeader("C0710", "") + "000000000004" + Zeros(15), 52282},
        {"C0711", [&] { RequestC0711::Instance()->Send(out, "L-PAT", "4!"); },
         DeskHeader("C0711", "") + "000000000004", 52301},
    };
    for (const Case &c : cases) {
        c.send();
        EXPECT_EQ(out.error_code, -5) << c.code;
        const std::string &sent = SentRequests().back();
        ASSERT_EQ(sent.size(), c.size) << c.code;
        EXPECT_EQ(sent.substr(0, c.fields.size()), c.fields) << c.code;
    }
    // C0706: INIT and NEW keep the record between them.
    RequestC0706 &entry = *RequestC0706::Instance();
    entry.Record().Reset();
    entry.Init(out, "L-PAT", "4!", 77, 3);
    std::string sent = SentRequests().back();
    ASSERT_EQ(sent.size(), 12649u);
    EXPECT_EQ(sent.substr(0, 20), Pad("C0706", 10) + Pad("INIT", 10));
    static C0706Message booked{};
    IFC_IniC0706(&booked);
    int32_t n = static_cast<int32_t>(sent.size());
    char *cursor = sent.data();
    EXPECT_EQ(IFC_GetC0706(n, cursor, &booked), 0);
    EXPECT_EQ(booked.id, 4);
    EXPECT_EQ(booked.doc_number, 77);
    EXPECT_EQ(booked.spare_12, 3);
    // The amount and its mark are written between the two calls, the way a form would be filled
    // in. New then sends them with the title 77 of the Init, so nothing may reset the record in
    // between.
    entry.Record().Msg().f202 = 12.50;
    std::snprintf(entry.Record().Msg().f201, 2, "D");
    entry.New(out, "L-PAT", "4!", "O");
    sent = SentRequests().back();
    // The serving message is initialised again before the second reading. Otherwise the 77 found
    // in it could be left over from the first request and would prove nothing about the second.
    IFC_IniC0706(&booked);
    n = static_cast<int32_t>(sent.size());
    cursor = sent.data();
    EXPECT_EQ(IFC_GetC0706(n, cursor, &booked), 0);
    EXPECT_EQ(booked.doc_number, 77) << "no reset between INIT and NEW";
    EXPECT_DOUBLE_EQ(booked.f202, 12.50);
    EXPECT_STREQ(booked.spare_code, "O");

    // C0711: the heading first, the balance negated for "D", a count of 0 empty.
    static C0711Message m{};
    IFC_IniC0711(&m);
    ServerHeader(m.header, "C0711");
    std::snprintf(m.sum_type, 2, "D");
    // In this reply the sums are texts of 14 digits in hundredths: "00000000000300" with "D" is
    // read as -3.00, and "00000000001250" with "C" as 12.50.
    std::snprintf(m.sum_amount, 15, "00000000000300");
    std::snprintf(m.sum_type_2, 2, "C");
    std::snprintf(m.sum_amount_2, 15, "00000000001250");
    m.no_lines = 2;
    const std::string lines = Entry("Date  Amount") + Entry("20240201 3.00 D");
    MEM_DataMove(&m.cshdata, static_cast<uint32_t>(lines.size()), lines.c_str());
    RecordedReplies().push_back({1, Written(m, IFC_PutC0711)});
    RequestC0711 &sub = *RequestC0711::Instance();
    sub.Send(out, "L-PAT", "4!");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(sub.Lines(), (std::vector<std::string>{"Date  Amount", "20240201 3.00 D"}));
    EXPECT_DOUBLE_EQ(sub.Balance().Value(), -3.00);
    EXPECT_DOUBLE_EQ(sub.SecondAmount().Value(), 12.50);
    // Only the count is changed, and the two lines are still in the message's data. The empty list
    // therefore shows that the count decides and not the data that came with it.
    m.no_lines = 0;
    RecordedReplies().push_back({1, Written(m, IFC_PutC0711)});
    sub.Send(out, "L-PAT", "4!");
    EXPECT_TRUE(sub.Lines().empty());
    MEM_DataFree(&m.cshdata);

    // C0705: the heading apart, the lines in the slots.
    static C0705Message page{};
    IFC_IniC0705(&page);
    ServerHeader(page.header, "C0705");
    page.no_lines = 2;
    page.line_number = 3;
    page.total_no_lines = 3;
    std::snprintf(page.sum_type, 2, "D");
    std::snprintf(page.sum_amount, 15, "00000000001250");
    // Three entries go with a count of 2, because here the heading isn't counted, while the C0711
    // reply above counts it among its 2. The heading lands in first_line and the rows in lines[0]
    // and lines[1].
    const std::string rows = Entry("Heading") + Entry("Row 1") + Entry("Row 2");
    MEM_DataMove(&page.cshdata, static_cast<uint32_t>(rows.size()), rows.c_str());
    RecordedReplies().push_back({1, Written(page, +[](int32_t &k, char *&c, C0705Message *x) {
                                     return IFC_PutC0705(k, c, x, 0);
                                 })});
    list.FetchRows(out, 1, 2);
    ASSERT_EQ(out.error_code, 0);
    ASSERT_NE(list.first_line, nullptr);
    EXPECT_STREQ(list.first_line, "Heading");
    ASSERT_EQ(list.line_count, 2);
    EXPECT_STREQ(list.lines[1], "Row 2");
    // The total of 3 is Server's own figure and is larger than the two rows of this page, so a
    // caller uses it and not line_count to see whether more can be fetched.
    EXPECT_EQ(list.TotalLines(), 3);
    EXPECT_EQ(list.Balance().hundredths, -1250);
    MEM_DataFree(&page.cshdata);
}

} // namespace
