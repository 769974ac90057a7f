// The program registrar itself, copied into an installation tree of its own with its resources
// under resources/registrar and the common ones under resources, beside a real Server: headless
// it logs in from password.dat, connects to the first library of library.ini, keeps the
// administrative library in ZadIvi.ini and names the library in its title; an unknown back end
// ends it with 2.
#include <gtest/gtest.h>

#include <unistd.h>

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

TEST(RegistrarProgram, StartsHeadlessConnectedAndRefusesAnUnknownBackEnd) {
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_registrar_program_", true));
    ASSERT_TRUE(server.Start(ClientServerSetup(), 2)) << server.Errors();
    const std::string address = server.Address();
    InstalledProgram installed;
    ASSERT_TRUE(installed.Make("kv-registrar-", {KV_REGISTRAR, "registrar", "registrar",
                                                 std::string(KV_SOURCE_DIR) + "/apps/registrar/resources", 2,
                                                 "CATALOGUER", "DEMO-CAT"}));
    const std::string &root = installed.root;
    std::string line = "Demo library";
    line.resize(31, ' ');
    std::ofstream(root + "/vembacom/tab/library.ini") << line << "L-BIB " << address << "\n";
    fs::create_directories(root + "/registrar/tab");
    std::ofstream(root + "/registrar/tab/registrar.ini") << "[OffLine]\nOffLine=N\n";

    Spawned run = installed.Start("--ui=headless");
    std::string title = installed.Output(run, true);
    EXPECT_EQ(title.rfind("registrar: Registrar 5.0", 0), 0u) << title;
    EXPECT_NE(title.find("L-BIB"), std::string::npos) << title;
    EXPECT_EQ(installed.Exit(run), 0);
    ::close(run.out);
    EXPECT_NE(ReadAll(root + "/registrar/tab/ZadIvi.ini").find("L-BIB=L-BIB"), std::string::npos);

    Spawned wrong = installed.Start("--ui=nothing");
    EXPECT_EQ(installed.Exit(wrong), 2);
    ::close(wrong.out);
    server.Stop();
    server.Remove();
}

}  // namespace
