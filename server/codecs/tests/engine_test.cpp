// Codec engine on the hardest layouts (sample tables), and the field primitives it relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/codecs/gen/sample.h"
#include "server/codecs/tests/codec_support.h"

using namespace codec_test;

namespace {

// Runs print while stdout is captured and returns what it wrote, so a Disp function can be checked
// by substring. The test library holds one capture at a time, so print must not start another.
std::string Trace(const std::function<void()> &print) {
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

// make_unique value-initialises M, so a plain structure starts zeroed before its Ini function
// runs. The tests release data areas and lists hung into it themselves.
template <typename M> std::unique_ptr<M> Fresh() {
    return std::make_unique<M>();
}

} // namespace

// ---- Hand-written steps of the sample codes ----

int TCALL_Meta(int op, int32_t &counter, char *&cursor, TCALLMessage *msg, int) {
    // Limits the count to the range 0 to 5 before it is used as a loop bound, since on a read it
    // comes from the message. An n of 9 handles 5 entries, an n of -1 none. Read and write share
    // the limit, so both move the cursor by the same amount.
    int n = msg->n < 0 ? 0 : (msg->n > 5 ? 5 : msg->n);
    switch (op) {
    case CDC_OP_GET:
        for (int i = 0; i < n; ++i)
            IFC_GetString(counter, cursor, 10, msg->meta[i]);
        break;
    case CDC_OP_PUT:
        for (int i = 0; i < n; ++i)
            IFC_PutString(counter, cursor, 10, msg->meta[i]);
        break;
    case CDC_OP_DISP:
        for (int i = 0; i < n; ++i)
            CDC_DispLine("meta", msg->meta[i]);
        break;
    default:
        // Any other operation clears the whole array whatever n says, so entries beyond the
        // current count do not survive from an earlier message.
        std::memset(msg->meta, 0, sizeof msg->meta);
        break;
    }
    return 0;
}

// Server side reads id and sub_library only, outside the table; the front end reads the table.
int IFC_GetT0438(int32_t &remaining, char *&cursor, T0438Message *msg, int flag) {
    // The front end names the same row as first and last, so the read covers the fixed-field table
    // alone. Its return code is handed on to the caller.
    if (flag == 1) {
        IFC_ClientGetHdr(remaining, cursor, &msg->header);
        return CDC_GetRows(remaining, cursor, CDC_DescT0438, msg, 1, T0438_ROW_fixtable,
                           T0438_ROW_fixtable);
    }
    // The widths 12 and 5 must stay equal to the first two entries of the table, because the front
    // end writes id and sub_library through that table. The remaining table fields are left in the
    // buffer.
    IFC_GetHdr(remaining, cursor, &msg->header);
    IFC_GetInt(remaining, cursor, 12, msg->id);
    IFC_GetString(remaining, cursor, 5, msg->sub_library);
    MEM_DataInit(&msg->perm_lines, 20001);
    MEM_DataInit(&msg->ben_info, 50001);
    return 0;
}

// ---- Field primitives as the codecs use them ----

TEST(Primitives, GoldenFieldForms) {
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    // A number is zero-filled to its width, with the sign taking one place: -7 in 4 gives "-007".
    // A number that is too long keeps its leading digits, so 123456 gives "1234".
    IFC_PutInt(n, p, 4, 7);
    IFC_PutInt(n, p, 4, -7);
    IFC_PutInt(n, p, 4, 123456);
    // Money travels as whole hundredths without point or sign: -12.5 with 2 decimals becomes 1250,
    // filled with ten zeros to 14 places. The sign is lost, which is why 12.5 is expected back.
    FIX_PutMoney(n, p, 14, -12.5, 2);
    // Text is cut at the width, so 25 letters become the first 20, and shorter text is padded with
    // blanks. An empty string still takes its full width.
    IFC_PutString(n, p, 20, "abcdefghijklmnopqrstuvwxy");
    IFC_PutString(n, p, 6, "ABC");
    IFC_PutString(n, p, 4, "");
    IFC_PutFill(n, p, 3, '0');
    std::string gold = "0007-0071234" + std::string(10, '0') + "1250" + "abcdefghijklmnopqrst" +
                       "ABC   " + "    " + "000";
    ASSERT_EQ(w.text(n), gold);

    int32_t left = n;
    char *q = w.begin();
    int32_t a, b, c;
    IFC_GetInt(left, q, 4, a);
    IFC_GetInt(left, q, 4, b);
    IFC_GetInt(left, q, 4, c);
    // The money reader advances a const cursor, so the position is kept in a second pointer and
    // its distance added back to q. Without that step the strings below would be read from the
    // money field.
    const char *cq = q;
    double money = FIX_GetMoney(left, cq, 14, 2);
    q += cq - q;
    // Each buffer is one longer than its field, for the terminator. Reading strips the padding, so
    // "ABC   " comes back as "ABC".
    char t20[21], t6[7], t4[5];
    IFC_GetString(left, q, 20, t20);
    IFC_GetString(left, q, 6, t6);
    IFC_GetString(left, q, 4, t4);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, -7);
    EXPECT_EQ(c, 1234);
    EXPECT_DOUBLE_EQ(money, 12.5);
    EXPECT_STREQ(t20, "abcdefghijklmnopqrst");
    EXPECT_STREQ(t6, "ABC");
    EXPECT_STREQ(t4, "");
    // The fields written take 59 characters and those read 56. The three fill zeros remain.
    EXPECT_EQ(left, 3);
}

