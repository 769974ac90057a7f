// Test peers of the outside services: lighttpd on a free loopback port with a generated
// configuration, serving htdocs/ (covers as static files), Temp under /sym/ (links followed)
// and the fake peers: one small CGI script that records each request it gets and answers
// the canned reply placed beside it.
#pragma once

#include <string>

namespace peers {

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &text);

struct Lighttpd {
    std::string dir;  // scratch folder: htdocs/, temp/, logs
    int port = 0;
    int pid = 0;
    Lighttpd();
    ~Lighttpd();
    /// Starts the server; false when it did not start.
    bool start();
    void stop();
    std::string htdocs() const { return dir + "/htdocs"; }
    std::string temp() const { return dir + "/temp"; }
    std::string url(const std::string &path) const;
    /// Puts the fake peer at htdocs/<name>.py; its reply (CGI output: header lines, empty
    /// line, body) is set by reply().
    void addPeer(const std::string &name);
    void reply(const std::string &name, const std::string &cgiOutput);
    /// What the peer last got: "METHOD", "QUERY", "TYPE", "ACTION" lines and then the body.
    std::string request(const std::string &name) const;
};

/// A loopback port that nobody listens on (it was free a moment ago).
int closedPort();

} // namespace peers
