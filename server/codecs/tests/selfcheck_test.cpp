// Self-check codecs: golden round trips of every code on both sides, texts that are UTF-8 on
// the wire and Latin-1 in memory on both sides, fixed lists, capped reads and traces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/selfcheck.h"
#include "server/codecs/tests/round_trip.h"

using codec_test::N;
using codec_test::Rep;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;

namespace {

// The side flag passed to the put and get calls. In a trip::Case it names the side that writes, so
// kKiosk marks a request and kServer a reply, and the other side does the reading.
constexpr int kKiosk = 1;
constexpr int kServer = 0;

// Values as they stand in memory, one byte per accented letter. The patron_id is 7 bytes here but
// 8 in C1301RequestBody, because the o-umlaut takes two bytes on the wire. The list is both the
// input of the writer and the expected result of the reader, so a value changed here must change
// in the body too. The two leading blanks of patron_status belong to the value and have to survive
// the read.
const std::vector<trip::Field> kC1301Request = {
    {"patron_number", "0"},         {"patron_id", "J\xf6rg-01"}, {"patron_password", "p\xe4ss"},
    {"block_message", "Card lost"}, {"start_item", "1"},         {"item_count", "5"},
    {"currency_type", "EUR"},       {"patron_status", "  Y"},
};

// The sharp s is written in octal (\337) where an e follows it. A hex escape takes in as many hex
// digits as it finds, so \xdfe would be read as one oversized character. The bodies use \237 after
// \xc3 for the same reason.
const std::vector<trip::Field> kC1301Reply = {
    {"patron_number", "4711"},
    {"patron_id", "J\xf6rg-01"},
    {"patron_password", "p\xe4ss"},
    {"block_message", "Card lost"},
    {"start_item", "1"},
    {"item_count", "2"},
    {"patron_name", "M\xfcller, J\xf6rg"},
    {"currency_type", "EUR"},
    {"patron_status", "  Y"},
    {"fee_limit", "100.00"},
    {"fee_amount", "12.50"},
    {"home_address", "Hauptstra\337e 1"},
    {"screen_message", "Gr\xfc\337e"},
    {"email_address", "j@example.org"},
    {"home_phone", "555-0100"},
    {"hold_items_count", "1"},
    {"overdue_items_count", "2"},
    {"charged_items_count", "3"},
    {"fine_items_count", "4"},
    {"recall_items_count", "5"},
    {"unavailable_holds_count", "6"},
    {"hold_items_limit", "7"},
    {"charged_items_limit", "20"},
    {"item_lines", "0012Book one  0012Book two"},
};

// The request carries the reply's fixed rows too, as blanks and zeros, so both directions have the
// same 1136 characters: 257 up to patron_name, 200 for it, 37 up to the fee rows' end, 610 for the
// address, message, mail and phone texts and 8 times 4 for the counters.
// ServerNeverReadsTheReplyRows uses the same total.
std::string C1301RequestBody() {
    return N(0, 9) + T("J\xc3\xb6rg-01", 20) + T("p\xc3\xa4ss", 20) + T("Card lost", 200) +
           N(1, 4) + N(5, 4) + T("", 200) + "EUR" + T("  Y", 14) + T("", 10) + T("", 10) +
           T("", 255) + T("", 255) + T("", 50) + T("", 50) + Rep(N(0, 4), 8);
}

// The same 1136 fixed characters as the request, now filled, then the item lines at their used
// length without padding. The widths count bytes after conversion, so a text with umlauts is
// followed by fewer blanks than its character count suggests.
std::string C1301ReplyBody() {
    return N(4711, 9) + T("J\xc3\xb6rg-01", 20) + T("p\xc3\xa4ss", 20) + T("Card lost", 200) +
           N(1, 4) + N(2, 4) + T("M\xc3\xbcller, J\xc3\xb6rg", 200) + "EUR" + T("  Y", 14) +
           T("100.00", 10) + T("12.50", 10) + T("Hauptstra\xc3\237e 1", 255) +
           T("Gr\xc3\xbc\xc3\237e", 255) + T("j@example.org", 50) + T("555-0100", 50) + N(1, 4) +
           N(2, 4) + N(3, 4) + N(4, 4) + N(5, 4) + N(6, 4) + N(7, 4) + N(20, 4) +
           "0012Book one  0012Book two";
}

// A date value is 18 characters: eight digits, four blanks and six digits. It fills its field
// exactly, so the inner blanks are data and not padding.
const std::vector<trip::Field> kC1302Request = {
    {"patron_id", "P-1"},
    {"item_id", "BC-\xe9t\xe9"},
    {"no_block", "Y"},
    {"renewal_policy", "N"},
    {"transaction_date", "20261221    083000"},
    {"nb_due_date", "20270121    235959"},
    {"patron_password", "1234"},
    {"current_location", "Caf\xe9"},
    {"cancel", "N"},
};

// Fields that the request set and this list leaves out, such as renewal_policy, current_location
// and cancel, are expected as blanks in C1302ReplyBody. A reply built from this list does not echo
// them.
const std::vector<trip::Field> kC1302Reply = {
    {"patron_number", "4711"},
    {"item_number", "10"},
    {"title_number", "1234"},
    {"patron_id", "P-1"},
    {"item_id", "BC-\xe9t\xe9"},
    {"no_block", "Y"},
    {"patron_password", "1234"},
    {"ok", "1"},
    {"renewal_ok", "N"},
    {"magnetic_media", "U"},
    {"desensitize", "Y"},
    {"title", "Les Mis\xe9rables"},
    {"permanent_location", "Stra\337e"},
    {"due_date", "20270121    235959"},
    {"fee_type", "01"},
    {"currency_type", "EUR"},
    {"fee_amount", "0.50"},
    {"media_type", "001"},
    {"no_lines", "1"},
    {"info_lines", "0011Loan done"},
};

// The rows add up to 474 characters and stop before no_lines, which a request does not send. The
// blank after the two flags is a row of its own; leaving it out would shift both dates by one
// character.
std::string C1302RequestBody() {
    return N(0, 9) + N(0, 9) + N(0, 9) + T("P-1", 20) + T("BC-\xc3\xa9t\xc3\xa9", 30) + "Y" + "N" +
           " " + "20261221    083000" + "20270121    235959" + T("", 18) + T("1234", 20) +
           T("Caf\xc3\xa9", 10) + "N" + Rep(" ", 6) + T("", 255) + T("", 10) + T("", 20) +
           T("", 2) + T("", 3) + T("", 10) + T("", 3);
}

// Same 474 characters as the request, then no_lines and the lines. The title starts at 171, which
// LongUtf8TextsAreCutAtTheirWidth computes again from the widths. Here due_date sits in a 20
// character row, so its 18 characters are followed by two blanks.
std::string C1302ReplyBody() {
    return N(4711, 9) + N(10, 9) + N(1234, 9) + T("P-1", 20) + T("BC-\xc3\xa9t\xc3\xa9", 30) + "Y" +
           " " + " " + T("", 18) + T("", 18) + T("", 18) + T("1234", 20) + T("", 10) + " " + "1" +
           " " + "N" + "U" + "Y" + " " + T("Les Mis\xc3\xa9rables", 255) + T("Stra\xc3\237e", 10) +
           T("20270121    235959", 20) + "01" + "EUR" + T("0.50", 10) + "001" + N(1, 4) +
           "0011Loan done";
}

// recall_date is listed with an empty value on purpose: the reader has to turn its 18 blanks back
// into an empty text. fee_type is a number in this code, so "1" travels as "01", while C1302
// carries the text "01" and returns it with its zero.
const std::vector<trip::Field> kC1303Reply = {
    {"item_number", "10"},
    {"title_number", "1234"},
    {"item_id", "BC-1"},
    {"title", "\xc4rger im B\xfcro"},
    {"current_location", "Desk"},
    {"permanent_location", "Stacks"},
    {"media_type", "001"},
    {"due_date", "20270121    235959"},
    {"recall_date", ""},
    {"hold_pickup_date", "20261224    120000"},
    {"fee_amount", "1.00"},
    {"currency_type", "EUR"},
    {"owner", "Biblioth\xe8que"},
    {"hold_queue_length", "2"},
    {"circulation_status", "4"},
    {"security_marker", "2"},
    {"fee_type", "1"},
    {"no_lines", "2"},
    {"info_lines", "0006Line 10006Line 2"},
};

// The fixed rows take 425 characters, ending with the three numbers of two digits each. The line
// count and the lines follow, and these are the part a request leaves out.
std::string C1303ReplyBody() {
    return N(10, 9) + N(1234, 9) + T("BC-1", 30) + T("\xc3\x84rger im B\xc3\xbcro", 255) +
           T("Desk", 10) + T("Stacks", 10) + "001" + T("20270121    235959", 20) + T("", 18) +
           "20261224    120000" + T("1.00", 10) + "EUR" + T("Biblioth\xc3\xa8que", 20) + N(2, 4) +
           N(4, 2) + N(2, 2) + N(1, 2) + N(2, 4) + "0006Line 10006Line 2";
}

// The three counts are plain fields and do not steer the reading of the lists.
// FixedListsOfTenThousand never sets them and still gets its lists back.
const std::vector<trip::Field> kC1304Reply = {
    {"patron_number", "4711"},        {"patron_id", "P-\xe6"},
    {"patron_password", "1234"},      {"no_lines", "1"},
    {"renewed_count", "2"},           {"unrenewed_count", "1"},
    {"info_lines", "0004info"},       {"renewed_items", "0005BC-100005BC-11"},
    {"unrenewed_items", "0005BC-12"},
};

// Also the source of the request's field list: Cases() strips the reply rows with Without(). A new
// reply field has to be added to the names removed there, or the request case would send it as
// well.
const std::vector<trip::Field> kC1305Reply = {
    {"patron_number", "4711"},
    {"item_number", "10"},
    {"title_number", "1234"},
    {"patron_id", "P-1"},
    {"item_id", "BC-1"},
    {"hold_type", "2"},
    {"transaction_date", "20261221    083000"},
    {"expiration_date", "20270101    000000"},
    {"patron_password", "1234"},
    {"pickup_location", "Fili\xe8re"},
    {"ok", "1"},
    {"available", "N"},
    {"queue_position", "003"},
    {"title", "\xa1Hola!"},
    {"no_lines", "1"},
    {"info_lines", "0009Hold made"},
};

// The fixed rows of either direction, 404 characters both times. The reply's line count and lines
// are added by the caller, since a request ends here.
std::string C1305Fixed(bool reply) {
    if (!reply)
        return N(0, 9) + N(0, 9) + N(0, 9) + T("P-1", 20) + T("BC-1", 30) + "2" +
               "20261221    083000" + T("", 18) + T("1234", 20) + T("Fili\xc3\xa8re", 10) + " " +
               " " + T("", 3) + T("", 255);
    // The pickup location has 7 characters but 8 bytes, so two blanks fill its 10. The title
    // likewise spends two bytes on the inverted exclamation mark.
    return N(4711, 9) + N(10, 9) + N(1234, 9) + T("P-1", 20) + T("BC-1", 30) + "2" +
           "20261221    083000" + "20270101    000000" + T("1234", 20) + T("Fili\xc3\xa8re", 10) +
           "1" + "N" + "003" + T("\xc2\xa1Hola!", 255);
}

// Only the request rows of a reply's field list.
std::vector<trip::Field> Without(std::vector<trip::Field> f, std::vector<std::string> names) {
    // The order of the kept fields does not change. A name that matches no field is passed over
    // silently, so a misspelt one leaves its field in the result.
    std::vector<trip::Field> r;
    for (const trip::Field &x : f) {
        bool drop = false;
        for (const std::string &n : names)
            drop = drop || x.name == n;
        if (!drop) r.push_back(x);
    }
    return r;
}

// Each entry gives the label, the codec, the writing side, the fields set before the write, the
// exact body after the header, the fields expected after the read, and the number of characters
// the reader leaves over. That last number is 0 throughout, because the Server side reads the
// blank reply rows inside the fixed part as well.
std::vector<trip::Case> Cases() {
    // The C1303 request sets no_lines and info_lines although they are reply rows. Its expected
    // body ends after 425 characters and its expected fields name item_id alone, so the case fails
    // if a Kiosk write lets old reply data out.
    return {
        // Kiosk writes the request rows in UTF-8; Server reads them into Latin-1.
        {"C1301 request", TRIP_CODEC(C1301), kKiosk, kC1301Request, C1301RequestBody(),
         kC1301Request, 0},
        // Server writes every row, its Latin-1 texts in UTF-8; Kiosk reads them back.
        {"C1301 reply", TRIP_CODEC(C1301), kServer, kC1301Reply, C1301ReplyBody(), kC1301Reply, 0},
        {"C1302 request", TRIP_CODEC(C1302), kKiosk, kC1302Request, C1302RequestBody(),
         kC1302Request, 0},
        {"C1302 reply", TRIP_CODEC(C1302), kServer, kC1302Reply, C1302ReplyBody(), kC1302Reply, 0},
        {"C1303 request",
         TRIP_CODEC(C1303),
         kKiosk,
         {{"item_id", "BC-\xe9"}, {"no_lines", "3"}, {"info_lines", "stale"}},
         N(0, 9) + N(0, 9) + T("BC-\xc3\xa9", 30) + T("", 255) + T("", 10) + T("", 10) + T("", 3) +
             T("", 20) + T("", 18) + T("", 18) + T("", 10) + T("", 3) + T("", 20) + N(0, 4) +
             N(0, 2) + N(0, 2) + N(0, 2),
         {{"item_id", "BC-\xe9"}},
         0},
        {"C1303 reply", TRIP_CODEC(C1303), kServer, kC1303Reply, C1303ReplyBody(), kC1303Reply, 0},
        {"C1304 request",
         TRIP_CODEC(C1304),
         kKiosk,
         {{"patron_number", "0"}, {"patron_id", "P-\xe6"}, {"patron_password", "1234"}},
         N(0, 9) + T("P-\xc3\xa6", 20) + T("1234", 20),
         {{"patron_id", "P-\xe6"}, {"patron_password", "1234"}},
         0},
        // Two lists in 10000 characters each, the last at its used length.
        {"C1304 reply", TRIP_CODEC(C1304), kServer, kC1304Reply,
         N(4711, 9) + T("P-\xc3\xa6", 20) + T("1234", 20) + N(1, 4) + N(2, 4) + N(1, 4) +
             T("0004info", 10000) + T("0005BC-100005BC-11", 10000) + "0005BC-12",
         kC1304Reply, 0},
        {"C1305 request", TRIP_CODEC(C1305), kKiosk,
         Without(kC1305Reply,
                 {"patron_number", "item_number", "title_number", "expiration_date", "ok",
                  "available", "queue_position", "title", "no_lines", "info_lines"}),
         C1305Fixed(false),
         Without(kC1305Reply,
                 {"patron_number", "item_number", "title_number", "expiration_date", "ok",
                  "available", "queue_position", "title", "no_lines", "info_lines"}),
         0},
        {"C1305 reply", TRIP_CODEC(C1305), kServer, kC1305Reply,
         C1305Fixed(true) + N(1, 4) + "0009Hold made", kC1305Reply, 0},
    };
}

} // namespace