// Enable once IFC_AddMesgParm doubles the quotes inside a value, as IFC_GetMesgParm expects;
// today a value with a quote comes back cut at the quote.
TEST(Primitives, MessageParameterWithQuotesComesBackWhole) {
    MessageHeader h{};
    IFC_IniHdr(&h);
    IFC_AddMesgParm(&h, 0, "say \"hi\" twice");
    IFC_AddMesgParm(&h, 1, "plain");
    const char *v = IFC_GetMesgParm(&h, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "say \"hi\" twice") << h.message_text;
    v = IFC_GetMesgParm(&h, 1);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "plain") << h.message_text;
}

// ---- Sample layouts ----

TEST(Engine, BriefListSlotsAndFrontEndForms) {
    // Front end: rows 1-5 and 7-11; zeros where the slots stand; ends after total_no_lines.
    auto fe = Fresh<T1005Message>();
    IFC_IniT1005(fe.get());
    FillHeader(&fe->header, "C1005");
    std::strcpy(fe->base, "BIB");
    fe->set_number = 42;
    fe->start = 1;
    fe->no_lines = 10;
    // This value must not show up in the output: the front-end form stops before query, and a
    // stray query would make the text longer than expected.
    std::strcpy(fe->query, "not sent");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutT1005(n, p, fe.get(), 1);
    // The fields before the slots take 20 + 20 + 6 + 2 + 6 = 54 characters, and 4000 slots of 9
    // give the 36000 zeros. Offsets further down in this test depend on these sums.
    std::string front = T("BIB", 20) + T("", 20) + N(42, 6) + N(0, 2) + N(0, 6) +
                        std::string(36000, '0') + N(0, 7) + N(1, 7) + N(10, 7) + N(0, 7);
    ASSERT_EQ(w.text(n), HeaderWire("C1005") + front);

    // A server request with slots 0, 17, 0, 42: the list holds 17, 42.
    std::string slots = N(0, 9) + N(17, 9) + N(0, 9) + N(42, 9) + Rep(N(0, 9), 3996);
    // Four slots given here and 3996 empty ones make up the full 4000. The 5 in the third
    // seven-digit field is no_lines.
    std::string req = HeaderWire("C1005") + T("BIB", 20) + T("", 20) + N(0, 6) + N(3, 2) + N(2, 6) +
                      slots + N(0, 7) + N(0, 7) + N(5, 7) + N(0, 7) + T("Q", 2000) + T("", 200);
    auto srv = Fresh<T1005Message>();
    IFC_IniT1005(srv.get());
    EXPECT_EQ(srv->doc_numbers.ids, nullptr); // allocated by the read
    int32_t left = static_cast<int32_t>(req.size());
    char *q = req.data();
    ASSERT_EQ(IFC_GetT1005(left, q, srv.get(), 0), 0);
    EXPECT_EQ(left, 0);
    // A zero slot is empty and is skipped, and the others keep their order. The count is therefore
    // the number of ids found, not the number of slots.
    ASSERT_EQ(srv->doc_numbers.count, 2u);
    EXPECT_EQ(srv->doc_numbers.ids[0], 17);
    EXPECT_EQ(srv->doc_numbers.ids[1], 42);
    EXPECT_EQ(srv->no_lines, 5);
    EXPECT_STREQ(srv->query, "Q");

    // Read again into the same structure: the list holds this message's ids, not both.
    std::string again = req;
    // Puts 99 into the first slot, which stands 54 characters after the 2255 of the header. The
    // slots are now 99, 17, 0, 42, giving three ids. A read that added to the old list would give
    // five.
    again.replace(2255 + 54, 9, N(99, 9));
    left = static_cast<int32_t>(again.size());
    q = again.data();
    ASSERT_EQ(IFC_GetT1005(left, q, srv.get(), 0), 0);
    ASSERT_EQ(srv->doc_numbers.count, 3u);
    EXPECT_EQ(srv->doc_numbers.ids[0], 99);
    EXPECT_EQ(srv->doc_numbers.ids[2], 42);

    // The reply carries the block as zeros and the data area last.
    MEM_DataMove(&srv->reply, 6, "0002ab");
    n = 0;
    p = w.begin();
    IFC_PutT1005(n, p, srv.get(), 0);
    // Writing with flag 0 releases the list, so a caller that still needs the ids has to take them
    // before the reply is written.
    EXPECT_EQ(srv->doc_numbers.ids, nullptr);
    std::string body = w.text(n).substr(2255);
    EXPECT_EQ(body.substr(54, 36000), std::string(36000, '0'));
    EXPECT_EQ(body.substr(body.size() - 6), "0002ab");

    // Front end reads the reply: passes the zeros, reads query, sort_text and the data.
    auto back = Fresh<T1005Message>();
    IFC_IniT1005(back.get());
    // The same buffer now serves as input, with the written length as the number of characters
    // left to read.
    left = n;
    q = w.begin();
    IFC_GetT1005(left, q, back.get(), 1);
    EXPECT_EQ(left, 0);
    EXPECT_STREQ(back->query, "Q");
    EXPECT_EQ(std::string(back->reply.data, back->reply.length), "0002ab");
    // The zeros in the place of the slots are passed over and do not become ids.
    EXPECT_EQ(back->doc_numbers.count, 0u);
    MEM_DataFree(&back->reply);
    LST_Free(&back->doc_numbers);
    MEM_DataFree(&fe->reply);
}

