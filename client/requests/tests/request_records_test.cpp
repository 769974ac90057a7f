// The request records against bytes built by hand from the layouts: the record sizes, the
// request bytes of every operation (action word and each field at its offset), the serving
// side's reading of them, and the replies taken from recorded answers: the paging of code
// tables, the text rows, the cut of over-long rows and lists, the short-header code, and a
// request too long for its record, which is never sent.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/requests/common_requests.h"
#include "client/requests/display_requests.h"
#include "server/foundation/mem.h"
#include "client/requests/tests/request_support.h"
#include "client/transport/server_connection.h"

namespace {

class Records : public RecordedCallTest {};


TEST_F(Records, SizesOfTheClientLayouts) {
    EXPECT_EQ(RequestC0104Record().Size(), 52405);
    EXPECT_EQ(RequestC0145Record().Size(), 4810);
    EXPECT_EQ(RequestC0147Record().Size(), 52775);
    EXPECT_EQ(RequestC0168Record().Size(), 365);
    EXPECT_EQ(RequestC0111Record().Size(), 2301);
    EXPECT_EQ(RequestC0150Record().Size(), 2265);
}

// Each operation's request as sent (the call fails, so nothing is taken), and the serving
// side's reading of the same bytes.
TEST_F(Records, RequestBytesOfEveryOperationAndTheirServerReading) {
    RequestResult out;
    {
        RequestC0111 login;
        login.Login(out, "L-BIB", "LIBF", "SUB", "GUI-ADMIN", "STATION-ID");
        EXPECT_EQ(out.error_code, -5);
        std::string golden = Header("C0111", "", "LIBF").Bytes() + Pad("SUB", 5) +
                             Pad("GUI-ADMIN", 20) + Pad("STATION-ID", 20) + " ";
        EXPECT_EQ(SentRequests().back(), golden);
        C0111Message m{};
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        IFC_GetC0111(n, p, &m);
        EXPECT_STREQ(m.header.library, "LIBF");
        EXPECT_STREQ(m.header.user_password, "SECRET");
        EXPECT_STREQ(m.global_func, "GUI-ADMIN");
        EXPECT_STREQ(m.global_sub_func, "STATION-ID");
        // After the failed call the record holds the request's fields.
        EXPECT_STREQ(login.Record().Msg().sub_library, "SUB");
    }
    {
        RequestC0150 change;
        change.Send(out, "NEWPASSWORD12", "L-BIB");
        std::string golden = Header("C0150", "", "L-BIB").Bytes() + "NEWPASSWOR";
        EXPECT_EQ(SentRequests().back(), golden);
        C0150Message m{};
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        IFC_GetC0150(n, p, &m);
        EXPECT_STREQ(m.new_password, "NEWPASSWOR");
        EXPECT_STREQ(m.header.user_password, "SECRET"); // the old one
    }
    {
        RequestC0104 list;
        std::string tail = " " + std::string(" ") + "0000" + std::string(50000, ' ');
        list.ListTexts(out, "L-BIB", "CODES", "F1", false);
        std::string golden = Header("C0104", "TEXT", "L-BIB").Bytes() + Pad("CODES", 40) +
                             Pad("F1", 100) + "0000" + tail;
        EXPECT_EQ(SentRequests().back(), golden);
        list.ListAll(out, "L-BIB", "CODES", "", false);
        golden = Header("C0104", "", "L-BIB").Bytes() + Pad("CODES", 40) + Pad("", 100) +
                 "0001" + tail;
        EXPECT_EQ(SentRequests().back(), golden);
        C0104Message m{};
        IFC_IniC0104(&m);
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        IFC_GetC0104(n, p, &m, 0);
        EXPECT_STREQ(m.longname, "CODES");
        EXPECT_EQ(m.start, 1);
        IFC_PutC0104(n = 0, p = golden.data(), &m, 0); // releases the data area
    }
    {
        RequestC0145 sub;
        sub.Send(out, 2, "V-ALPHA", "L-BIB");
        std::string slots(2500, ' ');
        std::string golden =
            Header("C0145", "GET", "L-BIB").Bytes() + "Z70  " + Pad("V-ALPHA", 50) + slots;
        EXPECT_EQ(SentRequests().back(), golden);
        std::strcpy(sub.Record().Msg().sub_library[0], "ZB");
        std::strcpy(sub.Record().Msg().sub_library[499], "ZC");
        sub.Replace(out, 0, "V-ALPHA", "L-BIB");
        golden = Header("C0145", "REPLACE", "L-BIB").Bytes() + "     " + Pad("V-ALPHA", 50) +
                 "ZB   " + std::string(2490, ' ') + "ZC   ";
        EXPECT_EQ(SentRequests().back(), golden);
        C0145Message m{};
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        IFC_GetC0145(n, p, &m);
        EXPECT_STREQ(m.header.action, "REPLACE");
        EXPECT_STREQ(m.sub_library[499], "ZC");
        struct {
            int selector;
            const char *type;
        } kinds[] = {{0, ""}, {1, "Z76"}, {2, "Z70"}, {3, "Z70"}, {4, "Z70"}, {5, "Z66"}, {6, ""}};
        for (const auto &k : kinds)
            EXPECT_STREQ(RequestC0145::KeyType(k.selector), k.type) << k.selector;
    }
    {
        RequestC0147 search;
        struct {
            int kind, flag;
            const char *action, *alpha;
        } rows[] = {{0, 0, "", "U"}, {2, 1, "PURVEYOR", "B"}, {3, 0, "FARLEND", "U"},
                    {4, 1, "BND", "B"}};
        for (const auto &r : rows) {
            search.Send(out, "L-BIB", "Z70", "ALP", r.kind, r.flag);
            HeaderBytes h = Header("C0147", r.action, "L-BIB");
            h.text = r.alpha;
            std::string golden = h.Bytes() + "Z70  " + "L" + Pad("ALP", 510) + "0000" +
                                 std::string(50000, ' ');
            EXPECT_EQ(SentRequests().back(), golden) << r.kind;
            C0147Message m{};
            IFC_IniC0147(&m);
            int32_t n = static_cast<int32_t>(golden.size());
            char *p = golden.data();
            IFC_GetC0147(n, p, &m);
            EXPECT_STREQ(m.key_type, "Z70");
            EXPECT_STREQ(m.search_text, "ALP");
            IFC_PutC0147(n = 0, p = golden.data(), &m);
        }
    }
    {
        RequestC0168 value;
        value.Send(out, "L-BIB", "CURRENT");
        std::string golden = Header("C0168", "", "L-BIB").Bytes(true) + std::string(80, ' ') +
                             Pad("CURRENT", 30);
        EXPECT_EQ(SentRequests().back(), golden);
        C0168Message m{};
        int32_t n = static_cast<int32_t>(golden.size());
        char *p = golden.data();
        IFC_GetC0168(n, p, &m);
        EXPECT_STREQ(m.value, "CURRENT");
        EXPECT_STREQ(m.header.user_name, "CLERK");
    }
}

// A reply of the code table: header, the request's fields, have_more, window_size, the list.
std::string BoxReply(const char *action, int start, const char *more, const char *window,
                     int lines, const std::string &list, int code = 0) {
    HeaderBytes h = Header("C0104", action, "L-BIB");
    h.code = code;
    return h.Bytes() + Pad("CODES", 40) + Pad("", 100) + Digits(start, 4) + Pad(more, 1) + Pad(window, 1) +
           Digits(lines, 4) + list;
}

TEST_F(Records, ListAllOverTwoPagesHoldsEachEntryOnce) {
    std::string a, b;
    for (int i = 1; i <= 40; ++i)
        a += Entry("A" + std::to_string(i));
    for (int i = 1; i <= 6; ++i)
        b += Entry("B" + std::to_string(i));
    RecordedReplies() = {BoxReply("", 1, "Y", "M", 40, a), BoxReply("", 41, "N", "M", 6, b)};
    RequestC0104 list;
    RequestResult out;
    list.ListAll(out, "L-BIB", "CODES", "", false);
    EXPECT_EQ(out.error_code, 0);
    ASSERT_EQ(list.Items().size(), 45u);
    EXPECT_EQ(list.Items()[0], "A1");
    EXPECT_EQ(list.Items()[39], "A40");
    EXPECT_EQ(list.Items()[40], "B2");
    EXPECT_EQ(list.Items()[44], "B6");
    ASSERT_EQ(SentRequests().size(), 2u);
    EXPECT_EQ(SentRequests()[1].substr(2255 + 140, 4), "0041");
    EXPECT_EQ(list.ListKind(), 2);
}

TEST_F(Records, ListAllEndsAtAPageThatAddsNothingAndAtAFailure) {
    RecordedReplies() = {BoxReply("", 1, "Y", "S", 2, Entry("A1") + Entry("A2")),
                         BoxReply("", 3, "Y", "S", 1, Entry("A2"))};
    RequestC0104 list;
    RequestResult out;
    list.ListAll(out, "L-BIB", "CODES", "", false);
    EXPECT_EQ(SentRequests().size(), 2u); // not a third time for the same page
    EXPECT_EQ(list.Items().size(), 2u);

    InstallRecordedCall();
    RecordedReplies() = {BoxReply("", 1, "Y", "S", 1, Entry("A1")),
                         BoxReply("", 2, "N", "S", 0, "", 12)};
    list.ListAll(out, "L-BIB", "CODES", "", false);
    EXPECT_EQ(out.error_code, 12);
    EXPECT_EQ(list.Items(), std::vector<std::string>{"A1"}); // the pages already received
}

TEST_F(Records, CodeTableRowsAndKinds) {
    RequestC0104 list;
    RequestResult out;
    // An empty window size gives kind 1 when a row came; no rows keep the kind (ListPage).
    RecordedReplies() = {BoxReply("", 0, "N", "X", 1, Entry("R")),
                         BoxReply("", 0, "N", " ", 0, ""),
                         BoxReply("", 0, "N", " ", 1, Entry("R"))};
    list.ListPage(out, "L-BIB", "CODES", "", false, true);
    EXPECT_EQ(list.ListKind(), 0);
    list.ListPage(out, "L-BIB", "CODES", "", false, true);
    EXPECT_EQ(list.ListKind(), 0);
    list.ListPage(out, "L-BIB", "CODES", "", false, true);
    EXPECT_EQ(list.ListKind(), 1);

    // A row above 1999 characters is cut; an entry running past the list ends it, cut there;
    // a length below 4 stops the walk.
    list.ClearItems();
    std::string longText(2100, 'L');
    RecordedReplies() = {BoxReply("", 0, "N", "S", 4,
                                  Entry(longText) + Entry("OK ") + "0002XX" + Entry("LOST"))};
    list.ListPage(out, "L-BIB", "CODES", "", false, true);
    ASSERT_EQ(list.Items().size(), 2u);
    EXPECT_EQ(list.Items()[0], std::string(1999, 'L'));
    EXPECT_EQ(list.Items()[1], "OK");

    // TEXT rows: three parts whose lengths count only their text; a part of length 0 is an
    // empty column; a part running past the end ends the rows.
    RecordedReplies() = {BoxReply("TEXT", 0, "N", "", 3,
                                  Part("C1") + Part("First") + Part("x") + Part("C2") + Part("") +
                                      Part("") + Part("C3") + "0050" + "short")};
    list.ListTexts(out, "L-BIB", "CODES", "", false);
    ASSERT_EQ(list.TextRows().size(), 2u);
    EXPECT_EQ(list.TextRows()[0].code, "C1");
    EXPECT_EQ(list.TextRows()[0].description, "First");
    EXPECT_EQ(list.TextRows()[0].third, "x");
    EXPECT_EQ(list.TextRows()[1].description, "");
    EXPECT_EQ(list.ListKind(), 1);
}

TEST_F(Records, SearchListKeepsAtMostFiveHundredRows) {
    std::string rows;
    for (int i = 0; i < 501; ++i)
        rows += Entry("ROW" + std::to_string(i));
    HeaderBytes h = Header("C0147", "", "L-BIB");
    RecordedReplies() = {h.Bytes() + Pad("Z303", 5) + "L" + Pad("", 510) + "0501" + rows};
    RequestC0147 search;
    RequestResult out;
    search.Send(out, "L-BIB", "Z303", "", 0, 0);
    ASSERT_EQ(search.RowCount(), 500);
    EXPECT_STREQ(search.Row(0), "ROW0");
    EXPECT_STREQ(search.Row(499), "ROW499");
}

TEST(SplitList, StopsAtTheEndOfTheFieldAndAtALengthBelowFour) {
    struct Row {
        const char *name;
        std::string list;
        int32_t count;
        std::vector<std::string> rows;
        bool countsDigits = true;
    } cases[] = {
        {"three entries", "0005A0006BB0004", 3, {"A", "BB", ""}},
        {"count above the entries", "0005A", 9, {"A"}},
        {"entry running past the end is cut", "0005A0099BB", 2, {"A", "BB"}},
        {"length below 4", "0005A0003BB", 2, {"A"}},
        {"not digits", "0005Ax00xBB", 2, {"A"}},
        {"three digits left", "0005A000", 2, {"A"}},
        {"lengths of the text alone", "0001A00000002BB", 3, {"A", "", "BB"}, false},
        {"text alone running past the end", "0001A0009BB", 2, {"A", "BB"}, false},
    };
    for (Row &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.list;
        char *rows[3] = {};
        int32_t kept =
            SplitList(text.data(), static_cast<int32_t>(c.list.size()), c.count, rows, 3,
                      c.countsDigits);
        ASSERT_EQ(kept, static_cast<int32_t>(c.rows.size()));
        for (int32_t i = 0; i < kept; ++i)
            EXPECT_EQ(std::string(rows[i]), c.rows[static_cast<size_t>(i)]);
    }
}

TEST_F(Records, ShortHeaderCodeTakesTheAnsweredValue) {
    HeaderBytes h = Header("C0168", "", "L-BIB");
    RecordedReplies() = {h.Bytes(true) + Pad("Filled in", 80) + Pad("AUTO-0001", 30)};
    RequestC0168 value;
    RequestResult out;
    value.Send(out, "L-BIB", "");
    EXPECT_EQ(out.error_code, 0);
    EXPECT_STREQ(value.Answer(), "AUTO-0001");
    EXPECT_STREQ(value.Record().Msg().header.message_text, "Filled in");
    EXPECT_STREQ(out.message_text, ""); // SetResult leaves it empty
}

TEST_F(Records, ServerErrorsAndTransportFailuresComeBackInTheResult) {
    HeaderBytes h = Header("C0111", "", "L-BIB");
    h.code = 10;
    h.control = 1003;
    h.alpha = "E";
    h.text = "Not allowed";
    h.message = "A message";
    RecordedReplies() = {h.Bytes() + Pad("", 46)};
    RequestC0111 login;
    RequestResult out;
    login.Login(out, "L-BIB", "", "", "", "");
    EXPECT_EQ(out.error_code, 10);
    EXPECT_EQ(out.error_control_id, 1003);
    EXPECT_STREQ(out.error_alpha, "E");
    EXPECT_STREQ(out.error_text, "Not allowed");
    EXPECT_STREQ(out.message_text, "");
    EXPECT_EQ(login.Result().error_code, 10);

    // Without a directory the library is unknown.
    UninstallRecordedCall();
    login.Login(out, "L-XXX", "", "SUB", "", "");
    EXPECT_EQ(out.error_code, -11);
    EXPECT_STREQ(login.Record().Msg().sub_library, "SUB");
}

// A locate request with a record of 3000 bytes: record data that fits is sent, data that does
// not is refused before anything is sent, never sent cut.
class TightLocate : public RequestBase {
public:
    RequestRecord<C1016Message> record{CDC_DescC1016, "C1016", 3000};
    int32_t Send(size_t dataLength) {
        record.Reset();
        FillHeader(record, "", "L-BIB");
        std::string data(dataLength, 'x');
        MEM_DataClear(&record.Msg().record.doc_data);
        MEM_DataMove(&record.Msg().record.doc_data, static_cast<uint32_t>(data.size()), data.data());
        record.Msg().record.doc_dlen = static_cast<int32_t>(data.size());
        return Exchange(record, "L-BIB", false);
    }
};

TEST_F(Records, ARequestTooLongForItsRecordIsNotSent) {
    TightLocate locate;
    EXPECT_EQ(locate.Send(100), -5); // sent; no recorded reply
    ASSERT_EQ(SentRequests().size(), 1u);
    EXPECT_NE(SentRequests()[0].find(std::string(100, 'x')), std::string::npos);
    EXPECT_EQ(locate.Send(5000), kRequestTooLong);
    EXPECT_STREQ(locate.record.Header().error_text, "request too long");
    EXPECT_EQ(SentRequests().size(), 1u);
}

// A form's defaults file: the record's first characters with the password masked, only the
// user's; a folder that is not there and a path that is a folder leave no file and no ".part".
TEST_F(Records, DefaultsFilesAreWrittenWholeAndMaskedOrNotAtAll) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kv_defaults_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    RequestC0111Record record;
    std::snprintf(record.Header().user_password, sizeof record.Header().user_password, "%s", "SECRET");
    const std::string path = (dir / "item.def").string();
    ASSERT_EQ(WriteDefaultsFile(path, record, 2000), DefaultsWrite::kWritten);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size(), 2000u);
    EXPECT_EQ(bytes.find("SECRET"), std::string::npos);
    EXPECT_NE(bytes.find("**********"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(path + ".part"));

    EXPECT_EQ(WriteDefaultsFile((dir / "missing" / "item.def").string(), record, 2000), DefaultsWrite::kCannotOpen);
    fs::create_directories(dir / "taken");
    const std::string taken = (dir / "taken").string();
    EXPECT_EQ(WriteDefaultsFile(taken, record, 2000), DefaultsWrite::kCannotWrite);
    EXPECT_TRUE(fs::is_directory(taken));
    EXPECT_FALSE(fs::exists(taken + ".part"));
    fs::remove_all(dir);
}