TEST(SelfCheckCodecs, GoldenRoundTrips) {
    for (const trip::Case &c : Cases())
        trip::Run(c);
}

TEST(SelfCheckCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const trip::Case &c : Cases())
        trip::Cuts(c);
}

// A name crosses as UTF-8 both ways: Kiosk writes it converted, Server holds it in Latin-1
// (the store's character set, so a patron search finds it) and writes the same bytes back,
// Kiosk reads the same characters again. Bytes that begin no UTF-8 character are dropped.
TEST(C1301, NamesCrossAsUtf8AndAreLatin1OnBothSides) {
    // A null latin1 means that Kiosk's writer cannot produce the row's bytes, so the request is
    // put together by hand. The wire column is then what a peer sent, and no longer what the codec
    // is expected to write.
    struct Row {
        const char *latin1; // what Kiosk holds
        const char *wire;   // the bytes on the wire
        const char *server; // what Server holds after reading
    } rows[] = {
        {"M\xfcller", "M\xc3\xbcller", "M\xfcller"},               // six characters, seven bytes
        {"\xd8re \x80", "\xc3\x98re \xe2\x82\xac", "\xd8re \x80"}, // euro sign as 0x80
        {"plain", "plain", "plain"},
        {nullptr, "M\xfcller", "Mller"}, // a Latin-1 byte sent raw by a peer
    };
    trip::Codec c = TRIP_CODEC(C1301);
    // 257 characters of the body come before the name. With the 2255 of the header the name starts
    // at 2512 in the whole message, in the request and in the reply alike.
    size_t at = 9 + 20 + 20 + 200 + 4 + 4; // patron_name
    // Server reads every C1301 into the one request block of the code, which keeps the last
    // request until the next one is initialised.
    C1301Message *block = IFC_GetReqC1301();
    // The name the block should still hold from the row before. The first pass expects an empty
    // one, so a test that ran earlier in the same process must not have left a name there.
    std::string left;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.wire);
        std::string request;
        if (row.latin1 != nullptr) {
            trip::Msg kiosk(c);
            FillHeader(kiosk.header(), "C1301");
            std::strcpy(static_cast<C1301Message *>(kiosk.m)->patron_name, row.latin1);
            codec_test::Wire w;
            // The put call adds to n what it writes and moves p along, so both have to start at
            // the buffer's beginning. w.text(n) then returns just the written part.
            int32_t n = 0;
            char *p = w.begin();
            IFC_PutC1301(n, p, static_cast<C1301Message *>(kiosk.m), kKiosk);
            request = w.text(n);
            // T pads by bytes: the name with the u-umlaut is 7 bytes on the wire and is followed
            // by 193 blanks. The row with the euro sign has 5 characters in memory and 8 bytes
            // here.
            EXPECT_EQ(request.substr(2255 + at, 200), T(row.wire, 200));
        } else {
            // Zeros fill the 257 characters before the name, so number rows see valid digits. The
            // request stops right after patron_name, which also makes the read deal with missing
            // rows.
            request = HeaderWire("C1301") + std::string(at, '0') + T(row.wire, 200);
        }

        C1301Message *srv = IFC_GetReqC1301();
        EXPECT_EQ(srv, block);
        // Checked before the clear, which would wipe the evidence. Fetching the block must not
        // empty it, and after IFC_IniC1301 the old name must be gone, or it could pass for the
        // result of the read below.
        EXPECT_EQ(std::string(srv->patron_name), left);
        IFC_IniC1301(srv);
        EXPECT_STREQ(srv->patron_name, "");
        trip::Read(c, request, srv, kServer);
        EXPECT_STREQ(srv->patron_name, row.server);

        codec_test::Wire w;
        int32_t n = 0;
        char *p = w.begin();
        IFC_PutC1301(n, p, srv, kServer);
        std::string reply = w.text(n);
        // A dropped byte cannot come back: the row sent with a raw \xfc returns as "Mller", while
        // the other rows return the bytes they came with.
        EXPECT_EQ(reply.substr(2255 + at, 200), T(row.latin1 ? row.wire : "Mller", 200));

        trip::Msg back(c);
        trip::Read(c, reply, back.m, kKiosk);
        EXPECT_STREQ(static_cast<C1301Message *>(back.m)->patron_name, row.server);
        MEM_DataFree(&srv->item_lines);
        left = row.server;
    }
}

