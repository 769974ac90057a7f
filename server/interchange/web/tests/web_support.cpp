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

namespace webtest {

ScratchDir::ScratchDir() {
    char tmpl[] = "/tmp/kvwebXXXXXX";
    char *p = mkdtemp(tmpl);
    path = p ? p : "";
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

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
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text + "\n" + extra;
}

Outcome run(const std::vector<std::string> &argv, const std::string &input) {
    Outcome result;
    int outPipe[2], inPipe[2];
    if (pipe(outPipe) != 0 || pipe(inPipe) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        close(inPipe[1]);
        close(outPipe[0]);
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(inPipe[0]);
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
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {

int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

} // namespace

WebServer::WebServer() {
    std::filesystem::create_directories(htdocs() + "/cgi");
    std::filesystem::create_directories(htdocs() + "/etc");
}

WebServer::~WebServer() {
    if (pid > 0) kill(pid, SIGTERM);
}

void WebServer::addCgi(const std::string &name, const std::string &config) {
    std::filesystem::create_symlink(KV_TEST_CGI, htdocs() + "/cgi/" + name + ".cgi");
    writeFile(htdocs() + "/etc/" + name + ".cfg", config);
}

void WebServer::addCgiWrapper(const std::string &name, const std::string &config,
                              const std::string &env) {
    writeFile(htdocs() + "/cgi/" + name + ".sh",
              "SCRIPT_FILENAME=\"$SCRIPT_FILENAME\" " + env + " exec " + KV_TEST_CGI + "\n");
    writeFile(htdocs() + "/etc/" + name + ".cfg", config);
}

bool WebServer::start() {
    port = freePort();
    std::string conf = "server.document-root = \"" + htdocs() + "\"\n" +
                       "server.bind = \"127.0.0.1\"\n" +
                       "server.port = " + std::to_string(port) + "\n" +
                       "server.pid-file = \"" + dir.path + "/lighttpd.pid\"\n" +
                       "server.errorlog = \"" + dir.path + "/error.log\"\n" +
                       "server.breakagelog = \"" + dir.path + "/cgi-stderr.log\"\n" +
                       "server.modules = (\"mod_access\", \"mod_redirect\", \"mod_setenv\", "
                       "\"mod_cgi\", \"mod_accesslog\")\n" +
                       "accesslog.filename = \"" + accessLog() + "\"\n" +
                       "cgi.assign = (\".cgi\" => \"\", \".sh\" => \"/bin/sh\")\n" +
                       "server.max-keep-alive-requests = 0\n" + extraConfig + "\n";
    writeFile(dir.path + "/lighttpd.conf", conf);
    // Without -D the server detaches once its socket listens.
    pid_t child = fork();
    if (child == 0) {
        // The detached server must not hold a pipe of ours open.
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::string conf = dir.path + "/lighttpd.conf";
        execl("/usr/sbin/lighttpd", "lighttpd", "-f", conf.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    std::string p = readFile(dir.path + "/lighttpd.pid");
    pid = std::atoi(p.c_str());
    return pid > 0;
}

std::string WebServer::url(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

std::string curl(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {"curl", "-s", "--max-time", "20"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv).out;
}

} // namespace webtest