TEST(Engine, SlotListThatCannotBeAllocatedStopsTheRead) {
    std::string req = HeaderWire("C1005") + T("BIB", 20) + std::string(20, ' ') + N(1, 6) +
                      N(0, 2) + N(0, 6) + Rep(N(5, 9), 4000) + Rep(N(0, 7), 4) + T("Q", 2000) +
                      T("", 200);
    auto m = Fresh<T1005Message>();
    IFC_IniT1005(m.get());
    // CDC_GetRows reads the body rows without the header, so both the count and the cursor start
    // 2255 characters in.
    int32_t left = static_cast<int32_t>(req.size()) - 2255;
    char *q = req.data() + 2255;
    // Switched on after the Ini call, so that the failure meets the list's allocation inside the
    // read. The setting outlasts the call, so it is switched off again before anything else can
    // allocate.
    MEM_TestFailAlloc(1);
    EXPECT_EQ(CDC_GetRows(left, q, CDC_DescT1005, m.get(), 0, 0, T1005_ROW_reply), -551);
    MEM_TestFailAlloc(0);
    // Only the 54 characters before the slots are consumed. What remains is the 36000 of the
    // slots, four numbers of 7, and query with the 200-character field after it.
    EXPECT_EQ(left, 36000 + 28 + 2200); // nothing from the list on is read
    EXPECT_STREQ(m->query, "");
    MEM_DataFree(&m->reply);
}

