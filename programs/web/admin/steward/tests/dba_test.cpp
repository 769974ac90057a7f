// The batch command call, the reply readers and the select lists in this process, against a
// scripted stand-in for Server that records each request and answers the reply a case sets:
// what DBA_C9010 sends and keeps, what the readers make of reply lines, the options and links.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "programs/web/admin/steward/dba.h"
#include "programs/web/admin/steward/prp.h"
#include "programs/web/admin/steward/seal.h"
#include "programs/web/admin/steward/steward.h"
#include "programs/web/admin/steward/tests/steward_pages.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

namespace fs = std::filesystem;

// One window line of reply data: the columns (null: a column head shorter than 13 bytes is not
// written here; "" an empty value) and the supplement.
std::string windowLine(const std::vector<std::string> &columns, const std::string &supplement = "") {
    // Works inside out, since the outer head holds the length of what follows it. A column is a
    // 13-byte head plus its text, the line an 8-byte head plus columns and supplement. For the one
    // column "A=1" the column head says 16 and the line head says 24 and 001, which gives
    // "0024001L0016100L01C01A=1".
    std::string body;
    for (const std::string &c : columns) {
        char head[16];
        std::snprintf(head, sizeof head, "%04d100L01C01", static_cast<int>(c.size() + 13));
        body += head + c;
    }
    // The line length counts its own 8-byte head and the supplement; the supplement has no head,
    // so a reader finds it as the bytes left after the last counted column.
    char head[16];
    std::snprintf(head, sizeof head, "%04d%03dL", static_cast<int>(8 + body.size() + supplement.size()),
                  static_cast<int>(columns.size()));
    return head + body + supplement;
}

// Each string becomes a line of its own with a single column and no supplement, the form in which
// GET_INFO and list_set answers carry their "NAME=value" texts here.
std::string pairs(const std::vector<std::string> &lines) {
    std::string data;
    for (const std::string &l : lines) data += windowLine({l});
    return data;
}

// What the stand-in answers: a C9010 reply.
struct Reply {
    // The member order matters: the cases in TheRepliesNumbersAreKeptInTheSession fill this struct
    // by position as code, text, data, jobno, setno, total.
    int code = 0;
    std::string text;
    std::string data;
    int jobno = 0, setno = 0, total = 0;
};

// Packs the reply with the same interface calls the program's messages use, so the client's own
// unpacking is exercised too. The result starts with 100 blanks that stand where a reply's leading
// block is expected, followed by the n bytes that IFC_PutC9010 reports.
std::string encode(const Reply &r) {
    auto msg = std::make_unique<C9010Message>();
    IFC_IniC9010(msg.get());
    std::snprintf(msg->header.service, sizeof msg->header.service, "C9010");
    msg->header.error_code = r.code;
    std::snprintf(msg->header.error_text, sizeof msg->header.error_text, "%s", r.text.c_str());
    msg->jobno = r.jobno;
    msg->setno = r.setno;
    msg->total_number_lines = r.total;
    MEM_DataMove(&msg->reply, static_cast<uint32_t>(r.data.size()), r.data.data());
    std::vector<char> buf(400000);
    // The pack call gets a separate cursor, so buf.data() still marks the start when the string is
    // built from n bytes.
    char *cursor = buf.data();
    int32_t n = 0;
    IFC_PutC9010(n, cursor, msg.get(), 0);
    MEM_DataFree(&msg->reply);
    return std::string(100, ' ') + std::string(buf.data(), static_cast<size_t>(n));
}

// A request as the stand-in received it.
struct Sent {
    // Holds copies rather than pointers, because the request object is gone once the handler has
    // answered.
    MessageHeader header{};
    std::string cmdline;
    int setno = 0;
};

// Shared between the test body and the handler in SetUpTestSuite. The handler encodes the reply at
// the time a request arrives, so a case must set it before it makes the call, and the value stays
// in force for later calls until it is changed.
Reply answer;
std::vector<Sent> sent;

