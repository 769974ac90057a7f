// InstalledProgram (installed_program.h).
#include "client/transport/testing/installed_program.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/core/settings.h"
#include "client/transport/testing/client_fixture.h"

namespace fs = std::filesystem;
// Builds an installation tree for a program under the temporary folder and runs the program there
// as a child process. Make fills the tree, points the process's install and data roots at it and
// saves a login the program can find; Start connects one output stream of the child to a pipe,
// Output reads that pipe, and Exit collects the child. The destructor clears the roots and deletes
// the tree, so a child should have ended by then.
extern char **environ;

namespace {

// The bound holds for one wait: Output and Exit count separately, so a run may take twice this
// long.
constexpr int kBoundMs = 120000;

} // namespace

bool InstalledProgram::Make(const std::string &prefix, const Layout &layout) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the six X in place. root is set only after it succeeds, because the
    // destructor deletes whatever root names.
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    root = pattern;
    std::error_code error;
    ::setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    fs::create_directories(root + "/run", error);
    // The XDG convention wants the runtime directory open to its owner alone; the child learns the
    // path from the inherited environment.
    fs::permissions(root + "/run", fs::perms::owner_all, error);
    const std::string source = KV_SOURCE_DIR;
    fs::copy(source + "/client/resources/install", root,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) return false;
    fs::copy(source + "/client/resources", root + "/resources", fs::copy_options::recursive, error);
    // The install part was already copied to the top of the tree and is not wanted a second time
    // below resources.
    fs::remove_all(root + "/resources/install", error);
    if (!layout.ownResources.empty())
        fs::copy(layout.ownResources, root + "/resources/" + layout.folder, fs::copy_options::recursive,
                 error);
    if (error) return false;
    fs::create_directories(root + "/apps/" + layout.folder + "/bin", error);
    program = root + "/apps/" + layout.folder + "/bin/" + layout.name;
    if (!fs::copy_file(layout.binary, program, error)) return false;
    // The login the program finds in password.dat (the default profile's data root is the
    // installation root).
    SetInstallRoot(root);
    SetDataRoot(root);
    SetProgramNumber(layout.program);
    if (!SaveTestLogin(layout.program, layout.user, layout.password)) return false;
    std::ofstream(root + "/vembacom/tab/vembacom.ini") << "[Main]\nActivateSplashWindow=N\nVersion=5.0\n";
    return true;
}

InstalledProgram::~InstalledProgram() {
    // Only a tree of its own was made the roots; a program the test laid out keeps the test's.
    if (root.empty()) return;
    SetInstallRoot("");
    SetDataRoot("");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

InstalledProgram::Run InstalledProgram::Start(const std::string &option, int stream) {
    Run run;
    int fds[2];
    if (::pipe(fds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the chosen stream goes into the pipe; the child's other one stays that of the test.
    posix_spawn_file_actions_adddup2(&actions, fds[1], stream == 2 ? 2 : 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string arg = option;
    char *argv[] = {program.data(), arg.data(), nullptr};
    // After a failed spawn pid is 0, and Exit then returns -1 at once.
    if (::posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv, environ) != 0) run.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // End of file comes only when no process holds the write end, hence the close of the parent's
    // copy above. The caller takes over the read end; this class does not close it.
    run.out = fds[0];
    return run;
}

std::string InstalledProgram::Output(const Run &run, bool firstLineOnly) {
    std::string text;
    // Only rounds without data count, 1200 of 100 ms, so a child that keeps writing is not cut
    // off.
    for (int waited = 0; waited < kBoundMs;) {
        if (firstLineOnly && text.find('\n') != std::string::npos) break;
        pollfd p{run.out, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            waited += 100;
            continue;
        }
        char c[256];
        ssize_t n = ::read(run.out, c, sizeof c);
        if (n <= 0) break;
        text.append(c, size_t(n));
    }
    // Without a line break find gives npos, and the whole text is returned.
    return firstLineOnly ? text.substr(0, text.find('\n')) : text;
}

int InstalledProgram::Exit(const Run &run) {
    if (run.pid <= 0) return -1;
    for (int waited = 0; waited < kBoundMs; waited += 100) {
        int status = 0;
        // With WNOHANG the result is 0 while the child runs. A success also reaps the child, so
        // Exit can answer once for a Run.
        if (::waitpid(run.pid, &status, WNOHANG) == run.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        ::poll(nullptr, 0, 100);
    }
    ::kill(run.pid, SIGKILL);
    ::waitpid(run.pid, nullptr, 0);
    return -1;
}
