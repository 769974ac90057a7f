// Long batch jobs through C9010 against the real Server on a demo pool of generated titles:
// the job runs in slices of the loop, so a desk on another connection is answered while it
// runs, and its answer and output equal those of a second Server (on a copy of the pool) that
// runs it whole; batch requests sent meanwhile are answered after it, in their order (also
// two that Server reads in one pass, whatever rows their connections hold); a job
// whose connection closes is cancelled at a slice boundary with its protocol line. The slice
// clock is the test seam ([Test] SliceTick: 1 ms a reading), so every run is cut alike.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

// Generated titles added to the demo's: the export walks about 1,500 records in some 300
// slices of 5 readings, a few seconds under the sanitizers.
constexpr int kTitles = 1500;

DemoRuntime *demo = nullptr;
std::string wholeDir; // the copy of the runtime whose Server runs each job in one slice
int wholePort = 0;
WireServer *wholeServer = nullptr;

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

WireLogin admin() {
    WireLogin l;
    l.user = "SYS";
    l.password = "DEMO-ADMIN";
    return l;
}

// A C9010 request record for one command line, nothing sent with it.
std::string batchRecord(const std::string &line) {
    return WIRE_Header(admin(), "C9010", "") + WIRE_Pad(line, 1000) + WIRE_Pad("", 100) +
           WIRE_Num(0, 9) + WIRE_Num(0, 9) + WIRE_Num(0, 6) + WIRE_Num(0, 4) + WIRE_Num(0, 6);
}
std::string sessionStart() { return WIRE_Header(admin(), "C0101", ""); }

// What a C9010 answer says: the header's message, and the record after the file name (job
// number, paging fields, reply text); the file name apart, since each Server has its folder.
struct Answer {
    int error = -1;
    std::string text, filename, rest;
};
Answer answerOf(const WireReply &r) {
    Answer a;
    a.error = r.header.error_control_id;
    a.text = r.header.error_text;
    std::string rec = r.record();
    if (rec.size() >= static_cast<size_t>(IFC_HDR_LEN) + 1134) {
        std::string f = rec.substr(IFC_HDR_LEN);
        a.filename = f.substr(1000, 100);
        a.rest = f.substr(1100);
    }
    return a;
}
std::string baseName(std::string path) {
    while (!path.empty() && path.back() == ' ')
        path.pop_back();
    return path.substr(path.rfind('/') + 1);
}

