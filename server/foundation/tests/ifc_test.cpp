// Fixed-width field codec and request header.
#include "server/foundation/ifc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/foundation/mem.h"

namespace {

// The path starts at the source tree, so the tests run from any working directory. A missing file
// reads as an empty string and shows up as a failed comparison.
std::string ReadData(const char *name) {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/server/foundation/tests/data/" + name,
                     std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A header with every field set, the one the golden files hold.
MessageHeader SampleHeader() {
    // The values here and the golden files must change together.
    MessageHeader h;
    IFC_IniHdr(&h);
    std::strcpy(h.service, "C0101");
    std::strcpy(h.action, "LOGIN");
    std::strcpy(h.library, "ABC01");
    std::strcpy(h.con_lng, "GER");
    std::strcpy(h.user_name, "SMITH");
    std::strcpy(h.user_password, "Secret42");
    h.error_code = 7;
    h.error_control_id = 123;
    std::strcpy(h.error_alpha, "E");
    std::strcpy(h.error_text, "Record locked");
    // The literal is split after \x9f because a hex escape takes as many hex digits as follow, and
    // the next letter is an e.
    std::strcpy(h.message_text, " PARM1=\"X1\" PARM2=\"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac\"");
    return h;
}

// A header whose every field holds a marker, to see which fields a reader leaves alone.
MessageHeader MarkedHeader() {
    // Marks the four fields that some of the readers leave alone; the others stay as IFC_IniHdr
    // set them.
    MessageHeader h;
    IFC_IniHdr(&h);
    std::strcpy(h.error_text, "kept");
    h.error_code = -7;
    h.error_control_id = -9;
    std::strcpy(h.message_text, "kept");
    return h;
}

TEST(IfcNumbers, ReadersTakeTheFieldAsTheTablesSay) {
    // unread is the number of message bytes left and decides before the text is looked at. Values
    // beyond 32 bits stop at the limits. In the 24-wide row the first 20 characters are all zeros,
    // so the value is 0 and "1234" stays unread.
    struct Row {
        const char *data;
        int32_t unread;
        int width;
        int32_t value;
        int32_t consumed;
    } rows[] = {
        {"  12", 4, 4, 12, 4},
        {"12ab", 4, 4, 12, 4},
        {"    ", 4, 4, 0, 4},
        {"-3", 2, 2, -3, 2},
        {"+0042", 5, 5, 42, 5},
        {"\t 7x", 4, 4, 7, 4},
        {"12", 2, 4, 0, 0},             // fewer than width unread: 0, nothing consumed
        {"1234", 3, 4, 0, 0},           // the counter, not the text, decides
        {"12\0" "99", 5, 5, 12, 5},     // a zero byte ends the number, the width is consumed
        {"000000000000000000001234", 24, 24, 0, 20}, // at most 20 characters are taken
        {"99999999999", 11, 11, INT32_MAX, 11},
        {"-99999999999", 12, 12, INT32_MIN, 12},
        {"5", 1, 0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.data);
        int32_t unread = r.unread;
        const char *cursor = r.data;
        // Starts at -1 so that the rows expecting 0 show that the reader wrote the value.
        int32_t v = -1;
        // The reader advances cursor and lowers unread itself by the same amount; a caller reads a
        // message by repeating such calls on the same two variables.
        IFC_GetInt(unread, cursor, r.width, v);
        EXPECT_EQ(v, r.value);
        EXPECT_EQ(cursor - r.data, r.consumed);
        EXPECT_EQ(unread, r.unread - r.consumed);

        unread = r.unread;
        cursor = r.data;
        IFC_GetLong(unread, cursor, r.width, v);
        EXPECT_EQ(v, r.value);
        EXPECT_EQ(cursor - r.data, r.consumed);
    }

    // A 16-bit field keeps the low 16 bits of the value.
    int32_t unread = 5;
    const char *cursor = "70000";
    int16_t s = 0;
    IFC_GetShort(unread, cursor, 5, s);
    // 70000 is 0x11170, and its low 16 bits are 0x1170 = 4464.
    EXPECT_EQ(s, static_cast<int16_t>(70000 - 65536));
    EXPECT_EQ(unread, 0);
}

TEST(IfcNumbers, WritersZeroFillAndReportWhatTheyCut) {
    // The width includes the sign, and the zeros go between sign and digits: -5 in 4 gives "-005".
    // A value too wide keeps its leading characters, so 12345 in 4 gives "1234", and IFC_OVERFLOW
    // tells the caller that the field is wrong.
    struct Row {
        int width;
        int32_t value;
        const char *written;
        int result;
    } rows[] = {
        {4, 12345, "1234", IFC_OVERFLOW},
        {4, -5, "-005", 0},
        {3, 7, "007", 0},
        {4, -1234, "-123", IFC_OVERFLOW},
        {1, 0, "0", 0},
        {2, 99, "99", 0},
        {2, 100, "10", IFC_OVERFLOW},
        {11, INT32_MIN, "-2147483648", 0},
        {10, INT32_MAX, "2147483647", 0},
        {1, -1, "-", IFC_OVERFLOW},
        {30, -42, "-00000000000000000000000000042", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.value);
        // One byte more than the field, filled with a marker, shows a write past the width.
        std::vector<char> out(static_cast<size_t>(r.width) + 1, '#');
        char *cursor = out.data();
        // Starts at 3 because the writers add to the count and do not set it.
        int32_t written = 3;
        // The overflow message goes to standard output. The capture has to be fetched before the
        // next one can begin.
        testing::internal::CaptureStdout();
        int rc = IFC_PutInt(written, cursor, r.width, r.value);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, r.result);
        EXPECT_EQ(std::string(out.data(), static_cast<size_t>(r.width)), r.written);
        EXPECT_EQ(out[static_cast<size_t>(r.width)], '#');
        EXPECT_EQ(written, 3 + r.width);
        EXPECT_EQ(cursor, out.data() + r.width);
        // A cut is logged, naming the value; a fitting value is not.
        if (r.result == IFC_OVERFLOW) {
            EXPECT_NE(log.find("does not fit a field of " + std::to_string(r.width)),
                      std::string::npos)
                << log;
        } else {
            EXPECT_EQ(log, "");
        }

        cursor = out.data();
        EXPECT_EQ(IFC_PutLong(written, cursor, r.width, r.value), r.result);
        EXPECT_EQ(std::string(out.data(), static_cast<size_t>(r.width)), r.written);
    }

    char out[8];
    char *cursor = out;
    int32_t written = 0;
    // The smallest 16-bit value needs all six characters, the sign included.
    EXPECT_EQ(IFC_PutShort(written, cursor, 6, -32768), 0);
    EXPECT_EQ(std::string(out, 6), "-32768");
}

TEST(IfcTexts, StringReadersAndWriters) {
    // Trailing blanks are padding and are removed; leading and inner ones belong to the text. Of a
    // field of 10 with 4 bytes left only those 4 are taken, and a count of 0 or below gives an
    // empty text without moving the cursor.
    struct Row {
        const char *data;
        int32_t unread;
        int width;
        const char *text;
        int32_t consumed;
    } rows[] = {
        {"ABC       XYZ", 13, 10, "ABC", 10},
        {"          ", 10, 10, "", 10},
        {"AB  ", 4, 10, "AB", 4},       // end of the message inside the field
        {"A B ", 4, 4, "A B", 4},
        {" x", 2, 2, " x", 2},          // leading blanks stay
        {"abc", 0, 3, "", 0},
        {"abc", -4, 3, "", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.data);
        // A target needs the field width plus one byte for the terminator; the widest row here is
        // 10.
        char target[16];
        std::memset(target, '#', sizeof target);
        int32_t unread = r.unread;
        const char *cursor = r.data;
        IFC_GetString(unread, cursor, r.width, target);
        EXPECT_STREQ(target, r.text);
        EXPECT_EQ(cursor - r.data, r.consumed);
        EXPECT_EQ(unread, r.unread - r.consumed);
    }

    // Control characters inside a field are copied as they stand.
    const char raw[] = {'a', '\0', '\t', 'b', ' '};
    char target[8];
    int32_t unread = 5;
    const char *cursor = raw;
    IFC_GetString(unread, cursor, 5, target);
    // memcmp is used because the text contains a zero byte. The trailing blank has become the
    // terminator at index 4.
    EXPECT_EQ(std::memcmp(target, "a\0\tb\0", 5), 0);

    // Every length of text in a wide field, blanks inside kept and the trailing ones gone,
    // whichever byte of a word the text ends on.
    for (int len = 0; len <= 40; ++len) {
        std::string field(40, ' ');
        for (int i = 0; i < len; ++i)
            field[static_cast<size_t>(i)] = i % 5 == 2 ? ' ' : static_cast<char>('a' + i % 26);
        // Works out the expected text on its own. Blanks stand at the indexes 2, 7, 12 and so on,
        // so length 3 gives "ab " and the wanted text is "ab".
        std::string want = field.substr(0, static_cast<size_t>(len));
        while (!want.empty() && want.back() == ' ')
            want.pop_back();
        // 40 characters and the terminator, for the case that no blank is trimmed.
        char wide[41];
        unread = 40;
        cursor = field.data();
        IFC_GetString(unread, cursor, 40, wide);
        EXPECT_EQ(std::string(wide), want) << len;
        EXPECT_EQ(unread, 0);
        // Behind the terminator the field stays as read: flags are looked at by position.
        if (want.size() < 40)
            EXPECT_EQ(std::string(wide + want.size() + 1, 40 - want.size() - 1),
                      field.substr(want.size() + 1)) << len;
    }

    // A long text is cut, a short one is filled with blanks, and a null pointer counts as empty.
    struct Put {
        const char *text;
        int width;
        const char *written;
    } puts[] = {
        {"ABCDEFGHIJKL", 10, "ABCDEFGHIJ"},
        {"", 10, "          "},
        {nullptr, 3, "   "},
        {"ab", 5, "ab   "},
    };
    for (const Put &p : puts) {
        char out[16];
        std::memset(out, '#', sizeof out);
        char *c = out;
        int32_t written = 0;
        IFC_PutString(written, c, p.width, p.text);
        EXPECT_EQ(std::string(out, static_cast<size_t>(p.width)), p.written);
        // The field gets no terminator; the byte behind it is untouched.
        EXPECT_EQ(out[p.width], '#');
        EXPECT_EQ(written, p.width);
    }
}

TEST(IfcTexts, BuffersFillAndSkip) {
    char out[12];
    std::memset(out, '#', sizeof out);
    char *cursor = out;
    int32_t written = 0;
    // The copy ends at the zero byte, so "cd" is left out and the rest of the six bytes is filled
    // with zeros.
    IFC_PutBuff(written, cursor, 6, "ab\0cd");
    IFC_PutBuff(written, cursor, 4, nullptr); // null: nothing written, nothing moved
    IFC_PutFill(written, cursor, 3, '*');
    // 6 for the buffer, 0 for the null one and 3 for the fill.
    EXPECT_EQ(written, 9);
    EXPECT_EQ(std::memcmp(out, "ab\0\0\0\0***#", 10), 0);

    const char data[] = "xyz\0tail";
    int32_t unread = 8;
    const char *in = data;
    // IFC_GetBuff allocates the buffer and the caller releases it with MEM_Free.
    char *buffer = nullptr;
    IFC_GetBuff(unread, in, 6, &buffer);
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(buffer, "xyz");
    EXPECT_EQ(unread, 2); // the whole width is consumed
    MEM_Free(buffer);
    // The first call took "xyz", the zero byte and "ta", so two bytes remain for a width of 6 and
    // both are taken.
    IFC_GetBuff(unread, in, 6, &buffer);
    EXPECT_STREQ(buffer, "il");
    EXPECT_EQ(unread, 0);
    MEM_Free(buffer);
    // With nothing left the result is still an allocated empty string, which must be released too.
    IFC_GetBuff(unread, in, 6, &buffer);
    EXPECT_STREQ(buffer, "");
    MEM_Free(buffer);

    unread = 8;
    in = data;
    // Makes the allocation fail. The reader then sets the pointer to null, which also replaces the
    // released address from above, and moves neither counter nor cursor. The switch is turned off
    // again before anything else allocates.
    MEM_TestFailAlloc(1);
    IFC_GetBuff(unread, in, 6, &buffer);
    MEM_TestFailAlloc(0);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(unread, 8);
    EXPECT_EQ(in, data);

    IFC_GetSkip(unread, in, 5);
    EXPECT_EQ(unread, 3);
    // Only 3 bytes are left, so a skip of 10 stops at the end of the message.
    IFC_GetSkip(unread, in, 10);
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(in, data + 8);
}

TEST(IfcTexts, Utf8FieldsConvertToAndFromLatin1) {
    // Reading: UTF-8 on the wire, Latin-1 (0x80 = euro sign) in memory.
    const char wire[] = "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac  ";
    int32_t unread = static_cast<int32_t>(sizeof wire - 1);
    const char *cursor = wire;
    char text[32];
    // The whole message is one field. Its 13 bytes lose two trailing blanks, and the remaining 11
    // become 7 characters.
    IFC_GetUtfString(unread, cursor, unread, text);
    EXPECT_STREQ(text, "Gr\xfc\xdf" "e \x80");
    EXPECT_EQ(unread, 0);

    // Without memory for the working copy the text stays as read.
    unread = static_cast<int32_t>(sizeof wire - 1);
    cursor = wire;
    MEM_TestFailAlloc(1);
    IFC_GetUtfString(unread, cursor, unread, text);
    MEM_TestFailAlloc(0);
    EXPECT_STREQ(text, "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac");

    // Writing: the width counts bytes, a character at the end may be cut.
    char out[8];
    char *c = out;
    int32_t written = 0;
    // The two characters need 2 + 3 = 5 bytes; with a width of 4 the last byte of the euro sign is
    // dropped, which leaves an incomplete sequence at the end of the field.
    IFC_PutUtfString(written, c, 4, "\xfc\x80");
    EXPECT_EQ(std::string(out, 4), "\xc3\xbc\xe2\x82");
    c = out;
    IFC_PutUtfString(written, c, 4, "");
    EXPECT_EQ(std::string(out, 4), "    ");
    EXPECT_EQ(written, 8);
}

TEST(IfcTexts, Utf8WriterAgreesWithIconv) {
    FILE *probe = popen("command -v iconv", "r");
    char path[256] = {};
    bool found = probe != nullptr && std::fgets(path, sizeof path, probe) != nullptr;
    if (probe != nullptr) pclose(probe);
    if (!found) GTEST_SKIP() << "iconv not installed";

    std::string latin1;
    // Bytes 0x7F to 0x9F are left out: they are control characters in ISO-8859-1, whereas this
    // codec takes 0x80 as the euro sign.
    for (int b = 0x20; b <= 0xFF; ++b)
        if (b < 0x7F || b >= 0xA0) latin1 += static_cast<char>(b);
    char dir[] = "/tmp/ifc_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string in = std::string(dir) + "/in";
    std::ofstream(in, std::ios::binary) << latin1;
    std::string cmd = "iconv -f ISO-8859-1 -t UTF-8 " + in;
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string expected;
    char chunk[512];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) expected.append(chunk, n);
    pclose(p);
    std::remove(in.c_str());
    rmdir(dir);

