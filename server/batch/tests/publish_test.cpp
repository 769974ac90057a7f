// PUBLISH and TAVROAVL on the demo runtime: the range and "NEXT" exports on a fixed clock, a
// deleted hit, the progress lines, a failed run and a killed one leaving the earlier export,
// and the file read by HTTP::OAI from lighttpd on loopback as a ListRecords response.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/services/sys.h"
#include "server/services/utl.h"

namespace {

using battest::BatchRun;
using battest::DemoRuntime;

const char *kPool = "LIB";

time_t gNow = 0;
time_t fixedClock() { return gNow; }
void setNow(int day, int hour) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = day;
    t.tm_hour = hour;
    gNow = timegm(&t);
    DAT_SetClock(fixedClock);
}

BatchRun admin(const std::string &line, const std::string &data = "") {
    battest::ReplyIn in;
    in.library = "L-BIB";
    return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line, data, in);
}

std::string shell(const std::string &command) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::string dataPath(const std::string &name) { return DemoRuntime::get().dir() + "/data/" + name; }

int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

int32_t lastTitle() {
    if (DBM_FindPool(kPool) != nullptr) DBM_ClosePool(kPool);
    EXPECT_EQ(DBM_OpenPool(kPool, PAR_GetString(COMM.config_set, kPool, "Path"), 'I', ' '), 0);
    COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
    USR_SetSystemUser();
    EXPECT_EQ(UTL_SetFile("BIBLS"), 0);
    int32_t last = 0;
    DBM_LastId(kPool, COMM.current_file->dd_file->number, &last);
    DBM_ClosePool(kPool);
    return last;
}

std::string newTitle(const std::string &title) {
    return "<collection>\n<document base=\"L-BIB\">\n<datafield tag=\"245\" ind1=\"1\" ind2=\"0\">\n"
           "<subfield code=\"a\">" + title + "</subfield>\n</datafield>\n</document>\n</collection>\n";
}

// lighttpd serving the data folder on a free loopback port (the socket handed over).
struct Lighttpd {
    int port = 0;
    pid_t pid = -1;
    Lighttpd() {
        std::string dir = DemoRuntime::get().dir() + "/www";
        std::filesystem::create_directories(dir);
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(s, 16) != 0 ||
            getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
        DemoRuntime::get().write("www/lighttpd.conf",
                                 "server.document-root = \"" + DemoRuntime::get().dir() + "/data\"\n"
                                 "server.bind = \"127.0.0.1\"\nserver.port = " + std::to_string(port) +
                                 "\nserver.systemd-socket-activation = \"enable\"\nserver.errorlog = \"" +
                                 dir + "/error.log\"\nmimetype.assign = (\".xml\" => \"text/xml\")\n");
        pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            dup2(s, 3);
            if (s != 3) close(s);
            setenv("LISTEN_FDS", "1", 1);
            setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
            execl("/usr/sbin/lighttpd", "lighttpd", "-D", "-f", (dir + "/lighttpd.conf").c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        close(s);
    }
    ~Lighttpd() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

class Publish : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setNow(1, 9);
        admin("TAVROAVL POOL=L IDN=1"); // the runtime built, dictionaries loaded
    }
    static void TearDownTestSuite() { DAT_SetClock(nullptr); }
};