// Whether the client's reply has begun to arrive (no wait).
bool arrived(const WireClient &c) {
    pollfd p{c.fd(), POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

// The kernel stamps what arrives on the client's connection from now on (replyCame).
void stampReplies(const WireClient &c) {
    int on = 1;
    ASSERT_EQ(setsockopt(c.fd(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on), 0);
}

// When the first byte of the client's next reply arrived (ns of the real-time clock, the
// kernel's stamp), waiting for it; -1 when none came or it bears no stamp. The reply stays
// to be received. Two replies that both wait are told apart so, where a poll is not.
int64_t replyCame(const WireClient &c) {
    pollfd p{c.fd(), POLLIN, 0};
    if (poll(&p, 1, 600000) != 1) return -1;
    char byte;
    iovec part{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr m{};
    m.msg_iov = &part;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    if (recvmsg(c.fd(), &m, MSG_PEEK) != 1) return -1;
    for (cmsghdr *h = CMSG_FIRSTHDR(&m); h != nullptr; h = CMSG_NXTHDR(&m, h))
        if (h->cmsg_level == SOL_SOCKET && h->cmsg_type == SCM_TIMESTAMPNS) {
            timespec at{};
            std::memcpy(&at, CMSG_DATA(h), sizeof at);
            return static_cast<int64_t>(at.tv_sec) * 1000000000 + at.tv_nsec;
        }
    return -1;
}

class BatchTask : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_batchtask_"));
        {
            std::ofstream bib(demo->dir() + "/records/bib.txt", std::ios::app);
            for (int i = 1; i <= kTitles; ++i)
                bib << "\n00000nam a2200000 a 4500\n"
                    << "008 240101s2024    xx            000 0 eng d\n"
                    << "100 1  $a Author " << i << "\n"
                    << "245 10 $a Generated title number " << i << "\n"
                    << "264  1 $c " << (2000 + i % 25) << "\n";
        }
        std::string cfg = demo->config();
        ASSERT_TRUE(demo->writeConfig(cfg + "\n(Batch)\nSlice             = 5\n\n(Test)\n"
                                            "SliceTick         = 1\n"));
        ASSERT_TRUE(demo->setPort());
        // Changes answered without waiting for the disk: a pass that waits for a sync runs
        // slices meanwhile, and the desk's loans would see the job end after a few of them.
        ASSERT_TRUE(demo->set("Sync", "N"));
        ASSERT_TRUE(demo->load());
        // The copy: the same pool and settings, slices that never end before the job.
        wholeDir = demo->dir() + "_whole";
        ASSERT_EQ(WIRE_Run("cp -a '" + demo->dir() + "' '" + wholeDir + "'"), 0);
        wholePort = WIRE_FreePort();
        std::string copy = WIRE_ReadFile(wholeDir + "/etc/korvella.cfg");
        size_t at = copy.find("\nPort ");
        ASSERT_NE(at, std::string::npos);
        size_t end = copy.find('\n', at + 1);
        copy.replace(at, end - at, "\nPort              = " + std::to_string(wholePort));
        at = copy.find("Slice             = 5");
        ASSERT_NE(at, std::string::npos);
        copy.replace(at, 21, "Slice             = 1000000000");
        std::ofstream(wholeDir + "/etc/korvella.cfg") << copy;
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
        wholeServer = new WireServer;
        ASSERT_TRUE(wholeServer->start(KV_SERVER_PROGRAM, wholeDir));
        ASSERT_TRUE(wholeServer->ready(wholePort)) << wholeServer->err();
    }
    static void TearDownTestSuite() {
        delete wholeServer;
        wholeServer = nullptr;
        WIRE_Run("rm -rf '" + wholeDir + "'");
        demo->remove();
        delete demo;
        demo = nullptr;
    }

protected:
    static std::string run(const std::string &name) { return demo->dir() + "/run/" + name; }

    // The job lines of a command (EXPORT unless named) in the batch log so far.
    static int started(const std::string &command = "EXPORT") {
        std::string log = WIRE_ReadFile(run("util.log"));
        int n = 0;
        const std::string name = " " + command + " ";
        for (size_t at = 0; (at = log.find(name, at)) != std::string::npos; ++at) {
            size_t end = log.find('\n', at);
            if (end != std::string::npos && log.compare(end - 5, 5, "START") == 0) ++n;
        }
        return n;
    }

    // Sends the job's request and serves a desk with requests that need no user check until
    // the batch log shows the job started: it then runs in the loop's task.
    void startJob(WireClient &job, WireClient &desk, const std::string &line,
                  const std::string &command = "EXPORT") {
        ASSERT_TRUE(job.open(demo->port));
        ASSERT_TRUE(desk.open(demo->port));
        int before = started(command);
        ASSERT_TRUE(job.send(admin(), batchRecord(line)));
        for (int i = 0; i < 100000 && started(command) == before; ++i) {
            WireReply r;
            ASSERT_TRUE(desk.call(admin(), WIRE_Header(admin(), "C0166", ""), r));
        }
        ASSERT_GT(started(command), before);
        if (arrived(job)) {
            WireReply early;
            job.receive(admin(), early, 1000);
            FAIL() << "the job ended before the desk: " << early.header.error_control_id << " "
                   << early.header.error_text;
        }
    }
};

TEST_F(BatchTask, DesksAreAnsweredWhileAnExportRunsAndItsAnswerIsThatOfTheWholeRun) {
    const std::string line = "EXPORT POOL=L FILE=BIB DATA=sliced.txt RECMESS=500";
    WireClient job, desk;
    startJob(job, desk, line);
    int answered = 0;
    while (!arrived(job) && answered < 100000) {
        WireReply r;
        ASSERT_TRUE(desk.call(admin(), sessionStart(), r));
        EXPECT_EQ(r.header.error_control_id, 0) << r.header.error_text;
        ++answered;
    }
    WireReply sliced;
    ASSERT_TRUE(job.receive(admin(), sliced, 600000));
    EXPECT_GE(answered, 3) << "desks answered before the job's answer";

    WireClient other;
    ASSERT_TRUE(other.open(wholePort));
    WireReply whole;
    ASSERT_TRUE(other.call(admin(), batchRecord(line), whole, 600000));
    Answer a = answerOf(sliced), b = answerOf(whole);
    EXPECT_EQ(a.error, 0) << a.text;
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.rest, b.rest);
    EXPECT_EQ(baseName(a.filename), "sliced.txt");
    EXPECT_EQ(baseName(b.filename), "sliced.txt");
    std::string out = WIRE_ReadFile(demo->dir() + "/data/sliced.txt");
    EXPECT_GT(out.size(), static_cast<size_t>(kTitles) * 50);
    EXPECT_TRUE(out == WIRE_ReadFile(wholeDir + "/data/sliced.txt")) << "the two exports differ";
}

// The request state of a handler is its own (its message a local of the call) and the walk's
// is kept by the task: with the export held half-way, the desk lends and returns an item on
// the pool the walk reads, which runs the circulation library, the storage engine's writes
// and the record module between the walk's slices, and every answer is right; the walk then
// goes on where it stopped and writes what the whole run writes.
TEST_F(BatchTask, ADeskLendsAndReturnsWhileAnExportIsHeldHalfWay) {
    const std::string line = "EXPORT POOL=L FILE=BIB DATA=halfway.txt RECMESS=500";
    WireClient job, desk;
    startJob(job, desk, line);
    if (HasFailure()) return;
    WireLogin lender;
    lender.user = "DESK";
    lender.password = "DEMO-DESK";
    lender.application = "LENDER";
    lender.library = "L-PAT";
    char loan[209];
    std::snprintf(loan, sizeof loan, "%012ld%-30.30s%03d%-1.1s%-162.162s", 1L, "30001000000002",
                  0, "", "");
    const std::string giveBack = WIRE_Pad("30001000000002", 30) + " " + std::string(13069, ' ') +
                                 WIRE_Pad("", 12);
    int cycles = 0;
    while (!arrived(job) && cycles < 20000) {
        WireReply lent, back;
        ASSERT_TRUE(desk.call(lender, WIRE_Header(lender, "C0441", "") + loan, lent));
        ASSERT_EQ(lent.header.error_code, 0) << cycles << ": " << lent.header.error_text;
        ASSERT_TRUE(desk.call(lender, WIRE_Header(lender, "C0442", "") + giveBack, back));
        ASSERT_EQ(back.header.error_code, 0) << cycles << ": " << back.header.error_text;
        ++cycles;
    }
    WireReply sliced;
    ASSERT_TRUE(job.receive(admin(), sliced, 600000));
    // The first loan went out while the job was held (startJob); how many more fit before its
    // end depends on how fast this client is, as the loop runs a slice in every pass.
    EXPECT_GE(cycles, 1) << "loans and returns served while the walk was held";

    WireClient other;
    ASSERT_TRUE(other.open(wholePort));
    WireReply whole;
    ASSERT_TRUE(other.call(admin(), batchRecord(line), whole, 600000));
    Answer a = answerOf(sliced), b = answerOf(whole);
    EXPECT_EQ(a.error, 0) << a.text;
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.rest, b.rest);
    std::string out = WIRE_ReadFile(demo->dir() + "/data/halfway.txt");
    EXPECT_GT(out.size(), static_cast<size_t>(kTitles) * 50);
    EXPECT_TRUE(out == WIRE_ReadFile(wholeDir + "/data/halfway.txt")) << "the two exports differ";
}