// Server's message for the machine leaves in UTF-8 too, so Kiosk's UTF-8 header read keeps its
// accented letters; Kiosk's own header goes out as it stands.
TEST(SelfCheckCodecs, ServerMessageTextsReachKioskIntact) {
    trip::Codec c = TRIP_CODEC(C1302);
    C1302Message *srv = IFC_GetReqC1302();
    IFC_IniC1302(srv);
    // The header is filled after the clear, since the clear would empty it again.
    FillHeader(&srv->header, "C1302");
    std::strcpy(srv->header.error_text, "Exemplar gesperrt: Geb\xfchr offen");
    std::strcpy(srv->header.message_text, "PARM1=\"Stra\337e\"");
    codec_test::Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC1302(n, p, srv, kServer);
    std::string reply = w.text(n);
    // The 2255 characters of the header end with these two texts: error_text at 55 with 200
    // characters, message_text at 255 with 2000. One umlaut takes two bytes, so the padding is one
    // blank shorter than in memory.
    EXPECT_EQ(reply.substr(55, 200), T("Exemplar gesperrt: Geb\xc3\xbchr offen", 200));
    EXPECT_EQ(reply.substr(255, 2000), T("PARM1=\"Stra\xc3\237e\"", 2000));
    // The conversion must work on the outgoing bytes and not on the message itself. Converting in
    // place would double the conversion if the same block were written again.
    EXPECT_STREQ(srv->header.error_text, "Exemplar gesperrt: Geb\xfchr offen"); // unchanged

    trip::Msg kiosk(c);
    trip::Read(c, reply, kiosk.m, kKiosk);
    auto *k = static_cast<C1302Message *>(kiosk.m);
    EXPECT_STREQ(k->header.error_text, "Exemplar gesperrt: Geb\xfchr offen");
    EXPECT_STREQ(k->header.message_text, "PARM1=\"Stra\337e\"");

    // The buffer is used a second time, so n and p go back to the start; otherwise w.text(n) would
    // return the old reply with the new message behind it.
    n = 0;
    p = w.begin();
    IFC_PutC1302(n, p, k, kKiosk);
    EXPECT_EQ(w.text(n).substr(55, 200), T("Exemplar gesperrt: Geb\xfchr offen", 200));
    MEM_DataFree(&srv->info_lines);
}

