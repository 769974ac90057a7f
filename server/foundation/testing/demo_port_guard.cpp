// Linked into every test program (kv_tests and the programs run under Xvfb): a connection to,
// or a listener on, one of the demo's fixed ports fails the test that makes it. The demo of
// `make run` serves on those ports beside the suite, so a test that kept a port of a demo
// configuration it copied would talk to that Server or find its port taken, and pass or fail
// by what else runs on the machine. The call itself is refused (ECONNREFUSED, EADDRINUSE), as
// if nothing listened there, whatever runs on the machine.
//
// The ports are those the demo's configuration files name (every "Port = n" line and every
// address "127.0.0.1:n" or "localhost:n" of demo/etc/*.cfg and demo/consortium/*.cfg) and the
// web catalogue's default port of scripts/run-demo, read from the source tree once.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>

namespace {

// Port -> the files that name it.
using PortSources = std::map<int, std::set<std::string>>;

PortSources readDemoPorts() {
    PortSources ports;
    const char *env = std::getenv("KV_SOURCE_DIR");
    std::string root = env != nullptr && env[0] != '\0' ? env : "";
#ifdef KV_SOURCE_DIR
    if (root.empty()) root = KV_SOURCE_DIR;
#endif
    if (root.empty()) return ports;
    namespace fs = std::filesystem;
    const std::regex portLine(R"(^\s*Port\s*=\s*([0-9]{1,5})\b)");
    const std::regex address(R"(\b(?:localhost|[0-9]{1,3}(?:\.[0-9]{1,3}){3}):([0-9]{2,5})\b)");
    auto add = [&](int port, const std::string &file) {
        if (port > 0 && port < 65536) ports[port].insert(file);
    };
    for (const char *folder : {"demo/etc", "demo/consortium"}) {
        std::error_code ec;
        for (const fs::directory_entry &e : fs::directory_iterator(root + "/" + folder, ec)) {
            if (e.path().extension() != ".cfg") continue;
            std::ifstream in(e.path());
            std::string rel = std::string(folder) + "/" + e.path().filename().string();
            for (std::string line; std::getline(in, line);) {
                if (!line.empty() && line[0] == '*') continue; // a comment line
                std::smatch m;
                if (std::regex_search(line, m, portLine)) add(std::atoi(m[1].str().c_str()), rel);
                for (auto it = std::sregex_iterator(line.begin(), line.end(), address);
                     it != std::sregex_iterator(); ++it)
                    add(std::atoi((*it)[1].str().c_str()), rel);
            }
        }
    }
    // The web catalogue's port when run-demo is not given one.
    std::ifstream script(root + "/scripts/run-demo");
    const std::regex webPort(R"(KV_WEB_PORT:-([0-9]{1,5})\})");
    for (std::string line; std::getline(script, line);) {
        std::smatch m;
        if (std::regex_search(line, m, webPort)) add(std::atoi(m[1].str().c_str()), "scripts/run-demo");
    }
    return ports;
}

const PortSources &demoPorts() {
    static const PortSources ports = readDemoPorts();
    return ports;
}

// The demo port an IPv4 or IPv6 address names, or 0. Any host counts: the demo's programs
// listen on every address, and loopback is where tests reach them.
int demoPortOf(const sockaddr *address, socklen_t length) {
    if (address == nullptr) return 0;
    int port = 0;
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in)))
        port = ntohs(reinterpret_cast<const sockaddr_in *>(address)->sin_port);
    else if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6)))
        port = ntohs(reinterpret_cast<const sockaddr_in6 *>(address)->sin6_port);
    return port != 0 && demoPorts().count(port) != 0 ? port : 0;
}

std::mutex reportTurn;

void report(const char *what, int port) {
    std::lock_guard<std::mutex> turn(reportTurn);
    std::string files;
    for (const std::string &file : demoPorts().at(port)) files += (files.empty() ? "" : ", ") + file;
    std::string message = std::string(what) + " port " + std::to_string(port) +
                          ", a fixed port of the demo (" + files +
                          "): a test takes a port of its own (TEST_FreePort) and sets it in the "
                          "configuration it copies";
    // Also on standard error: a test may hold standard output for a page it reads back.
    std::fprintf(stderr, "demo port guard: %s\n", message.c_str());
    std::fflush(stderr);
    if (testing::UnitTest::GetInstance()->current_test_info() != nullptr ||
        testing::UnitTest::GetInstance()->current_test_suite() != nullptr)
        ADD_FAILURE() << message;
}

template <class Fn> Fn next(const char *name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int connect(int fd, const sockaddr *address, socklen_t length) {
    using Connect = int (*)(int, const sockaddr *, socklen_t);
    static const Connect real = next<Connect>("connect");
    if (int port = demoPortOf(address, length)) {
        report("connects to", port);
        errno = ECONNREFUSED;
        return -1;
    }
    return real(fd, address, length);
}

extern "C" int bind(int fd, const sockaddr *address, socklen_t length) {
    using Bind = int (*)(int, const sockaddr *, socklen_t);
    static const Bind real = next<Bind>("bind");
    if (int port = demoPortOf(address, length)) {
        report("listens on", port);
        errno = EADDRINUSE;
        return -1;
    }
    return real(fd, address, length);
}
