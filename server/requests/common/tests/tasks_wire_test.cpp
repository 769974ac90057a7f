// File transfer and the task-manager requests over the wire: the real Server on the demo
// runtime, fetched and stored files checked byte by byte and compressed fetches with gzip;
// the print spooler's cycle of listing, fetching and taking away; print directory pages and
// the batch-log summary.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/foundation/ifc.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/transfer.h"
#include "server/requests/wire/wire.h"

namespace {

using deskwire::trim;

// A file that cannot be opened reads as an empty string, the same result as an empty file, so a
// test that expects no contents has to check exists first.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream closes on return, so the whole contents are in the file before the caller sends its
// next request to Server.
void writeFile(const std::string &path, const std::string &data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

// Resolves links and relative parts, for comparison with the resolved names that Server puts in
// its replies; a path that cannot be resolved gives an empty string.
std::string real(const std::string &path) {
    char out[PATH_MAX];
    return realpath(path.c_str(), out) != nullptr ? out : "";
}

bool exists(const std::string &path) {
    struct stat st{};
    // lstat looks at the name itself, so a symbolic link counts as present even if its target is
    // gone, and a false result means no entry of that name is left.
    return lstat(path.c_str(), &st) == 0;
}

// Bytes that do not compress (a fixed seed), or a repeating text that does.
std::string bytes(size_t n, bool random = true) {
    std::string s(n, 0);
    // Seeding with the length makes the data repeatable: two calls with the same size return the
    // same bytes, so a test can build the expected contents again instead of keeping them.
    std::mt19937 gen(static_cast<unsigned>(n));
    for (size_t i = 0; i < n; ++i)
        s[i] = random ? static_cast<char>(gen() & 0xFF) : "print line\n"[i % 11];
    return s;
}

// Requests have fixed columns, so a value is cut or padded with blanks to exactly its width:
// field("LASER", 10) is LASER and five blanks.
std::string field(const std::string &text, size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

// Pads with leading zeros, so number(5, 9) is "000000005". The width is a minimum: a value with
// more digits comes out longer and would shift the fields behind it.
std::string number(long value, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*ld", width, value);
    return b;
}

// The demo runtime served by Server: run/print, run/tmp, a scratch folder, client files,
// borrower pictures and per-language service folders. Settings changed by a test restart it.
struct Demo {
    DemoRuntime runtime;
    std::string dir, run, print, temp, scratch, client, pictures;
    // The configuration each restart begins from, so that settings of one test do not pile up on
    // those of another.
    std::string baseConfig;
};
// One runtime serves the whole suite, so files a test writes stay there for the tests after it;
// this is why the tests use file names of their own or write the contents again.
Demo *demo = nullptr;

// The tests share one running Server, but each gets its own connection. A test that changes
// settings goes through restartWith and ends with restore, because the next test meets the Server
// as it was left.
class Tasks : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new Demo;
        ASSERT_TRUE(demo->runtime.make(KV_SOURCE_DIR, "kv_tasks_"));
        Demo &d = *demo;
        d.dir = d.runtime.dir();
        d.run = d.dir + "/run";
        d.print = d.run + "/print";
        d.temp = d.run + "/tmp";
        d.scratch = d.run + "/scratch";
        d.client = d.dir + "/client";
        d.pictures = d.dir + "/pictures";
        ASSERT_EQ(WIRE_Run("mkdir -p '" + d.print + "' '" + d.scratch + "' '" + d.client + "' '" +
                           d.pictures + "' '" + d.dir + "/gui/ENG' '" + d.dir + "/gui/GER'"),
                  0);
        ASSERT_TRUE(d.runtime.setPort());
        ASSERT_TRUE(d.runtime.set("ClientVersion", d.client));
        ASSERT_TRUE(d.runtime.set("BorPict", "../pictures"));
        // Read only after the port, ClientVersion and BorPict are set, so that the base text
        // carries them into each later restart.
        std::string text = d.runtime.config();
        size_t at = text.find("(Directories)\n");
        ASSERT_NE(at, std::string::npos);
        // The section heading and its line end are 14 characters, so the new line lands directly
        // below the heading and belongs to that section.
        text.insert(at + 14, "GUIService = ../gui/%s\n");
        d.baseConfig = text;
        ASSERT_TRUE(d.runtime.writeConfig(text));
        ASSERT_TRUE(d.runtime.load());
        ASSERT_TRUE(d.runtime.start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        demo->runtime.remove();
        delete demo;
        demo = nullptr;
    }

protected:
    // A new connection for each test also means that no test inherits the user check another one
    // passed.
    void SetUp() override { ASSERT_TRUE(open(client_)); }

    // Restarts Server with these settings ("key = value" lines): each replaces the line of its
    // key, or goes into section Directories; the test's client connects to the new one.
    void restartWith(const std::string &settings) {
        // A clean shutdown (storage closed), waited for.
        demo->runtime.server.stop(SIGTERM);
        // Edits start from the base text and not from the running configuration, so an empty
        // settings string is enough to undo an earlier restart.
        std::string text = demo->baseConfig;
        std::istringstream lines(settings);
        for (std::string line; std::getline(lines, line);) {
            std::string key = line.substr(0, line.find(' '));
            // The line end before the key and the blank behind it make this match a whole key at
            // the start of a line: "Print" does not hit a longer key that merely begins with it.
            size_t at = text.find("\n" + key + " ");
            if (at != std::string::npos) {
                size_t end = text.find('\n', at + 1);
                // Replaces from the first character of the old line up to its line end, so the
                // line breaks on both sides stay.
                text.replace(at + 1, end - at - 1, line);
            } else {
                text.insert(text.find("(Directories)\n") + 14, line + "\n");
            }
        }
        ASSERT_TRUE(demo->runtime.writeConfig(text));
        ASSERT_TRUE(demo->runtime.start(KV_SERVER_PROGRAM));
        // The old connection belonged to the Server just stopped. The new one has passed no user
        // check, so a test has to log in again before it transfers files.
        client_.close();
        ASSERT_TRUE(open(client_));
    }
    void restore() { restartWith(""); }

    static WireLogin admin() {
        WireLogin l;
        l.user = "SYS";
        l.password = "DEMO-ADMIN";
        l.application = "UTIL";
        return l;
    }
    static bool open(WireClient &c) { return c.open(demo->runtime.port); }

    // Sends the header and the fixed-column fields as one request. Only a failed exchange is
    // reported here; an error that Server answers is left in the reply's header for the caller to
    // judge, since some tests expect one.
    WireReply call(WireClient &c, const std::string &code, const std::string &fields,
                   const WireLogin &login = admin()) {
        WireReply reply;
        EXPECT_TRUE(c.call(login, WIRE_Header(login, code, "") + fields, reply));
        return reply;
    }
    WireReply call(const std::string &code, const std::string &fields) {
        return call(client_, code, fields);
    }
    static std::string body(const WireReply &r) {
        // The record starts with the common header; a reply of no more than that header has an
        // empty body.
        std::string rec = r.record();
        return rec.size() > IFC_HDR_LEN ? rec.substr(IFC_HDR_LEN) : "";
    }
    // The login check: its user check passes, so transfers are served on the connection from
    // then on.
    static std::string loginFields() { return "ZB   " + std::string(40, ' ') + "N"; }
    // The check counts for one connection only, so each WireClient that fetches or stores needs it
    // once for itself.
    void login(WireClient &c) {
        WireReply r = call(c, "C0111", loginFields());
        ASSERT_EQ(r.header.error_code, 0) << r.header.error_control_id << " " << r.header.error_text << " " << r.header.message_text;
    }
    // The token is the ten characters that come before the data: a flag and a nine-digit length
    // when the file is sent, or a word such as PATH or OPEN when it is not.
    WireFetch fetch(WireClient &c, const std::string &path, const std::string &command = "FTP") {
        WireFetch f;
        EXPECT_TRUE(WIRE_Fetch(c.fd(), command, path, f)) << path;
        return f;
    }
    // The connection still serves requests.
    void stillServes(WireClient &c) {
        // Also proves that the transfer before it ended on the right byte: one byte too many or
        // too few on either side would be taken for part of this request or its reply. The request
        // is itself a login check, so it needs no login before it.
        WireReply r = call(c, "C0111", loginFields());
        EXPECT_EQ(r.header.error_code, 0);
    }
    // gzip accepts the data and restores the original from it.
    static void expectGzipOf(const std::string &gz, const std::string &original) {
        std::string packed = demo->dir + "/fetched.gz", plain = demo->dir + "/original";
        writeFile(packed, gz);
        writeFile(plain, original);
        // Tested separately because the pipeline below returns the status of cmp, not that of
        // zcat.
        EXPECT_EQ(WIRE_Run("gzip -t '" + packed + "'"), 0);
        EXPECT_EQ(WIRE_Run("zcat '" + packed + "' | cmp -s - '" + plain + "'"), 0);
    }
    static std::vector<std::string> leftovers(const std::string &dir, const std::string &prefix) {
        std::vector<std::string> found;
        std::string list = demo->dir + "/list";
        // The option -a lists names with a leading dot too, which the search for a store's hidden
        // temporary file depends on.
        WIRE_Run("ls -a '" + dir + "' > '" + list + "'");
        std::istringstream in(readFile(list));
        for (std::string name; std::getline(in, name);)
            if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(name);
        return found;
    }

    WireClient client_;
};

// The rows stand on both sides of the limit: 50000 bytes go plain with '-', 50001 go through gzip
// with '+', even when random data gains nothing from compression. An empty file is answered with
// SIZE and no data.
TEST_F(Tasks, FetchTokensBySize) {
    login(client_);
    struct Row {
        size_t size;
        bool random;
        char flag; // 0: "SIZE"
    } rows[] = {{0, true, 0},        {1, true, '-'},         {50000, true, '-'}, {50001, true, '+'},
                {200000, true, '+'}, {400000, false, '+'}, {400000, true, '+'}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.size);
        std::string data = bytes(r.size, r.random);
        // The letter keeps the random and the text file of 400000 bytes apart.
        std::string name = "size" + std::to_string(r.size) + (r.random ? "r" : "t") + ".prt";
        writeFile(demo->print + "/" + name, data);
        WireFetch f = fetch(client_, demo->print + "/" + name);
        if (r.flag == 0) {
            EXPECT_EQ(f.token, "SIZE      ");
            continue;
        }
        ASSERT_EQ(f.token[0], r.flag) << f.token;
        // The length counts the bytes on the wire. For '-' that is the file size, so 50000 bytes
        // give "-000050000"; for '+' it is the size of the gzip data.
        EXPECT_EQ(f.token.substr(1), number(static_cast<long>(f.data.size()), 9));
        if (r.flag == '-')
            EXPECT_EQ(f.data, data);
        else
            expectGzipOf(f.data, data);
    }
    // The gzip files of the sends are gone.
    EXPECT_TRUE(leftovers(demo->temp, "ftp.").empty());
    stillServes(client_);
}

TEST_F(Tasks, FetchSendsTheFileAsItWasAnnounced) {
    login(client_);
    std::string path = demo->print + "/growing.prt";
    std::string data = bytes(4000000);
    writeFile(path, data);
    // Only the request goes out here. The reply is read further down, which leaves room to append
    // to the file in between.
    ASSERT_TRUE(WIRE_SendAll(client_.fd(), WIRE_TransferFrame("FTP" + path)));
    // The file grows while Server compresses it: what is sent is the file at its size then.
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes(1000000, false);
    char token[10];
    ASSERT_TRUE(WIRE_RecvExact(client_.fd(), token, 10));
    ASSERT_EQ(token[0], '+');
    std::string gz(static_cast<size_t>(std::stol(std::string(token + 1, 9))), 0);
    ASSERT_TRUE(WIRE_RecvExact(client_.fd(), gz.data(), gz.size()));
    // The comparison is with the first 4000000 bytes alone, so any of the appended text in the
    // gzip data would fail it.
    expectGzipOf(gz, data);
    stillServes(client_); // exactly the announced bytes came before the next reply
}

TEST_F(Tasks, FetchPathTable) {
    login(client_);
    Demo &d = *demo;
    writeFile(d.print + "/p.prt", "print");
    writeFile(d.temp + "/t.txt", "temp");
    writeFile(d.client + "/c.exe", "client");
    writeFile(d.pictures + "/b.jpg", "picture");
    writeFile(d.dir + "/gui/GER/g.xml", "service");
    writeFile(d.dir + "/outside.txt", "outside");
    ASSERT_EQ(symlink((d.dir + "/outside.txt").c_str(), (d.print + "/out.prt").c_str()), 0);
    ASSERT_EQ(symlink((d.temp + "/t.txt").c_str(), (d.print + "/in.prt").c_str()), 0);
    // Names that make the absolute path 255 and 256 characters long.
    std::string at255 = d.print + "/" + std::string(255 - d.print.size() - 1, 'n');
    // The slash takes one character, hence the extra 1: with a print directory of 40 characters
    // the name gets 215 letters, and 40 + 1 + 215 is 256.
    std::string at256 = d.print + "/" + std::string(256 - d.print.size() - 1, 'n');
    ASSERT_EQ(at255.size(), 255u);
    writeFile(at255, "long");
    // This file exists as well, so its PATH answer comes from the length of the path; a missing
    // file in a permitted directory gets OPEN.
    writeFile(at256, "long");
    // PATH is the answer to a path that is not accepted, whether or not a file is there. A ".." is
    // refused even where it leads back to a permitted file, and a link is judged by its target.
    // The explicit length 13 keeps the zero byte and the x behind it in the string.
    struct Row {
        std::string path;
        std::string token; // "-" for the file sent
    } rows[] = {
        {"print/p.prt", "-"},               // relative to the working directory run/
        {d.print + "/p.prt", "-"},
        {d.temp + "/t.txt", "-"},
        {d.client + "/c.exe", "-"},
        {d.pictures + "/b.jpg", "-"},
        {d.dir + "/gui/GER/g.xml", "-"},
        {d.print + "/in.prt", "-"},         // a link to a file of a permitted directory
        {at255, "-"},
        {at256, "PATH      "},
        {"print/../print/p.prt", "PATH      "},
        {"../etc/korvella.cfg", "PATH      "},
        {d.print + "/out.prt", "PATH      "}, // a link out
        {d.dir + "/outside.txt", "PATH      "},
        {d.dir + "/gui/ENG/../../outside.txt", "PATH      "},
        {std::string("print/p.prt\0x", 13), "PATH      "},
        {d.print, "PATH      "}, // the directory itself
        {d.print + "/missing.prt", "OPEN      "},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.path);
        WireFetch f = fetch(client_, r.path);
        if (r.token == "-")
            EXPECT_EQ(f.token[0], '-') << f.token;
        else
            EXPECT_EQ(f.token, r.token);
    }
    stillServes(client_);
}