// UTF-8 longer than the field is cut at the width in bytes; what arrives reads without
// passing the field, the cut character dropped.
TEST(SelfCheckCodecs, LongUtf8TextsAreCutAtTheirWidth) {
    trip::Codec c = TRIP_CODEC(C1302);
    C1302Message *srv = IFC_GetReqC1302();
    IFC_IniC1302(srv);
    // 255 accented letters become 510 bytes for a field of 255, so the cut falls inside a
    // character: 127 whole pairs and one lone lead byte. The 20 letters of patron_id become 40
    // bytes, and their cut at 20 falls between two characters.
    std::memset(srv->title, '\xe9', 255);
    std::memset(srv->patron_id, '\xfc', 20);
    codec_test::Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC1302(n, p, srv, kServer);
    std::string reply = w.text(n);
    size_t title = 2255 + 9 + 9 + 9 + 20 + 30 + 3 + 54 + 20 + 10 + 7;
    EXPECT_EQ(reply.substr(2255 + 27, 20), Rep("\xc3\xbc", 10));
    // Compares 254 of the 255 bytes, the 127 whole pairs. The last byte is judged by its effect on
    // the read, where no 128th letter may appear.
    EXPECT_EQ(reply.substr(title, 254), Rep("\xc3\xa9", 127));
    trip::Msg kiosk(c);
    trip::Read(c, reply, kiosk.m, kKiosk);
    auto *k = static_cast<C1302Message *>(kiosk.m);
    EXPECT_EQ(std::string(k->patron_id), std::string(10, '\xfc'));
    EXPECT_EQ(std::string(k->title), std::string(127, '\xe9'));
    // permanent_location follows the title on the wire. It was sent blank, so any text in it would
    // mean that the title ran past its own row.
    EXPECT_STREQ(k->permanent_location, "");
    MEM_DataFree(&srv->info_lines);
}

