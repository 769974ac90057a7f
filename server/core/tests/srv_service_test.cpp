// The request service in the process: reply envelope, service descriptions, the echo of a
// malformed code and the request log with its masking of secrets.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "server/codecs/codec.h"
#include "server/core/log.h"
#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/foundation/bio_aside.h"
#include "server/foundation/ifc.h"
#include "server/foundation/par.h"

namespace {

std::string dir;
void configure(const std::string &requestLog, const std::string &logName = "request.log");

class Files : public ::testing::Environment {
public:
    void SetUp() override {
        char tmpl[] = "/tmp/kv_srvsvc_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::string cmd = "mkdir -p '" + dir + "/etc' '" + dir + "/run'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ofstream(dir + "/services.txt") << "0101 Login information\r\n0150 Password change\n"
                                             << "9999 " << std::string(200, 'L') << "\n";
        ASSERT_EQ(chdir((dir + "/run").c_str()), 0);
        configure("Bodies = Y\n");
    }
    void TearDown() override {
        LOG_Close();
        SRV_InfoFree();
        PAR_FreeCfg();
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
};
const auto *files = ::testing::AddGlobalTestEnvironment(new Files);

// The configuration with the request log in dir, the request trace on and the given lines of
// section RequestLog.
void configure(const std::string &requestLog, const std::string &logName) {
    LOG_Close();
    PAR_FreeCfg();
    std::ofstream(dir + "/etc/korvella.cfg")
        << "(Communication)\nLogfile = " << dir << "/" << logName << "\nInfo = " << dir
        << "/services.txt\n(Trace)\nRequests = Y\n(RequestLog)\n" << requestLog;
    ASSERT_EQ(PAR_Config(nullptr), 0);
}

ConnectionSlot slot;

void useSlot(const char *address, const char *port = "4000") {
    SRV_ClearSlot(&slot);
    std::strcpy(slot.application_id, "CAT");
    std::strcpy(slot.client_address, address);
    std::strcpy(slot.client_port, port);
    SRV_SetCurrentSlot(&slot);
}

// Envelope, header with user and password, then body.
std::string payloadOf(const char *code, const std::string &body = "",
                      const char *password = "PW-SECRET") {
    std::string envelope = "127000000001user;station1;default;request;CAT;";
    envelope.resize(100, ' ');
    MessageHeader h;
    IFC_IniHdr(&h);
    std::snprintf(h.service, sizeof h.service, "%s", code);
    std::strcpy(h.action, "CHECK");
    std::strcpy(h.con_lng, "ENG");
    std::strcpy(h.user_name, "SYS");
    std::snprintf(h.user_password, sizeof h.user_password, "%s", password);
    char record[IFC_HDR_LEN];
    char *cursor = record;
    int32_t written = 0;
    IFC_PutHdr(written, cursor, &h);
    return envelope + std::string(record, static_cast<size_t>(written)) + body;
}

std::string serve(const std::string &payload) {
    std::vector<char> buffer(SRV_BUFSIZE);
    std::memcpy(buffer.data(), payload.data(), payload.size());
    int32_t length = static_cast<int32_t>(payload.size());
    EXPECT_EQ(SRV_Server(&length, buffer.data()), &length);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string logText() {
    std::ifstream in(dir + "/request.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RequestService, ReplyEnvelopeNamesGroupAndDescription) {
    useSlot("10.0.0.1");
    struct Row {
        const char *code;
        const char *group;       // bytes 30-49
        const char *description; // bytes 50-99
        const char *trace;
    } rows[] = {
        {"C0101", "Common", " Login information", "DESCRIPTION:  Login information"},
        {"C0150", "Common", " Password change", "MODULE     : Common Services"},
        {"C1101", "", "", "MODULE     : Unknown Service Group"},
        {"C9001", "Korvella Web", "", "DESCRIPTION : Not found in file"},
        {"C0701", "Circulation Cash", "", "SERVICE    : C0701"},
        {"C9999", "", nullptr, "ACTION     : CHECK"}, // a description cut to 50
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        testing::internal::CaptureStdout();
        std::string reply = serve(payloadOf(r.code));
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_GE(reply.size(), 100u + IFC_HDR_LEN);
        std::string group = r.group;
        group.resize(20, ' ');
        EXPECT_EQ(reply.substr(30, 20), group);
        if (r.description != nullptr) {
            std::string description = r.description;
            description.resize(50, ' ');
            EXPECT_EQ(reply.substr(50, 50), description);
        } else {
            EXPECT_EQ(reply.substr(50, 50), " " + std::string(49, 'L'));
        }
        EXPECT_EQ(reply.substr(0, 30), std::string(30, ' '));
        EXPECT_NE(out.find(r.trace), std::string::npos) << out;
        EXPECT_EQ(reply.substr(100, 5), r.code); // the header comes back with the reply
    }
}

TEST(RequestService, MalformedCodeIsEchoed) {
    useSlot("10.0.0.1");
    for (const char *code : {"C01A1", "X0101", "C010", "c0101", "C01011"}) {
        SCOPED_TRACE(code);
        std::string payload = payloadOf(code, "BODY");
        testing::internal::CaptureStdout();
        std::string reply = serve(payload);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(reply, payload);
        EXPECT_NE(out.find(std::string("Unknown service format: ") + code + "\n"), std::string::npos);
    }
}

TEST(RequestLog, OneMaskedLinePerRequestAndReply) {
    LOG_Close();
    std::remove((dir + "/request.log").c_str());
    // C0106: key 20 (secret), id 12, verification 15 (secret).
    std::string c0106 = std::string("PATRONKEY-SECRET").append(4, ' ') + "000000000042" +
                        std::string("VERIFY-SECRET").append(2, ' ');
    // C0121: patron record; its password (field 108) at payload offset 2416.
    std::string c0121(1384, 'r');
    c0121.replace(2416 - 2355, 20, "PATRONPASS-SECRET   ");
    struct Row {
        const char *address;
        const char *code;
        std::string body;
        std::vector<std::pair<int, int>> masked; // payload offset and width
        int lines;
    } rows[] = {
        {"10.0.0.1", "C0101", "", {{138, 10}}, 2},
        {"10.0.0.2", "C0150", "NEWPW-SEC ", {{138, 10}, {2355, 10}}, 2},
        {"10.0.0.1", "C0106", c0106, {{138, 10}, {2355, 20}, {2387, 15}}, 2},
        {"10.0.0.1", "C0121", c0121, {{138, 10}, {2416, 20}}, 2},
        {"10.0.0.1", "C1205", "", {}, 0},
        {"10.0.0.1", "C1204", "", {}, 0},
        {"10.0.0.1", "C3001", "", {}, 0},
        {"10.0.0.1", "C0166", "", {{138, 10}}, 2}, // no row: the header's password all the same
    };
    size_t total = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        useSlot(r.address);
        std::string payload = payloadOf(r.code, r.body);
        testing::internal::CaptureStdout();
        std::string reply = serve(payload);
        testing::internal::GetCapturedStdout();
        // What was served is not changed by the masking: the reply header keeps the password.
        EXPECT_EQ(reply.substr(138, 10), "PW-SECRET ");

        ASSERT_EQ(LOG_Open(), 0);
        std::vector<std::pair<std::string, std::string>> lines; // direction, text
        int32_t length = 0;
        char address[21];
        char *text = nullptr;
        std::string in, out;
        for (size_t i = 0; i < total; ++i)
            ASSERT_EQ(LOG_ReadLine(nullptr, &length, address, &text), 1);
        int n = 0;
        while (LOG_ReadLine(nullptr, &length, address, &text) == 1) {
            ++n;
            EXPECT_STREQ(address, r.address);
            std::string t(text, static_cast<size_t>(length));
            (n == 1 ? in : out) = t;
        }
        LOG_Close();
        ASSERT_EQ(n, r.lines);
        total += static_cast<size_t>(n);
        if (n == 0) continue;
        std::string expected = payload;
        for (auto [offset, width] : r.masked) {
            EXPECT_EQ(in.substr(static_cast<size_t>(offset), static_cast<size_t>(width)),
                      std::string(static_cast<size_t>(width), '*'))
                << offset;
            expected.replace(static_cast<size_t>(offset), static_cast<size_t>(width),
                             static_cast<size_t>(width), '*');
        }
        // Nothing else changed; the length logged is that without the trailing blanks.
        EXPECT_EQ(in, expected.substr(0, expected.find_last_not_of(' ') + 1));
        EXPECT_EQ(out.substr(138, 10), "**********");
    }
    std::string log = logText();
    EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
    EXPECT_EQ(log.find("NEWPW"), std::string::npos);
    // Line layout: direction, length in 8, time, two blanks, address in 20, two blanks, text.
    std::regex line(
        R"(^IN  +[0-9]+ [A-Z][a-z]{2} [0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}  10\.0\.0\.1 {12}  .{100}C0101)");
    EXPECT_TRUE(std::regex_search(log.substr(0, log.find('\n')), line)) << log.substr(0, 200);
    std::string first = log.substr(0, log.find('\n'));
    char count[16];
    std::snprintf(count, sizeof count, " %8d ", static_cast<int>(first.size() - 60));
    EXPECT_EQ(first.substr(3, 10), count);

    // Filter by direction.
    ASSERT_EQ(LOG_Open(), 0);
    int32_t length = 0;
    char address[21];
    char *text = nullptr;
    int outs = 0;
    while (LOG_ReadLine("OUT", &length, address, &text) == 1)
        ++outs;
    LOG_Close();
    EXPECT_EQ(outs, 5);

    // A call made inside the process (port "0") is not logged.
    useSlot("10.0.0.1", "0");
    testing::internal::CaptureStdout();
    serve(payloadOf("C0101"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(logText(), log);
}

// A web session's id opens its patron's account: the log shows in its place a digest keyed
// per process, the same for one session's requests and another for another session.
TEST(RequestLog, WebSessionIdsAreLoggedAsDigestsOnly) {
    configure("Bodies = N\n");
    std::remove((dir + "/request.log").c_str());
    useSlot("10.0.0.1");
    const std::string sessions[] = {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST",
                                    "QRSTUVWXYZabcdefghij"};
    for (const std::string &id : sessions) {
        std::string payload = payloadOf("C0101");
        std::string envelope = "127000000001user;station1;default;request;WWW;" + id;
        envelope.resize(100, ' ');
        payload.replace(0, 100, envelope);
        testing::internal::CaptureStdout();
        serve(payload);
        testing::internal::GetCapturedStdout();
    }
    std::string log = logText();
    for (const std::string &id : sessions)
        EXPECT_EQ(log.find(id), std::string::npos) << log;
    std::regex digest(R"(;WWW;(#[0-9a-f]{19}) )");
    std::vector<std::string> seen;
    for (std::sregex_iterator it(log.begin(), log.end(), digest), end; it != end; ++it)
        seen.push_back((*it)[1]);
    ASSERT_EQ(seen.size(), 3u) << log;
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_NE(seen[0], seen[2]);
    configure("Bodies = Y\n");
}

TEST(RequestLog, EverySecretOfEveryLayoutIsMasked) {
    // Whatever lies before a secret field (fixed rows, groups, parts whose length only the
    // content tells), no secret character survives in the logged copy.
    int withSecrets = 0;
    for (int i = 0; i < REQ_TABLE_ROWS; ++i) {
        const CodecDesc *desc = ServTab[i].layout;
        bool secret = false;
        for (int r = 0; r < desc->nrows; ++r)
            if ((desc->rows[r].flags & CDC_F_SECRET) != 0) secret = true;
        for (int f = 0; desc->fixinfo != nullptr && f < desc->nfix; ++f)
            if (desc->fixinfo[f].secret) secret = true; // a secret of the fixed-field table
        if (!secret) continue;
        ++withSecrets;
        for (int request = 0; request < 2; ++request) {
            SCOPED_TRACE(std::string(desc->code) + (request ? " request" : " reply"));
            std::vector<char> payload(20000, 'x');
            LOG_MaskSecrets(payload.data(), static_cast<int32_t>(payload.size()), desc, request);
            EXPECT_EQ(std::string(payload.data() + 138, 10), "**********");
            EXPECT_NE(std::string(payload.data() + 2355, payload.size() - 2355).find('*'),
                      std::string::npos);
        }
    }
    EXPECT_GE(withSecrets, 5);
}

std::string fileText(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string &path) {
    return access(path.c_str(), F_OK) == 0;
}

mode_t modeOf(const std::string &path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// Lines past MaxSize go to a new log, the full one moved to .1 whole: every line is in one
// of the files, none is cut; the copies beyond Keep go. LOG_Reopen (Server's SIGHUP) leaves a
// log moved away by an outside rotation and opens the name anew. Every log is 0600.
TEST(RequestLog, RotatesPastMaxSizeAndReopens) {
    configure("MaxSize = 4K\nKeep = 2\n", "rot.log");
    const std::string log = dir + "/rot.log";
    for (const char *suffix : {"", ".1", ".2", ".3", ".moved"})
        std::remove((log + suffix).c_str());
    // Lines of 60 + 200 characters and the line feed: 15 fit 4096 bytes.
    auto line = [](int n) {
        char text[201];
        std::snprintf(text, sizeof text, "%-200d", n);
        std::string t = text;
        t.back() = 'x'; // no trailing blank to trim
        return t;
    };
    auto numbers = [](const std::string &text) {
        std::vector<int> found;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) {
            EXPECT_EQ(l.size(), 260u) << l;
            found.push_back(std::atoi(l.c_str() + 60));
        }
        return found;
    };
    auto range = [](int from, int to) {
        std::vector<int> r;
        for (int i = from; i < to; ++i)
            r.push_back(i);
        return r;
    };
    int n = 0;
    for (; n < 20; ++n)
        LOG_WriteText("IN ", "10.0.0.1", line(n).c_str(), 200);
    EXPECT_EQ(numbers(fileText(log + ".1")), range(0, 15));
    EXPECT_EQ(numbers(fileText(log)), range(15, 20));
    EXPECT_FALSE(exists(log + ".2"));
    EXPECT_EQ(modeOf(log), 0600u);
    EXPECT_EQ(modeOf(log + ".1"), 0600u);

    // Moved away from outside: the lines go to the moved file until the log is reopened.
    ASSERT_EQ(std::rename(log.c_str(), (log + ".moved").c_str()), 0);
    LOG_WriteText("IN ", "10.0.0.1", line(n++).c_str(), 200);
    LOG_Reopen();
    LOG_WriteText("IN ", "10.0.0.1", line(n++).c_str(), 200);
    EXPECT_EQ(numbers(fileText(log + ".moved")), range(15, 21));
    EXPECT_EQ(numbers(fileText(log)), range(21, 22));
    EXPECT_EQ(modeOf(log), 0600u);

    // Two more rotations: two copies are kept, the newest as .1, the oldest one removed.
    for (; n < 56; ++n)
        LOG_WriteText("IN ", "10.0.0.1", line(n).c_str(), 200);
    EXPECT_EQ(numbers(fileText(log + ".2")), range(21, 36));
    EXPECT_EQ(numbers(fileText(log + ".1")), range(36, 51));
    EXPECT_EQ(numbers(fileText(log)), range(51, 56));
    EXPECT_FALSE(exists(log + ".3"));

    // An older log readable by others is narrowed when opened.
    LOG_Close();
    chmod(log.c_str(), 0644);
    LOG_WriteText("IN ", "10.0.0.1", line(n).c_str(), 200);
    EXPECT_EQ(modeOf(log), 0600u);
    configure("Bodies = Y\n");
}

// The copy beyond Keep is removed aside: its blocks (MaxSize bytes) are freed by a close on a
// thread of its own, not in the loop's time.
std::mutex asideLock;
std::condition_variable asideDone;
std::vector<std::pair<std::thread::id, off_t>> asideClosed;

TEST(RequestLog, TheOldestCopyIsFreedOutsideTheLoop) {
    configure("MaxSize = 1M\nKeep = 1\n", "aside.log");
    const std::string log = dir + "/aside.log";
    for (const char *suffix : {"", ".1", ".2"})
        std::remove((log + suffix).c_str());
    BIO_SetAsideCloseHook([](int fd) {
        struct stat st {};
        fstat(fd, &st);
        ::close(fd);
        std::lock_guard<std::mutex> hold(asideLock);
        asideClosed.emplace_back(std::this_thread::get_id(), st.st_size);
        asideDone.notify_all();
    });
    std::string text(200, 'y');
    // About 4,000 lines of 261 bytes a log: three logs, the first removed at the second rotation.
    for (int n = 0; n < 12500; ++n)
        LOG_WriteText("IN ", "10.0.0.1", text.c_str(), 200);
    LOG_Flush();
    {
        std::unique_lock<std::mutex> hold(asideLock);
        // Bounded, so that a close in the loop's time fails here instead of hanging.
        ASSERT_TRUE(asideDone.wait_for(hold, std::chrono::seconds(60),
                                       [] { return !asideClosed.empty(); }));
        EXPECT_NE(asideClosed[0].first, std::this_thread::get_id());
        EXPECT_GT(asideClosed[0].second, 1000000);
    }
    EXPECT_TRUE(exists(log + ".1"));
    EXPECT_FALSE(exists(log + ".2"));
    BIO_SetAsideCloseHook(nullptr);
    configure("Bodies = Y\n");
}

// Without Bodies = Y only the envelope and the header of a payload are logged.
// The logged text is the masked payload without its trailing blanks, also where a mask lies
// over blanks at the end: a blank password, a payload ending inside the password, a quoted
// secret parameter left open before the blanks of a body.
TEST(RequestLog, MasksOverTrailingBlanksAreLogged) {
    std::string allBlank(100 + IFC_HDR_LEN, ' ');
    struct Row {
        const char *what;
        std::string payload;
    } rows[] = {
        {"blank password, blanks behind it", payloadOf("C0101", "", "")},
        {"only the envelope and the password field", allBlank},
        {"cut inside the password", payloadOf("C0101").substr(0, 142)},
        {"cut before the password", payloadOf("C0101").substr(0, 120)},
        {"an open quote before blanks", payloadOf("C9010", "PASS=\"open" + std::string(80, ' '))},
        {"an e-mail address, then blanks", payloadOf("C0166", "a@b.org" + std::string(40, ' '))},
    };
    configure("Bodies = Y\n");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        LOG_Close(); // the next line opens the log anew
        std::remove((dir + "/request.log").c_str());
        LOG_WritePayload("IN ", "10.0.0.1", row.payload.data(),
                         static_cast<int32_t>(row.payload.size()), nullptr, 1);
        LOG_Flush();
        std::string masked = row.payload;
        LOG_MaskSecrets(masked.data(), static_cast<int32_t>(masked.size()), nullptr, 1);
        masked.erase(masked.find_last_not_of(' ') + 1);
        std::string text = fileText(dir + "/request.log");
        ASSERT_GE(text.size(), 61u);
        EXPECT_EQ(text.substr(60), masked + "\n");
        EXPECT_EQ(std::atoi(text.substr(4, 8).c_str()), static_cast<int>(masked.size()));
    }
}

TEST(RequestLog, HeadsOnlyUnlessBodiesAreAskedFor) {
    for (const char *bodies : {"", "Bodies = N\n", "Bodies = Y\n"}) {
        SCOPED_TRACE(bodies);
        configure(bodies);
        std::remove((dir + "/request.log").c_str());
        useSlot("10.0.0.1");
        std::string body = "BODY-OF-THE-REQUEST" + std::string(500, 'b');
        testing::internal::CaptureStdout();
        serve(payloadOf("C0166", body));
        testing::internal::GetCapturedStdout();
        std::string text = fileText(dir + "/request.log");
        std::string first = text.substr(0, text.find('\n'));
        bool whole = bodies[0] != 0 && bodies[9] == 'Y';
        EXPECT_EQ(first.find("BODY-OF-THE-REQUEST") != std::string::npos, whole) << first;
        if (!whole) {
            EXPECT_LE(first.size(), 60u + 2355u);
        }
    }
    configure("Bodies = Y\n");
}

long linesOf(const std::string &path) {
    std::string text = fileText(path);
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

// While deferred (Server's loop), lines wait in memory: the first after a quiet spell goes
// out when the loop next asks, the next ones together once LOG_FLUSH_MS has passed since that
// write (the time as the loop gives it), with one write; a clock that went back writes at
// once, lines past 1 MB go without waiting, and LOG_Defer(0) (the loop's end) writes the rest.
TEST(RequestLog, DeferredLinesGoOutTogetherWithinTheirDelay) {
    configure("Bodies = Y\n", "due.log");
    const std::string log = dir + "/due.log";
    std::remove(log.c_str());
    const std::string text(100, 'd');
    auto line = [&] { LOG_WriteText("IN ", "10.0.0.1", text.c_str(), 100); };
    LOG_Defer(1);
    EXPECT_EQ(LOG_FlushDue(5000), -1); // nothing waits
    line();
    EXPECT_EQ(linesOf(log), 0);
    EXPECT_EQ(LOG_FlushDue(5000), LOG_FLUSH_MS);
    EXPECT_EQ(linesOf(log), 1);
    const uint64_t before = LOG_Flushes();
    for (int n = 0; n < 100; ++n)
        line();
    struct Step {
        int64_t now;
        int64_t due; // what LOG_FlushDue answers
        long lines;  // in the file after it
    } steps[] = {{5000, LOG_FLUSH_MS, 1}, {5000 + LOG_FLUSH_MS - 1, 1, 1},
                 {5000 + LOG_FLUSH_MS, LOG_FLUSH_MS, 101},
                 // none waits: the time until a next write could be due, then nothing
                 {5000 + LOG_FLUSH_MS + 1, LOG_FLUSH_MS - 1, 101},
                 {5000 + 3 * LOG_FLUSH_MS, -1, 101}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.now);
        EXPECT_EQ(LOG_FlushDue(step.now), step.due);
        EXPECT_EQ(linesOf(log), step.lines);
    }
    EXPECT_EQ(LOG_Flushes(), before + 1); // the hundred lines with one write
    line();
    EXPECT_EQ(LOG_FlushDue(5000 + 3 * LOG_FLUSH_MS), LOG_FLUSH_MS); // after a quiet spell at once
    line();
    EXPECT_EQ(LOG_FlushDue(5000 + 3 * LOG_FLUSH_MS + 2), LOG_FLUSH_MS - 2);
    EXPECT_EQ(LOG_FlushDue(4000), LOG_FLUSH_MS); // the clock went back: at once
    EXPECT_EQ(linesOf(log), 103);
    const std::string big(100000, 'b');
    for (int n = 0; n < 11; ++n)
        LOG_WriteText("OUT", "10.0.0.1", big.c_str(), static_cast<int32_t>(big.size()));
    EXPECT_GE(linesOf(log), 113); // past 1 MB without being asked
    line();
    LOG_Defer(0);
    EXPECT_EQ(linesOf(log), 115);
    configure("Bodies = Y\n");
}

// A process that dies of a fatal signal or ends by exit() while lines wait writes them first
// (a fault comes again to the action before, a signal sent is raised again: the process ends
// as it would have).
TEST(RequestLog, LinesWaitingAreWrittenWhenTheProcessDies) {
    struct Row {
        const char *what;
        void (*end)();
        int signal; // the end of the process: this signal, or exit status 3 when 0
    } rows[] = {
        {"a fault", [] {
             void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             *static_cast<volatile char *>(page) = 1;
         }, SIGSEGV},
        {"abort", [] { std::abort(); }, SIGABRT},
        {"exit", [] { std::exit(3); }, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        configure("Bodies = Y\n", "dies.log");
        const std::string log = dir + "/dies.log";
        std::remove(log.c_str());
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            LOG_Defer(1);
            for (int n = 0; n < 5; ++n)
                LOG_WriteText("IN ", "10.0.0.1", "waiting", 7);
            if (linesOf(log) != 0) _exit(100); // they must be waiting
            row.end();
            _exit(101);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (row.signal == 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
        } else {
            // Killed by the signal, or ended by the sanitizer's report of it.
            EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) >= 100) << status;
            EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_EQ(linesOf(log), 5);
    }
    configure("Bodies = Y\n");
}

} // namespace
