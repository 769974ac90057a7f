// The session store under concurrent runs, each run a process of its own that the test steps
// through LOG_In, variable changes and LOG_Off: runs of different sessions interleaved at
// every step keep each other's changes, runs of one session take turns, and the slots of the
// store are not held by visits that never came back.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/session.h"
#include "web_support.h"

using namespace webtest;

namespace {

constexpr long T0 = 1767225600; // 2026-01-01 00:00 UTC
time_t now = T0;
time_t testClock() { return now; }

// A web program's run in a process of its own, doing what the test tells it one line at a
// time: "in PATH_INFO COOKIE ADDRESS", "put NAME VALUE", "get NAME", "off". Each answers
// one line.
class WebRun {
public:
    WebRun() {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(down[1]);
            close(up[0]);
            serve(down[0], up[1]);
            _exit(0);
        }
        close(down[0]);
        close(up[1]);
        to_ = down[1];
        from_ = up[0];
    }
    ~WebRun() {
        close(to_);
        close(from_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    void send(const std::string &line) {
        std::string l = line + "\n";
        EXPECT_EQ(write(to_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
    }
    // The answer line; "<timeout>" after 30 s without one.
    std::string answer() {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            if (read(from_, &c, 1) != 1) return "<closed>";
            if (c == '\n') return line;
            line += c;
        }
        return "<timeout>";
    }
    std::string ask(const std::string &line) {
        send(line);
        return answer();
    }
    // True once the process waits for a lock (as the kernel names its wait), false when it
    // did not within 10 s.
    bool waitsForALock() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string wchan = readFile("/proc/" + std::to_string(pid_) + "/wchan");
            if (wchan.find("lock") != std::string::npos || wchan.find("setlk") != std::string::npos) return true;
            pollfd none{-1, 0, 0};
            poll(&none, 0, 5);
        }
        return false;
    }

private:
    static void serve(int in, int out) {
        std::string line;
        char c;
        while (read(in, &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            std::vector<std::string> words;
            size_t at = 0;
            while (at <= line.size()) {
                size_t sp = line.find(' ', at);
                if (sp == std::string::npos) sp = line.size();
                words.push_back(line.substr(at, sp - at));
                at = sp + 1;
            }
            line.clear();
            std::string reply;
            if (words[0] == "in") {
                setenv("PATH_INFO", words.size() > 1 ? words[1].c_str() : "", 1);
                setenv("HTTP_COOKIE", words.size() > 2 ? ("KVSESSION=" + words[2]).c_str() : "", 1);
                setenv("REMOTE_ADDR", words.size() > 3 ? words[3].c_str() : "127.0.0.1", 1);
                int rc = LOG_In();
                reply = std::to_string(rc) + " " + LOG_GetSessionId();
            } else if (words[0] == "put") {
                reply = std::to_string(LOG_PutString(words[1].c_str(), words[2].c_str()));
            } else if (words[0] == "get") {
                reply = LOG_GetString(words[1].c_str());
            } else if (words[0] == "off") {
                reply = std::to_string(LOG_Off());
            }
            reply += "\n";
            if (write(out, reply.data(), reply.size()) < 0) return;
        }
    }
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

class SessionRuns : public ::testing::Test {
protected:
    static ScratchDir *dir;
    static std::string store() { return dir->path + "/sessions.log"; }
    static void SetUpTestSuite() {
        dir = new ScratchDir;
        std::filesystem::create_directories(dir->path + "/etc");
        std::filesystem::create_directories(dir->path + "/bin");
        writeFile(dir->path + "/etc/store.cfg",
                  demoConfig("(WebApp)\nLog=" + store() + "\nCounter=" + dir->path + "/counter.dat\n"
                             "Timeout=1800\nMaxConns=50\n"));
        ASSERT_EQ(chdir((dir->path + "/bin").c_str()), 0);
        ASSERT_EQ(PAR_Config("store.cfg"), 0);
        DAT_SetClock(testClock);
    }
    static void TearDownTestSuite() {
        PAR_FreeCfg();
        delete dir;
    }
    // A new session of its own run: its id.
    static std::string newSession(const std::string &address = "127.0.0.1") {
        WebRun r;
        std::string in = r.ask("in - - " + address);
        EXPECT_EQ(in.substr(0, 2), "0 ") << in;
        EXPECT_EQ(r.ask("off"), "0");
        return in.substr(2);
    }
    static std::string path(const std::string &id, int n) {
        char counter[8];
        std::snprintf(counter, sizeof counter, "%05d", n);
        return "/" + id + "-" + counter + "/x";
    }
    // The variable of a session as the store holds it.
    static std::string stored(const std::string &id, const std::string &name) {
        int set = PAR_ReadFile(store().c_str(), 0);
        EXPECT_GT(set, 0);
        std::string value = PAR_GetString(set, id.c_str(), name.c_str());
        PAR_FreeMem(set);
        return value;
    }
};
ScratchDir *SessionRuns::dir = nullptr;

TEST_F(SessionRuns, RunsOfDifferentSessionsInterleavedKeepEachOthersChanges) {
    const std::string big(150, 'g');
    // Each ordering of the two runs' steps: both runs' changes stay. The second ordering grows
    // one session past its place in the file while the other is open.
    const std::vector<std::vector<std::string>> orders = {
        {"a in", "b in", "a put", "b put", "a off", "b off"},
        {"a in", "b in", "b put", "a grow", "b off", "a off"},
        {"b in", "a in", "a put", "a off", "b put", "b off"},
        {"a in", "a put", "b in", "b grow", "a off", "b off"},
    };
    for (size_t o = 0; o < orders.size(); ++o) {
        SCOPED_TRACE(o);
        std::string ids[2] = {newSession(), newSession()};
        WebRun runs[2];
        std::string value[2] = {"a" + std::to_string(o), "b" + std::to_string(o)};
        for (const std::string &step : orders[o]) {
            int which = step[0] == 'a' ? 0 : 1;
            WebRun &r = runs[which];
            std::string what = step.substr(2);
            if (what == "in") {
                EXPECT_EQ(r.ask("in " + path(ids[which], 1) + " " + ids[which]), "0 " + ids[which]);
            } else if (what == "put") {
                EXPECT_EQ(r.ask("put MINE " + value[which]), "0");
            } else if (what == "grow") {
                EXPECT_EQ(r.ask("put MINE " + value[which]), "0");
                for (int k = 0; k < 8; ++k) EXPECT_EQ(r.ask("put BIG" + std::to_string(k) + " " + big), "0");
            } else {
                EXPECT_EQ(r.ask("off"), "0");
            }
        }
        for (int which = 0; which < 2; ++which) {
            EXPECT_EQ(stored(ids[which], "MINE"), value[which]) << ids[which];
            EXPECT_EQ(stored(ids[which], "TRANSACTION"), "2");
        }
    }
}

TEST_F(SessionRuns, RunsOfOneSessionTakeTurns) {
    std::string id = newSession();
    WebRun first, second;
    ASSERT_EQ(first.ask("in " + path(id, 1) + " " + id), "0 " + id);
    EXPECT_EQ(first.ask("put STEP one"), "0");
    // The second run of the session waits for the first; a run of another session does not.
    second.send("in " + path(id, 2) + " " + id);
    EXPECT_TRUE(second.waitsForALock());
    std::string other = newSession();
    EXPECT_FALSE(other.empty());
    EXPECT_EQ(first.ask("put STEP two"), "0");
    EXPECT_EQ(first.ask("off"), "0");
    // It goes on with what the first run left.
    EXPECT_EQ(second.answer(), "0 " + id);
    EXPECT_EQ(second.ask("get STEP"), "two");
    EXPECT_EQ(second.ask("get TRANSACTION"), "3");
    EXPECT_EQ(second.ask("put STEP three"), "0");
    EXPECT_EQ(second.ask("off"), "0");
    EXPECT_EQ(stored(id, "STEP"), "three");
}

// Visits of the start page from one address never fill the store: the address holds an eighth
// of MaxConns one-page sessions and its oldest one-page session gives way to its next one; a
// patron of that address who came back keeps his session, and another address finds a slot.
TEST_F(SessionRuns, FirstPageVisitsLeaveASlotForARealPatron) {
    std::filesystem::remove(store());
    std::filesystem::remove(store() + ".idx");
    now = T0 + 100000;
    std::string patron = newSession("10.0.0.1");
    {
        WebRun r;
        EXPECT_EQ(r.ask("in " + path(patron, 1) + " " + patron + " 10.0.0.1"), "0 " + patron);
        EXPECT_EQ(r.ask("off"), "0");
    }
    // 2,000 visits without a cookie, in this process one after the other.
    setenv("REMOTE_ADDR", "10.0.0.1", 1);
    setenv("PATH_INFO", "", 1);
    setenv("HTTP_COOKIE", "", 1);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(LOG_In(), 0) << i;
        ASSERT_EQ(LOG_Off(), 0);
    }
    int set = PAR_ReadFile(store().c_str(), 0);
    ASSERT_GT(set, 0);
    ParamList sections;
    ASSERT_EQ(PAR_GetList(set, &sections), 0);
    int count = 0;
    for (ParamEntry *e = sections.first; e != nullptr; e = e->next) ++count;
    PAR_FreeList(&sections);
    EXPECT_EQ(count, 1 + 50 / 8);
    EXPECT_NE(PAR_GetString(set, patron.c_str(), "LASTACCESS")[0], 0);
    PAR_FreeMem(set);
    // Another address gets a session, and so does the patron's next page.
    std::string other = newSession("10.0.0.2");
    EXPECT_EQ(other.size(), 20u);
    WebRun r;
    EXPECT_EQ(r.ask("in " + path(patron, 2) + " " + patron + " 10.0.0.1"), "0 " + patron);
    EXPECT_EQ(r.ask("off"), "0");
}

// Two addresses that send visits without a cookie by the thousand leave the store to the others:
// a new patron of a third address gets a session at once, and so do the next ones.
TEST_F(SessionRuns, TwoBusyAddressesLockNoNewPatronOut) {
    std::filesystem::remove(store());
    std::filesystem::remove(store() + ".idx");
    now = T0 + 150000;
    setenv("PATH_INFO", "", 1);
    setenv("HTTP_COOKIE", "", 1);
    for (const char *busy : {"10.3.0.1", "10.3.0.2"}) {
        setenv("REMOTE_ADDR", busy, 1);
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(LOG_In(), 0) << busy << " " << i;
            ASSERT_EQ(LOG_Off(), 0);
        }
    }
    for (int i = 0; i < 20; ++i) {
        setenv("REMOTE_ADDR", ("10.4.0." + std::to_string(i)).c_str(), 1);
        EXPECT_EQ(LOG_In(), 0) << i << " " << ERR_Form("%e|%v");
        EXPECT_EQ(LOG_Off(), 0);
    }
}

// When the store is full, a one-page session idle for a minute gives way; sessions that saw a
// second page never do.
TEST_F(SessionRuns, AFullStoreTakesBackIdleFirstPageSessions) {
    std::filesystem::remove(store());
    std::filesystem::remove(store() + ".idx");
    now = T0 + 200000;
    setenv("PATH_INFO", "", 1);
    setenv("HTTP_COOKIE", "", 1);
    for (int i = 0; i < 50; ++i) {
        setenv("REMOTE_ADDR", ("10.1.0." + std::to_string(i)).c_str(), 1);
        ASSERT_EQ(LOG_In(), 0) << i;
        ASSERT_EQ(LOG_Off(), 0);
    }
    setenv("REMOTE_ADDR", "10.2.0.1", 1);
    now += 30;
    EXPECT_EQ(LOG_In(), -1);
    EXPECT_EQ(std::string(ERR_Form("%e|%v")), "-117|50 (50)");
    now += 31;
    EXPECT_EQ(LOG_In(), 0);
    EXPECT_EQ(LOG_Off(), 0);
}

} // namespace
