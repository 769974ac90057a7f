// The cataloguing request classes over a recorded call: the header action and the request
// fields each operation writes, the offline test of every send, and the replies taken from
// recorded answers (line lists cut short or past their room, check numbers, paging keys, the
// paged item list, the holdings codes, the web address sent back).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/tests/request_support.h"

namespace {

// Shared by the tests of this file. Some of them set the OffLine variable, which belongs to the
// whole process and would otherwise carry over into the next test.
class CatalogueRequests : public RecordedCallTest {
protected:
    void TearDown() override {
        // The variable is removed here and not at the end of a test body, so it also goes when an
        // ASSERT leaves the test early.
        unsetenv("OffLine");
        RecordedCallTest::TearDown();
    }
};

// An offset counted from the first header byte of the sent request and the bytes expected there;
// the body starts at 2255.
struct At {
    size_t offset;
    std::string bytes;
};

// A flat record of one entry.
void FillFlat(FlatRecordBuffer &flat, int32_t number) {
    const char *data = "0011245  L$$aTitle";
    flat.doc_number = number;
    flat.doc_nr_lines = 1;
    // The length leaves out the terminator, and the copy below does not bring it along either, so
    // the data can be read only together with doc_dlen.
    flat.doc_dlen = static_cast<int32_t>(std::strlen(data));
    std::memcpy(flat.doc_data, data, std::strlen(data));
}

// No reply is recorded in this test, so each call ends with -5, but the request is kept and can be
// compared. A new operation needs one row: its call, its header action and the fields that set it
// apart.
TEST_F(CatalogueRequests, ActionAndRequestFieldsOfEveryOperation) {
    RequestResult out;
    // The C0203 rows share this object, and the lambdas hold it by reference. Four sends without a
    // reply come before the check row, which still expects the same flat record, so a failed call
    // must leave the record's content alone.
    RequestC0203 update;
    FillFlat(update.Flat(), 5);
    update.rec_doc_pos = 3;
    RequestC0204 print;
    FillFlat(print.Flat(), 6);
    RequestC0204::ParameterBlock block;
    block.print_id = 7;
    // The ten parameters get the letters A to J, each in a place of 10 bytes. From 2357 the last
    // one starts at 2357 + 9 * 10 = 2447, where the row expects J.
    for (int i = 0; i < 10; ++i)
        block.parameters[i][0] = static_cast<char>('A' + i);
    RequestC0215 items;
    // The parameters have to be set first: ClearParams is given only the first line and the count,
    // and takes the library, sort type, record and item from here.
    items.SetParams("L-BIB", "CALL", 11, 4);
    RequestC0218 owners;
    owners.SetParams("L-BIB", 12);
    // The 19 digits are the record number (9), the line count (4) and the data length (6):
    // 000000005, 0001 and 000018 for the 18 characters that follow.
    const std::string flat = "0000000050001000018" "0011245  L$$aTitle";
    const std::string printFlat = "0000000060001000018" "0011245  L$$aTitle";
    struct Row {
        // The first five characters must be the request code, because the loop cuts them off and
        // compares them with the service in the header.
        const char *what;
        std::function<void()> send;
        // For C0205 the marker chooses the action: $ gives INDEX, _ gives JUMP, a small b gives
        // TARGET:b and a capital B leaves it blank. FIX puts the script's name behind its own five
        // places, so NAMEDSCRIPT is cut to NAMED by the ten bytes of the field.
        const char *action;
        // An empty list means that the header alone is compared. The C0204 rows show how a command
        // is split at its first comma: P,001,SAVE gives the type P and the text 001,SAVE, a
        // command without a comma is all type, and LONGTYPE is cut to its five places. For C0214
        // the mode at 2284 separates the list step, 01, from the final one, 02, under the same
        // action.
        std::vector<At> fields;
    } rows[] = {
        {"C0201 new", [&] { RequestC0201().Send(out, "L-BIB", true); }, "NEW", {}},
        {"C0201", [&] { RequestC0201().Send(out, "L-BIB", false); }, "", {}},
        {"C0202 opac", [&] { RequestC0202().Send(out, "L-BIB", 17, true); }, "OPAC",
         {{2255, Digits(17, 9)}}},
        {"C0202", [&] { RequestC0202().Send(out, "L-BIB", 17, false); }, "", {}},
        {"C0203 update", [&] { update.Update(out, "L-BIB", false); }, "UPDATE",
         {{5157, "000003"}, {5569, flat}}},
        {"C0203 update-chk", [&] { update.Update(out, "L-BIB", true); }, "UPDATE-CHK",
         {{5569, flat}}},
        {"C0203 replace", [&] { update.Replace(out, "L-BIB"); }, "REPLACE", {}},
        {"C0203 sort", [&] { update.Sort(out, "L-BIB"); }, "SORT", {}},
        {"C0203 check", [&] { update.Check(out, "L-BIB"); }, "CHECK", {{5569, flat}}},
        {"C0203 check-cat", [&] { update.CheckCat(out, "L-BIB"); }, "CHECK-CAT", {}},
        {"C0203 get-bar", [&] { update.GetBar(out, "L-BIB"); }, "GET-BAR", {}},
        {"C0203 fix", [&] { update.Fix(out, "L-BIB", "NAMEDSCRIPT"); }, "FIX  NAMED", {}},
        {"C0204 with command", [&] { print.Print(out, "L-BIB", "P,001,SAVE", block); }, "",
         {{2255, "07"},
          {2257, Blanks(100)},
          {2357, "A         B         "},
          {2447, "J         "},
          {2457, "P    "},
          {2462, Pad("001,SAVE", 100)},
          {2562, printFlat}}},
        {"C0204 without comma", [&] { print.Print(out, "L-BIB", "PRINT", block); }, "",
         {{2457, "PRINT"}, {2462, Blanks(100)}}},
        {"C0204 long type", [&] { print.Print(out, "L-BIB", "LONGTYPE,x", block); }, "",
         {{2457, "LONGT"}, {2462, Pad("x", 100)}}},
        {"C0205 jump", [&] { RequestC0205().Jump(out, "L-BIB", 42); }, "JUMP",
         {{2255, Blanks(5)}, {2260, Digits(42, 9)}}},
        {"C0205 $", [&] { RequestC0205().Send(out, "L-BIB", 42, "L-BIB", '$'); }, "INDEX",
         {{2255, "L-BIB"}, {2260, Digits(42, 9)}}},
        {"C0205 _", [&] { RequestC0205().Send(out, "L-BIB", 42, "L-BIB", '_'); }, "JUMP", {}},
        {"C0205 b", [&] { RequestC0205().Send(out, "L-BIB", 42, "L-BIB", 'b'); }, "TARGET:b",
         {}},
        {"C0205 B", [&] { RequestC0205().Send(out, "L-BIB", 42, "L-BIB", 'B'); }, "", {}},
        {"C0206", [&] { RequestC0206().Send(out, "L-BIB", 9); }, "", {{2255, Digits(9, 9)}}},
        {"C0207", [&] { RequestC0207().Send(out, "L-BIB", 42); }, "", {{2255, Digits(42, 9)}}},
        {"C0208 text",
         [&] { RequestC0208().Text(out, "L-BIB", "TIT:x", '$', "start", "extra"); },
         "TEXT",
         {{2255, Pad("L-BIB", 20)},
          {2275, "N" + Blanks(30) + "000000" + "$" + "TIT:x"},
          {2318, Pad("start", 2000)},
          {4318, Pad("extra", 500)},
          {4818, "0115"},
          {4822, Blanks(2000)}}},
        {"C0209",
         [&] {
             // The count goes out in two digits and each number in four, so these become 02, 2502
             // and 0199. The 38 places left of the 40 are zeros, 38 * 4 = 152.
             int32_t numbers[] = {2502, 199};
             RequestC0209().Send(out, "L-BIB", "FULL", numbers, 2, "texts", "0012");
         },
         "",
         {{2255, Pad("FULL", 20)},
          {2275, "02" "2502" "0199" + Zeros(152)},
          {2437, Pad("texts", 2000)},
          {4437, Pad("0012", 720)}}},
        {"C0210", [&] { RequestC0210().Send(out, "L-BIB", 77, "L-BIB"); }, "",
         {{2255, Digits(77, 9) + "L-BIB"}}},
        {"C0211", [&] { RequestC0211().Send(out, "L-BIB", "245", "text"); }, "",
         {{2255, Pad("245", 5) + Pad("text", 2000)}}},
        {"C0212 get", [&] { RequestC0212().Get(out, "L-BIB", 11, "ADD"); }, "GET",
         {{2255, Digits(11, 9) + "ADD"}}},
        {"C0212 put", [&] { RequestC0212().Put(out, "L-BIB", 11, "ADD"); }, "PUT", {}},
        {"C0213", [&] { RequestC0213().Send(out, "L-BIB", "MARC-IN", "records.txt"); }, "",
         {{2255, Pad("MARC-IN", 40) + Pad("records.txt", 100)}}},
        {"C0214 delete", [&] { RequestC0214().Delete(out, "L-BIB", "REMOTE", 11); }, "DELETE",
         {{2255, Pad("REMOTE", 20) + Digits(11, 9) + "00" + " "}, {52287, Zeros(19)}}},
        {"C0214 insert list",
         [&] { RequestC0214().InsertPreview(out, "L-BIB", "REMOTE", 11); }, "INSERT",
         {{2284, "01"}}},
        {"C0214 insert", [&] { RequestC0214().Insert(out, "L-BIB", "REMOTE", 11); }, "INSERT",
         {{2284, "02"}}},
        {"C0214 replace list",
         [&] { RequestC0214().ReplacePreview(out, "L-BIB", "REMOTE", 11); }, "REPLACE",
         {{2284, "01"}}},
        {"C0214 replace", [&] { RequestC0214().Replace(out, "L-BIB", "REMOTE", 11); },
         "REPLACE", {{2284, "02"}}},
        {"C0215", [&] { items.ClearParams(out, 21, 10); }, "",
         {{2255, Digits(11, 9) + "000004" + Pad("CALL", 20) + "000000" + "000021" + "0010"}}},
        {"C0216 init", [&] { RequestC0216().Init(out, "L-BIB", 11); }, "INIT",
         {{2255, Digits(11, 9) + "000000"}}},
        {"C0216 get", [&] { RequestC0216().Get(out, "L-BIB", 11, 4); }, "GET",
         {{2255, Digits(11, 9) + "000004"}}},
        {"C0216 new", [&] { RequestC0216().New(out, "L-BIB", 11); }, "NEW",
         {{2264, "000000"}}},
        {"C0216 replace", [&] { RequestC0216().Replace(out, "L-BIB", 11, 4); }, "REPLACE", {}},
        {"C0216 correct", [&] { RequestC0216().Correct(out, "L-BIB", 11, 4); }, "CORRECT", {}},
        {"C0216 delete", [&] { RequestC0216().Delete(out, "L-BIB", 11, 4); }, "DELETE", {}},
        {"C0217", [&] { RequestC0217().Send(out, "L-BIB", 11, 4); }, "",
         {{2255, Digits(11, 9) + "000004"}}},
        {"C0218", [&] { owners.ClearParams(out, 1, 20); }, "",
         {{2255, Digits(12, 9)}, {2272, "000001" "0020"}}},
        {"C1002", [&] { RequestC1002().Send(out, "L-BIB", 11, 999); }, "PUT",
         {{2255, Digits(11, 9) + "000000" + "999"}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // The recorded requests pile up over the rows, so the count before the call is what shows
        // that this row sent exactly one.
        size_t before = SentRequests().size();
        r.send();
        ASSERT_EQ(SentRequests().size(), before + 1);
        const std::string &sent = SentRequests().back();
        EXPECT_EQ(sent.substr(0, 10), Pad(std::string(r.what).substr(0, 5), 10));
        EXPECT_EQ(sent.substr(10, 10), Pad(r.action, 10));
        // These 28 bytes are the library, language, user and password. They are the same for all
        // operations, also for those that got their library earlier through SetParams.
        EXPECT_EQ(sent.substr(20, 28), Pad("L-BIB", 5) + "ENG" + Pad("CLERK", 10) + Pad("SECRET", 10));
        for (const At &a : r.fields)
            EXPECT_EQ(sent.substr(a.offset, a.bytes.size()), a.bytes) << a.offset;
        EXPECT_EQ(out.error_code, -5); // no reply: nothing taken
    }
}

// A TEXT reply's keys, marker and index code go out again with SEQ: forward from the forward
// key with 0 lines before and 16 after, back from the back key with 15 and 1.
TEST_F(CatalogueRequests, BrowsePagingKeys) {
    // Builds the whole record up to the lines, since paging depends on fields far apart: the
    // marker at 2312, the index code at 2313, the line counts at 4818, the key sent at 4822, and
    // the two keys of the reply behind the line count.
    auto reply = [](const std::string &action, int before, int after, const std::string &back,
                    const std::string &forward, const std::string &lines, int count) {
        return HeaderOf("C0208", action) + Blanks(20) + "N" + Blanks(30) + "000000" + "$" +
               "TIT  " + Blanks(2000) + Blanks(500) + Digits(before, 2) + Digits(after, 2) +
               Blanks(2000) + Digits(count, 4) + Pad(back, 2000) + Pad(forward, 2000) + lines;
    };
    // The replies are handed out in this order, one for each call. The second and third carry
    // values that must not be taken over, such as the back key 000000026 in a forward step.
    RecordedReplies() = {
        reply("TEXT", 1, 14, "000000010", "000000025", Entry("Head") + Entry("A") + Entry("B"), 3),
        reply("SEQ", 0, 16, "000000026", "000000041", Entry("Head") + Entry("C"), 2),
        reply("SEQ", 15, 1, "000000001", "", Entry("Head") + Entry("Z"), 2)};
    // One object serves the whole test because the keys, the marker and the index code live in it
    // between the calls.
    RequestC0208 browse;
    RequestResult out;
    browse.Text(out, "L-BIB", "TIT", '$', "", "");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(browse.LineCount(), 3);
    EXPECT_STREQ(browse.Line(2), "B");
    EXPECT_EQ(browse.LinesBefore(), 1);
    EXPECT_EQ(browse.LinesAfter(), 14);
    EXPECT_STREQ(browse.BackKey(), "000000010");
    EXPECT_STREQ(browse.ForwardKey(), "000000025");
    EXPECT_TRUE(browse.HasBackKey());
    EXPECT_EQ(browse.Marker(), '$');
    EXPECT_STREQ(browse.IndexCode(), "TIT");

    // The step names only the direction; what the request carries comes from the reply before it.
    browse.Seq(out, "L-BIB", true);
    ASSERT_EQ(out.error_code, 0);
    std::string sent = SentRequests().back();
    EXPECT_EQ(sent.substr(10, 10), Pad("SEQ", 10));
    // The marker and the index code stand next to each other, the code filled up to five places.
    EXPECT_EQ(sent.substr(2312, 6), "$TIT  ");
    EXPECT_EQ(sent.substr(4818, 4), "0016");
    EXPECT_EQ(sent.substr(4822, 2000), Pad("000000025", 2000));
    EXPECT_EQ(browse.LineCount(), 2);
    EXPECT_STREQ(browse.Line(1), "C");
    EXPECT_STREQ(browse.ForwardKey(), "000000041");
    EXPECT_STREQ(browse.BackKey(), "000000010"); // only the paged direction's key is taken
    EXPECT_EQ(browse.LinesAfter(), 14);          // nor the counts

    // The step back starts from 000000010, the back key of the TEXT reply, because the forward
    // step left it alone. Its own reply has an empty forward key, and 000000041 must survive that.
    browse.Seq(out, "L-BIB", false);
    sent = SentRequests().back();
    EXPECT_EQ(sent.substr(4818, 4), "1501");
    EXPECT_EQ(sent.substr(4822, 2000), Pad("000000010", 2000));
    EXPECT_STREQ(browse.BackKey(), "000000001");
    EXPECT_STREQ(browse.ForwardKey(), "000000041");
}

// Runs each operation under each setting of the variable. A refused send must not reach the
// connection, and the operations marked false must go out even in offline mode.
TEST_F(CatalogueRequests, OfflineTestOfEverySend) {
    RequestResult out;
    RequestC0215 items;
    RequestC0218 owners;
    RequestC0203 update;
    RequestC0204::ParameterBlock block;
    struct Row {
        const char *what;
        // Most rows use the shared instances, which stay alive through all settings. The variable
        // therefore has to be looked up at each send: a value remembered from the first round
        // would fail the later ones.
        std::function<void()> send;
        bool offline; // ends with -96 in offline mode
    } rows[] = {
        {"C0201", [&] { RequestC0201::Instance()->Send(out, "L-BIB", false); }, true},
        {"C0202", [&] { RequestC0202::Instance()->Send(out, "L-BIB", 1, false); }, true},
        {"C0203", [&] { update.Check(out, "L-BIB"); }, true},
        {"C0203 fix", [&] { update.Fix(out, "L-BIB", "X"); }, true},
        {"C0204", [&] { RequestC0204::Instance()->Print(out, "L-BIB", "P", block); }, false},
        {"C0205", [&] { RequestC0205::Instance()->Jump(out, "L-BIB", 1); }, true},
        {"C0205 marker", [&] { RequestC0205::Instance()->Send(out, "L-BIB", 1, "", '$'); }, true},
        {"C0206", [&] { RequestC0206::Instance()->Send(out, "L-BIB", 1); }, true},
        {"C0207", [&] { RequestC0207::Instance()->Send(out, "L-BIB", 1); }, false},
        {"C0208 text", [&] { RequestC0208::Instance()->Text(out, "L-BIB", "TIT", ' ', "", ""); },
         true},
        {"C0208 seq", [&] { RequestC0208::Instance()->Seq(out, "L-BIB", true); }, true},
        {"C0209", [&] { RequestC0209::Instance()->Send(out, "L-BIB", "", nullptr, 0, "", ""); },
         true},
        {"C0210", [&] { RequestC0210::Instance()->Send(out, "L-BIB", 1, ""); }, false},
        {"C0211", [&] { RequestC0211::Instance()->Send(out, "L-BIB", "245", ""); }, false},
        {"C0212", [&] { RequestC0212::Instance()->Get(out, "L-BIB", 1, ""); }, false},
        {"C0212 put", [&] { RequestC0212::Instance()->Put(out, "L-BIB", 1, ""); }, false},
        {"C0213", [&] { RequestC0213::Instance()->Send(out, "L-BIB", "X", "f"); }, true},
        {"C0214 delete", [&] { RequestC0214::Instance()->Delete(out, "L-BIB", "T", 1); }, true},
        {"C0214 insert", [&] { RequestC0214::Instance()->Insert(out, "L-BIB", "T", 1); }, true},
        {"C0215", [&] { items.ClearParams(out, 1, 5); }, false},
        {"C0216", [&] { RequestC0216::Instance()->Get(out, "L-BIB", 1, 1); }, false},
        {"C0216 new", [&] { RequestC0216::Instance()->New(out, "L-BIB", 1); }, false},
        {"C0217", [&] { RequestC0217::Instance()->Send(out, "L-BIB", 1, 1); }, false},
        {"C0218", [&] { owners.ClearParams(out, 1, 5); }, false},
        {"C1002", [&] { RequestC1002::Instance()->Send(out, "L-BIB", 1, 999); }, false},
    };
    // Yes counts just as Y does, while a small y, N and a variable that is not set leave the
    // requests online.
    struct Setting {
        const char *value; // null: unset
        bool offline;
    } settings[] = {{"Y", true}, {"Yes", true}, {"y", false}, {"N", false}, {nullptr, false}};
    for (const Setting &s : settings) {
        if (s.value != nullptr)
            setenv("OffLine", s.value, 1);
        else
            unsetenv("OffLine");
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(r.what) + " with OffLine " + (s.value ? s.value : "unset"));
            size_t before = SentRequests().size();
            r.send();
            // Both must hold, the mode switched on and the operation subject to it.
            bool refused = s.offline && r.offline;
            EXPECT_EQ(SentRequests().size(), before + (refused ? 0 : 1));
            EXPECT_EQ(out.error_code, refused ? kRequestOffline : -5);
            if (refused) {
                // The result is shared by all rows and may still hold what an earlier call left,
                // so a refusal has to clear these two itself.
                EXPECT_EQ(out.error_control_id, 0);
                EXPECT_STREQ(out.error_text, "");
            }
        }
    }
    // The refused send left the record as it was.
    unsetenv("OffLine");
    // The first send goes out online and puts 4711 into the record. The second, offline, asks for
    // record 1 with the OPAC action, and neither may appear in the record: the offline test has to
    // come before any field is filled.
    RequestC0202 &open = *RequestC0202::Instance();
    open.Send(out, "L-BIB", 4711, false);
    setenv("OffLine", "Y", 1);
    open.Send(out, "L-BIB", 1, true);
    EXPECT_EQ(open.Record().Msg().doc_number, 4711);
    EXPECT_STREQ(open.Record().Header().action, "");
    // The shared instances are removed so that later tests do not inherit their records. It has to
    // be the last step, since the reference above points to one of them.
    RequestRegistry::DeleteAll();
}

// A C0209 reply: its header, mandatory flag and count, then the window lines.
std::string CheckReply(const char *mandatory, int count, const std::string &lines, int code = 0) {
    // The fields before the flag add up to 20 + 162 + 2000 + 720, which puts the flag at 5157, the
    // count at 5158 and the lines at 5162. A code other than 0 makes the reply a server message.
    HeaderBytes h = Header("C0209", "");
    h.code = code;
    return h.Bytes() + Pad("FULL", 20) + Zeros(162) + Blanks(2000) + Zeros(720) + mandatory +
           Digits(count, 4) + lines;
}

// The count in the reply is no more than an upper limit. Reading stops earlier at an entry whose
// length is below 4, at the end of what arrived and at 100 lines, and none of these is reported as
// an error.
TEST_F(CatalogueRequests, CheckLinesAtTheirBoundsAndCutShort) {
    // 101 entries, one more than the object keeps: L0 to L99 are taken and L100 is dropped.
    std::string many;
    for (int i = 0; i < 101; ++i)
        many += Entry("L" + std::to_string(i));
    struct Row {
        const char *what;
        std::string reply;
        int lines;
        bool mandatory;
        // Null stands for a list without lines, where there is nothing to compare. The entry
        // 0050Cut announces more than it brings and still gives a line, Cut, while 0002 ends the
        // list so that B behind it is not read.
        const char *last; // the last line taken
        int status;
    } rows[] = {
        {"no lines", CheckReply("Y", 0, ""), 0, true, nullptr, 0},
        {"101 lines", CheckReply("N", 101, many), 100, false, "L99", 0},
        {"a length below 4", CheckReply("Y", 3, Entry("Head") + "0002" + Entry("B")), 1, true,
         "Head", 0},
        {"the field ends in an entry",
         CheckReply("N", 3, Entry("Head") + Entry("First") + "0050Cut"), 3, false, "Cut", 0},
        {"the count is more than the field holds", CheckReply("N", 9, Entry("Head")), 1, false,
         "Head", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        RecordedReplies() = {r.reply};
        // A new object for each row, so lines of the row before cannot pass for those of this one.
        RequestC0209 check;
        RequestResult out;
        check.Send(out, "L-BIB", "FULL", nullptr, 0, "", "");
        EXPECT_EQ(out.error_code, r.status);
        // The line count has to be right before the last line is fetched by index, hence the
        // ASSERT.
        ASSERT_EQ(check.LineCount(), r.lines);
        EXPECT_EQ(check.Mandatory(), r.mandatory);
        if (r.last != nullptr) {
            EXPECT_STREQ(check.Line(r.lines - 1), r.last);
        }
        if (r.lines > 1 && r.lines < 100) {
            EXPECT_STREQ(check.Line(0), "Head");
        }
    }
}

TEST_F(CatalogueRequests, CheckLinesCopiedToAnotherInstance) {
    RecordedReplies() = {CheckReply("Y", 2, Entry("Head") + Entry("Row"))};
    RequestC0209 single, own;
    RequestResult out;
    single.Send(out, "L-BIB", "FULL", nullptr, 0, "", "");
    ASSERT_EQ(single.LineCount(), 2);
    // The copy takes the lines and the mandatory flag. After it the two objects go separate ways,
    // which lets the shared one be used for another check while the copy is still shown.
    own.CopyFrom(single);
    ASSERT_EQ(own.LineCount(), 2);
    EXPECT_TRUE(own.Mandatory());
    EXPECT_STREQ(own.Line(1), "Row");
    // Pointers are compared here, not texts: equal addresses would mean that the copy still reads
    // from the source's storage.
    EXPECT_NE(own.Line(1), single.Line(1)); // its own lines
    // A failed send of the copy's source leaves the copy as it was.
    single.Send(out, "L-BIB", "FULL", nullptr, 0, "", "");
    EXPECT_EQ(out.error_code, -5);
    EXPECT_STREQ(own.Line(0), "Head");
}

// A C0203 reply of a check: the count, the numbers, the texts and the record.
std::string UpdateReply(const std::string &action, const std::string &errors, int code = 0) {
    // The flat record comes last, at 5157 + 6 + 5 + 1 + 200 + 200 = 5569, the same place as in the
    // request. The error numbers are filled with blanks to 162 bytes, so a caller may pass a short
    // text such as 00.
    HeaderBytes h = Header("C0203", action);
    h.code = code;
    return h.Bytes() + Pad("FULL", 20) + Pad(errors, 162) + Pad("params", 2000) +
           Pad("0012", 720) + "000000" + "L-FIX" + "Y" + Pad("Bar", 200) + Blanks(200) +
           "000000099" "0001" "000011" "0007001  Lx";
}

TEST_F(CatalogueRequests, CheckNumbersOfAnUpdate) {
    // The count claims 45, but the field has room for 40 numbers: 2 + 40 * 4 = 162 bytes. The
    // result must stop at 40, the last being 1040, and not read on into the text behind the field.
    std::string full = "45";
    for (int i = 1; i <= 40; ++i)
        full += Digits(1000 + i, 4);
    // A count that is not a number, as in X1, is taken as 0, and the reply as a whole is still
    // accepted.
    struct Row {
        const char *what;
        std::string errors;
        int count;
        int last;
    } rows[] = {{"none", "00" + Zeros(160), 0, 0},
                {"two", "02" "2502" "0199" + Zeros(152), 2, 199},
                {"above 40", full, 40, 1040},
                {"not a number", "X1" + Zeros(160), 0, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        RecordedReplies() = {UpdateReply("UPDATE-CHK", r.errors)};
        RequestC0203 update;
        RequestResult out;
        update.Update(out, "L-BIB", true);
        ASSERT_EQ(out.error_code, 0);
        EXPECT_EQ(update.NumberCount(), r.count);
        // With no numbers there is no last one, and the index would be -1.
        if (r.count > 0) {
            EXPECT_EQ(update.Numbers()[r.count - 1], r.last);
        }
        EXPECT_STREQ(update.Replacements(), "params");
        EXPECT_STREQ(update.Positions(), "0012");
        EXPECT_STREQ(update.CheckType(), "FULL");
        EXPECT_STREQ(update.BarText(), "Bar");
        EXPECT_TRUE(update.LastCatalogued());
        EXPECT_EQ(update.Flat().doc_number, 99);
        EXPECT_EQ(update.Flat().doc_dlen, 11);
        // The length is given because the data is not a terminated text; 0007001  Lx has the 11
        // bytes that doc_dlen reports.
        EXPECT_EQ(std::string(update.Flat().doc_data, 11), "0007001  Lx");
        // The reply does carry L-FIX in this field; the action decides whether it is kept.
        EXPECT_STREQ(update.FixLibrary(), ""); // FIX only
    }
    // An unchecked UPDATE keeps its own reply's numbers, not the check's before: none when it
    // stored, the messages when Server stored nothing.
    {
        RecordedReplies() = {UpdateReply("UPDATE-CHK", "02" "2502" "0199"),
                             UpdateReply("UPDATE", "00" + Zeros(160)),
                             UpdateReply("UPDATE", "01" "0141" + Zeros(156))};
        // The same object makes all three calls, so numbers left over from the check would show in
        // the two updates. The count goes from 2 to 0 and then to 1: each reply replaces the
        // numbers and adds nothing to those before.
        RequestC0203 update;
        RequestResult out;
        update.Update(out, "L-BIB", true);
        ASSERT_EQ(update.NumberCount(), 2);
        update.Update(out, "L-BIB", false);
        EXPECT_EQ(update.NumberCount(), 0);
        update.Update(out, "L-BIB", false);
        ASSERT_EQ(update.NumberCount(), 1);
        EXPECT_EQ(update.Numbers()[0], 141);
    }
    // FIX keeps the fix library; a server message takes nothing.
    RecordedReplies() = {UpdateReply("FIX  ABC", "00"), UpdateReply("CHECK", "01" "0100", 12)};
    // In the second reply the body holds the number 0100, but the header has code 12. The code
    // decides, so the number is not taken and the count stays 0.
    RequestC0203 update;
    RequestResult out;
    update.Fix(out, "L-BIB", "ABC");
    EXPECT_STREQ(update.FixLibrary(), "L-FIX");
    update.Check(out, "L-BIB");
    EXPECT_EQ(out.error_code, 12);
    EXPECT_EQ(update.NumberCount(), 0);
}

// The count promises five lines and the list ends after two. The zero length stops the reading,
// and B behind it must not turn up as a line.
TEST_F(CatalogueRequests, BrowseListStopsAtAZeroLength) {
    std::string reply = HeaderOf("C0208", "TEXT") + Blanks(20) + "N" + Blanks(30) + "000000" +
                        " " + "TIT  " + Blanks(2500) + "0115" + Blanks(2000) + "0005" +
                        Pad("000000001", 2000) + Blanks(2000) + Entry("Head") + Entry("A") +
                        "0000" + Entry("B");
    RecordedReplies() = {reply};
    RequestC0208 browse;
    RequestResult out;
    browse.Text(out, "L-BIB", "TIT", ' ', "", "");
    EXPECT_EQ(out.error_code, 0);
    EXPECT_EQ(browse.LineCount(), 2);
    EXPECT_STREQ(browse.Line(1), "A");
    EXPECT_TRUE(browse.HasBackKey());
    // The forward key in the reply is all blanks, which means that there is no further page in
    // that direction.
    EXPECT_FALSE(browse.HasForwardKey());
}

// A C0215 reply: the header's status, the counters and the lines.
std::string ItemsReply(int code, int current, int first, int count, int total,
                       const std::string &lines) {
    // The record number 11, the sequence 4 and the sort type repeat what the tests pass to
    // SetParams; only the four counters differ between the cases. The line count has 4 digits, the
    // other counters 6.
    HeaderBytes h = Header("C0215", "");
    h.code = code;
    return h.Bytes() + Digits(11, 9) + "000004" + Pad("CALL", 20) + Digits(current, 6) +
           Digits(first, 6) + Digits(count, 4) + Digits(total, 6) + lines;
}

// Follows one page request through its outcomes. Codes 91 and 92 are not zero, yet their lines are
// taken as with 0, while code 12 leaves the list empty.
TEST_F(CatalogueRequests, ItemListPages) {
    std::string rows;
    for (int i = 1; i <= 60; ++i)
        rows += Entry("Item " + std::to_string(i));
    struct Row {
        const char *what;
        std::string reply;
        // The first line and the count are what is asked for; the number of lines below is what
        // the object may hold afterwards. They differ in the case of 60 rows, where 50 are kept.
        int first, count;
        int lines;
        bool taken;
    } cases[] = {
        {"count 0", ItemsReply(0, 3, 0, 0, 12, Entry("Head")), 0, 0, 0, true},
        {"a page", ItemsReply(0, 3, 1, 2, 12, Entry("Head") + Entry("Item 1") + Entry("Item 2")),
         1, 2, 2, true},
        {"soft code 91", ItemsReply(91, 3, 1, 1, 12, Entry("Head") + Entry("Item 1")), 1, 1, 1,
         true},
        {"soft code 92", ItemsReply(92, 3, 1, 1, 12, Entry("Head") + Entry("Item 1")), 1, 1, 1,
         true},
        {"past the room", ItemsReply(0, 3, 1, 60, 60, Entry("Head") + rows), 1, 60, 50, true},
        {"a message", ItemsReply(12, 3, 1, 1, 12, Entry("Head") + Entry("Item 1")), 1, 1, 0,
         false},
    };
    for (const Row &c : cases) {
        SCOPED_TRACE(c.what);
        RecordedReplies() = {c.reply};
        // The object is new in each case, so the null heading expected after a message means that
        // nothing was taken and not that something was cleared.
        RequestC0215 items;
        items.SetParams("L-BIB", "CALL", 11, 4);
        RequestResult out;
        items.ClearParams(out, c.first, c.count);
        // The heading is kept apart in first_line and is not counted. A request for 0 lines
        // therefore gives a heading and a line count of 0.
        EXPECT_EQ(items.line_count, c.lines);
        if (!c.taken) {
            EXPECT_EQ(items.first_line, nullptr);
            EXPECT_EQ(items.second_count, 0);
            continue;
        }
        ASSERT_NE(items.first_line, nullptr);
        EXPECT_STREQ(items.first_line, "Head");
        // This is the total from the reply, not the number of lines kept: 12 for a page of two
        // lines, and 60 although 50 are held.
        EXPECT_EQ(items.second_count, c.count == 60 ? 60 : 12);
        EXPECT_EQ(items.current_line, 3);
        if (c.lines > 0) {
            // As the heading is not among the lines, index 0 is Item 1 and the last index of 50
            // lines is Item 50.
            EXPECT_STREQ(items.lines[c.lines - 1], ("Item " + std::to_string(c.lines)).c_str());
        }
    }
    // The list box's fetch reaches the same operation.
    RecordedReplies() = {ItemsReply(0, 1, 1, 1, 1, Entry("Head") + Entry("Item 1"))};
    RequestC0215 items;
    // The call goes through the base class, as from a list box that does not know which request
    // fills it.
    RequestWithParams &source = items;
    RequestResult out;
    source.FetchRows(out, 1, 1);
    EXPECT_EQ(items.line_count, 1);
}

// Three numbers compete here: 2 lines asked for, 3 in the reply's count and 4 entries behind the
// heading. The number asked for wins, so O3 and O4 are left out.
TEST_F(CatalogueRequests, OwnerListTakesTheLinesAskedFor) {
    HeaderBytes h = Header("C0218", "");
    std::string reply = h.Bytes() + Digits(12, 9) + "000002" + "YN" + "000001" + "0003" +
                        "000007" + Entry("Head") + Entry("O1") + Entry("O2") + Entry("O3") +
                        Entry("O4");
    RecordedReplies() = {reply};
    RequestC0218 owners;
    owners.SetParams("L-BIB", 12);
    RequestResult out;
    owners.ClearParams(out, 1, 2);
    EXPECT_EQ(owners.line_count, 2);
    EXPECT_STREQ(owners.first_line, "Head");
    EXPECT_STREQ(owners.lines[1], "O2");
    // The total and the current line are read from the record's message, which shows that the
    // whole reply was unpacked even though two lines were taken.
    EXPECT_EQ(owners.Record().Msg().total_lines, 7);
    EXPECT_EQ(owners.Record().Msg().current_line, 2);
    EXPECT_STREQ(owners.Record().Msg().add_enabled, "Y");
    EXPECT_STREQ(owners.Record().Msg().delete_enabled, "N");
}

TEST_F(CatalogueRequests, HoldingsCodesUpToTheFirstEmptyAndAtMost200) {
    // The list has 500 places of 5 bytes, blank after the codes in use. Its size does not change,
    // so the library, number and flag behind it stay at the same offsets however many codes there
    // are.
    auto reply = [](int codes) {
        std::string list;
        for (int i = 0; i < 500; ++i)
            list += i < codes ? "H" + Digits(i, 4) : Blanks(5);
        HeaderBytes h = Header("C0207", "");
        h.message = "PARM1=x";
        return h.Bytes() + Digits(42, 9) + list + "L-BIB" + Digits(43, 9) + "Y";
    };
    // A full list of 500 codes gives 200. The row with exactly 200 makes sure that the limit
    // itself is still reached.
    struct Row {
        int codes, kept;
    } rows[] = {{0, 0}, {3, 3}, {200, 200}, {500, 200}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.codes);
        RecordedReplies() = {reply(r.codes)};
        RequestC0207 libraries;
        RequestResult out;
        libraries.Send(out, "L-BIB", 42);
        ASSERT_EQ(out.error_code, 0);
        EXPECT_EQ(libraries.CodeCount(), r.kept);
        if (r.kept > 0) {
            // The codes carry their index, so the last one kept shows that they were taken in
            // order from the start: with 500 codes it is H0199.
            EXPECT_STREQ(libraries.Code(r.kept - 1), ("H" + Digits(r.kept - 1, 4)).c_str());
        }
        // These stand behind the list and must be read in all rows, also when the codes stopped at
        // the first place or ran past the limit.
        EXPECT_STREQ(libraries.BibLibrary(), "L-BIB");
        EXPECT_EQ(libraries.RecordNumber(), 43);
        EXPECT_TRUE(libraries.SelectCurrent());
        EXPECT_STREQ(out.message_text, "PARM1=x"); // C0207 passes the message text
    }
}

// C1002 keeps its record between sends: the twenty fields of the last reply go out again, only
// the record number, the three digits and the header change.
TEST_F(CatalogueRequests, WebAddressSendsThePreviousReplyAgain) {
    HeaderBytes h = Header("C1002", "PUT");
    // The first and the twentieth field are filled, 50 + 900 + 50 = 1000 bytes, so the comparison
    // covers both ends of the block.
    std::string fields = Pad("first", 50) + Blanks(900) + Pad("twentieth", 50);
    RecordedReplies() = {h.Bytes() + Digits(11, 9) + "000000" + "999" + fields +
                         Pad("http://opac.example/11", 1000)};
    // Both sends must go through one object, since the record it keeps is what is being tested.
    RequestC1002 address;
    RequestResult out;
    address.Send(out, "L-BIB", 11, 999);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(address.Url(), "http://opac.example/11");
    address.Send(out, "L-BIB", 12, 5);
    const std::string &sent = SentRequests().back();
    // The 18 bytes are the record number (9), the unchanged zeros (6) and the new number, 5
    // written as 005.
    EXPECT_EQ(sent.substr(2255, 18), Digits(12, 9) + "000000" + "005");
    EXPECT_EQ(sent.substr(2273, 1000), fields);
    // The address went into the record with the first reply and so travels back to the server too,
    // at 2273 + 1000 = 3273.
    EXPECT_EQ(sent.substr(3273, 1000), Pad("http://opac.example/11", 1000));
    EXPECT_EQ(sent.substr(48, 6), "000000"); // the previous reply's message is not sent back
    // The failed call kept the address.
    EXPECT_EQ(out.error_code, -5);
    EXPECT_STREQ(address.Url(), "http://opac.example/11");
}

// The two steps of an insertion bring back different halves of the record: first the list of
// candidates with an empty flat record, then the record with a blank list.
TEST_F(CatalogueRequests, RemoteCatalogueStepsAndPrintFile) {
    HeaderBytes h = Header("C0214", "INSERT");
    // These 29 bytes end at 2284, where the two-digit mode of each reply follows.
    std::string body = Pad("REMOTE", 20) + Digits(11, 9);
    RecordedReplies() = {
        h.Bytes() + body + "01" + " " + Pad("candidate list", 50000) + Zeros(19),
        h.Bytes() + body + "02" + " " + Blanks(50000) + "000000077" "0001" "000011" "0007001  Ly"};
    // The list has to outlive the second step, so both calls go through this object. The reply to
    // the insertion has 50000 blanks in the list's place and must not wipe out the text taken
    // before.
    RequestC0214 remote;
    RequestResult out;
    remote.InsertList(out, "L-BIB", "REMOTE", 11);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(remote.ListText(), "candidate list");
    remote.Insert(out, "L-BIB", "REMOTE", 11);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(remote.Flat().doc_number, 77);
    EXPECT_EQ(std::string(remote.Flat().doc_data, 11), "0007001  Ly");
    EXPECT_STREQ(remote.ListText(), "candidate list");

    RecordedReplies() = {HeaderOf("C0204", "") + "07" + Pad("../run/tmp/print.1", 100)};
    // The name of the print file comes back behind the two digits of the print number, at 2257.
    RequestC0204 print;
    print.Print(out, "L-BIB", "P,001,SAVE", {});
    EXPECT_STREQ(print.PrintFile(), "../run/tmp/print.1");
    // The one recorded reply is used up by the first call, so this one fails and must not clear
    // the name.
    print.Print(out, "L-BIB", "P,001,SAVE", {}); // no reply: the file name stays
    EXPECT_EQ(out.error_code, -5);
    EXPECT_STREQ(print.PrintFile(), "../run/tmp/print.1");
}

} // namespace
