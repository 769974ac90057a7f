// The set-up and run scripts. scripts/run-demo and `make run`: the port and the runtime
// directory asked for (a stand-in Server prints the port of the configuration it starts on; a
// runtime that already has a pool keeps it, so no Console runs). scripts/install-deps: waiting
// for the package lock and one more try (stand-ins for apt-get, dpkg-query and id).
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "server/requests/wire/wire.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out;
};

Outcome shell(const std::string &command) {
    Outcome r;
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class RunDemo : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kv_rundemo_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::ofstream(dir_ + "/Server") << "#!/bin/sh\ngrep '^Port' ../etc/korvella.cfg\n";
        std::ofstream(dir_ + "/Console") << "#!/bin/sh\nexit 0\n";
        chmod((dir_ + "/Server").c_str(), 0755);
        chmod((dir_ + "/Console").c_str(), 0755);
    }
    void TearDown() override { WIRE_Run("rm -rf '" + dir_ + "'"); }

    // A runtime under the test's folder whose pool is there already.
    std::string runtimeWithPool(const std::string &name) {
        std::string rt = dir_ + "/" + name;
        WIRE_Run("mkdir -p '" + rt + "/run'");
        std::ofstream(rt + "/run/lib") << "";
        return rt;
    }
    Outcome runDemo(const std::string &env) {
        return shell("cd '" + dir_ + "' && " + env + " '" + KV_SOURCE_DIR + "/scripts/run-demo' '" +
                     dir_ + "/Server' '" + dir_ + "/Console'");
    }
    std::string dir_;
};

TEST_F(RunDemo, ThePortGoesIntoTheFreshCopyOfTheSettings) {
    std::string rt = runtimeWithPool("rt");
    Outcome first = runDemo("KV_RUNTIME='" + rt + "' KV_PORT=2100");
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("run-demo: the pool of " + rt + " is kept"), std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("on port 2100\nPort              = 2100\n"), std::string::npos)
        << first.out;
    // The next run copies the demo's settings again: without a port, the demo's own.
    Outcome second = runDemo("KV_RUNTIME='" + rt + "'");
    EXPECT_NE(second.out.find("Port              = 2068\n"), std::string::npos) << second.out;
}

TEST_F(RunDemo, ARelativeRuntimeIsTakenFromTheCurrentFolder) {
    runtimeWithPool("here");
    Outcome r = runDemo("KV_RUNTIME=here KV_PORT=2101");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Server of " + dir_ + "/here on port 2101"), std::string::npos) << r.out;
}

TEST_F(RunDemo, APortThatIsNoPortIsRefusedBeforeAnythingIsCopied) {
    for (const char *port : {"0", "65536", "21x", "-1", "2100;true"}) {
        SCOPED_TRACE(port);
        std::string rt = dir_ + "/bad";
        Outcome r = runDemo("KV_RUNTIME='" + rt + "' KV_PORT='" + port + "'");
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("run-demo: the port must be a number from 1 to 65535, not '" +
                             std::string(port) + "'"),
                  std::string::npos)
            << r.out;
        struct stat st;
        EXPECT_NE(stat(rt.c_str(), &st), 0);
    }
}

// The demo is closed to the network: Server, Replier and Farlink get Listen = 127.0.0.1 unless
// KV_LISTEN names another address ("any": every address); one that is no address is refused.
// The configurations that hold a password are readable by their owner only.
TEST_F(RunDemo, TheDemoListensOnLoopbackAndItsPasswordFilesArePrivate) {
    std::ofstream(dir_ + "/Server") << "#!/bin/sh\ncd ../etc && grep -H '^Listen' korvella.cfg replier.cfg "
                                       "farlink.cfg && stat -c 'mode %a %n' *.cfg\n";
    std::string rt = runtimeWithPool("rt");
    const struct {
        const char *listen;
        const char *value;
    } rows[] = {{nullptr, "127.0.0.1"}, {"192.0.2.10", "192.0.2.10"}, {"any", ""}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.listen != nullptr ? r.listen : "default");
        Outcome o = runDemo("KV_RUNTIME='" + rt + "'" + (r.listen != nullptr ? std::string(" KV_LISTEN=") + r.listen : ""));
        EXPECT_EQ(o.status, 0) << o.out;
        for (const char *cfg : {"korvella.cfg", "replier.cfg", "farlink.cfg"}) {
            std::string line = std::string(cfg) + ":Listen            = " + r.value + "\n";
            EXPECT_NE(o.out.find(line), std::string::npos) << line << o.out;
        }
        for (const char *cfg : {"korvella.cfg", "kiosk.cfg", "replier.cfg", "lectern.cfg"})
            EXPECT_NE(o.out.find(std::string("mode 600 ") + cfg + "\n"), std::string::npos) << cfg << o.out;
    }
    Outcome bad = runDemo("KV_RUNTIME='" + rt + "' KV_LISTEN='1.2.3'");
    EXPECT_EQ(bad.status, 2) << bad.out;
    EXPECT_NE(bad.out.find("run-demo: the listen address must be a dotted IPv4 address or 'any', not '1.2.3'"),
              std::string::npos) << bad.out;
}

TEST(MakeRun, PassesPortAndRuntimeToTheRunScript) {
    Outcome r = shell(std::string("make -n -C '") + KV_SOURCE_DIR +
                      "' run PORT=2100 KV_RUNTIME=/tmp/elsewhere LISTEN=any");
    EXPECT_NE(r.out.find("KV_PORT=\"2100\" KV_RUNTIME=\"/tmp/elsewhere\" KV_LISTEN=\"any\" scripts/run"),
              std::string::npos)
        << r.out;
}

// apt-get fails its first call (as when the lock stayed taken), then succeeds.
TEST(InstallDeps, WaitsForThePackageLockAndTriesAFailedRunOnceMore) {
    char pattern[] = "/tmp/kv_deps_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string bin = pattern;
    std::ofstream(bin + "/dpkg-query") << "#!/bin/sh\nexit 1\n";
    std::ofstream(bin + "/id") << "#!/bin/sh\necho 0\n";
    std::ofstream(bin + "/apt-get")
        << "#!/bin/sh\necho \"$*\" >> " << bin << "/calls\n"
        << "if [ ! -e " << bin << "/failed ]; then : > " << bin << "/failed; exit 100; fi\n";
    for (const char *f : {"dpkg-query", "id", "apt-get"})
        chmod((bin + "/" + f).c_str(), 0755);
    Outcome r = shell("PATH='" + bin + ":/usr/bin:/bin' '" + KV_SOURCE_DIR + "/scripts/install-deps'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("install-deps: apt-get update failed; trying once more"),
              std::string::npos)
        << r.out;
    std::ifstream in(bin + "/calls");
    std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string wait = "-o DPkg::Lock::Timeout=600 ";
    EXPECT_EQ(calls.rfind(wait + "update -qq\n" + wait + "update -qq\n" + wait +
                              "install -y -qq --no-install-recommends build-essential ",
                          0),
              0u)
        << calls;
    WIRE_Run("rm -rf '" + bin + "'");
}

} // namespace
