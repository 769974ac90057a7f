/*
 * Gives the web tests a scratch folder, a way to run programs and a real web server on the
 * loopback address. A test adds its CGI names with their configurations, starts the server and
 * sends requests through curl, which is itself a child process started by run. Everything the
 * server reads or logs lies in its scratch folder, so the server has to be stopped before that
 * folder goes.
 */
#include "web_support.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "server/foundation/testing/free_port.h"

namespace webtest {

// mkdtemp fills in the X characters of its argument, so the template must be a writable array. On
// failure the path stays empty, and the destructor then removes nothing.
ScratchDir::ScratchDir() {
    char tmpl[] = "/tmp/kvwebXXXXXX";
    char *p = mkdtemp(tmpl);
    path = p ? p : "";
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

// A file that can't be opened reads as an empty text, without an error.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string &path, const std::string &text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string demoDir() { return std::string(KV_SOURCE_DIR) + "/demo"; }

std::string demoConfig(const std::string &extra) {
    std::string text = readFile(demoDir() + "/etc/web.cfg");
    std::string from = "../web/", to = demoDir() + "/web/";
    // The search goes on behind the inserted path, so a "../web/" inside the replacement can't be
    // found again and loop forever. Absolute paths are needed because the tests work from scratch
    // folders, where the relative ones lead nowhere.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text + "\n" + extra;
}

// Collects standard output only. The status is the exit code, 127 if the program couldn't be
// started, or -1 if a signal ended it.
Outcome run(const std::vector<std::string> &argv, const std::string &input) {
    Outcome result;
    int outPipe[2], inPipe[2];
    if (pipe(outPipe) != 0 || pipe(inPipe) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        // The child must drop its copy of the writing end, or it would wait forever for the end of
        // its own input.
        close(inPipe[1]);
        close(outPipe[0]);
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // _exit leaves without running the exit handlers and stream flushes copied from the test
        // process.
        _exit(127);
    }
    close(inPipe[0]);
    // While the parent held this end open, the read loop below would never see the end of the
    // output.
    close(outPipe[1]);
    if (!input.empty()) {
        ssize_t w = write(inPipe[1], input.data(), input.size());
        (void)w;
    }
    close(inPipe[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(outPipe[0], buf, sizeof buf)) > 0) result.out.append(buf, static_cast<size_t>(n));
    close(outPipe[0]);
    int status = 0;
    // Waits only after the output is read to its end; a child blocked on a full pipe would never
    // exit.
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {

int freePort() { return TEST_FreePort(); } // below the ephemeral range, reserved for this process

} // namespace

int freeLoopbackPort() { return freePort(); }

WebServer::WebServer() {
    std::filesystem::create_directories(htdocs() + "/cgi");
    std::filesystem::create_directories(htdocs() + "/etc");
}

WebServer::~WebServer() { stop(); }

// Every name is a link to the same program with a configuration file of its own. A name can be
// used once per server, since creating an existing link throws.
void WebServer::addCgi(const std::string &name, const std::string &config) {
    std::filesystem::create_symlink(KV_TEST_CGI, htdocs() + "/cgi/" + name + ".cgi");
    writeFile(htdocs() + "/etc/" + name + ".cfg", config);
}

// The env text becomes shell assignments in front of exec, so values with spaces must come already
// quoted.
void WebServer::addCgiWrapper(const std::string &name, const std::string &config,
                              const std::string &env) {
    writeFile(htdocs() + "/cgi/" + name + ".sh",
              "SCRIPT_FILENAME=\"$SCRIPT_FILENAME\" " + env + " exec " + KV_TEST_CGI + "\n");
    writeFile(htdocs() + "/etc/" + name + ".cfg", config);
}

bool WebServer::start() {
    // The test makes the listening socket and hands it over (as a service manager would), so
    // the server is ready the moment it runs and stays a child that the test can stop.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one, and getsockname reads it back below.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(listener, 128) != 0) {
        close(listener);
        return false;
    }
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    std::string conf = "server.document-root = \"" + htdocs() + "\"\n" +
                       "server.bind = \"127.0.0.1\"\n" +
                       "server.port = " + std::to_string(port) + "\n" +
                       "server.systemd-socket-activation = \"enable\"\n" +
                       "server.errorlog = \"" + dir.path + "/error.log\"\n" +
                       "server.breakagelog = \"" + dir.path + "/cgi-stderr.log\"\n" +
                       "server.modules = (\"mod_access\", \"mod_redirect\", \"mod_setenv\", "
                       "\"mod_cgi\", \"mod_accesslog\")\n" +
                       "accesslog.filename = \"" + accessLog() + "\"\n" +
                       "cgi.assign = (\".cgi\" => \"\", \".sh\" => \"/bin/sh\")\n" +
                       extraConfig + "\n";
    writeFile(dir.path + "/lighttpd.conf", conf);
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Socket activation expects the handed-over descriptors from number 3 on, and LISTEN_PID
        // must name the receiving process. It is therefore set after the fork; exec keeps the
        // process id.
        dup2(listener, 3);
        if (listener != 3) close(listener);
        setenv("LISTEN_FDS", "1", 1);
        setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
        std::string confPath = dir.path + "/lighttpd.conf";
        // -D keeps the server in the foreground, so the forked process id is the one that stop
        // signals.
        execl("/usr/sbin/lighttpd", "lighttpd", "-D", "-f", confPath.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(listener);
    pid = child;
    return pid > 0;
}

// Can be called again, as the destructor does, because pid is reset. Waiting for the exit makes
// sure the server no longer writes when its folder is removed.
void WebServer::stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

std::string WebServer::url(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// Returns just what curl prints; a failed request or one over 20 seconds isn't reported as an
// error.
std::string curl(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {"curl", "-s", "--max-time", "20"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv).out;
}

} // namespace webtest
