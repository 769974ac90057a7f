// What the web catalogue's load benchmarks share: Lectern behind lighttpd (a CGI run per page)
// in front of the real Server on the demo pool, with sessions enough for every client of every
// run, and a page fetched over a new connection as a browser's would be.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "programs/web/catalogue/testing/web_harness.h"

namespace lecternbench {

// Lectern of this build: KV_LECTERN, else beside Server's folder.
inline std::string lecternPath() {
    if (const char *value = std::getenv("KV_LECTERN")) return value;
    std::string server = programPath("KV_SERVER_UNUSED", "Server");
    return server.substr(0, server.rfind("/programs/")) + "/programs/web/catalogue/Lectern";
}

// One HTTP/1.0 GET on a new connection, with the session cookie when given; the whole answer,
// or "" on a failure.
inline std::string get(int port, const std::string &path, const std::string &cookie) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return "";
    }
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
    if (!cookie.empty()) request += "Cookie: KVSESSION=" + cookie + "\r\n";
    request += "\r\n";
    webharness::sendAll(fd, request);
    std::string answer;
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<size_t>(n));
    close(fd);
    return answer;
}

// The session a page's cookie names, or "".
inline std::string sessionOf(const std::string &answer) {
    std::smatch m;
    return std::regex_search(answer, m, std::regex("KVSESSION=([A-Z]{20})")) ? m[1].str() : "";
}

// The site: the web runtime named by prefix, Lectern reaching Server directly or through the
// recording relay (which counts the calls), prepare adjusting the demo before Server starts.
struct Site {
    webharness::WebRuntime web;
    bool ok = false;
    Site(const std::string &prefix, bool throughRelay,
         const std::function<void(DemoRuntime &)> &prepare = {}) {
        ok = web.start(prefix, prepare);
        if (!ok) return;
        web.addProgram("Lectern", lecternPath());
        std::string cfg = webharness::readFile(std::string(KV_BENCH_SOURCE_DIR) + "/demo/etc/lectern.cfg");
        int port = throughRelay ? web.relay.port() : web.demo.port;
        cfg = std::regex_replace(cfg, std::regex("\nPort *= *[0-9]+"), "\nPort = " + std::to_string(port));
        cfg = std::regex_replace(cfg, std::regex("\nMaxConns *= *[0-9]+"), "\nMaxConns = 5000");
        webharness::writeFile(web.dir() + "/etc/lectern.cfg", cfg);
        std::filesystem::create_directories(web.dir() + "/run/tmp");
        ok = web.startWeb();
    }
    ~Site() { web.stop(); }
};

} // namespace lecternbench
