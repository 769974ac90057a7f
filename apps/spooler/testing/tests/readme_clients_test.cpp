// The desktop clients of the top README on the demo: the client installation that `make run`
// lays out (scripts/client-tree, run here on the test build's programs) and the README's `sh`
// block of "The desktop clients", taken from README.md as it stands, run headless in a folder
// laid out as the source tree is after `make run` (build/demo-runtime links to the test's
// runtime), with the login the README has the user save. frametest starts its session,
// Spooler's first cycle lists L-BIB, Registrar and Purveyor connect to L-BIB and end, Updater lists the
// demo's client file (nobody answers it headless) and ends without a box; SIGTERM ends Spooler.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"
#include "client/transport/testing/client_fixture.h"

namespace fs = std::filesystem;

namespace {

// The lines of the first sh block of the README's section.
std::vector<std::string> ReadmeBlock(const std::string &section) {
    std::istringstream in(ReadText(std::string(KV_SOURCE_DIR) + "/README.md"));
    std::vector<std::string> lines;
    bool inSection = false, inBlock = false;
    for (std::string line; std::getline(in, line);) {
        if (!inSection) {
            inSection = line == "### " + section;
            continue;
        }
        if (!inBlock) {
            if (line.rfind("#", 0) == 0) break;
            inBlock = line == "```sh";
            continue;
        }
        if (line == "```") break;
        lines.push_back(line);
    }
    return lines;
}

// Whether the process is there and not ended (a zombie no one reaps has ended).
bool Running(pid_t pid) {
    std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

TEST(ReadmeClients, TheProgramsStartOnTheDemosClientInstallation) {
    std::vector<std::string> block = ReadmeBlock("The desktop clients");
    ASSERT_GE(block.size(), 4u);
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_readme_clients_"));
    ASSERT_TRUE(server.Start(ClientServerSetup(), 5)) << server.Errors();
    const std::string runtime = server.Runtime().dir();
    std::string address = server.Address();
    const std::string port = address.substr(address.rfind(':') + 1);

    // The source tree after `make run`: the build's programs and the demo runtime.
    const std::string source = runtime + "/source", build = source + "/build/release";
    for (const auto &[to, from] : {std::pair<std::string, std::string>{"apps/lender/desk/lender", KV_LENDER},
                                   {"apps/spooler/Spooler", KV_SPOOLER},
                                   {"apps/updater/dialog/Updater", KV_UPDATER},
                                   {"apps/registrar/frame/registrar", KV_REGISTRAR},
                                   {"apps/purveyor/frame/purveyor", KV_PURVEYOR}}) {
        fs::create_directories(fs::path(build + "/" + to).parent_path());
        fs::create_symlink(from, build + "/" + to);
    }
    fs::create_symlink(runtime, source + "/build/demo-runtime");
    const std::string log = runtime + "/client-tree.log", tree = runtime + "/client";
    ASSERT_EQ(RunTool({std::string(KV_SOURCE_DIR) + "/scripts/client-tree", build, tree, port}, log), 0)
        << ReadText(log);
    EXPECT_NE(ReadText(tree + "/vembacom/tab/library.ini").find("L-BIB 127.0.0.1:" + port),
              std::string::npos);
    // The login saved as the README has the user do in Lender's login dialog.
    SetDataRoot(tree);
    SetInstallRoot(tree);
    SetProgramNumber(3);
    ASSERT_TRUE(SaveTestLogin(3));

    // The block as the README has it, headless, each program started in the background noted.
    std::string script = "unset DISPLAY WAYLAND_DISPLAY\n";
    for (const std::string &line : block)
        script += line.size() > 2 && line.compare(line.size() - 2, 2, " &") == 0
                      ? line + " echo $! >> pids\n"
                      : line + "\n";
    const std::string sockets = runtime + "/sockets";
    fs::create_directories(sockets);
    fs::permissions(sockets, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", sockets.c_str(), 1);
    std::ofstream(source + "/clients.sh") << "cd '" << source << "'\n" << script;
    const std::string out = runtime + "/clients.out";
    int ended = RunTool({"bash", source + "/clients.sh"}, out);
    // Updater listed the demo's file and, headless, nobody answered its list.
    EXPECT_EQ(ended, 1) << ReadText(out);
    EXPECT_EQ(ReadText(out).find("ui: box"), std::string::npos) << ReadText(out);
    EXPECT_FALSE(fs::exists(tree + "/doc/demo_update.txt"));

    std::vector<pid_t> pids;
    std::istringstream noted(ReadText(source + "/pids"));
    for (long pid; noted >> pid;) pids.push_back(static_cast<pid_t>(pid));
    ASSERT_EQ(pids.size(), 4u);
    const std::string spoolerLog = tree + "/vembacom/files/spooler.log";
    for (int i = 0; i < 1200 && (ReadText(out).find("lender: ") == std::string::npos ||
                                 ReadText(out).find("registrar: Registrar") == std::string::npos ||
                                 ReadText(out).find("purveyor: Purveyor") == std::string::npos ||
                                 ReadText(spoolerLog).find("L-BIB") == std::string::npos);
         ++i)
        ::poll(nullptr, 0, 100);
    EXPECT_NE(ReadText(out).find("lender: "), std::string::npos) << ReadText(out);
    EXPECT_NE(ReadText(out).find("L-BIB"), std::string::npos) << ReadText(out);
    // Registrar took the saved login and connected to L-BIB on line.
    const std::string text = ReadText(out);
    const size_t registrar = text.find("registrar: Registrar");
    ASSERT_NE(registrar, std::string::npos) << text;
    EXPECT_NE(text.substr(registrar, text.find('\n', registrar) - registrar).find("L-BIB"), std::string::npos)
        << text;
    // Purveyor took the saved login too and switched to L-BIB.
    const size_t purveyor = text.find("purveyor: Purveyor");
    ASSERT_NE(purveyor, std::string::npos) << text;
    const std::string purveyorTitle = text.substr(purveyor, text.find('\n', purveyor) - purveyor);
    EXPECT_EQ(purveyorTitle.find("Not connected"), std::string::npos) << text;
    EXPECT_NE(purveyorTitle.find("L-BIB"), std::string::npos) << text;
    EXPECT_NE(ReadText(spoolerLog).find("Library L-BIB, target : the print files were listed."),
              std::string::npos)
        << ReadText(spoolerLog) << ReadText(out);
    // Spooler ends on SIGTERM; Lender, if still up, is ended too.
    ASSERT_TRUE(Running(pids[1]));
    ::kill(pids[1], SIGTERM);
    for (int i = 0; i < 600 && Running(pids[1]); ++i) ::poll(nullptr, 0, 100);
    EXPECT_FALSE(Running(pids[1]));
    if (Running(pids[0])) ::kill(pids[0], SIGTERM);
    SetDataRoot("");
    SetInstallRoot("");
    server.Stop();
    server.Remove();
}

} // namespace