TEST(Engine, FindStandInsAndKeptList) {
    auto fe = Fresh<T1011Message>();
    IFC_IniT1011(fe.get());
    FillHeader(&fe->header, "C1011");
    std::strcpy(fe->base, "BIB");
    fe->maxres = 50;
    std::strcpy(fe->query, "WRD = cats");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutT1011(n, p, fe.get(), 1);
    // The fields from the one after the set numbers to the end are the same in the front end's
    // request and in the one built by hand for the server, so both use this string.
    std::string tail =
        T("", 1) + T("WRD = cats", 500) + T("", 2000) + T("", 1) + N(0, 9) + N(0, 9) + N(0, 6);
    std::string front =
        T("BIB", 20) + std::string(30, ' ') + "000000" + N(50, 3) + std::string(900, '0') + tail;
    ASSERT_EQ(w.text(n), HeaderWire("C1011") + front);

    // The server reads a request that carries set numbers where the front end puts zeros.
    std::string req = HeaderWire("C1011") + T("BIB", 20) + std::string(36, 'x') + N(50, 3) +
                      N(7, 6) + N(0, 6) + N(9, 6) + Rep(N(0, 6), 147) + tail;
    // The 36 x characters stand where the front end writes 30 blanks and 6 zeros. The server has
    // to step over them by width without looking at the content.
    auto srv = Fresh<T1011Message>();
    IFC_IniT1011(srv.get());
    int32_t left = static_cast<int32_t>(req.size());
    char *q = req.data();
    IFC_GetT1011(left, q, srv.get(), 0);
    EXPECT_EQ(left, 0);
    // Slots 7, 0, 9 and 147 empty ones make 150 slots of 6, the same 900 characters the front end
    // fills with zeros. The zero between 7 and 9 is skipped, so 9 is the second id.
    ASSERT_EQ(srv->setnumbers.count, 2u);
    EXPECT_EQ(srv->setnumbers.ids[1], 9);
    EXPECT_STREQ(srv->query, "WRD = cats");

    // Flag 1 keeps the list, flag 0 releases it.
    LST_Alloc(&fe->setnumbers, 150);
    n = 0;
    p = w.begin();
    IFC_PutT1011(n, p, fe.get(), 1);
    EXPECT_NE(fe->setnumbers.ids, nullptr);
    // The server's reply overwrites the request in the same buffer, so n and p both go back to the
    // start. The values checked in back have therefore passed through srv.
    n = 0;
    p = w.begin();
    IFC_PutT1011(n, p, srv.get(), 0);
    EXPECT_EQ(srv->setnumbers.ids, nullptr);
    auto back = Fresh<T1011Message>();
    IFC_IniT1011(back.get());
    left = n;
    q = w.begin();
    IFC_GetT1011(left, q, back.get(), 1);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(back->maxres, 50);
    EXPECT_STREQ(back->query, "WRD = cats");
    LST_Free(&fe->setnumbers);
}

