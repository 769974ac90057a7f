// The loan and return desks' benchmarks: the desk's Server on the demo runtime (made on first
// use, with the benchmark's patron and item, the client's library line and resources) and
// socat's pty pair for the magnetic-media device.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/resources.h"

extern char **environ;

/// The desk's Server for the library code desk, made once per process under the prefix; the
/// benchmark's patron is number 4. more adds the benchmark's own records before Server starts.
inline ClientServerFixture &DeskBenchServer(const char *prefix, const char *desk, const char *patron,
                                            const char *item,
                                            std::function<void(DemoRuntime &)> more = nullptr) {
    static ClientServerFixture server;
    static bool made = false;
    if (!made) {
        made = true;
        if (!server.Make(prefix, true, [patron, item, more](DemoRuntime &demo) {
                AddDeskPatron(demo, {patron, 4, "Bench", "Bea", kFullRights});
                AddDeskItem(demo, item, 5, "01");
                if (more) more(demo);
            }))
            return server;
        std::filesystem::create_directories(server.Runtime().dir() + "/run/pictures");
        ClientServerSetup setup;
        setup.clientMain = "ActivateSplashWindow=N\n";
        setup.serverConfig = "(Directories)\nBorPict = pictures\n";
        if (!server.Start(setup, 3)) return server;
        std::string line = "Demo patrons";
        line.resize(31, ' ');
        std::ofstream(InstallRoot() + "/vembacom/tab/library.ini", std::ios::app)
            << line << desk << " " << server.Address() << "\n";
        std::filesystem::copy(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
                 std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
        SetResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources");
        SetProgramResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/apps/lender/resources");
    }
    return server;
}

/// socat's pty pair for the device; the other end is only held open.
struct SocatPty {
    pid_t pid = -1;
    int peer = -1;
    int log = -1;
    bool Start(const std::string &dir) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args = {"socat", "-d", "-d", "pty,raw,echo=0,link=" + dir + "/device",
                                         "pty,raw,echo=0,link=" + dir + "/peer"};
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawnp(&pid, "socat", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        log = fds[0];
        if (rc != 0) return false;
        // socat says when both ends are there.
        std::string text;
        char c;
        while (text.find("starting data transfer loop") == std::string::npos) {
            pollfd p{log, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0 || ::read(log, &c, 1) != 1) return false;
            text += c;
        }
        peer = ::open((dir + "/peer").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        return peer >= 0;
    }
    void Drain() {
        char buffer[256];
        while (peer >= 0 && ::read(peer, buffer, sizeof buffer) > 0) {
        }
    }
    ~SocatPty() {
        if (peer >= 0) ::close(peer);
        if (log >= 0) ::close(log);
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};