std::string dir;
webharness::StandIn *peer = nullptr;

class Batch : public testing::Test {
public:
    static void SetUpTestSuite() {
        // Started first, because its port number is written into the configuration below.
        peer = new webharness::StandIn([](int fd) {
            std::string frame;
            if (!webharness::readFrame(fd, frame)) return;
            stewardpages::Request request(webharness::payload(frame));
            // A request that cannot be unpacked is not recorded but still gets an answer, so a
            // broken request shows up as a wrong count in sent and not as a hanging call.
            if (request.read) sent.push_back({request.msg->header, request.msg->cmdline, request.msg->setno});
            webharness::sendAll(fd, webharness::framed(encode(answer)));
        });
        // A writable array is needed here: mkdtemp replaces the six X characters in place, and dir
        // takes the finished name.
        char pattern[] = "/tmp/steward_batch_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        for (const char *d : {"/bin", "/etc", "/run", "/web"}) fs::create_directories(dir + d);
        webharness::writeFile(dir + "/etc/steward.key", std::string(32, 'k'));
        chmod((dir + "/etc/steward.key").c_str(), 0600);
        fs::copy_file(KV_SOURCE_DIR "/demo/web/messages_eng.txt", dir + "/web/messages_eng.txt");
        // A language whose texts are not what the lists need, and list texts for PRP_Listbox.
        webharness::writeFile(dir + "/web/messages_bad.txt", "216 <option>%s</option>\n");
        // Reads the copied file back and writes it again with extra texts, so the copy has to come
        // first. In 300 and 301 a backslash separates the entries; 302 has five "%s", 303 has two
        // and 304 has none, for the link tests. The numbers 398 and 399 are used by the tests as
        // texts that do not exist.
        webharness::writeFile(dir + "/web/messages_eng.txt",
                              webharness::readFile(dir + "/web/messages_eng.txt") +
                                  "\n300 A=first\\B=second\\C\\\n301 X=a=b\\XY=two\n"
                                  "302 %s%s%s%s%s\n303 <a href=\"x?F=%s\">%s</a>\n304 no file\n");
        webharness::writeFile(dir + "/etc/korvella.cfg",
                              "(Communication)\nHost = 127.0.0.1\nPort = " + std::to_string(peer->port) +
                                  "\nCompress = 3\nVersionId = 5.0\n"
                                  "(Webapp)\nApplication = ENG\nLog = ../run/sessions.log\n"
                                  "Counter = ../run/counter.dat\nMaxConns = 10\nAdminKey = ../etc/steward.key\n"
                                  "(WebMessage)\neng = ../web/messages_eng.txt\nbad = ../web/messages_bad.txt\n");
        // The paths in the configuration begin with "../" and lead from bin to its sister
        // directories, so the working directory is changed before PAR_Config and LOG_In run.
        ASSERT_EQ(chdir((dir + "/bin").c_str()), 0);
        setenv("REMOTE_ADDR", "127.0.0.1", 1);
        setenv("PATH_INFO", "", 1);
        ASSERT_EQ(PAR_Config(nullptr), 0);
        ASSERT_EQ(LOG_In(), 0);
        TXT_Lang("ENG");
    }
    static void TearDownTestSuite() {
        // The session log lies under run, so logging is closed and the configuration released
        // before the tree is removed.
        LOG_Off();
        PAR_FreeCfg();
        delete peer;
        peer = nullptr;
        fs::remove_all(dir);
    }

protected:
    // Deletes every session variable that the tests set before giving the three defaults, so that
    // a SETNO or ADMUSER left by one test cannot slip into the next one's request.
    void SetUp() override {
        answer = Reply{};
        sent.clear();
        WWW_FreeContent(nullptr);
        for (const char *v : {"POOL", "EXTF", "LANGUAGE", "ADMUSER", "ADMPASS", "JOBNO", "SETNO", "TOTAL"})
            LOG_DelString(v);
        LOG_PutString("POOL", "Lmain");
        LOG_PutString("EXTF", "BIBTitles");
        LOG_PutString("LANGUAGE", "ENG");
    }
    // DBA_Batch() is one message shared by the whole process, so its reply data is released after
    // each test.
    void TearDown() override { MEM_DataFree(&DBA_Batch().reply); }
    // The reply data set into DBA_Batch() as DBA_C9010 leaves it.
    static void reply(const std::string &data) {
        // Cleared first so that lines of an earlier case do not stay in front of the new ones. The
        // readers take no message argument; they look at DBA_Batch() itself.
        DBA_Clear();
        MEM_DataMove(&DBA_Batch().reply, static_cast<uint32_t>(data.size()), data.data());
    }
    // An unset slot and an empty one both come back as "", so the tests cannot tell them apart
    // here.
    static std::string slot(int n) {
        const char *t = WWW_GetContent(n);
        return t != nullptr ? t : "";
    }
};