// Server's read takes the request rows only, whatever follows them; any flag but 1 is
// Server's side.
TEST(SelfCheckCodecs, ServerNeverReadsTheReplyRows) {
    // The request size is the sum of the fixed rows before the line count, as built by the body
    // functions above. The count is null for C1301, which has no such field.
    struct Row {
        trip::Codec codec;
        size_t request; // characters of the request rows
        const char *count;
    } rows[] = {
        {TRIP_CODEC(C1301), 1136, nullptr},   {TRIP_CODEC(C1302), 474, "no_lines"},
        {TRIP_CODEC(C1303), 425, "no_lines"}, {TRIP_CODEC(C1304), 49, "no_lines"},
        {TRIP_CODEC(C1305), 404, "no_lines"},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.codec.code);
        // If Server read on, the first four digits would give a line count of 7. The check for "0"
        // catches that even if the number of characters left happened to agree.
        std::string tail = "0007000800090004junk";
        std::string wire = HeaderWire(row.codec.code) + std::string(row.request, '1') + tail;
        for (int flag : {0, 2}) {
            trip::Msg m(row.codec);
            EXPECT_EQ(trip::Read(row.codec, wire, m.m, flag), static_cast<int32_t>(tail.size()));
            if (row.count) {
                EXPECT_EQ(trip::Get(*row.codec.desc, m.m, row.count), "0");
            }
        }
    }
}