TEST_F(Publish, EveryTitleOnceAndHarvestedByAnOaiClient) {
    const int32_t last = lastTitle();
    BatchRun r = admin("PUBLISH POOL=L DATA=all.xml");
    ASSERT_EQ(r.result, 0) << r.protocol;
    std::string file = DemoRuntime::read(dataPath("all.xml"));
    EXPECT_EQ(shell("xmllint --noout " + dataPath("all.xml") + " 2>&1"), "");
    EXPECT_EQ(count(file, "<record>"), last) << "the demo titles have no gaps yet";
    EXPECT_NE(r.protocol.find(std::to_string(last) + "/" + std::to_string(last) + " records handled"),
              std::string::npos)
        << r.protocol;
    EXPECT_FALSE(std::filesystem::exists(dataPath("all.xml.tmp")));

    // A deleted title is a gap of the range: skipped.
    ASSERT_EQ(admin("XPUTREC", newTitle("Published then gone")).result, 0);
    ASSERT_EQ(admin("XPUTREC", newTitle("Published and kept")).result, 0);
    const int32_t gone = last + 1;
    ASSERT_EQ(admin("XDELREC IDN=" + std::to_string(gone)).result, 0);
    BatchRun gaps = admin("PUBLISH POOL=L DATA=gaps.xml FROM=" + std::to_string(last));
    ASSERT_EQ(gaps.result, 0) << gaps.protocol;
    std::string g = DemoRuntime::read(dataPath("gaps.xml"));
    EXPECT_EQ(count(g, "<record>"), 2) << g;
    char id[16];
    std::snprintf(id, sizeof id, "%09d", gone);
    EXPECT_EQ(g.find(id), std::string::npos) << g;

    // HTTP::OAI reads the file as a ListRecords response: every identifier once.
    Lighttpd web;
    ASSERT_NE(web.port, 0);
    std::string perl =
        "perl -MHTTP::OAI -e 'my $h = HTTP::OAI::Harvester->new(baseURL => \"http://127.0.0.1:" +
        std::to_string(web.port) +
        "/all.xml\", resume => 0); my $r = $h->ListRecords(metadataPrefix => \"kv_xmarc\"); "
        "die $r->message unless $r->is_success; while (my $rec = $r->next) { print "
        "$rec->header->identifier, ($rec->header->is_deleted ? \" deleted\" : \"\"), \"\\n\" }' 2>&1";
    std::string ids;
    for (int attempt = 0; attempt < 50 && ids.find("vemba-publish:") == std::string::npos; ++attempt)
        ids = shell(perl);
    EXPECT_EQ(count(ids, "vemba-publish:"), last) << ids;
    EXPECT_EQ(count(ids, "vemba-publish:000000001\n"), 1) << ids;
}

TEST_F(Publish, NextPublishesTheChangesAndMovesTheLastRun) {
    setNow(2, 9);
    BatchRun first = admin("PUBLISH POOL=L DATA=next.xml SELECT=NEXT");
    ASSERT_EQ(first.result, 0) << first.protocol;

    // Nothing changed since: no record, and the last run moves to now. The answer is the
    // protocol's noRecordsMatch, which a harvester takes as an empty list.
    setNow(3, 9);
    BatchRun none = admin("PUBLISH POOL=L DATA=next.xml SELECT=next");
    ASSERT_EQ(none.result, 0) << none.protocol;
    std::string empty = DemoRuntime::read(dataPath("next.xml"));
    EXPECT_EQ(count(empty, "<record>"), 0) << empty;
    EXPECT_EQ(empty.find("ListRecords>"), std::string::npos) << empty;
    EXPECT_EQ(count(empty, "<error code=\"noRecordsMatch\">"), 1) << empty;
    EXPECT_EQ(shell("xmllint --noout " + dataPath("next.xml") + " 2>&1"), "");
    std::filesystem::copy_file(dataPath("next.xml"), dataPath("none.xml"),
                               std::filesystem::copy_options::overwrite_existing);
    {
        Lighttpd web;
        ASSERT_NE(web.port, 0);
        std::string perl =
            "perl -MHTTP::OAI -e 'my $h = HTTP::OAI::Harvester->new(baseURL => "
            "\"http://127.0.0.1:" + std::to_string(web.port) +
            "/none.xml\", resume => 0); my $r = $h->ListRecords(metadataPrefix => \"kv_xmarc\"); "
            "my $n = 0; $n++ while $r->next; print \"success=\", ($r->is_success ? 1 : 0), "
            "\" records=$n errors=\", join(\",\", map { $_->code } $r->errors), \"\\n\"' 2>&1";
        std::string answer;
        for (int attempt = 0; attempt < 50 && answer.find("success=") == std::string::npos;
             ++attempt)
            answer = shell(perl);
        EXPECT_EQ(answer, "success=1 records=0 errors=noRecordsMatch\n");
    }
    // A range without any record is answered the same way.
    BatchRun beyond = admin("PUBLISH POOL=L DATA=beyond.xml FROM=900000 TO=900010");
    ASSERT_EQ(beyond.result, 0) << beyond.protocol;
    EXPECT_EQ(count(DemoRuntime::read(dataPath("beyond.xml")), "noRecordsMatch"), 1);

    // A title stored and one stored and deleted since: the deleted one as deleted.
    setNow(4, 9);
    const int32_t last = lastTitle();
    ASSERT_EQ(admin("XPUTREC", newTitle("A change to publish")).result, 0);
    ASSERT_EQ(admin("XPUTREC", newTitle("A change withdrawn")).result, 0);
    ASSERT_EQ(admin("XDELREC IDN=" + std::to_string(last + 2)).result, 0);
    setNow(5, 9);
    BatchRun changes = admin("PUBLISH POOL=L DATA=next.xml SELECT=NEXT RECMESS=1");
    ASSERT_EQ(changes.result, 0) << changes.protocol;
    std::string text = DemoRuntime::read(dataPath("next.xml"));
    EXPECT_EQ(count(text, "<record>"), 2) << text;
    EXPECT_EQ(count(text, "<header status=\"deleted\">"), 1) << text;
    EXPECT_EQ(count(text, "<metadata>"), 1) << "a deleted record has no metadata\n" << text;
    EXPECT_NE(changes.protocol.find("1/2 records handled"), std::string::npos) << changes.protocol;
    EXPECT_NE(changes.protocol.find("2/2 records handled"), std::string::npos) << changes.protocol;

    // Once published, they are not offered again.
    setNow(6, 9);
    ASSERT_EQ(admin("PUBLISH POOL=L DATA=next.xml SELECT=NEXT").result, 0);
    EXPECT_EQ(count(DemoRuntime::read(dataPath("next.xml")), "<record>"), 0);
}