TEST_F(Batch, TheCommandLineGoesOutWithTheSessionsSettings) {
    // The action is the first word in upper case, ended by a blank or a tab and cut to ten
    // characters: "ABCDEFGHIJKLMN X=1" gives ABCDEFGHIJ, while the command line keeps the full
    // word. POOL and LANGUAGE are appended only when the line lacks them, and the lower-case
    // "pool=x" does not count as POOL. The session's "Lmain" goes out as its first letter, "L".
    struct Case {
        const char *line;
        const char *action;
        const char *cmdline;
    } cases[] = {
        {"list_set", "LIST_SET", "list_set POOL=\"L\" LANGUAGE=\"ENG\""},
        {"ABCDEFGHIJKLMN X=1", "ABCDEFGHIJ", "ABCDEFGHIJKLMN X=1 POOL=\"L\" LANGUAGE=\"ENG\""},
        {"GET_INFO pool=x", "GET_INFO", "GET_INFO pool=x POOL=\"L\" LANGUAGE=\"ENG\""},
        {"GET_INFO POOL=\"M\" LANGUAGE=\"GER\"", "GET_INFO", "GET_INFO POOL=\"M\" LANGUAGE=\"GER\""},
        {"SEARCH\tQUERY=x", "SEARCH", "SEARCH\tQUERY=x POOL=\"L\" LANGUAGE=\"ENG\""},
    };
    // The session holds the set number as text; the request is expected to carry it as the number
    // 4.
    LOG_PutString("SETNO", "4");
    for (const Case &c : cases) {
        sent.clear();
        DBA_Clear();
        EXPECT_EQ(DBA_C9010(&DBA_Batch(), c.line), 0) << c.line;
        ASSERT_EQ(sent.size(), 1u) << c.line;
        EXPECT_STREQ(sent[0].header.action, c.action) << c.line;
        EXPECT_EQ(sent[0].cmdline, c.cmdline) << c.line;
        EXPECT_STREQ(sent[0].header.library, "L-BIB") << c.line;
        EXPECT_STREQ(sent[0].header.con_lng, "ENG") << c.line;
        EXPECT_STREQ(sent[0].header.service, "C9010") << c.line;
        EXPECT_EQ(sent[0].setno, 4) << c.line;
        // The action is emptied after an answer without error.
        EXPECT_STREQ(DBA_Batch().header.action, "") << c.line;
    }
    // Near the field's end a default goes in whole or not at all: never an open quote.
    std::string longLine = "LIST X=\"" + std::string(980, 'x') + "\"";
    sent.clear();
    DBA_Clear();
    ASSERT_EQ(DBA_C9010(&DBA_Batch(), longLine.c_str()), 0);
    EXPECT_EQ(sent.at(0).cmdline, longLine + " POOL=\"L\"");
    // No pool set: an empty library and an empty POOL=; no language: the configured one.
    LOG_DelString("POOL");
    LOG_DelString("LANGUAGE");
    sent.clear();
    DBA_Clear();
    ASSERT_EQ(DBA_C9010(&DBA_Batch(), "GET_INFO"), 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cmdline, "GET_INFO POOL=\"\" LANGUAGE=\"ENG\"");
    EXPECT_STREQ(sent[0].header.library, "");
}