    // The width is exactly the expected size, so the writer neither cuts nor adds blanks: 95
    // characters of one byte and 96 of two make 287.
    std::vector<char> out(expected.size());
    char *c = out.data();
    int32_t written = 0;
    IFC_PutUtfString(written, c, static_cast<int>(out.size()), latin1.c_str());
    EXPECT_EQ(std::string(out.data(), out.size()), expected);
}

TEST(IfcHeader, WritersMatchTheWireLayout) {
    MessageHeader h = SampleHeader();
    // One marker byte more than the header shows a write behind it.
    std::vector<char> out(IFC_HDR_LEN + 1, '#');
    char *cursor = out.data();
    int32_t written = 0;
    EXPECT_EQ(IFC_PutHdr(written, cursor, &h), 0);
    EXPECT_EQ(written, IFC_HDR_LEN);
    EXPECT_EQ(std::string(out.data(), IFC_HDR_LEN), ReadData("header_full.txt"));
    EXPECT_EQ(out[IFC_HDR_LEN], '#');

    cursor = out.data();
    written = 0;
    // The old form takes the same structure but is shorter and leaves out message_text.
    EXPECT_EQ(IFC_OldPutHdr(written, cursor, &h), 0);
    EXPECT_EQ(written, IFC_OLDHDR_LEN);
    EXPECT_EQ(std::string(out.data(), IFC_OLDHDR_LEN), ReadData("header_old.txt"));

    // A message number too wide for its two digits keeps the cut form and is reported.
    h.error_code = 123;
    cursor = out.data();
    written = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(IFC_PutHdr(written, cursor, &h), IFC_OVERFLOW);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("123"), std::string::npos);
    // error_code stands at offset 48. Its field keeps "12", the leading digits of 123, which by
    // itself looks like a valid number.
    EXPECT_EQ(std::string(out.data() + 48, 2), "12");
    // An overflow does not stop the writer; the fields behind it are still written in their
    // places.
    EXPECT_EQ(written, IFC_HDR_LEN);
    // Back to a value that fits, so that only error_control_id can cause the overflow below.
    h.error_code = 7;
    h.error_control_id = 10000;
    cursor = out.data();
    written = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(IFC_OldPutHdr(written, cursor, &h), IFC_OVERFLOW);
    // Ends the capture; the text itself is not looked at.
    testing::internal::GetCapturedStdout();
}