TEST_F(Publish, TavroavlAnswersOneRecordAndAMissingOneAsDeleted) {
    BatchRun one = admin("TAVROAVL POOL=L IDN=1");
    ASSERT_EQ(one.result, 0);
    EXPECT_EQ(one.data.rfind("<publish-avail>", 0), 0u) << one.data;
    EXPECT_EQ(count(one.data, "<record>"), 1);
    EXPECT_EQ(one.data.find("<?xml"), std::string::npos);
    BatchRun missing = admin("TAVROAVL POOL=L IDN=999999");
    ASSERT_EQ(missing.result, 0);
    EXPECT_EQ(count(missing.data, "<header status=\"deleted\">"), 1) << missing.data;
    DemoRuntime::get().write("data/avail.xml", missing.data);
    EXPECT_EQ(shell("xmllint --noout " + dataPath("avail.xml") + " 2>&1"), "");
    EXPECT_EQ(admin("TAVROAVL POOL=L").result, -11);
    EXPECT_EQ(admin("PUBLISH POOL=L").result, BAT_E_MISSING);
    EXPECT_EQ(admin("PUBLISH POOL=L DATA=../etc/out.xml").result, -11);
}

// A failed run and a killed one leave the earlier export whole.
TEST_F(Publish, AStoppedOrKilledRunLeavesTheEarlierExport) {
    DemoRuntime::get().write("data/keep.xml", "the earlier export\n");
    BatchRun bad = admin("PUBLISH POOL=L DATA=keep.xml SELECT=\"NOSUCHINDEX=word\"");
    EXPECT_LT(bad.result, 0) << bad.protocol;
    EXPECT_EQ(DemoRuntime::read(dataPath("keep.xml")), "the earlier export\n");

    EXPECT_FALSE(std::filesystem::exists(dataPath("keep.xml.tmp")));

    // Enough titles for a run that can be killed half way.
    std::string many;
    for (int i = 0; i < 3000; ++i) many += "24500$$aBulk title " + std::to_string(i) + "\n\n";
    DemoRuntime::get().write("data/bulk.txt", many);
    ASSERT_EQ(admin("IMPORT POOL=L FILE=BIB DATA=bulk.txt DOUBLE=I MODE=L").result, 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        BatchParm entries[BAT_MAX_PARMS];
        BatchParmList list{};
        list.entries = entries;
        BAT_Parmlist(&list, "PUBLISH POOL=L DATA=keep.xml RECMESS=100");
        BatchReply reply{};
        MEM_DataInit(&reply.reply, 1000);
        SYS_GEN("", "ENG", 0);
        USR_Check("SYS", "DEMO-ADMIN");
        BAT_MsgOpen(nullptr);
        BAT_MsgQuiet(&reply);
        BAT_Exec(&list, &reply);
        std::fflush(stdout);
        _exit(0);
    }
    ::close(pipeFds[1]);
    FILE *lines = fdopen(pipeFds[0], "r");
    char buf[512];
    bool started = false;
    while (!started && std::fgets(buf, sizeof buf, lines) != nullptr)
        started = std::strstr(buf, "100/") != nullptr;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::fclose(lines);
    // The killed process left the pool marked open: the repair open clears that.
    if (DBM_FindPool(kPool) != nullptr) DBM_ClosePool(kPool);
    ASSERT_EQ(DBM_OpenPool(kPool, PAR_GetString(COMM.config_set, kPool, "Path"), 'C', ' '), 0);
    DBM_ClosePool(kPool);
    ASSERT_TRUE(started);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(DemoRuntime::read(dataPath("keep.xml")), "the earlier export\n");
}

} // namespace