TEST_F(Batch, TheLoginComesFromTheSessionWhenItHoldsOne) {
    DBA_Clear();
    // SetUp has removed ADMUSER and ADMPASS, so the name and password already in the header are
    // the ones that go out.
    std::snprintf(DBA_Batch().header.user_name, sizeof DBA_Batch().header.user_name, "FORM");
    std::snprintf(DBA_Batch().header.user_password, sizeof DBA_Batch().header.user_password, "FORMPASS");
    ASSERT_EQ(DBA_C9010(&DBA_Batch(), "GET_INFO"), 0);
    EXPECT_STREQ(sent[0].header.user_name, "FORM");
    EXPECT_STREQ(sent[0].header.user_password, "FORMPASS");

    std::string sealed;
    ASSERT_EQ(ADM_SealPassword("SECRET", &sealed), 0);
    EXPECT_EQ(sealed.find("SECRET"), std::string::npos);
    LOG_PutString("ADMUSER", "SYS");
    LOG_PutString("ADMPASS", sealed.c_str());
    DBA_Clear();
    // With a login in the session the header's FORM must lose: the request is expected to carry
    // SYS and the opened password.
    std::snprintf(DBA_Batch().header.user_name, sizeof DBA_Batch().header.user_name, "FORM");
    ASSERT_EQ(DBA_C9010(&DBA_Batch(), "GET_INFO"), 0);
    // The record is not cleared between the calls of this test, so the second request is at index
    // 1, and the count of 2 further down proves that the third call sent nothing.
    EXPECT_STREQ(sent[1].header.user_name, "SYS");
    EXPECT_STREQ(sent[1].header.user_password, "SECRET");
    // A sealed text changed by one character does not open: nothing is sent.
    sealed[sealed.size() - 1] = sealed.back() == '0' ? '1' : '0';
    LOG_PutString("ADMPASS", sealed.c_str());
    DBA_Clear();
    EXPECT_EQ(DBA_C9010(&DBA_Batch(), "GET_INFO"), ADM_ERR_KEY);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(Batch, TheRepliesNumbersAreKeptInTheSession) {
    // A job number is stored even when it is 0, whereas a set number or total of 0 leaves the
    // earlier value, here 4 and 7. An error reply follows the same rule: 3, 0 and 9 leave 3, 4 and
    // 9 in the session.
    struct Case {
        const char *what;
        Reply reply;
        int rc;
        const char *jobno, *setno, *total;
    } cases[] = {
        {"all three", {0, "", "", 12, 5, 30}, 0, "12", "5", "30"},
        {"jobno 0, setno 0 and total 0", {0, "", "", 0, 0, 0}, 0, "0", "4", "7"},
        {"an error reply", {12, "Wrong password", "", 3, 0, 9}, DBA_ERR_REPLY, "3", "4", "9"},
    };
    // The error case has to stay last, because the checks after the loop look at the action and
    // the message it leaves behind.
    for (const Case &c : cases) {
        LOG_PutString("JOBNO", "99");
        LOG_PutString("SETNO", "4");
        LOG_PutString("TOTAL", "7");
        answer = c.reply;
        DBA_Clear();
        EXPECT_EQ(DBA_C9010(&DBA_Batch(), "list_set"), c.rc) << c.what;
        EXPECT_STREQ(LOG_GetString("JOBNO"), c.jobno) << c.what;
        EXPECT_STREQ(LOG_GetString("SETNO"), c.setno) << c.what;
        EXPECT_STREQ(LOG_GetString("TOTAL"), c.total) << c.what;
    }
    // The error keeps its action and shows Server's message.
    EXPECT_STREQ(DBA_Batch().header.action, "LIST_SET");
    EXPECT_NE(std::string(ERR_Form("%v")).find("Wrong password"), std::string::npos);
    // A server that cannot be reached: its transport error, the numbers untouched.
    PAR_PutParm(PAR_MAINSET, "Communication", "Port", "25");
    LOG_PutString("JOBNO", "99");
    DBA_Clear();
    // Transport errors lie below DBA_ERR_REPLY, which lets a caller tell an unreachable server
    // from one that answered with an error.
    EXPECT_LT(DBA_C9010(&DBA_Batch(), "GET_INFO"), DBA_ERR_REPLY);
    EXPECT_STREQ(LOG_GetString("JOBNO"), "99");
    // Unlike after an error reply, no action is left in the header when the transport fails.
    EXPECT_STREQ(DBA_Batch().header.action, "");
    PAR_PutParm(PAR_MAINSET, "Communication", "Port", std::to_string(peer->port).c_str());
}

TEST_F(Batch, TheReadersSplitTheReplyLines) {
    // Names are compared whole and without regard to case, and lines with an empty value are
    // passed over. For "POOL" that skips "POOLS=x" and "POOL=", takes "pool=Lmain" and stops
    // before "POOL=Mother".
    reply(pairs({"POOLS=x", "POOL=", "pool=Lmain", "NAME", "FILE=BIBTitles", "POOL=Mother"}));
    EXPECT_STREQ(FRM_GetReplyVal("POOL"), "Lmain");
    EXPECT_STREQ(FRM_GetReplyVal("FILE"), "BIBTitles");
    EXPECT_EQ(FRM_GetReplyVal("NAME"), nullptr); // no "=": no value
    EXPECT_EQ(FRM_GetReplyVal("MISSING"), nullptr);
    char *copy = nullptr;
    // With a second argument the returned value is the copy itself, and the caller owns it and
    // frees it.
    const char *value = FRM_GetReplyVal("POOL", &copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(value, copy);
    EXPECT_STREQ(copy, "Lmain");
    MEM_Free(copy);

    const char *name = nullptr;
    std::vector<std::pair<std::string, std::string>> got;
    // The position belongs to the caller: it starts at 0 and goes up by one for each line
    // delivered, which makes 6 after the six lines. Setting it to 0 starts a new pass.
    int position = 0;
    while (FRM_GetNextReply(&name, &value, &position) == 0) got.emplace_back(name, value);
    // Walking the lines is less strict than looking up a name: empty values, names without "=" and
    // repeated names are all delivered, in reply order and with their case unchanged.
    std::vector<std::pair<std::string, std::string>> want = {
        {"POOLS", "x"}, {"POOL", ""}, {"pool", "Lmain"}, {"NAME", ""}, {"FILE", "BIBTitles"}, {"POOL", "Mother"}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(position, 6);
    EXPECT_EQ(FRM_GetNextReply(&name, &value, &position), FRM_ERR_LAST);
    // A line without any non-empty column ends the list.
    reply(pairs({"A=1"}) + windowLine({""}) + pairs({"B=2"}));
    position = 0;
    EXPECT_EQ(FRM_GetNextReply(&name, &value, &position), 0);
    EXPECT_EQ(FRM_GetNextReply(&name, &value, &position), FRM_ERR_LAST);
}

TEST_F(Batch, ReplyRowsAreEscapedAndLinkedByTheirSupplement) {
    // The supplement is the record number for the link. FRM_ReplyList links the first column only,
    // and only if the number is not 0; FRM_Reply leaves the supplement unused. An empty column
    // becomes a cell with one blank.
    struct Case {
        const char *what;
        std::string data;
        bool links;
        const char *rows; // null: no buffer at all
    } cases[] = {
        {"no data", "", true, nullptr},
        {"an escaped value and an empty one", windowLine({"a<b&c", ""}), false, "<tr><td>a&lt;b&amp;c</td><td> </td></tr>\n"},
        {"supplement 123", windowLine({"Title", "x"}, "123"), true,
         "<tr><td><a href=\"&server_session?CMD=DISPLAY&amp;NO=123\">Title</a></td><td>x</td></tr>\n"},
        {"supplement 0", windowLine({"Title"}, "0"), true, "<tr><td>Title</td></tr>\n"},
        {"supplement 123 without links", windowLine({"Title"}, "123"), false, "<tr><td>Title</td></tr>\n"},
        {"two lines", windowLine({"a"}) + windowLine({"b"}), false, "<tr><td>a</td></tr>\n<tr><td>b</td></tr>\n"},
    };
    for (const Case &c : cases) {
        reply(c.data);
        char *text = nullptr;
        // Having no data is not an error: both readers are expected to return 0, and the missing
        // rows show only in the pointer staying null.
        EXPECT_EQ(c.links ? FRM_ReplyList(&text) : FRM_Reply(&text), 0) << c.what;
        if (c.rows == nullptr) {
            EXPECT_EQ(text, nullptr) << c.what;
        } else {
            ASSERT_NE(text, nullptr) << c.what;
            // The link format's replacement names are filled when the rows go into a slot.
            EXPECT_EQ(std::string(text), std::string(c.rows)) << c.what;
        }
        MEM_Free(text);
    }
}

TEST_F(Batch, AddedLinesAreWindowLines) {
    DataBuffer buffer{};
    MEM_DataInit(&buffer, 16);
    EXPECT_EQ(FRM_AddLine("A=1", &buffer), 0);
    // 3 characters of text plus the 13-byte column head make 0016, and the 8-byte line head on top
    // makes 0024.
    EXPECT_EQ(std::string(buffer.data, buffer.length), "0024001L0016100L01C01A=1");
    // The longest text still has a four-digit line length; one more is refused, nothing written.
    std::string longest(FRM_LINE_TEXT_MAX, 'x');
    EXPECT_EQ(FRM_AddLine(longest.c_str(), &buffer), 0);
    // The first line takes 24 bytes, so offset 24 is where the length of the second line begins.
    EXPECT_EQ(std::string(buffer.data + 24, 4), "9999");
    uint32_t length = buffer.length;
    EXPECT_EQ(FRM_AddLine((longest + "x").c_str(), &buffer), -1);
    EXPECT_EQ(buffer.length, length);
    MEM_DataFree(&buffer);

    DBA_Clear();
    // Pairs go into the reply data of DBA_Batch(), where the readers find them as if the server
    // had sent them, and both line counts follow. A null value still adds a line, but a lookup by
    // name finds no value in it.
    EXPECT_EQ(FRM_AddPair("NAME", "value"), 0);
    EXPECT_EQ(FRM_AddPair("EMPTY", nullptr), 0);
    EXPECT_EQ(DBA_Batch().number_lines, 2);
    EXPECT_EQ(DBA_Batch().total_number_lines, 2);
    EXPECT_STREQ(FRM_GetReplyVal("NAME"), "value");
    EXPECT_EQ(FRM_GetReplyVal("EMPTY"), nullptr);
}

TEST_F(Batch, SelectListsFromGetInfo) {
    // The options show how each list splits a line. A pool's value is the whole text and its label
    // drops the first letter, so "Aone" shows as "one"; a file's value is its first three letters
    // and its label the rest, so "BIBTitles" gives BIB and Titles. Table lines split at "=".
    // Values and labels are escaped.
    struct Case {
        const char *what;
        // Lambdas without captures convert to this plain function pointer, so lists with different
        // parameters can share one table.
        int (*list)(int slot);
        const char *pool;
        std::string data;
        const char *command; // as sent
        const char *options; // null: the slot stays empty
    } cases[] = {
        {"three pools, the current one B", [](int s) { return PRP_SelPool(s); }, "Bmain",
         pairs({"POOL=Aone", "SUBLIB=ZB", "POOL=Bmain", "FILE=BIBTitles", "POOL=C<c>"}), "GET_INFO",
         "<option value=\"Aone\">one</option>\n<option value=\"Bmain\" selected>main</option>\n"
         "<option value=\"C&lt;c&gt;\">&lt;c&gt;</option>\n"},
        {"no pool line", [](int s) { return PRP_SelPool(s); }, "Bmain", pairs({"SUBLIB=ZB"}), "GET_INFO", nullptr},
        {"the files, the current one BIB", [](int s) { return PRP_SelFile(s); }, "Lmain",
         pairs({"FILE=BIBTitles", "FILE=AUTNames", "POOL=Lmain"}), "GET_INFO",
         "<option value=\"BIB\" selected>Titles</option>\n<option value=\"AUT\">Names</option>\n"},
        {"a table, nothing current", [](int s) { return PRP_SelTable("SUB-LIBRARY", "", s); }, "Lmain",
         pairs({"ZB=Central", "AB=Branch"}), "GET_INFO WHAT=\"SUB-LIBRARY\"",
         "<option value=\"ZB\">Central</option>\n<option value=\"AB\">Branch</option>\n"},
        {"a table, current A", [](int s) { return PRP_SelTable("TAB", "A", s); }, "Lmain",
         pairs({"AB=x", "BA=y", "A=z"}), "GET_INFO WHAT=\"TAB\"",
         "<option value=\"AB\" selected>x</option>\n<option value=\"BA\">y</option>\n<option value=\"A\" selected>z</option>\n"},
        {"indexes without type", [](int s) { return PRP_SelIndexTable("", nullptr, s); }, "Lmain", pairs({"WTI=Title"}),
         "GET_INFO WHAT=\"INDEXES\"", "<option value=\"WTI\">Title</option>\n"},
        {"indexes of a type", [](int s) { return PRP_SelIndexTable("W", "WTI", s); }, "Lmain", pairs({"WTI=Title"}),
         "GET_INFO WHAT=\"INDEXES\" TYPE=\"W\"", "<option value=\"WTI\" selected>Title</option>\n"},
        {"a quote in the table name", [](int s) { return PRP_SelTable("A\" X=\"1", nullptr, s); }, "Lmain", pairs({}),
         "GET_INFO WHAT=\"A\"\" X=\"\"1\"", nullptr},
        {"link aspects", [](int s) { return PRP_SelLinkAspects(3, 7, s); }, "Lmain", pairs({"HOL=Holdings"}),
         "GET_INFO WHAT=RECLINKS SET=3 NUMBER=7", "<option value=\"HOL\">Holdings</option>\n"},
    };
    for (const Case &c : cases) {
        // Set before the call because PRP_SelPool marks the option that equals the session's pool.
        LOG_PutString("POOL", c.pool);
        WWW_FreeContent(nullptr);
        sent.clear();
        answer = Reply{};
        answer.data = c.data;
        EXPECT_EQ(c.list(5), 0) << c.what;
        ASSERT_EQ(sent.size(), 1u) << c.what;
        // The defaults are appended after the command, so cutting at " POOL=" leaves just what the
        // list function built. A quote inside a table name is expected doubled there, which keeps
        // it part of the quoted value.
        std::string command = sent[0].cmdline.substr(0, sent[0].cmdline.find(" POOL="));
        EXPECT_EQ(command, c.command) << c.what;
        EXPECT_EQ(slot(5), c.options != nullptr ? c.options : "") << c.what;
    }
    // A table name that does not fit the command is refused before anything is sent.
    sent.clear();
    EXPECT_EQ(PRP_SelTable(std::string(90, 'T').c_str(), nullptr, 5), PRP_ERR_LONG);
    EXPECT_TRUE(sent.empty());
    // A refused command fills nothing.
    WWW_FreeContent(nullptr);
    // The refused answer carries a usable pool line on purpose: an empty slot then proves that the
    // return code is checked before the data is read.
    answer = Reply{};
    answer.code = 12;
    answer.data = pairs({"POOL=Lmain"});
    EXPECT_EQ(PRP_SelPool(5), DBA_ERR_REPLY);
    EXPECT_EQ(slot(5), "");
}

TEST_F(Batch, ListTextsOptionTextsAndLinks) {
    // An entry without "=" such as "C" becomes an option with an empty label, and the closing
    // backslash of text 300 adds no further option.
    EXPECT_EQ(PRP_Listbox(300, "B", 6), 0);
    EXPECT_EQ(slot(6), "<option value=\"A\">first</option>\n<option value=\"B\" selected>second</option>\n"
                       "<option value=\"C\"></option>\n");
    EXPECT_EQ(PRP_Listbox(301, "X", 6), 0); // the label after the last "="
    EXPECT_EQ(slot(6), "<option value=\"X\" selected>b</option>\n<option value=\"XY\" selected>two</option>\n");
    EXPECT_EQ(PRP_Listbox(399, nullptr, 6), PRP_ERR_NOTEXT);
    // The gateway targets: no section list yet, nothing filled.
    WWW_FreeContent(nullptr);
    EXPECT_EQ(PRP_ZTargets("A-BIB", 6), 0);
    EXPECT_EQ(slot(6), "");

    // Option texts of a language that lacks 217 or has 216 with one "%s".
    TXT_Lang("bad");
    char *option = nullptr;
    EXPECT_EQ(PRP_Option(&option, 217, "v", "l"), PRP_ERR_NOTEXT);
    EXPECT_EQ(PRP_Option(&option, 216, "v", "l"), PRP_ERR_FORMAT);
    EXPECT_EQ(option, nullptr);
    TXT_Lang("ENG");

    // The protocol link only with a job number; the page link only with its text.
    WWW_FreeContent(nullptr);
    // Filled beforehand so that a link function that writes nothing can be told from one that
    // empties the slot.
    WWW_AddRawContent(3, "kept");
    LOG_PutString("JOBNO", "0");
    EXPECT_EQ(PRP_MakeProtLink(3), 0);
    EXPECT_EQ(slot(3), "kept");
    LOG_PutString("JOBNO", "42");
    EXPECT_EQ(PRP_MakeProtLink(3), 0);
    EXPECT_NE(slot(3).find("CMD=VIEWPROT&amp;JOBNO=42\">"), std::string::npos) << slot(3);
    // Text 398 does not exist, which counts as success here; the protocol link from the call
    // before must still be in the slot.
    EXPECT_EQ(PRP_MakePageLink(398, 1, 3), 0);
    EXPECT_NE(slot(3).find("JOBNO=42"), std::string::npos);
}

TEST_F(Batch, DirectoryRowLinks) {
    // Two places get the name twice, escaped; none leaves the slot; more than four are refused.
    EXPECT_EQ(ADM_FileLink("a&b.prt", 303, "PRINT_FILE"), 0);
    EXPECT_EQ(slot(10), "<a href=\"x?F=a&amp;b.prt\">a&amp;b.prt</a>");
    // Emptied so that the remaining checks for "" show that these calls wrote nothing, and not
    // what the first link left.
    WWW_FreeContent(nullptr);
    EXPECT_EQ(ADM_FileLink("a.prt", 304, "PRINT_FILE"), 0);
    EXPECT_EQ(slot(10), "");
    // Text 302 has five places and is refused with the same code as a text that does not exist, so
    // a caller cannot tell the two apart.
    EXPECT_EQ(ADM_FileLink("a.prt", 302, "LIST_FILE"), PRP_ERR_NOTEXT);
    EXPECT_EQ(ADM_FileLink("a.prt", 399, "MAIL_FILE"), PRP_ERR_NOTEXT);
    EXPECT_EQ(slot(10), "");
}

} // namespace
