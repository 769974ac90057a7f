// The gateway's batch commands through the shared test client, as the gateway's web
// administration sends them: C9010 to Farlink on the demo's farlink.cfg, with zebrasrv as the
// target L-BIB holding generated MARC 21 records (titles "plain", "bulk" and "heavy"; the
// heavy ones too large to export), the same behind a proxy that holds each answer as M-HOL,
// and M-BIB on a port where nothing listens.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "programs/z3950/farlink/tests/farlink_support.h"
#include "programs/z3950/farlink/tests/proxy_support.h"
#include "server/foundation/ifc.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using fltest::Capture;
using fltest::ReadText;
using fltest::SetCfg;

// One ISO 2709 record: 001 and 245 $a, and pad 500 fields of 9,000 characters each.
std::string marcRecord(int id, const std::string &title, int pad) {
    std::vector<std::pair<std::string, std::string>> fields;
    fields.push_back({"001", std::to_string(id) + "\x1e"});
    fields.push_back({"245", "10\x1f" "a" + title + "\x1e"});
    for (int i = 0; i < pad; ++i)
        fields.push_back({"500", "  \x1f" "a" + std::string(9000, 'x') + "\x1e"});
    std::string directory, data;
    for (auto &[tag, body] : fields) {
        char entry[13];
        std::snprintf(entry, sizeof entry, "%s%04zu%05zu", tag.c_str(), body.size(), data.size());
        directory += entry;
        data += body;
    }
    directory += "\x1e";
    size_t base = 24 + directory.size();
    size_t length = base + data.size() + 1;
    char leader[25];
    std::snprintf(leader, sizeof leader, "%05zunam  22%05zu   4500", length, base);
    return std::string(leader) + directory + data + "\x1d";
}

constexpr int kPlain = 3;
constexpr int kBulk = 250;
constexpr int kHeavy = 101;

struct Runtime {
    DemoRuntime demo;
    fltest::Zebra zebra;
    fltest::SlowProxy proxy;
    int port = 0;
    WireServer process;
    std::string run(const std::string &name) const { return demo.dir() + "/run/" + name; }
    ~Runtime() {
        process.stop();
        zebra.stop();
        demo.remove();
    }
};
Runtime *rt = nullptr;

WireLogin admin() {
    WireLogin l;
    l.user = "SYS";
    l.password = "DEMO-ADMIN";
    l.application = "WAD";
    return l;
}

struct Batch {
    int error = -1;
    std::string text;
    long jobno = 0;
    std::string filename;
    std::string reply;
};

std::string pad(const std::string &s, size_t n) {
    std::string out = s.substr(0, n);
    out.resize(n, ' ');
    return out;
}

std::string num(long v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*ld", width, v);
    return buf;
}

std::string batchRequest(const WireLogin &who, const std::string &line, const std::string &data) {
    return WIRE_Header(who, "C9010", "") + pad(line, 1000) + pad("", 100) + num(0, 9) + num(0, 9) +
           num(0, 6) + num(0, 4) + num(0, 6) + data;
}

Batch read(const WireReply &r) {
    Batch b;
    b.error = r.header.error_control_id;
    b.text = r.header.error_text;
    std::string rec = r.record();
    if (rec.size() < static_cast<size_t>(IFC_HDR_LEN) + 1134) return b;
    std::string f = rec.substr(IFC_HDR_LEN);
    b.filename = f.substr(1000, 100);
    b.filename.erase(b.filename.find_last_not_of(' ') + 1);
    b.jobno = std::atol(f.substr(1100, 9).c_str());
    b.reply = f.substr(1134);
    return b;
}

Batch batch(const std::string &line, const std::string &data = "", const std::string &library = "L-BIB") {
    WireLogin who = admin();
    who.library = library;
    WireClient client;
    WireReply r;
    if (!client.open(rt->port) || !client.call(who, batchRequest(who, line, data), r, 60000))
        return Batch{};
    return read(r);
}