// CHECK walks the pool in slices too. With FILES naming no file its own record loops read
// nothing: what is left is the repair open's walk and the pool check, and a desk is answered
// between their slices (each at most 5 readings of the slice clock). A desk request on the
// pool the job holds is refused with the job's name and since when; after the job the pool
// is served again.
TEST_F(BatchTask, CheckWalksThePoolInSlicesAndARequestOnItIsToldWhoHoldsIt) {
    WireClient job, desk;
    startJob(job, desk, "CHECK POOL=L FILES=999", "CHECK");
    if (HasFailure()) return; // the walk ran as one step: nothing left to watch
    int answered = 0;
    std::string refusal;
    while (!arrived(job) && answered < 100000) {
        WireReply r;
        ASSERT_TRUE(desk.call(admin(), sessionStart(), r));
        if (r.header.error_control_id != 0) refusal = r.header.error_text;
        ++answered;
    }
    WireReply done;
    ASSERT_TRUE(job.receive(admin(), done, 600000));
    EXPECT_EQ(done.header.error_control_id, 0) << done.header.error_text;
    EXPECT_GE(answered, 3) << "desks answered between the walk's slices";
    EXPECT_TRUE(contains(refusal, " is held by CHECK since ")) << refusal;
    WireReply after;
    ASSERT_TRUE(desk.call(admin(), sessionStart(), after));
    EXPECT_EQ(after.header.error_control_id, 0) << after.header.error_text;
}