TEST_F(Tasks, TransfersNeedAUserCheckOnTheConnection) {
    writeFile(demo->print + "/guarded.prt", "secret");
    WireClient c;
    ASSERT_TRUE(open(c));
    EXPECT_EQ(fetch(c, demo->print + "/guarded.prt").token, "PATH      ");
    std::string token;
    ASSERT_TRUE(WIRE_Store(c.fd(), demo->print + "/planted.prt", "x", token));
    EXPECT_EQ(token, "PATH      ");
    EXPECT_FALSE(exists(demo->print + "/planted.prt"));
    // A failed check does not open the transfer either.
    WireLogin wrong = admin();
    wrong.password = "WRONG";
    WireReply r = call(c, "C0111", loginFields(), wrong);
    EXPECT_NE(r.header.error_code, 0);
    EXPECT_EQ(fetch(c, demo->print + "/guarded.prt").token, "PATH      ");
    // The same connection is used again after three refusals and a failed check, so none of them
    // closes it or bars a later login.
    login(c);
    EXPECT_EQ(fetch(c, demo->print + "/guarded.prt").data, "secret");
}

TEST_F(Tasks, Store) {
    login(client_);
    Demo &d = *demo;
    std::string token;
    // Empty, small and one of several pieces; each replaces what was there.
    for (size_t size : {size_t(0), size_t(10), size_t(450000)}) {
        SCOPED_TRACE(size);
        std::string target = d.temp + "/stored.dat";
        // The old text makes the empty store meaningful: afterwards the file must be there with no
        // contents, not merely untouched.
        writeFile(target, "old contents");
        std::string data = bytes(size);
        ASSERT_TRUE(WIRE_Store(client_.fd(), target, data, token));
        EXPECT_EQ(token, "OK        ");
        stillServes(client_); // served after the data: the store took exactly its bytes
        // Needed for size 0, where readFile would return the expected empty string for a missing
        // file too.
        ASSERT_TRUE(exists(target));
        EXPECT_EQ(readFile(target), data);
        struct stat st{};
        stat(target.c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0640u); // the owner writes, the group reads
    }
    // The data and the next frame in one write.
    std::string head = WIRE_TransferFrame("FTZ " + number(5, 9) + d.print + "/joined.prt");
    // Server must split this write itself: the frame announces 5 bytes in its nine-digit length,
    // and "hello" follows without waiting for the OK.
    ASSERT_TRUE(WIRE_SendAll(client_.fd(), head + "hello"));
    char ok[10];
    ASSERT_TRUE(WIRE_RecvExact(client_.fd(), ok, 10));
    EXPECT_EQ(std::string(ok, 10), "OK        ");
    stillServes(client_);
    EXPECT_EQ(readFile(d.print + "/joined.prt"), "hello");

    // Paths that may be read are not all open to writing: the client directory serves fetches in
    // the path table but refuses a store.
    struct Refused {
        std::string path;
    } refused[] = {{d.client + "/setup.exe"},          // client files are installed everywhere
                   {d.temp + "/LIB001000000001.lck"}, // a record lock
                   {d.dir + "/etc/korvella.cfg"},
                   {"../etc/korvella.cfg"},
                   {d.temp + "/../x"},
                   {d.temp},
                   {d.print + "/missing/x.prt"}};
    for (const Refused &f : refused) {
        SCOPED_TRACE(f.path);
        ASSERT_TRUE(WIRE_Store(client_.fd(), f.path, "data", token));
        EXPECT_EQ(token, "PATH      ");
    }
    EXPECT_FALSE(exists(d.client + "/setup.exe"));
    EXPECT_FALSE(exists(d.temp + "/LIB001000000001.lck"));
    // The refused data must have been consumed as well, or "data" would be read as the start of
    // this request.
    stillServes(client_);
}

