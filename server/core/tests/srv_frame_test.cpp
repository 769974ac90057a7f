// Frame head, request envelope, error reply and the decode and encode of bodies.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/core/srv.h"
#include "server/core/srv_frame.h"
#include "server/foundation/ifc.h"

namespace {

// A head is 12 characters: the version padded with blanks to 6, then the body length as 6 digits.
// "5.0   002355" gives "5.0" and 2355. 200000 is the largest length accepted.
TEST(SrvFrame, HeadParsing) {
    struct Row {
        const char *head;
        int result;
        const char *version;
        int32_t length;
    } rows[] = {
        {"5.0   002355", 0, "5.0", 2355},
        {"no_ver000010", 0, "no_ver", 10},
        {"5.0   200000", 0, "5.0", 200000},
        {"5.0   200001", -1, "5.0", 200001}, // above the buffer
        {"5.0   999999", -1, "5.0", 999999},
        {"5.0   00 123", -1, "5.0", 0}, // not six digits
        {"5.0   -00001", -1, "5.0", 0},
        {"      000000", 0, "", 0},
    };
    for (const Row &row : rows) {
        char version[SRV_VERSION_MAX + 1];
        // No head in the table yields -5, so a length that was not stored is noticed in the rows
        // that succeed.
        int32_t length = -5;
        EXPECT_EQ(SRV_ParseFrameHead(row.head, version, length), row.result) << row.head;
        // Checked for refused heads too: the version has to be delivered even when the length is
        // bad.
        EXPECT_STREQ(version, row.version) << row.head;
        if (row.result == 0) {
            EXPECT_EQ(length, row.length) << row.head;
        }
    }
}

// The slot points into the caller's string and owns nothing. The string must outlive the slot and
// must not be resized meanwhile; the non-const reference also keeps temporaries out.
ConnectionSlot slotWith(std::string &payload) {
    ConnectionSlot slot;
    std::memset(&slot, 0, sizeof slot);
    slot.slot_number = 1;
    slot.buffer = payload.data();
    slot.length = static_cast<int32_t>(payload.size());
    return slot;
}

// Pads or cuts the text to the 100 characters of the envelope and adds the 10 character service
// field that opens the message header, 110 in all.
std::string envelope(const std::string &text) {
    std::string e = text;
    e.resize(100, ' ');
    return e + "C0101     ";
}

// In these rows the session id is what follows the last ';' and the application id is what stands
// between the last two. That is why CAT is found behind four other fields and WWW behind one.
TEST(SrvFrame, EnvelopeTable) {
    std::string session20 = "ABCDEFGHIJ0123456789";
    struct Row {
        std::string payload;
        const char *application;
        const char *session;
        // Null unless the session id has its full 20 characters: the 19 character one is stored in
        // the slot but not reported.
        const char *reportedSession; // SRV_GetSessionId
    } rows[] = {
        {envelope("192168001010jdoe;ST01;default;0f8fad5b-d9cb-469f-a165-70867728950e;CAT;"), "CAT",
         "", nullptr},
        {envelope("libhost             ;WWW;" + session20), "WWW", session20.c_str(),
         session20.c_str()},
        {envelope("libhost             ;WWW;" + session20.substr(1)), "WWW", "BCDEFGHIJ0123456789",
         nullptr},
        {envelope("libhost             ;WAD;"), "WAD", "", nullptr},
        {envelope("libhost             ;Z39;"), "Z39", "", nullptr},
        // A session field longer than 20 characters is cut to 20.
        {envelope("h;WWW;" + session20 + "XYZ"), "WWW", session20.c_str(), session20.c_str()},
        // Only one ';': the session id is read, the application id stays.
        {envelope("abc;def"), "OLD", "def", nullptr},
        // No ';' at all: both stay.
        {envelope("no separator here"), "OLD", "OLDSESSION", nullptr},
        // Too short for an envelope: both stay.
        {std::string("x;CAT;"), "OLD", "OLDSESSION", nullptr},
    };
    for (Row &row : rows) {
        ConnectionSlot slot = slotWith(row.payload);
        // Values preset in both fields tell a field that was left alone from one that was cleared
        // or rewritten.
        std::strcpy(slot.application_id, "OLD");
        std::strcpy(slot.session_id, "OLDSESSION");
        SRV_ReadEnvelope(&slot);
        EXPECT_STREQ(slot.application_id, row.application) << row.payload.substr(0, 100);
        EXPECT_STREQ(slot.session_id, row.session) << row.payload.substr(0, 100);
        // The two getters take no slot and answer for the one set here.
        SRV_SetCurrentSlot(&slot);
        const char *reported = SRV_GetSessionId();
        if (row.reportedSession == nullptr)
            EXPECT_EQ(reported, nullptr);
        else
            EXPECT_STREQ(reported, row.reportedSession);
        EXPECT_STREQ(SRV_GetApplication(), row.application);
        // The slot is local to this pass, so the pointer to it must be withdrawn before it goes
        // out of scope.
        SRV_SetCurrentSlot(nullptr);
    }
    EXPECT_EQ(SRV_GetApplication(), nullptr);
    EXPECT_EQ(SRV_GetSessionId(), nullptr);
}

TEST(SrvFrame, ErrorReplyKeepsEnvelopeAndIdentity) {
    // The filler makes each byte that the reply does not write recognisable afterwards.
    std::vector<char> buffer(SRV_BUFSIZE, 'Q');
    std::string request = envelope("host;SIP;");
    request += "CHECK     LIB  ENGADMIN     secret    ";
    std::memcpy(buffer.data(), request.data(), request.size());
    ConnectionSlot slot;
    std::memset(&slot, 0, sizeof slot);
    slot.buffer = buffer.data();
    slot.length = static_cast<int32_t>(request.size());
    SRV_ErrorReply(&slot, "21.12.2026 10:00:00 Server [1] does not support client version '4.9'\n");
    // 100 characters of envelope plus 2255 of message header. This replaces the length of the
    // request, which was much shorter.
    ASSERT_EQ(slot.length, 2355);
    EXPECT_EQ(std::string(buffer.data(), 100), request.substr(0, 100));
    MessageHeader header;
    IFC_IniHdr(&header);
    int32_t unread = 2255;
    const char *cursor = buffer.data() + 100;
    IFC_ClientGetHdr(unread, cursor, &header);
    EXPECT_STREQ(header.service, "C0101");
    // The name comes from the request, so the reply has to pick it up before the new header
    // overwrites the same bytes.
    EXPECT_STREQ(header.user_name, "ADMIN");
    EXPECT_EQ(header.error_code, 9);
    EXPECT_NE(std::strstr(header.error_text, "does not support client version '4.9'"), nullptr);
    // Nothing stale of the buffer shows through: the header was written in all its widths.
    EXPECT_EQ(std::string(buffer.data() + 100 + 2255, 1), "Q");
    // This works because neither the request nor the error text contains a capital Q.
    EXPECT_EQ(std::memchr(buffer.data() + 100, 'Q', 2255), nullptr);
}

TEST(SrvFrame, BodiesRoundTripAndGarbageIsRefused) {
    // The extra room is needed because an encoded body can be longer than its payload.
    std::vector<char> work(SRV_BUFSIZE + SRV_BUFROOM), body(SRV_BUFSIZE + SRV_BUFROOM),
        payload(SRV_BUFSIZE + SRV_BUFROOM);
    // 110 + 3000 + 11 = 3121 characters. The long run of blanks and the digits near the end must
    // come back unchanged.
    std::string message = envelope("host;BAT;") + std::string(3000, ' ') + "00000000END";
    for (int mode : {0, 1, 2}) {
        int32_t raw = 0;
        int32_t n = SRV_EncodeBody(message.data(), static_cast<int32_t>(message.size()), mode,
                                   "abc", work.data(), body.data(), raw);
        ASSERT_GT(n, 0) << mode;
        int32_t back =
            SRV_DecodeBody(body.data(), n, mode, "abc", work.data(), payload.data(), raw);
        // Stops here on a mismatch, as a negative result cast to size_t below would ask for an
        // enormous string.
        ASSERT_EQ(back, static_cast<int32_t>(message.size())) << mode;
        EXPECT_EQ(std::string(payload.data(), static_cast<size_t>(back)), message);
    }
    // The largest payload still fits its frame in every mode.
    std::string largest(SRV_BUFSIZE, 'x');
    for (int mode : {0, 1, 2}) {
        int32_t raw = 0;
        EXPECT_GT(
            SRV_EncodeBody(largest.data(), SRV_BUFSIZE, mode, "abc", work.data(), body.data(), raw),
            0);
    }
    struct Row {
        std::string body;
        int mode;
    } rows[] = {
        {"abcdefghijkl", 0},
        {"999999xxxxxx", 0}, // claims more than was sent
        {"000010" + std::string(50, 'a'), 1},
        {"00000100" + std::string(7, 'a'), 2},
        {"99999999" + std::string(8, 'a'), 2},
        {"12", 1},
    };
    // The result has to be negative; 0 would count as an accepted empty body.
    for (const Row &row : rows) {
        int32_t raw = 0;
        EXPECT_LT(SRV_DecodeBody(row.body.data(), static_cast<int32_t>(row.body.size()), row.mode,
                                 "abc", work.data(), payload.data(), raw),
                  0)
            << row.body;
    }
}

// A positive result is the size of the whole frame with its 12 character head, so a length of 3
// gives 15 and a length of 0 gives 12. Bytes behind the frame do not change it.
TEST(SrvFrame, IncrementalReaderScan) {
    struct Row {
        std::string bytes;
        int32_t result;
    } rows[] = {
        {"", SRV_FRAME_PARTIAL},
        {"5.0   0", SRV_FRAME_PARTIAL},
        {"5.0   00x", SRV_FRAME_BAD}, // known bad before the head is complete
        {"5.0   000003ab", SRV_FRAME_PARTIAL},
        {"5.0   000003abc", 15},
        {"5.0   000003abcNEXT", 15}, // what follows is the next frame
        {"5.0   000000", 12},
        {"5.0   200001", SRV_FRAME_BAD},
        {"5.0   -00001", SRV_FRAME_BAD},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(SRV_FrameScan(row.bytes.data(), static_cast<int32_t>(row.bytes.size())),
                  row.result)
            << row.bytes;
    }
}

// The frames take 15, 70012 and 13 bytes, 85040 together. Pieces of 1 and 5 split the heads, 4096
// spreads the large body over many reads, and the full size delivers all three frames at once.
TEST(SrvFrame, IncrementalReaderGathersFramesFromPieces) {
    std::string big(70000, 'x');
    std::string stream = "5.0   000003abc" + std::string("5.0   070000") + big + "5.1   000001z";
    for (size_t piece : {size_t{1}, size_t{5}, size_t{13}, size_t{4096}, stream.size()}) {
        SCOPED_TRACE(piece);
        SrvInput input;
        std::vector<std::string> frames;
        for (size_t at = 0; at < stream.size(); at += piece) {
            int32_t n = static_cast<int32_t>(std::min(piece, stream.size() - at));
            // The order is fixed: ask for room, copy, then report the count. Room is asked for
            // anew with each piece instead of keeping an earlier pointer.
            std::memcpy(input.space(n), stream.data() + at, static_cast<size_t>(n));
            input.added(n);
            int32_t whole;
            // One piece can complete several frames, so this drains until none is whole. It relies
            // on the partial and bad markers not being positive.
            while ((whole = input.frame()) > 0) {
                // The frame is copied out before consume gives up its bytes.
                frames.emplace_back(input.data(), static_cast<size_t>(whole));
                input.consume(whole);
            }
            ASSERT_NE(whole, SRV_FRAME_BAD);
        }
        // Must stop the test on a wrong count, since the lines below index three elements.
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[0], "5.0   000003abc");
        EXPECT_EQ(frames[1], "5.0   070000" + big);
        EXPECT_EQ(frames[2], "5.1   000001z");
        EXPECT_EQ(input.size(), 0);
    }
}

} // namespace