TEST_F(BatchTask, BatchRequestsSentDuringAJobAreAnsweredAfterItInTheirOrder) {
    WireClient job, desk, second, third;
    startJob(job, desk, "EXPORT POOL=L FILE=BIB DATA=first.txt");
    ASSERT_TRUE(second.open(demo->port));
    ASSERT_TRUE(third.open(demo->port));
    for (WireClient *c : {&job, &second, &third})
        stampReplies(*c);
    ASSERT_TRUE(second.send(admin(), batchRecord("GET_INFO")));
    WireReply r;
    ASSERT_TRUE(desk.call(admin(), sessionStart(), r)); // the second one waits, served
    ASSERT_TRUE(third.send(admin(), batchRecord("HELP")));
    ASSERT_TRUE(desk.call(admin(), sessionStart(), r));
    EXPECT_EQ(r.header.error_control_id, 0);

    // The job's answer comes first, then the second's, then the third's.
    const int64_t jobCame = replyCame(job), secondCame = replyCame(second),
                  thirdCame = replyCame(third);
    ASSERT_TRUE(jobCame > 0 && secondCame > 0 && thirdCame > 0);
    EXPECT_LT(jobCame, secondCame);
    EXPECT_LT(secondCame, thirdCame);
    WireReply a, b, c;
    ASSERT_TRUE(job.receive(admin(), a, 600000));
    EXPECT_EQ(a.header.error_control_id, 0) << a.header.error_text;
    ASSERT_TRUE(second.receive(admin(), b, 60000));
    ASSERT_TRUE(third.receive(admin(), c, 60000));
    EXPECT_EQ(b.header.error_control_id, 0) << b.header.error_text;
    EXPECT_EQ(c.header.error_control_id, 0) << c.header.error_text;
    EXPECT_TRUE(contains(c.record(), "EXPORT")) << "HELP lists the command names";
}

// The client's local port.
int portOf(const WireClient &c) {
    sockaddr_in mine{};
    socklen_t len = sizeof mine;
    return getsockname(c.fd(), reinterpret_cast<sockaddr *>(&mine), &len) == 0
               ? ntohs(mine.sin_port)
               : 0;
}

// Whether Server's end of the client's connection holds bytes not read yet (the receive
// queue of its row in /proc/net/tcp).
bool unread(const WireClient &c) {
    char ends[32];
    std::snprintf(ends, sizeof ends, ":%04X 0100007F:%04X ", demo->port, portOf(c));
    std::ifstream table("/proc/net/tcp");
    for (std::string line; std::getline(table, line);) {
        size_t at = line.find(ends);
        if (at == std::string::npos) continue;
        std::istringstream rest(line.substr(at + std::strlen(ends)));
        std::string state, queues;
        rest >> state >> queues;
        size_t colon = queues.find(':');
        return colon != std::string::npos && std::strtoul(queues.c_str() + colon + 1, nullptr, 16) > 0;
    }
    return false;
}

// The slot number Server gave the client's connection, from its line "Server [n] Initialized
// from Address 127.0.0.1:<port>" (written at the accept); 0 when it did not come.
int slotOf(const WireClient &c) {
    const std::string tail =
        " Initialized from Address 127.0.0.1:" + std::to_string(portOf(c)) + "\n";
    for (int round = 0; round < 100000 && demo->server.pid() > 0; ++round) {
        std::string out = demo->server.out();
        size_t at = out.find(tail);
        if (at != std::string::npos) {
            size_t open = out.rfind('[', at);
            return open == std::string::npos ? 0 : std::atoi(out.c_str() + open + 1);
        }
        poll(nullptr, 0, 5);
    }
    return 0;
}