TEST_F(Tasks, StoreBrokenOffKeepsTheOldFile) {
    std::string target = demo->print + "/kept.prt";
    writeFile(target, "the old file");
    {
        WireClient c;
        ASSERT_TRUE(open(c));
        login(c);
        std::string token;
        // Announces 300000 bytes but sends 250000. The token is still OK, so it accepts the
        // transfer and does not confirm a finished store.
        ASSERT_TRUE(WIRE_Store(c.fd(), target, bytes(300000), token, 250000));
        EXPECT_EQ(token, "OK        ");
    } // closed before the last bytes
    // Server has seen the end of the connection once it serves the next one.
    WireClient next;
    ASSERT_TRUE(open(next));
    stillServes(next);
    EXPECT_EQ(readFile(target), "the old file");
    // The prefix is the target's name behind a dot, in the target's own directory; nothing of the
    // unfinished store may remain there.
    EXPECT_TRUE(leftovers(demo->print, ".kept.prt").empty());
}

TEST_F(Tasks, TakeAwayWithAndWithoutScratch) {
    Demo &d = *demo;
    // Above the 50000-byte limit, so this file travels as gzip, while the short one further down
    // arrives plain and is compared directly.
    std::string data = bytes(60000);
    writeFile(d.print + "/away.prt", data);
    login(client_);
    // Gone once the client holds the last byte, before any later request of the connection.
    WireFetch f = fetch(client_, d.print + "/away.prt", "FTX");
    EXPECT_FALSE(exists(d.print + "/away.prt"));
    expectGzipOf(f.data, data);
    stillServes(client_);

    restartWith("Scratch = ../run/scratch");
    writeFile(d.print + "/kept.prt", "keep me");
    WireClient c;
    ASSERT_TRUE(open(c));
    login(c);
    EXPECT_EQ(fetch(c, d.print + "/kept.prt", "FTX").data, "keep me");
    EXPECT_FALSE(exists(d.print + "/kept.prt"));
    // With Scratch set, taking away moves the file there under the same name; without it the file
    // is simply gone.
    EXPECT_EQ(readFile(d.scratch + "/kept.prt"), "keep me");
    stillServes(c);
    restore();
}