TEST(IfcHeader, ReadersTakeTheirSidesFields) {
    const std::string full = ReadData("header_full.txt");
    ASSERT_EQ(full.size(), static_cast<size_t>(IFC_HDR_LEN));

    struct Row {
        const char *name;
        // The five readers share one signature, so one loop can run them all.
        void (*read)(int32_t &, const char *&, MessageHeader *);
        int32_t consumed;
        // The server readers leave these three fields alone, and the markers -7, -9 and "kept"
        // must survive.
        bool clientFields; // error_code, error_control_id and error_text are read
        const char *messageText;
    } rows[] = {
        {"server", IFC_GetHdr, IFC_HDR_LEN, false,
         " PARM1=\"X1\" PARM2=\"Gr\xfc\xdf" "e \x80\""},
        {"client", IFC_ClientGetHdr, IFC_HDR_LEN, true,
         " PARM1=\"X1\" PARM2=\"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac\""},
        {"client utf", IFC_ClientGetUtfHdr, IFC_HDR_LEN, true,
         " PARM1=\"X1\" PARM2=\"Gr\xfc\xdf" "e \x80\""},
        {"old server", IFC_OldGetHdr, IFC_OLDHDR_LEN, false, "kept"},
        {"old client", IFC_OldClientGetHdr, IFC_OLDHDR_LEN, true, "kept"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        MessageHeader h = MarkedHeader();
        // Claims five bytes more than the header, so the count left over shows that a reader takes
        // its header and nothing behind it.
        int32_t unread = static_cast<int32_t>(full.size()) + 5;
        const char *cursor = full.c_str();
        r.read(unread, cursor, &h);
        EXPECT_EQ(cursor - full.c_str(), r.consumed);
        EXPECT_EQ(unread, IFC_HDR_LEN + 5 - r.consumed);
        EXPECT_STREQ(h.service, "C0101");
        EXPECT_STREQ(h.action, "LOGIN");
        EXPECT_STREQ(h.library, "ABC01");
        EXPECT_STREQ(h.con_lng, "GER");
        EXPECT_STREQ(h.user_name, "SMITH");
        EXPECT_STREQ(h.user_password, "Secret42");
        EXPECT_STREQ(h.error_alpha, "E");
        EXPECT_EQ(h.error_code, r.clientFields ? 7 : -7);
        EXPECT_EQ(h.error_control_id, r.clientFields ? 123 : -9);
        EXPECT_STREQ(h.error_text, r.clientFields ? "Record locked" : "kept");
        EXPECT_STREQ(h.message_text, r.messageText);
    }

    // A reply in UTF-8: the UTF-8 client reader converts error and message text.
    const std::string utf = ReadData("header_utf8.txt");
    MessageHeader h = MarkedHeader();
    int32_t unread = static_cast<int32_t>(utf.size());
    const char *cursor = utf.c_str();
    IFC_ClientGetUtfHdr(unread, cursor, &h);
    EXPECT_STREQ(h.service, "C1301");
    EXPECT_STREQ(h.action, "");
    EXPECT_STREQ(h.user_password, "");
    EXPECT_EQ(h.error_code, 42);
    EXPECT_EQ(h.error_control_id, 7);
    // The literal is split because 5 would be read as a further hex digit of \x80.
    EXPECT_STREQ(h.error_text, "M\xfcller \x80" "5");
    EXPECT_STREQ(h.message_text, "\xe9t\xe9 ok");
    EXPECT_EQ(unread, 0);
}

TEST(IfcHeader, ShortMessagesReadAsEmptyFields) {
    const std::string full = ReadData("header_full.txt");
    // A request of 100 + 255 characters: the header ends after error_text.
    MessageHeader h = MarkedHeader();
    // The string still holds the message text, but the counter says the message ends before it,
    // and the counter is what the reader obeys.
    int32_t unread = IFC_OLDHDR_LEN;
    const char *cursor = full.c_str();
    IFC_GetHdr(unread, cursor, &h);
    EXPECT_STREQ(h.service, "C0101");
    EXPECT_STREQ(h.user_password, "Secret42");
    EXPECT_STREQ(h.error_alpha, "E");
    // The marker is gone: a field beyond the end is emptied, not left with its earlier contents.
    EXPECT_STREQ(h.message_text, "");
    EXPECT_EQ(unread, 0);

    // Ending inside the user name: the rest is empty, the numbers 0.
    h = MarkedHeader();
    // The user name starts at offset 28, so 30 bytes contain only its first two characters.
    unread = 30;
    cursor = full.c_str();
    IFC_ClientGetHdr(unread, cursor, &h);
    EXPECT_STREQ(h.con_lng, "GER");
    EXPECT_STREQ(h.user_name, "SM");
    EXPECT_STREQ(h.user_password, "");
    // The marker -7 has been replaced by 0, as a number field beyond the end reads as 0.
    EXPECT_EQ(h.error_code, 0);
    EXPECT_EQ(h.error_control_id, 0);
    EXPECT_STREQ(h.error_text, "");
    EXPECT_STREQ(h.message_text, "");
}

TEST(IfcHeader, TracePrintMasksThePassword) {
    MessageHeader h = SampleHeader();
    std::strcpy(h.message_text, " PARM1=\"X1\"");
    testing::internal::CaptureStdout();
    IFC_DispHdr(&h);
    std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(shown, ReadData("header_trace.txt"));

    // Whatever the password, ten asterisks and nothing of it.
    for (const char *password : {"", "Qz9!", "Secret42", "0123456789"}) {
        std::strcpy(h.user_password, password);
        testing::internal::CaptureStdout();
        IFC_DispHdr(&h);
        shown = testing::internal::GetCapturedStdout();
        // The mask has the same length for an empty, a short and a ten-character password, so the
        // trace does not show the length either.
        EXPECT_NE(shown.find("user_password ......**********\n"), std::string::npos);
        // An empty string is found in any text, so the search makes sense only for a real
        // password.
        if (password[0] != '\0') {
            EXPECT_EQ(shown.find(password), std::string::npos);
        }
    }
}

TEST(IfcHeader, ConsoleEntryReadsOneWordPerField) {
    // Blanks and line ends both separate words, and several in a row count as one. Service and
    // library are put in upper case, the other fields keep theirs. Words are cut to the field:
    // "abc01x" to 5 characters, the password to 10.
    char input[] = "c0101  act\nabc01x ger smith secretpassword99\n";
    FILE *in = fmemopen(input, std::strlen(input), "r");
    ASSERT_NE(in, nullptr);
    char *prompts = nullptr;
    size_t promptSize = 0;
    // The stream allocates the buffer behind prompts. Pointer and size are valid only after a
    // flush or close, so out is closed before prompts is read, and the test frees it at the end.
    FILE *out = open_memstream(&prompts, &promptSize);
    ASSERT_NE(out, nullptr);
    // Starts from a filled header to show that fields not asked for are cleared.
    MessageHeader h = SampleHeader();
    IFC_TestHdr(&h, in, out);
    std::fclose(in);
    std::fclose(out);
    EXPECT_STREQ(h.service, "C0101");
    EXPECT_STREQ(h.action, "act");
    EXPECT_STREQ(h.library, "ABC01");
    EXPECT_STREQ(h.con_lng, "ger");
    EXPECT_STREQ(h.user_name, "smith");
    EXPECT_STREQ(h.user_password, "secretpass");
    EXPECT_EQ(h.error_code, 0);
    EXPECT_STREQ(h.message_text, "");
    EXPECT_EQ(std::string(prompts),
              "\nService:        Action:         Library:        Con_lng:        "
              "User_name:      User_password:  ");
    std::free(prompts);
}

TEST(IfcMessageParameters, AddAndGet) {
    MessageHeader h;
    IFC_IniHdr(&h);
    // Parameters are counted from 0 but named from 1: index 0 is PARM1 and index 11 is PARM12.
    IFC_AddMesgParm(&h, 0, "X1");
    EXPECT_STREQ(h.message_text, " PARM1=\"X1\"");
    IFC_AddMesgParm(&h, 0, "other"); // already there
    // An empty or null value adds no parameter, so a later read of that index gives null.
    IFC_AddMesgParm(&h, 1, "");
    IFC_AddMesgParm(&h, 1, nullptr);
    EXPECT_STREQ(h.message_text, " PARM1=\"X1\"");
    IFC_AddMesgParm(&h, 11, "twelve");
    EXPECT_STREQ(h.message_text, " PARM1=\"X1\" PARM12=\"twelve\"");
    EXPECT_STREQ(IFC_GetMesgParm(&h, 0), "X1");
    EXPECT_STREQ(IFC_GetMesgParm(&h, 11), "twelve");
    EXPECT_EQ(IFC_GetMesgParm(&h, 1), nullptr);

    // The 2000-character limit: " PARM3=" (7) + value (8) + 2 quotes after 1983 characters
    // ends at exactly 2000 and fits; one character more and the parameter is left out.
    for (size_t used : {1983u, 1984u}) {
        IFC_IniHdr(&h);
        std::memset(h.message_text, 'm', used);
        h.message_text[used] = '\0';
        IFC_AddMesgParm(&h, 2, "12345678");
        EXPECT_EQ(std::strlen(h.message_text), used == 1983u ? 2000u : 1984u);
    }
    // The last round was the one with 1984 characters, where nothing was added.
    EXPECT_EQ(IFC_GetMesgParm(&h, 2), nullptr);

    // A value needs a blank before its name and a quote after the equals sign; otherwise the
    // result is null. Two quotes in a row stand for one. A newline or the end of the text closes
    // an open value, and empty quotes give an empty string, which differs from null.
    struct Row {
        const char *text;
        const char *value; // null: no value
    } rows[] = {
        {" PARM1=\"say \"\"hi\"\"\" PARM2=\"x\"", "say \"hi\""},
        {" PARM1=unquoted", nullptr},
        {" PARM2=\"x\"", nullptr},
        {" PARM1=\"open end", "open end"},
        {" PARM1=\"line\nnext\"", "line"},
        {"PARM1=\"no blank\"", nullptr},
        {" PARM1=\"\"", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        std::strcpy(h.message_text, r.text);
        const char *v = IFC_GetMesgParm(&h, 0);
        if (r.value == nullptr) {
            EXPECT_EQ(v, nullptr);
        } else {
            EXPECT_STREQ(v, r.value);
        }
    }

    // A value of 250 characters comes back as its first 200.
    std::string longValue(250, 'a');
    // Marks the 200th character, so the check below shows that the cut falls directly behind it.
    longValue[199] = 'z';
    IFC_IniHdr(&h);
    IFC_AddMesgParm(&h, 4, longValue.c_str());
    const char *v = IFC_GetMesgParm(&h, 4);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::strlen(v), 200u);
    EXPECT_EQ(v[199], 'z');
}

// The write window: a field that would pass the target's end is not written, nor is anything
// after it; writes into another buffer meanwhile are not affected; closing restores the outer
// window. Each target is exactly its capacity, so the address sanitizer sees a write behind it.
TEST(IfcWindow, FieldsPastTheEndAreRefusedWhole) {
    // The fields need 2 + 4 + 3 = 9 bytes. With 8 the blanks are refused whole and 6 stay written.
    // With 5 the number would end at 6 and is refused; the blanks would then fit exactly, 2 + 3 =
    // 5, but nothing is written after a refusal, so 2 stay.
    struct Row {
        int32_t capacity;
        int32_t written; // of the fields "AB" (2), 7 (4 digits), 3 blanks
        bool overrun;
    } rows[] = {{9, 9, false}, {8, 6, true}, {6, 6, true}, {5, 2, true}, {1, 0, true}, {0, 0, true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.capacity);
        std::vector<char> target(static_cast<size_t>(r.capacity));
        // Opening returns the window that was in force. It has to be handed to IFC_CloseWindow,
        // which puts it back and tells whether a field was refused.
        IfcWindow outer = IFC_OpenWindow(target.data(), r.capacity);
        int32_t n = 0;
        char *p = target.data();
        IFC_PutString(n, p, 2, "AB");
        IFC_PutInt(n, p, 4, 7);
        IFC_PutFill(n, p, 3, ' ');
        char other[8];
        int32_t m = 0;
        char *q = other;
        IFC_PutString(m, q, 8, "ELSEWHERE"); // another buffer: written whatever the window says
        EXPECT_EQ(m, 8);
        EXPECT_EQ(IFC_CloseWindow(outer), r.overrun);
        EXPECT_EQ(n, r.written);
        // A refused field moves neither the count nor the cursor.
        EXPECT_EQ(p, target.data() + r.written);
    }
    // Nested: the inner window's overrun does not mark the outer one.
    std::vector<char> big(64), small(4);
    IfcWindow none = IFC_OpenWindow(big.data(), 64);
    // From here the window on small is in force, and outer keeps the one on big. Windows must be
    // closed in the reverse order of opening.
    IfcWindow outer = IFC_OpenWindow(small.data(), 4);
    int32_t n = 0;
    char *p = small.data();
    IFC_PutString(n, p, 5, "TOO LONG");
    EXPECT_TRUE(IFC_CloseWindow(outer));
    // The window on big is in force again, and the refusal in small has not spoiled it.
    p = big.data();
    IFC_PutString(n, p, 5, "FITS");
    EXPECT_FALSE(IFC_CloseWindow(none));
}

// The request's action against a word: the three ways the handlers compare.
TEST(IfcHeader, ActionsCompareAsAsked) {
    // PREFIX accepts anything that starts with the word. WORD wants the end or a blank behind it,
    // so "ADD C" matches "ADD" but "ADD-C" does not. EXACT allows only blanks behind it, so "GET
    // X" fails. The comparison takes account of upper and lower case.
    struct Case {
        const char *action;
        const char *word;
        IfcActionMatch how;
        bool want;
    } cases[] = {
        {"LIST5", "LIST", IFC_ACTION_PREFIX, true},  {"LIS", "LIST", IFC_ACTION_PREFIX, false},
        {"list", "LIST", IFC_ACTION_PREFIX, false},  {"", "LIST", IFC_ACTION_PREFIX, false},
        {"ADD", "ADD", IFC_ACTION_WORD, true},       {"ADD C", "ADD", IFC_ACTION_WORD, true},
        {"ADD-C", "ADD", IFC_ACTION_WORD, false},    {"ADD-C", "ADD-C", IFC_ACTION_WORD, true},
        {"GET   ", "GET", IFC_ACTION_EXACT, true},   {"GET", "GET", IFC_ACTION_EXACT, true},
        {"GET X", "GET", IFC_ACTION_EXACT, false},   {"RENEW-G", "RENEW", IFC_ACTION_EXACT, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IFC_IsAction(c.action, c.word, c.how), c.want) << c.action << " / " << c.word << " / " << c.how;
    EXPECT_TRUE(IFC_IsAction("DELETE", "DEL")); // the prefix comparison is the default
}

} // namespace