TEST(Engine, IssueKeysSparseAreaAndEndedList) {
    auto m = Fresh<T0306Message>();
    IFC_IniT0306(m.get());
    EXPECT_EQ(m->issue_sequences.capacity, 5000);
    FillHeader(&m->header, "C0306");
    m->print_id = 3;
    std::strcpy(m->printfile, "p.prt");
    std::strcpy(m->select_flag, "Y");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutT0306(n, p, m.get());
    std::string head =
        N(3, 2) + T("p.prt", 100) + T("", 100) + T("", 20) + N(0, 9) + N(0, 6) + N(0, 4);
    // An empty area is still written at full width, as 50000 blanks, while an empty list shrinks
    // to its six-digit end mark. The area is thus shorter on the wire when it holds a little text
    // than when it holds none.
    EXPECT_EQ(w.text(n), HeaderWire("C0306") + head + std::string(50000, ' ') + "Y" + "000000");

    // More than 4999 entries: the first 4999, then the end mark; a filled area at its length.
    IFC_IniT0306(m.get());
    FillHeader(&m->header, "C0306");
    for (int i = 1; i <= 6000; ++i)
        LST_Put(&m->issue_sequences, i);
    MEM_DataMove(&m->list_lines, 4, "0000");
    n = 0;
    p = w.begin();
    IFC_PutT0306(n, p, m.get());
    std::string body = w.text(n).substr(2255);
    // The area now takes its 4 characters and not 50000. The 4999 keys and the end mark together
    // fill 5000 places of 6, which is 30000 characters.
    ASSERT_EQ(body.size(), head.size() + 4 + 1 + 4999 * 6 + 6);
    // The last 12 characters are key 4999 and the mark, which shows that the list was cut at its
    // end and not at its start.
    EXPECT_EQ(body.substr(body.size() - 12), N(4999, 6) + "000000");
    EXPECT_EQ(m->issue_sequences.ids, nullptr);

    // The server reads past printfile and past no_lines and the area in one step.
    std::string req = HeaderWire("C0306") + N(3, 2) + std::string(100, 'z') + T("LPT1", 100) +
                      T("KEY", 20) + N(5, 9) + N(6, 6) + std::string(50004, 'q') + "N";
    // In this request the 50004 q characters cover the four of no_lines and the 50000 of the area.
    // Their content is not numeric, so reading no_lines as a field would show.
    auto srv = Fresh<T0306Message>();
    IFC_IniT0306(srv.get());
    int32_t left = static_cast<int32_t>(req.size());
    char *q = req.data();
    IFC_GetT0306(left, q, srv.get());
    EXPECT_EQ(left, 0);
    EXPECT_STREQ(srv->printfile, "");
    EXPECT_STREQ(srv->printer_name, "LPT1");
    EXPECT_STREQ(srv->select_flag, "N");
    EXPECT_EQ(srv->item_sequence, 6);
    // printer_name holds "LPT1" at this point, so its absence from the trace comes from the
    // display and not from an empty value.
    std::string trace = Trace([&] { IFC_DispT0306(srv.get()); });
    EXPECT_EQ(trace.find("printer_name"), std::string::npos);
    MEM_DataFree(&srv->list_lines);
    LST_Free(&srv->issue_sequences);
}

TEST(Engine, PatronCheckFrontEndFormsAndBoundedData) {
    auto fe = Fresh<T0404Message>();
    IFC_IniT0404(fe.get());
    FillHeader(&fe->header, "C0404");
    fe->id = 77;
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutT0404(n, p, fe.get(), 1);
    ASSERT_EQ(w.text(n), HeaderWire("C0404") + N(77, 12) + "  " + std::string(162, '0'));

    auto srv = Fresh<T0404Message>();
    IFC_IniT0404(srv.get());
    int32_t left = n;
    char *q = w.begin();
    IFC_GetT0404(left, q, srv.get(), 0);
    EXPECT_EQ(srv->id, 77);
    // The request body is 12 + 2 + 162 = 176 characters, and the id takes 12 of them. A server
    // read therefore returns normally with input left over.
    EXPECT_EQ(left, 164); // the server reads id only
    std::strcpy(srv->over_permission, "Y");
    srv->no_lines = 1;
    std::string big(12000, 'd');
    MEM_DataMove(&srv->dsp, static_cast<uint32_t>(big.size()), big.data());
    n = 0;
    p = w.begin();
    IFC_PutT0404(n, p, srv.get(), 0);
    // The writer sends the data area at its real length, here more than the reader accepts.
    EXPECT_EQ(n, 2255 + 12 + 1 + 1 + 162 + 4 + 12000);

    auto back = Fresh<T0404Message>();
    IFC_IniT0404(back.get());
    left = n;
    q = w.begin();
    IFC_GetT0404(left, q, back.get(), 1);
    EXPECT_STREQ(back->over_permission, "Y");
    EXPECT_EQ(back->no_lines, 1);
    // The front end's read stops at 10000 characters of data, and the other 2000 stay in the
    // buffer uncounted as read.
    EXPECT_EQ(back->dsp.length, 10000u);
    EXPECT_EQ(left, 2000);
    std::string trace = Trace([&] { IFC_DispT0404(back.get()); });
    EXPECT_EQ(trace.find("dsp.leng"), std::string::npos);
    EXPECT_NE(trace.find("dsp.data ......."), std::string::npos);
    MEM_DataFree(&back->dsp);
    MEM_DataFree(&fe->dsp);
}