TEST_F(Tasks, CloseAfterTransfer) {
    // The two settings are separate lines, which restartWith applies one by one.
    restartWith("CloseAfterFtpSend = Y\nCloseAfterFtpRecv = Y");
    writeFile(demo->print + "/once.prt", bytes(70000));
    // Every fetch, sent or refused, then a store.
    for (const char *path : {"/once.prt", "/missing.prt", "/stored.prt"}) {
        SCOPED_TRACE(path);
        WireClient c;
        ASSERT_TRUE(open(c));
        login(c);
        if (std::strcmp(path, "/stored.prt") == 0) {
            std::string token;
            ASSERT_TRUE(WIRE_Store(c.fd(), demo->print + path, bytes(300000), token));
            EXPECT_EQ(token, "OK        ");
        } else {
            fetch(c, demo->print + path);
        }
        // Holds for the refused fetch of the missing file too, not just for files that were sent.
        EXPECT_TRUE(WIRE_PeerClosed(c.fd()));
    }
    EXPECT_EQ(readFile(demo->print + "/stored.prt"), bytes(300000));
    restore();
}

TEST_F(Tasks, SpoolerCycle) {
    Demo &d = *demo;
    // The filter LASER compares the start of the name without regard to case: laser1.prt and
    // LASER2 match, xlaser does not, as it only contains the word.
    std::map<std::string, std::string> files = {
        {"laser1.prt", bytes(120000)}, {"LASER2", "short print file"}, {"xlaser", "other target"}};
    for (auto &[name, data] : files)
        writeFile(d.print + "/" + name, data);
    for (bool withScratch : {false, true}) {
        SCOPED_TRACE(withScratch);
        if (withScratch) {
            restartWith("Scratch = ../run/scratch");
            // The first pass took the two matching files away, so the second pass needs them
            // written again.
            for (auto &[name, data] : files)
                writeFile(d.print + "/" + name, data);
        }
        WireClient c;
        ASSERT_TRUE(open(c));
        // No login call comes before the fetches below: this request carries the same user and
        // password, and the transfers on the connection are expected to be served after it.
        WireReply list = call(c, "C1205", field("LASER", 10) + number(0, 4));
        ASSERT_EQ(list.header.error_code, 0) << list.header.error_text;
        // The count a request carries is no index: the list starts at the first file.
        EXPECT_EQ(body(call(c, "C1205", field("laser", 10) + number(150, 4))).substr(0, 14),
                  field("laser", 10) + "0002");
        std::string b = body(list);
        ASSERT_GE(b.size(), 14u);
        int count = std::stoi(b.substr(10, 4));
        ASSERT_EQ(count, 2);
        // The body is the filter (10), the count (4) and 130 characters for each file: 100 of path
        // and 30 of time. Two files make 14 + 260 = 274, and the second path starts at 144.
        ASSERT_EQ(b.size(), 14u + 2 * 130);
        std::vector<std::string> listed;
        for (int i = 0; i < count; ++i) {
            std::string path = trim(b.substr(14 + i * 130, 100));
            EXPECT_EQ(trim(b.substr(14 + i * 130 + 100, 30)).size(), 12u);
            listed.push_back(path);
            std::string name = path.substr(path.rfind('/') + 1);
            WireFetch f = fetch(c, path);
            if (f.token[0] == '+')
                expectGzipOf(f.data, files[name]);
            else
                EXPECT_EQ(f.data, files[name]);
            // Takes the bare file name, not the path the list returned, and the reply repeats that
            // name.
            WireReply away = call(c, "C1204", field(name, 100));
            EXPECT_EQ(away.header.error_code, 0);
            EXPECT_EQ(trim(body(away)), name);
            EXPECT_FALSE(exists(d.print + "/" + name));
            if (withScratch) {
                EXPECT_EQ(readFile(d.scratch + "/" + name), files[name]);
            }
        }
        // Sorted because the test does not depend on the order of the list; capital letters sort
        // before small ones, so LASER2 comes first.
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::string>{real(d.print) + "/LASER2",
                                                    real(d.print) + "/laser1.prt"}));
        EXPECT_TRUE(exists(d.print + "/xlaser"));
        // Only names of the print directory itself are taken away; others are refused.
        writeFile(d.dir + "/etc/keep.cfg", "x");
        // Both kinds of relative path are tried: the first leads to a real file from run/, the
        // second from run/print. The empty name arrives as 100 blanks.
        for (const char *name : {"../etc/korvella.cfg", "../../etc/keep.cfg", ".", "..", ""})
            EXPECT_EQ(call(c, "C1204", field(name, 100)).header.error_control_id, 129) << name;
        EXPECT_TRUE(exists(d.dir + "/etc/korvella.cfg"));
        EXPECT_TRUE(exists(d.dir + "/etc/keep.cfg"));
        EXPECT_TRUE(exists(d.print));
    }
    restore();
}