// A defaults file read back: no more than the limit (a form asks for one more than its size,
// so that a longer file shows), nothing from a file that is not there, and a file behind a
// link only when links are followed.
TEST_F(Records, DefaultsFilesAreReadBackUpToTheLimitAndLinksOnlyWhenAsked) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kv_defaults_read_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    RequestC0111Record record;
    const std::string path = (dir / "item.def").string();
    ASSERT_EQ(WriteDefaultsFile(path, record, 2000), DefaultsWrite::kWritten);
    std::vector<char> bytes;
    EXPECT_EQ(ReadDefaultsFile(path, 2001, bytes), 2000);
    EXPECT_EQ(bytes.size(), 2000u);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("**********"), std::string::npos);
    EXPECT_EQ(ReadDefaultsFile(path, 100, bytes), 100);
    EXPECT_EQ(bytes.size(), 100u);
    EXPECT_EQ(ReadDefaultsFile((dir / "none.def").string(), 2001, bytes), -1);

    const std::string link = (dir / "link.def").string();
    fs::create_symlink(path, link);
    EXPECT_EQ(ReadDefaultsFile(link, 2001, bytes, true), 2000);
    EXPECT_EQ(ReadDefaultsFile(link, 2001, bytes, false), -1);
    fs::remove_all(dir);
}

} // namespace