// Kiosk's read of the last data area stops at its maximum; C1301's reply without a list ends
// after charged_items_limit.
TEST(SelfCheckCodecs, KioskReadsDataAreasUpToTheirMaximum) {
    struct Row {
        trip::Codec codec;
        const char *area;
        // The kept maximum of the info_lines and item_lines areas is one less than the capacity
        // checked in KioskWriteClearAndTrace: 9999 of 10000 and 19999 of 20000. The
        // unrenewed_items list of C1304 is read up to the full 10000.
        size_t sent, kept;
    } rows[] = {
        {TRIP_CODEC(C1301), "item_lines", 0, 0},
        {TRIP_CODEC(C1301), "item_lines", 19999, 19999},
        {TRIP_CODEC(C1301), "item_lines", 25000, 19999},
        {TRIP_CODEC(C1302), "info_lines", 12000, 9999},
        {TRIP_CODEC(C1303), "info_lines", 9999, 9999},
        {TRIP_CODEC(C1304), "unrenewed_items", 10001, 10000},
        {TRIP_CODEC(C1305), "info_lines", 10000, 9999},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(std::string(row.codec.code) + " " + std::to_string(row.sent));
        trip::Msg srv(row.codec);
        FillHeader(srv.header(), row.codec.code);
        trip::Set(*row.codec.desc, srv.m, row.area, std::string(row.sent, 'q'));
        codec_test::Wire w;
        int32_t n = 0;
        char *p = w.begin();
        // The write does not apply the reader's limit. With 25000 characters sent, Kiosk keeps
        // 19999 and the read reports 5001 left over, which the subtraction below expects.
        row.codec.put(n, p, srv.m, kServer);
        EXPECT_EQ(trip::Get(*row.codec.desc, srv.m, row.area), ""); // released
        std::string reply = w.text(n);
        if (row.sent == 0) {
            EXPECT_EQ(reply.size(), 2255u + 1136u);
        }
        trip::Msg kiosk(row.codec);
        EXPECT_EQ(trip::Read(row.codec, reply, kiosk.m, kKiosk),
                  static_cast<int32_t>(row.sent - row.kept));
        EXPECT_EQ(trip::Get(*row.codec.desc, kiosk.m, row.area), std::string(row.kept, 'q'));
    }
}