// A message written into a target of stated capacity: written whole when it fits, else
// refused with the fields that fit and nothing past the end (each target is exactly its
// capacity, so the address sanitizer sees any write behind it); the data area is released
// either way.
TEST(Engine, WriterStaysWithinTheCapacityOfItsTarget) {
    const int32_t whole = 2255 + 12 + 1 + 1 + 162 + 4 + 12000;
    // Each row gives a capacity, the expected return code and the number of characters written up
    // to the refusal.
    struct Row {
        int32_t capacity;
        int rc;
        int32_t written;
    } rows[] = {
        {whole, 0, whole},
        {whole - 1, CDC_E_TOOLONG, whole - 12000}, // the data area does not fit
        {2254, CDC_E_TOOLONG, 255}, // the header up to its 2000-character message text
        {0, CDC_E_TOOLONG, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.capacity);
        auto srv = Fresh<T0404Message>();
        IFC_IniT0404(srv.get());
        FillHeader(&srv->header, "C0404");
        srv->no_lines = 1;
        std::string big(12000, 'd');
        MEM_DataMove(&srv->dsp, static_cast<uint32_t>(big.size()), big.data());
        // The target is allocated at exactly the stated capacity, without spare room. For capacity
        // 0 it is empty and the cursor must not move at all.
        std::vector<char> target(static_cast<size_t>(r.capacity));
        int32_t n = 0;
        char *p = target.data();
        EXPECT_EQ(CDC_Put(n, p, CDC_DescT0404, srv.get(), 0, r.capacity), r.rc);
        EXPECT_EQ(n, r.written);
        // The counter and the cursor have to agree after a refusal too, since a field that does
        // not fit advances neither.
        EXPECT_EQ(p, target.data() + r.written);
        EXPECT_EQ(srv->dsp.data, nullptr);
    }
    // Within a window opened by the target's owner, the per-code writer answers the same.
    auto srv = Fresh<T0404Message>();
    IFC_IniT0404(srv.get());
    std::vector<char> target(100);
    // IFC_PutT0404 takes no capacity argument, so the limit reaches it through the open window.
    // The value returned here must be handed to IFC_CloseWindow once the write is done.
    IfcWindow outer = IFC_OpenWindow(target.data(), 100);
    int32_t n = 0;
    char *p = target.data();
    EXPECT_EQ(IFC_PutT0404(n, p, srv.get(), 0), CDC_E_TOOLONG);
    EXPECT_TRUE(IFC_CloseWindow(outer));
    // After 55 characters comes the 200-character error text, which would end at 255 and so does
    // not fit into 100.
    EXPECT_EQ(n, 55); // the header's leading fields that fit
}

TEST(Engine, BasketCountedGroupByFlag) {
    auto fe = Fresh<T9004Message>();
    IFC_IniT9004(fe.get());
    FillHeader(&fe->header, "C9004");
    fe->count = 2;
    std::strcpy(fe->basket_itm[0].library, "ABC01");
    fe->basket_itm[0].idn = 11;
    std::strcpy(fe->basket_itm[1].library, "ABC02");
    fe->basket_itm[1].idn = 22;
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutT9004(n, p, fe.get(), 1);
    std::string fixed = T("", 3) + T("", 100) + T("", 200);
    // An entry is 5 characters of library and 9 of idn. The count decides how many entries are
    // written, so two entries add 28 characters and no empty ones follow.
    ASSERT_EQ(w.text(n),
              HeaderWire("C9004") + N(2, 4) + fixed + "ABC01" + N(11, 9) + "ABC02" + N(22, 9));

    // 250 entries requested: 200 read, the others left unread.
    std::string req = HeaderWire("C9004") + N(250, 4) + fixed;
    for (int i = 0; i < 250; ++i)
        req += T("L", 5) + N(i + 1, 9);
    auto srv = Fresh<T9004Message>();
    IFC_IniT9004(srv.get());
    int32_t left = static_cast<int32_t>(req.size());
    char *q = req.data();
    IFC_GetT9004(left, q, srv.get(), 0);
    // The count is lowered to the 200 entries the structure can hold, so later loops over
    // basket_itm stay in range. Entry 199 holds 200 because the request numbers its entries from
    // 1.
    EXPECT_EQ(srv->count, 200);
    EXPECT_EQ(srv->basket_itm[199].idn, 200);
    EXPECT_EQ(left, 50 * 14);

    srv->count = 3;
    MEM_DataMove(&srv->listdsp, 5, "lines");
    n = 0;
    p = w.begin();
    IFC_PutT9004(n, p, srv.get(), 0);
    // With flag 0 the entries keep their room but not their content: 3 x 14 = 42 blanks, although
    // srv still holds the libraries it read. The data area follows directly.
    EXPECT_EQ(w.text(n).substr(2255), N(3, 4) + fixed + std::string(42, ' ') + "lines");

    auto back = Fresh<T9004Message>();
    IFC_IniT9004(back.get());
    left = n;
    q = w.begin();
    IFC_GetT9004(left, q, back.get(), 1);
    EXPECT_EQ(back->count, 3);
    EXPECT_STREQ(back->basket_itm[0].library, "");
    EXPECT_EQ(std::string(back->listdsp.data, back->listdsp.length), "lines");
    // Traces the front end's structure, since the one read from the reply has only blank entries.
    // The index is printed in two places, hence the blank in "[ 1]".
    std::string trace = Trace([&] { IFC_DispT9004(fe.get()); });
    EXPECT_NE(trace.find("  basket_itm[ 1].library ABC02\n"), std::string::npos) << trace;
    MEM_DataFree(&back->listdsp);
    MEM_DataFree(&fe->listdsp);
}

