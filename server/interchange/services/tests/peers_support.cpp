// Test peers of the outside services (peers_support.h).
#include "server/interchange/services/tests/peers_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace peers {

namespace {

// The fake peer: records the request beside itself and answers the canned reply.
constexpr const char *kPeer = R"(import os, sys
here = os.path.dirname(os.path.abspath(__file__))
name = os.path.splitext(os.path.basename(__file__))[0]
n = int(os.environ.get("CONTENT_LENGTH") or 0)
body = sys.stdin.buffer.read(n) if n > 0 else b""
with open(os.path.join(here, name + ".request"), "wb") as f:
    for key, env in (("METHOD", "REQUEST_METHOD"), ("QUERY", "QUERY_STRING"),
                     ("TYPE", "CONTENT_TYPE"), ("ACTION", "HTTP_SOAPACTION")):
        f.write((key + " " + os.environ.get(env, "") + "\n").encode())
    f.write(body)
with open(os.path.join(here, name + ".reply"), "rb") as f:
    sys.stdout.buffer.write(f.read())
)";

// Returns a socket bound to a loopback port but not yet listening, or -1 if the bind fails, in
// which case port is left alone. The caller has to close the socket.
int boundListener(int &port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which lets the system pick a free one; getsockname
    // below finds out which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}

} // namespace

// A file that cannot be opened reads as an empty string, so request() gives "" for a peer that has
// not been called yet.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &text) {
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

Lighttpd::Lighttpd() {
    // mkdtemp writes the chosen name into its argument, which therefore has to be a writable
    // array.
    char t[] = "/tmp/kv_peers_XXXXXX";
    dir = mkdtemp(t);
    mkdir(htdocs().c_str(), 0755);
    mkdir(temp().c_str(), 0755);
}

Lighttpd::~Lighttpd() {
    // The server has its configuration and log in this folder, so it is ended before the folder
    // goes.
    stop();
    std::system(("rm -rf '" + dir + "'").c_str());
}

bool Lighttpd::start() {
    // The parent binds and listens before the fork. Connections made right after start() therefore
    // wait in the queue until the server accepts them, and no test has to sleep or poll.
    int listener = boundListener(port);
    if (listener < 0 || listen(listener, 128) != 0) return false;
    std::string conf = "server.document-root = \"" + htdocs() + "\"\n" +
                       "server.bind = \"127.0.0.1\"\n" +
                       "server.port = " + std::to_string(port) + "\n" +
                       "server.systemd-socket-activation = \"enable\"\n" +
                       "server.errorlog = \"" + dir + "/error.log\"\n" +
                       "server.modules = (\"mod_alias\", \"mod_cgi\")\n" +
                       "server.follow-symlink = \"enable\"\n" +
                       "alias.url = (\"/sym/\" => \"" + temp() + "/\")\n" +
                       "cgi.assign = (\".py\" => \"/usr/bin/python3\")\n" +
                       // Encoded control and Latin-1 bytes reach the peers as they were sent.
                       "server.http-parseopts = (\"url-ctrls-reject\" => \"disable\", "
                       "\"url-normalize-unreserved\" => \"disable\", "
                       "\"url-normalize-required\" => \"disable\")\n";
    writeFile(dir + "/lighttpd.conf", conf);
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Socket activation passes the first socket as descriptor 3. If the listener already is 3,
        // dup2 does nothing and closing it would lose the socket.
        dup2(listener, 3);
        if (listener != 3) close(listener);
        setenv("LISTEN_FDS", "1", 1);
        // The process id has to be that of the server itself; execl keeps it, so the child can set
        // it beforehand.
        setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
        std::string confPath = dir + "/lighttpd.conf";
        execl("/usr/sbin/lighttpd", "lighttpd", "-D", "-f", confPath.c_str(),
              static_cast<char *>(nullptr));
        // _exit leaves without running the exit handlers or flushing the output buffers copied
        // from the test process.
        _exit(127);
    }
    // The parent gives up its copy, so the port is released once the server ends.
    close(listener);
    pid = child;
    return pid > 0;
}

void Lighttpd::stop() {
    // Covers a second call, such as the destructor's after an explicit stop, and also the -1 of a
    // failed fork, since kill with -1 would signal every process it may reach.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Waiting reaps the child and makes sure it has ended before its folder is removed.
    waitpid(pid, nullptr, 0);
    pid = 0;
}

std::string Lighttpd::url(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

void Lighttpd::addPeer(const std::string &name) {
    writeFile(htdocs() + "/" + name + ".py", kPeer);
    // A default answer is placed at once because the script opens the reply file on each request;
    // a later reply() takes effect from the next request on.
    reply(name, "Status: 200 OK\r\nContent-Type: text/plain\r\n\r\nOK");
}

void Lighttpd::reply(const std::string &name, const std::string &cgiOutput) {
    writeFile(htdocs() + "/" + name + ".reply", cgiOutput);
}

std::string Lighttpd::request(const std::string &name) const {
    return readFile(htdocs() + "/" + name + ".request");
}

int closedPort() {
    int port = 0;
    // Closing the bound socket frees the port again without it ever having listened, so a
    // connection to it is refused as long as nobody else takes it.
    int s = boundListener(port);
    if (s >= 0) close(s);
    return port;
}

} // namespace peers