TEST_F(Tasks, PrintDirectoryPages) {
    Demo &d = *demo;
    std::string pages = d.run + "/pages";
    ASSERT_EQ(WIRE_Run("mkdir -p '" + pages + "'"), 0);
    // With abc added below the directory holds 100 files, which gives a full page of 80, a rest of
    // 20 and an empty page from 100 on.
    for (int i = 0; i < 99; ++i)
        writeFile(pages + "/f" + std::to_string(i), "x");
    writeFile(pages + "/abc", std::string(1234, 'a'));
    struct tm when{};
    // struct tm counts years from 1900 and months from 0, so 11 is December; -1 in tm_isdst lets
    // mktime work out daylight saving time for the local zone.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 24;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_isdst = -1;
    utimbuf times{mktime(&when), mktime(&when)};
    ASSERT_EQ(utime((pages + "/abc").c_str(), &times), 0);
    restartWith("Print = ../run/pages");
    struct Page {
        int start, lines;
        const char *more;
    } rows[] = {{0, 80, "Y"}, {80, 20, "N"}, {100, 0, "N"}};
    std::string all;
    for (const Page &p : rows) {
        SCOPED_TRACE(p.start);
        // An empty directory field selects the configured Print directory, whose resolved name
        // comes back in the first 100 characters.
        WireReply r = call("C1201", field("", 100) + "N" + number(p.start, 4));
        ASSERT_EQ(r.header.error_code, 0) << r.header.error_text;
        std::string b = body(r);
        ASSERT_GE(b.size(), 109u);
        EXPECT_EQ(trim(b.substr(0, 100)), real(pages));
        EXPECT_EQ(b.substr(100, 1), p.more);
        EXPECT_EQ(std::stoi(b.substr(105, 4)), p.lines);
        // Lines: their length (4 digits), "F", time, size and name.
        size_t at = 109;
        int n = 0;
        while (at + 4 <= b.size()) {
            int len = std::stoi(b.substr(at, 4));
            // The smallest line is "F", 12 digits of time, 9 of size and a name of one character:
            // 1 + 12 + 9 + 1 = 23. The length does not count its own four digits.
            ASSERT_GE(len, 23);
            all += b.substr(at, static_cast<size_t>(len) + 4) + "\n";
            at += static_cast<size_t>(len) + 4;
            ++n;
        }
        // The lines must fill the body exactly, with nothing left behind the last one.
        EXPECT_EQ(at, b.size());
        EXPECT_EQ(n, p.lines);
    }
    // Worked out for abc: 1 + 12 + 9 + 3 = 25, then 2026-12-24 09:05 and the size 1234 padded to
    // nine digits. The two-character names f0 to f9 give the length 24 searched for next.
    EXPECT_NE(all.find("\n0025F202612240905000001234abc\n"), std::string::npos) << all;
    EXPECT_NE(("\n" + all).find("\n0024F"), std::string::npos);
    restore();
}