// C1304: the first two lists always take 10000 characters each (cut when longer); empty lists
// are 20000 blanks and nothing after them.
TEST(C1304, FixedListsOfTenThousand) {
    struct Row {
        size_t info, renewed, unrenewed;
    } rows[] = {{0, 0, 0}, {10, 9999, 5}, {10000, 10000, 0}, {10001, 15000, 10000}};
    trip::Codec c = TRIP_CODEC(C1304);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.renewed);
        C1304Message *srv = IFC_GetReqC1304();
        IFC_IniC1304(srv);
        FillHeader(&srv->header, "C1304");
        // Lengths are chosen around the limit: 10000 fills a list exactly, 10001 and 15000 are
        // cut. The last list stays within 10000, so Kiosk's read has nothing left over.
        MEM_DataMove(&srv->info_lines, static_cast<uint32_t>(row.info),
                     std::string(row.info, 'i').data());
        MEM_DataMove(&srv->renewed_items, static_cast<uint32_t>(row.renewed),
                     std::string(row.renewed, 'r').data());
        MEM_DataMove(&srv->unrenewed_items, static_cast<uint32_t>(row.unrenewed),
                     std::string(row.unrenewed, 'u').data());
        codec_test::Wire w;
        int32_t n = 0;
        char *p = w.begin();
        IFC_PutC1304(n, p, srv, kServer);
        // The lists start after the header and 61 characters: 49 of request rows and three counts
        // of four digits.
        std::string body = w.text(n).substr(2255 + 61);
        size_t i = std::min<size_t>(row.info, 10000), r = std::min<size_t>(row.renewed, 10000);
        EXPECT_EQ(body, std::string(i, 'i') + std::string(10000 - i, ' ') + std::string(r, 'r') +
                            std::string(10000 - r, ' ') + std::string(row.unrenewed, 'u'));
        trip::Msg kiosk(c);
        EXPECT_EQ(trip::Read(c, w.text(n), kiosk.m, kKiosk), 0);
        auto *k = static_cast<C1304Message *>(kiosk.m);
        // No length travels with the first two lists. Ten used characters arrive as 10000 and come
        // back as 10 because the trailing blanks are not counted.
        EXPECT_EQ(k->info_lines.length, i);
        EXPECT_EQ(k->renewed_items.length, r);
        EXPECT_EQ(k->unrenewed_items.length, row.unrenewed);
    }
}