// Two batch requests that Server reads in the same pass (it is stopped while they are sent)
// are served in the order of their rows: in the turn that begins after the desk's, or in the
// late look at the rows that had nothing to read, both orders the same for two rows on the
// same side of the desk's. The one sent first goes on the higher row: it is answered first
// all the same, after the job.
TEST_F(BatchTask, RequestsReadInOnePassResumeInTheOrderTheyCameWhateverTheirRows) {
    WireClient job, desk, c[3];
    startJob(job, desk, "EXPORT POOL=L FILE=BIB DATA=rows.txt");
    const int deskSlot = slotOf(desk);
    int slot[3] = {};
    stampReplies(job);
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(c[k].open(demo->port));
        stampReplies(c[k]);
        slot[k] = slotOf(c[k]);
        ASSERT_GT(slot[k], 0);
    }
    ASSERT_GT(deskSlot, 0);
    // Of three rows two lie on the same side of the desk's.
    int p = 0, q = 1;
    if ((slot[0] > deskSlot) != (slot[1] > deskSlot))
        ((slot[2] > deskSlot) == (slot[0] > deskSlot) ? q : p) = 2;
    WireClient &early = slot[p] < slot[q] ? c[p] : c[q]; // its row is served first in a pass
    WireClient &late = &early == &c[p] ? c[q] : c[p];
    WireReply r;
    ASSERT_TRUE(desk.call(admin(), sessionStart(), r)); // the desk's is the turn served last

    ASSERT_EQ(kill(demo->server.pid(), SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(demo->server.pid(), &status, WUNTRACED), demo->server.pid());
    ASSERT_TRUE(WIFSTOPPED(status));
    bool sent = late.send(admin(), batchRecord("GET_INFO")) &&
                early.send(admin(), batchRecord("HELP"));
    // Both wait in Server's sockets when it goes on: its next pass reads them together.
    for (int round = 0; sent && round < 100000 && !(unread(late) && unread(early)); ++round)
        poll(nullptr, 0, 1);
    ASSERT_EQ(kill(demo->server.pid(), SIGCONT), 0);
    ASSERT_TRUE(sent);

    const int64_t jobCame = replyCame(job), lateCame = replyCame(late),
                  earlyCame = replyCame(early);
    ASSERT_TRUE(jobCame > 0 && lateCame > 0 && earlyCame > 0);
    EXPECT_LT(jobCame, lateCame);
    EXPECT_LT(lateCame, earlyCame) << "the request sent first is answered first";
    WireReply ofJob, ofLate, ofEarly;
    ASSERT_TRUE(job.receive(admin(), ofJob, 600000));
    EXPECT_EQ(ofJob.header.error_control_id, 0) << ofJob.header.error_text;
    ASSERT_TRUE(late.receive(admin(), ofLate, 60000));
    ASSERT_TRUE(early.receive(admin(), ofEarly, 60000));
    EXPECT_EQ(ofLate.header.error_control_id, 0) << ofLate.header.error_text;
    EXPECT_EQ(ofEarly.header.error_control_id, 0) << ofEarly.header.error_text;
    EXPECT_TRUE(contains(ofEarly.record(), "EXPORT")) << "HELP lists the command names";
}

TEST_F(BatchTask, ClosingTheJobsConnectionCancelsItAtASliceWithItsProtocolLine) {
    std::remove(run("util.log").c_str());
    WireClient job, desk;
    startJob(job, desk, "EXPORT POOL=L FILE=BIB DATA=cancelled.txt");
    job.close();
    // Desks go on being served; the batch log shows the job's end.
    std::string log;
    for (int i = 0; i < 100000 && !contains(log, "CANCELLED"); ++i) {
        WireReply r;
        ASSERT_TRUE(desk.call(admin(), sessionStart(), r));
        ASSERT_EQ(r.header.error_control_id, 0);
        log = WIRE_ReadFile(run("util.log"));
    }
    ASSERT_TRUE(contains(log, "EXPORT")) << log;
    size_t at = log.rfind("JOB ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(contains(log.substr(at), "CANCELLED: 0044")) << log.substr(at);
    EXPECT_TRUE(contains(log, "The job's connection closed: the job is cancelled")) << log;
    long job_number = std::atol(log.substr(at + 4, 6).c_str());
    std::string prot = WIRE_ReadFile(run("prot." + WIRE_Num(job_number, 4)));
    EXPECT_TRUE(contains(prot, "The job's connection closed")) << prot;
    EXPECT_TRUE(contains(prot, "EXPORT : 44 - ")) << prot;
    EXPECT_TRUE(contains(prot, "CANCELLED: 0044")) << prot;
    // A cancelled export names no file; the next batch request runs at once.
    EXPECT_TRUE(WIRE_ReadFile(demo->dir() + "/data/cancelled.txt").empty());
    WireClient next;
    ASSERT_TRUE(next.open(demo->port));
    WireReply r;
    ASSERT_TRUE(next.call(admin(), batchRecord("GET_INFO"), r, 60000));
    EXPECT_EQ(r.header.error_control_id, 0) << r.header.error_text;
}

} // namespace