TEST_F(Tasks, BatchLogSummary) {
    Demo &d = *demo;
    // The batch framework's lines: a job's start, two of its messages, a line too short for
    // its fields, then the job's end.
    writeFile(d.run + "/util.log",
              "JOB 000042 IMPORT FILE=a.mrc 2026/12/24 09:05:11 START\n"
              "2026/12/24 09:05:12 Reading file a.mrc\n"
              "2026/12/24 09:06:40 1200 records imported\n"
              "JOB END\n"
              "JOB 000042 IMPORT 2026/12/24 09:07:02 END\n");
    // Request and reply share one layout, six digits and a name of 255 characters, 261 in all.
    // Both are sent empty; the reply fills in the size and the path of the summary.
    WireReply r = call("C1202", number(0, 6) + field("", 255));
    ASSERT_EQ(r.header.error_code, 0) << r.header.error_text;
    std::string b = body(r);
    ASSERT_EQ(b.size(), 261u);
    std::string name = trim(b.substr(6, 255));
    EXPECT_EQ(name, real(d.temp) + "/batch_log");
    std::string golden = readFile(std::string(KV_SOURCE_DIR) +
                                  "/server/requests/common/tests/batch_log.golden");
    std::string summary = readFile(d.temp + "/batch_log");
    EXPECT_EQ(summary, golden);
    EXPECT_EQ(std::stoi(b.substr(0, 6)), static_cast<int>(summary.size()));
    // The job manager fetches it from Temp.
    login(client_);
    WireFetch f = fetch(client_, name);
    // The flag '-' shows that the summary is small enough to go uncompressed, so the data can be
    // compared with the golden file directly.
    EXPECT_EQ(f.token, "-" + number(static_cast<long>(golden.size()), 9));
    EXPECT_EQ(f.data, golden);
}

} // namespace