bool replyWaiting(const WireClient &client) {
    pollfd p{client.fd(), POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

std::string protocol(long job) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%04ld", job);
    return ReadText(rt->run("farlink_prot") + suffix);
}

int countOf(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

bool exists(const std::string &path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}

// The records yaz-marcdump reads from a file.
int marcRecords(const std::string &path) {
    return std::atoi(Capture("yaz-marcdump -p '" + path + "' 2>/dev/null | grep -c '^001 '").c_str());
}

class FarlinkBatch : public testing::Test {
public:
    static void SetUpTestSuite() {
        rt = new Runtime;
        ASSERT_TRUE(rt->demo.make(KV_SOURCE_DIR, "farlink_batch_", false));
        std::string records;
        int id = 1;
        for (int i = 0; i < kPlain; ++i)
            records += marcRecord(id++, "plain record", 0);
        for (int i = 0; i < kBulk; ++i)
            records += marcRecord(id++, "bulk record", 0);
        // The heavy records: 101 too large to export before one that is not.
        for (int i = 0; i < kHeavy; ++i)
            records += marcRecord(id++, "heavy record", 6);
        records += marcRecord(id++, "heavy record", 0);
        std::string marc = rt->demo.dir() + "/targets.mrc";
        std::ofstream(marc, std::ios::binary) << records;
        ASSERT_TRUE(rt->zebra.start(rt->demo.dir(), marc));
        std::string cfg = rt->demo.dir() + "/etc/farlink.cfg";
        rt->port = WIRE_FreePort();
        ASSERT_TRUE(SetCfg(cfg, "Communication", "Port", std::to_string(rt->port)));
        ASSERT_TRUE(SetCfg(cfg, "L-BIB", "Target",
                           "tcp:127.0.0.1:" + std::to_string(rt->zebra.port) + "/Default"));
        ASSERT_TRUE(SetCfg(cfg, "M-BIB", "Target",
                           "tcp:127.0.0.1:" + std::to_string(WIRE_FreePort()) + "/Default"));
        ASSERT_TRUE(rt->proxy.start(rt->zebra.port, 300));
        for (const char *key : {"CCLRules", "RecordSyntax"})
            ASSERT_TRUE(SetCfg(cfg, "M-HOL", key, key[0] == 'C' ? "../etc/farlink.ccl" : "USmarc"));
        ASSERT_TRUE(SetCfg(cfg, "M-HOL", "Target",
                           "tcp:127.0.0.1:" + std::to_string(rt->proxy.port) + "/Default"));
        ASSERT_TRUE(rt->process.start(KV_FARLINK_PROGRAM, rt->demo.dir()));
        ASSERT_TRUE(rt->process.ready(rt->port)) << rt->process.err();
    }
    static void TearDownTestSuite() {
        // DOWN ends the gateway as a clean shutdown: exit status 0.
        Batch down = batch("DOWN");
        EXPECT_EQ(down.error, 0) << down.text;
        EXPECT_EQ(rt->process.wait(), 0) << rt->process.err();
        delete rt;
        rt = nullptr;
    }
};

// EXPORT writes the records as received: MARC 21 by default, MABI with a line end each; the
// job's protocol counts them.
TEST_F(FarlinkBatch, ExportWritesTheRecordsFound) {
    Batch b = batch("EXPORT DATA=plain.mrc SELECT=\"ti=plain\"");
    ASSERT_EQ(b.error, 0) << b.text;
    EXPECT_GT(b.jobno, 0);
    EXPECT_EQ(marcRecords(rt->run("export/plain.mrc")), kPlain);
    std::string prot = protocol(b.jobno);
    EXPECT_NE(prot.find("POOL=L FILE=BIB DATA=plain.mrc SELECT=ti=plain"), std::string::npos) << prot;
    EXPECT_NE(prot.find("3 records handled"), std::string::npos) << prot;
    EXPECT_NE(prot.find("3 entries written"), std::string::npos) << prot;
    EXPECT_NE(ReadText(rt->run("farlink_job.log")).find("EXPORT"), std::string::npos);

    Batch m = batch("EXPORT TYPE=MABI DATA=plain.mab SELECT=\"ti=plain\"");
    ASSERT_EQ(m.error, 0) << m.text;
    std::string marc = ReadText(rt->run("export/plain.mrc"));
    std::string mab = ReadText(rt->run("export/plain.mab"));
    EXPECT_EQ(mab.size(), marc.size() + kPlain);
    EXPECT_EQ(countOf(mab, "\x1d\n"), kPlain);

    // A search that finds nothing reports 0 records, writes no file and ends well.
    Batch none = batch("EXPORT DATA=none.mrc SELECT=\"ti=nosuchword\"");
    EXPECT_EQ(none.error, 0) << none.text;
    EXPECT_FALSE(exists(rt->run("export/none.mrc")));
    EXPECT_NE(protocol(none.jobno).find("0 records handled"), std::string::npos);
}

// An export parked at a slow target stalls nobody: another client's batch command is
// answered while the export waits, and the export then ends complete.
TEST_F(FarlinkBatch, ASlowExportStallsNoOtherClient) {
    WireLogin slowWho = admin();
    slowWho.library = "M-HOL";
    WireClient slow;
    ASSERT_TRUE(slow.open(rt->port));
    ASSERT_TRUE(slow.send(slowWho, batchRequest(slowWho, "EXPORT DATA=slow.mrc SELECT=\"ti=plain\"", "")));
    ASSERT_TRUE(rt->proxy.waitOpen(1, 5000)); // the export is at the slow target
    WireLogin otherWho = admin();
    WireClient other;
    ASSERT_TRUE(other.open(rt->port));
    WireReply r;
    ASSERT_TRUE(other.call(otherWho, WIRE_Header(otherWho, "C0101", ""), r, 60000));
    EXPECT_EQ(r.header.error_control_id, 0) << r.header.error_text;
    EXPECT_FALSE(replyWaiting(slow)) << "the export ended before the other request was answered";
    // A batch command of the other client waits for its turn: the export's protocol, which
    // is one for the process with the batch log, stays whole.
    ASSERT_TRUE(other.send(otherWho, batchRequest(otherWho, "GET_INFO", "")));
    ASSERT_TRUE(slow.receive(slowWho, r, 120000));
    Batch b = read(r);
    EXPECT_EQ(b.error, 0) << b.text;
    EXPECT_EQ(marcRecords(rt->run("export/slow.mrc")), kPlain);
    std::string prot = protocol(b.jobno);
    EXPECT_NE(prot.find("3 records handled"), std::string::npos) << prot;
    EXPECT_NE(prot.find("POOL=M FILE=HOL DATA=slow.mrc"), std::string::npos) << prot;
    EXPECT_NE(prot.find(" END"), std::string::npos) << prot;
    ASSERT_TRUE(other.receive(otherWho, r, 60000));
    EXPECT_EQ(read(r).error, 0);
}

// Progress every RECMESS records and once at the end.
TEST_F(FarlinkBatch, ExportReportsProgress) {
    Batch b = batch("EXPORT DATA=bulk.mrc SELECT=\"ti=bulk\" RECMESS=100");
    ASSERT_EQ(b.error, 0) << b.text;
    EXPECT_EQ(marcRecords(rt->run("export/bulk.mrc")), kBulk);
    std::string prot = protocol(b.jobno);
    EXPECT_EQ(countOf(prot, " records handled"), 3) << prot;
    for (const char *line : {"100 records handled", "200 records handled", "250 records handled"})
        EXPECT_NE(prot.find(line), std::string::npos) << line << "\n" << prot;

    // Records skipped after a count do not repeat its line: each count once, the last twice
    // (after its step and at the end).
    Batch all = batch("EXPORT DATA=all.mrc SELECT=\"ti=record\" RECMESS=1 MAXERROR=200");
    ASSERT_EQ(all.error, 0) << all.text;
    int fetched = kPlain + kBulk + 1;
    EXPECT_EQ(marcRecords(rt->run("export/all.mrc")), fetched);
    prot = protocol(all.jobno);
    EXPECT_EQ(countOf(prot, " records handled"), fetched);
    EXPECT_EQ(countOf(prot, "\n253 records handled"), 1);
}

// 101 records the gateway cannot take, then one it can: that one is written and the export
// ends with -30.
TEST_F(FarlinkBatch, TooManyMissingRecordsEndTheExport) {
    Batch b = batch("EXPORT DATA=heavy.mrc SELECT=\"ti=heavy\"");
    EXPECT_EQ(b.error, 30) << b.text;
    EXPECT_EQ(marcRecords(rt->run("export/heavy.mrc")), 1);
    std::string prot = protocol(b.jobno);
    EXPECT_NE(prot.find("1 records handled"), std::string::npos) << prot;
    // With room for all of them it ends well.
    Batch more = batch("EXPORT DATA=heavy2.mrc SELECT=\"ti=heavy\" MAXERROR=200");
    EXPECT_EQ(more.error, 0) << more.text;
    EXPECT_EQ(marcRecords(rt->run("export/heavy2.mrc")), 1);
}

// Refusals: nothing opened or written, the job ended with the number.
TEST_F(FarlinkBatch, ExportRefusals) {
    ASSERT_EQ(symlink("/tmp", (rt->run("export/out")).c_str()), 0);
    struct Case {
        const char *name;
        const char *line;
        const char *library;
        int error;
        const char *file; // must not be there afterwards
    } cases[] = {
        {"TYPE MAB2", "EXPORT TYPE=MAB2 DATA=t.mrc SELECT=\"ti=plain\"", "L-BIB", 11, "export/t.mrc"},
        {"no DATA", "EXPORT SELECT=\"ti=plain\"", "L-BIB", 11, ""},
        {"no SELECT", "EXPORT DATA=s.mrc", "L-BIB", 11, "export/s.mrc"},
        {"DATA with ..", "EXPORT DATA=../up.mrc SELECT=\"ti=plain\"", "L-BIB", 11, "up.mrc"},
        {"DATA absolute outside", "EXPORT DATA=/tmp/farlink_batch_out.mrc SELECT=\"ti=plain\"", "L-BIB",
         11, "/tmp/farlink_batch_out.mrc"},
        {"DATA through a link out", "EXPORT DATA=out/farlink_batch_link.mrc SELECT=\"ti=plain\"", "L-BIB",
         11, "/tmp/farlink_batch_link.mrc"},
        {"bad CCL", "EXPORT DATA=c.mrc SELECT=\"ti=(plain\"", "L-BIB", 999, "export/c.mrc"},
        {"unreachable target", "EXPORT DATA=u.mrc SELECT=\"ti=plain\"", "M-BIB", 999, "export/u.mrc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Batch b = batch(c.line, "", c.library);
        EXPECT_EQ(b.error, c.error) << b.text;
        if (c.error == 999) {
            EXPECT_FALSE(b.text.empty());
        }
        if (c.file[0] != 0) {
            std::string path = c.file[0] == '/' ? c.file : rt->run(c.file);
            EXPECT_FALSE(exists(path)) << path;
        }
    }
    // The target's own text: its address and the connection's failure.
    Batch u = batch("EXPORT DATA=u.mrc SELECT=\"ti=plain\"", "", "M-BIB");
    EXPECT_NE(u.text.find("127.0.0.1"), std::string::npos) << u.text;
    EXPECT_NE(protocol(u.jobno).find("EXPORT : 999 - "), std::string::npos) << protocol(u.jobno);
}

// EXECUTE runs each line through the table with the carried values; an unknown command runs
// nothing and reports nothing, a failing line gets its error line, the job ends well.
TEST_F(FarlinkBatch, ExecuteRunsTheCommandFile) {
    std::ofstream(rt->run("commands/two.cmd"))
        << "* the first and third lines export\n"
        << "EXPORT DATA=first.mrc SELECT=\"ti=plain\"\n"
        << "NOSUCH DATA=second.mrc\n"
        << "\n"
        << "! a remark\n"
        << "EXPORT DATA=third.mrc SELECT=\"ti=plain\"\n"
        << "EXPORT TYPE=MAB2 DATA=fourth.mrc SELECT=\"ti=plain\"\n";
    Batch b = batch("EXECUTE COMMAND=two.cmd");
    ASSERT_EQ(b.error, 0) << b.text;
    EXPECT_EQ(marcRecords(rt->run("export/first.mrc")), kPlain);
    EXPECT_FALSE(exists(rt->run("export/second.mrc")));
    EXPECT_EQ(marcRecords(rt->run("export/third.mrc")), kPlain);
    EXPECT_FALSE(exists(rt->run("export/fourth.mrc")));
    std::string prot = protocol(b.jobno);
    EXPECT_NE(prot.find("COMMAND=two.cmd"), std::string::npos) << prot;
    EXPECT_EQ(countOf(prot, " : "), 1) << prot; // the one error line, of the fourth line
    EXPECT_NE(prot.find("EXPORT TYPE=MAB2 DATA=fourth.mrc SELECT=\"ti=plain\" : 11 - "),
              std::string::npos)
        << prot;
    EXPECT_EQ(countOf(prot, "JOB "), 2) << prot; // the EXECUTE job alone: no job per line

    // A command file that executes itself stops at the eighth level, each level ending well.
    std::ofstream(rt->run("commands/self.cmd")) << "EXECUTE COMMAND=self.cmd\n";
    Batch self = batch("EXECUTE COMMAND=self.cmd");
    EXPECT_EQ(self.error, 0) << self.text;
    prot = protocol(self.jobno);
    EXPECT_EQ(countOf(prot, "EXECUTE nested too deep"), 1) << prot;
    EXPECT_EQ(countOf(prot, "EXECUTE COMMAND=self.cmd : 11 - "), 1) << prot;

    for (const char *line : {"EXECUTE COMMAND=missing.cmd", "EXECUTE COMMAND=../etc/farlink.cfg",
                             "EXECUTE COMMAND=/etc/passwd", "EXECUTE"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(batch(line).error, 11);
    }
}

// Commands without handler, and names outside the table, answer 0 and write nothing.
TEST_F(FarlinkBatch, NamesWithoutHandlerDoNothing) {
    for (const char *line : {"HELP", "LOGIN", "END", "NOSUCH X=1", "help", "SEARCH QUERY=x"}) {
        SCOPED_TRACE(line);
        Batch b = batch(line);
        EXPECT_EQ(b.error, 0) << b.text;
        EXPECT_EQ(b.jobno, 0);
        EXPECT_EQ(b.reply, "");
    }
}

// Server's handlers in the table: the gateway's pools, its job log, files in its folders.
TEST_F(FarlinkBatch, ServerHandlersOfTheTable) {
    Batch info = batch("GET_INFO");
    ASSERT_EQ(info.error, 0) << info.text;
    EXPECT_NE(info.reply.find("POOL=L"), std::string::npos) << info.reply;

    Batch put = batch("FILE_PUT PATH=../run/export/note.txt", "<script>x</script>\n");
    ASSERT_EQ(put.error, 0) << put.text;
    EXPECT_EQ(ReadText(rt->run("export/note.txt")), "<script>x</script>\n");
    Batch get = batch("FILE_GET PATH=../run/export/note.txt");
    ASSERT_EQ(get.error, 0) << get.text;
    EXPECT_NE(get.reply.find("<script>x</script>"), std::string::npos) << get.reply;
    EXPECT_EQ(batch("FILE_GET PATH=/etc/passwd").error, 13);

    batch("EXPORT DATA=log.mrc SELECT=\"ti=plain\"");
    Batch log = batch("VIEWLOG");
    ASSERT_EQ(log.error, 0) << log.text;
    EXPECT_NE(log.reply.find("JOBNO"), std::string::npos) << log.reply;
    EXPECT_NE(log.reply.find("EXPORT"), std::string::npos) << log.reply;

    EXPECT_EQ(batch("SETSHUT").error, 0); // no shutdown time
}

} // namespace