TEST(Engine, FixedTableInTheBodyWithHandWrittenRead) {
    // This message is one static structure, used together with its fixed-field table and shared by
    // all callers. It has to be set up by the Ini call and must not be freed.
    T0438Message *m = IFC_GetReqT0438();
    FixedField *fix = IFC_GetFixT0438();
    IFC_IniT0438(m);
    FillHeader(&m->header, "C0438");
    m->id = 5;
    std::strcpy(m->sub_library, "MAIN");
    std::strcpy(m->f100, "Status");
    m->balance = -3.75;
    std::strcpy(m->pin, "1234");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutT0438(n, p, m, 0);
    // The balance of -3.75 appears as 375, in hundredths and without its sign, so the read further
    // down gives 3.75.
    std::string table = N(5, 12) + T("MAIN", 5) + T("Status", 20) + N(375, 10);
    ASSERT_EQ(w.text(n), HeaderWire("C0438") + table + T("1234", 8) + std::string(20000, ' '));

    // Clears the structure between write and read, so that the values checked afterwards can only
    // come from the buffer.
    IFC_IniT0438(m);
    int32_t left = n;
    char *q = w.begin();
    IFC_GetT0438(left, q, m, 1);
    EXPECT_EQ(m->id, 5);
    EXPECT_DOUBLE_EQ(m->balance, 3.75);
    // The table entry records the length of the text without its padding: "Status" is 6 long in a
    // field of 20. The money entry keeps its full width of 10.
    EXPECT_EQ(fix[2].length, 6);
    EXPECT_EQ(fix[2].control_id, 4);
    EXPECT_EQ(fix[3].length, 10);

    std::string trace = Trace([&] { IFC_DispT0438(m); });
    EXPECT_NE(trace.find("id .................5\n"), std::string::npos) << trace;
    // The mask has ten asterisks whatever the length of the pin, so the trace does not give away
    // that it has four characters.
    EXPECT_NE(trace.find("pin ................**********\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("sub_library"), std::string::npos);
    EXPECT_EQ(trace.find("1234"), std::string::npos);

    // A structure other than the static one reads through a copy of the table.
    auto other = Fresh<T0438Message>();
    left = n;
    q = w.begin();
    IFC_GetT0438(left, q, other.get(), 1);
    EXPECT_STREQ(other->f100, "Status");
}

TEST(Engine, HandWrittenStepMoneyUtfConstAndFlatRecord) {
    auto m = Fresh<TCALLMessage>();
    IFC_IniTCALL(m.get());
    FillHeader(&m->header, "CTEST");
    // TCALL_Meta writes as many entries as n says, so two of the five go out and tail follows
    // straight after them.
    m->n = 2;
    std::strcpy(m->meta[0], "first");
    std::strcpy(m->meta[1], "second");
    std::strcpy(m->tail, "END");
    // The field has three decimals: 1.2346 is rounded to 1235 thousandths, and reading gives 1.235
    // and not the value set here.
    m->amount = 1.2346;
    std::strcpy(m->name, "\xe4\x80"); // a umlaut and the euro sign in Latin-1
    m->record.doc_number = 9;
    m->record.doc_nr_lines = 1;
    m->record.doc_dlen = 10;
    MEM_DataMove(&m->record.doc_data, 10, "0010100  x");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutTCALL(n, p, m.get());
    // The two Latin-1 characters of name become 2 + 3 bytes of UTF-8 and one blank, filling the
    // field's 6 bytes. The "$$a" is a constant of the layout and comes from no member.
    std::string body = "2" + T("first", 10) + T("second", 10) + "END  " + N(1235, 12) +
                       "\xc3\xa4\xe2\x82\xac " + "$$a" + N(9, 9) + N(1, 4) + N(10, 6) +
                       "0010100  x";
    ASSERT_EQ(w.text(n), HeaderWire("CTEST") + body);

    auto back = Fresh<TCALLMessage>();
    IFC_IniTCALL(back.get());
    int32_t left = n;
    char *q = w.begin();
    IFC_GetTCALL(left, q, back.get());
    EXPECT_EQ(left, 0);
    EXPECT_STREQ(back->meta[1], "second");
    EXPECT_STREQ(back->tail, "END");
    EXPECT_DOUBLE_EQ(back->amount, 1.235);
    EXPECT_STREQ(back->name, "\xe4\x80");
    EXPECT_EQ(back->record.doc_number, 9);
    // The string is built without the length, so this check also needs the read to leave a
    // terminator behind the 10 characters.
    EXPECT_EQ(std::string(back->record.doc_data.data), "0010100  x");
    std::string trace = Trace([&] { IFC_DispTCALL(back.get()); });
    EXPECT_NE(trace.find("meta ...............second\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("amount .............1.235\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("doc_data ...........0010100  x\n"), std::string::npos) << trace;
    MEM_DataFree(&back->record.doc_data);
}

TEST(Engine, ShortHeaderAndUtfReplyHeader) {
    auto m = Fresh<TOLDMessage>();
    IFC_IniTOLD(m.get());
    FillHeader(&m->header, "C3001");
    std::strcpy(m->value, "ABCD");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutTOLD(n, p, m.get(), 0);
    // The short header ends at 255 characters, before the 2000-character message text, so the
    // value follows the error text directly.
    ASSERT_EQ(w.text(n), HeaderWire("C3001").substr(0, 255) + "ABCD");

    auto srv = Fresh<TOLDMessage>();
    IFC_IniTOLD(srv.get());
    int32_t left = n;
    char *q = w.begin();
    IFC_GetTOLD(left, q, srv.get(), 0);
    EXPECT_EQ(left, 0);
    EXPECT_STREQ(srv->value, "ABCD");
    // The message text is not on the wire and stays empty. A reader that expected the long header
    // would run past the value.
    EXPECT_STREQ(srv->header.message_text, "");

    auto fe = Fresh<TOLDMessage>();
    IFC_IniTOLD(fe.get());
    left = n;
    q = w.begin();
    IFC_GetTOLD(left, q, fe.get(), 1);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(fe->header.error_code, 20);
    EXPECT_STREQ(fe->header.error_text, "Text of the error");
    EXPECT_STREQ(fe->value, "ABCD");

    // UTF-8 reply header and field, read by a front end into Latin-1.
    std::string reply = HeaderWire("C1301").substr(0, 55) + T("\xc3\xa4", 200) +
                        T("\xe2\x82\xac", 2000) + "\xc3\xa4\xc3\xa4";
    // In this reply the first 55 characters of a normal header are kept, and the two texts after
    // them are replaced with UTF-8. Each multi-byte sequence must come back as one Latin-1
    // character, so the four bytes of the value become two.
    auto utf = Fresh<TUTFMessage>();
    IFC_IniTUTF(utf.get());
    left = static_cast<int32_t>(reply.size());
    q = reply.data();
    IFC_GetTUTF(left, q, utf.get(), 1);
    EXPECT_EQ(left, 0);
    EXPECT_STREQ(utf->header.error_text, "\xe4");
    EXPECT_STREQ(utf->header.message_text, "\x80");
    EXPECT_STREQ(utf->value, "\xe4\xe4");
}