// Kiosk's write keeps its data areas for the reply; the clear sets them up with their
// capacities; the trace prints the header block only, the password masked.
TEST(SelfCheckCodecs, KioskWriteClearAndTrace) {
    struct Row {
        trip::Codec codec;
        const char *area;
        uint32_t cap;
    } rows[] = {
        {TRIP_CODEC(C1301), "item_lines", 20000}, {TRIP_CODEC(C1302), "info_lines", 10000},
        {TRIP_CODEC(C1303), "info_lines", 10000}, {TRIP_CODEC(C1304), "renewed_items", 10000},
        {TRIP_CODEC(C1305), "info_lines", 10000},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.codec.code);
        trip::Msg m(row.codec);
        trip::Loc at = trip::Find(*row.codec.desc, row.area);
        // The cast holds only while the row names a data area; the offset of a text or number row
        // would be read as a DataBuffer. No clear is called here, so the size checked next is the
        // one trip::Msg sets up.
        auto *area = reinterpret_cast<DataBuffer *>(trip::At(m.m, at.offset));
        EXPECT_EQ(area->size, row.cap);
        FillHeader(m.header(), row.codec.code);
        trip::Set(*row.codec.desc, m.m, row.area, "kept");
        codec_test::Wire w;
        int32_t n = 0;
        char *p = w.begin();
        row.codec.put(n, p, m.m, kKiosk);
        EXPECT_EQ(trip::Get(*row.codec.desc, m.m, row.area), "kept");

        std::string trace = trip::Trace(row.codec, m.m);
        EXPECT_NE(trace.find("user_password ......**********\n"), std::string::npos);
        EXPECT_NE(trace.find("message_text .......USERID=x\n"), std::string::npos);
        // Neither the area's content nor any patron field name may show up. Searching for the bare
        // word "patron" covers patron_id, patron_name and patron_password together.
        EXPECT_EQ(trace.find("kept"), std::string::npos) << trace;
        EXPECT_EQ(trace.find("patron"), std::string::npos) << trace;
    }
}
