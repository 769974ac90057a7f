// The program registrar itself, copied into an installation tree of its own with its resources
// under resources/registrar and the common ones under resources, beside a real Server: it logs
// in from password.dat, connects to the first library of library.ini, keeps the administrative
// library in ZadIvi.ini and names the library in its title, headless and on wx; an unknown back
// end ends it with 2; a second start brings the first forward and ends without a frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/transport/testing/client_fixture.h"
#include "client/transport/testing/installed_program.h"

namespace fs = std::filesystem;

namespace {

using Spawned = InstalledProgram::Run;

std::string ReadAll(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class RegistrarProgram : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Make("kv_registrar_program_", true));
        ASSERT_TRUE(server.Start(ClientServerSetup(), 2)) << server.Errors();
        ASSERT_TRUE(installed.Make("kv-registrar-", {KV_REGISTRAR, "registrar", "registrar",
                                                     std::string(KV_SOURCE_DIR) + "/apps/registrar/resources", 2,
                                                     "CATALOGUER", "DEMO-CAT"}));
        std::string line = "Demo library";
        line.resize(31, ' ');
        std::ofstream(root + "/vembacom/tab/library.ini") << line << "L-BIB " << server.Address() << "\n";
        fs::create_directories(root + "/registrar/tab");
        std::ofstream(root + "/registrar/tab/registrar.ini") << "[OffLine]\nOffLine=N\n";
    }
    void TearDown() override {
        server.Stop();
        server.Remove();
    }
    // The title line of a connected start.
    void ExpectConnected(const std::string &title) {
        EXPECT_EQ(title.rfind("registrar: Registrar 5.0", 0), 0u) << title;
        EXPECT_NE(title.find("L-BIB"), std::string::npos) << title;
    }
    ClientServerFixture server;
    InstalledProgram installed;
    const std::string &root = installed.root;
};

TEST_F(RegistrarProgram, StartsHeadlessConnectedAndRefusesAnUnknownBackEnd) {
    Spawned run = installed.Start("--ui=headless");
    ExpectConnected(installed.Output(run, true));
    EXPECT_EQ(installed.Exit(run), 0);
    ::close(run.out);
    EXPECT_NE(ReadAll(root + "/registrar/tab/ZadIvi.ini").find("L-BIB=L-BIB"), std::string::npos);

    Spawned wrong = installed.Start("--ui=nothing");
    EXPECT_EQ(installed.Exit(wrong), 2);
    ::close(wrong.out);
}

TEST_F(RegistrarProgram, ConnectsOnWxAndASecondStartBringsItForward) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    Spawned first = installed.Start("--ui=wx");
    ExpectConnected(installed.Output(first, true));
    // The second copy finds the first, brings it forward and ends without a frame.
    Spawned second = installed.Start("--ui=headless");
    EXPECT_EQ(installed.Exit(second), 0);
    EXPECT_EQ(installed.Output(second, false), "");
    ::close(second.out);
    // The stop file ends the first at its next check.
    std::ofstream(root + "/registrar/tab/stopapp.dat") << "stop\n";
    EXPECT_EQ(installed.Exit(first), 0);
    ::close(first.out);
}

}  // namespace
