// Test fixtures of the web library: a scratch folder, configurations made from the demo's web
// configuration, a web server on a free loopback port running the tests' CGI program, and
// curl as its client.
#pragma once

#include <string>
#include <vector>

namespace webtest {

/// A new empty folder below the system's temporary folder, removed by the destructor.
struct ScratchDir {
    std::string path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
};

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &text);
/// The demo's web configuration with its paths made absolute, followed by extra.
std::string demoConfig(const std::string &extra);
/// The demo folder.
std::string demoDir();

/// Output and exit status of a command run without a shell.
struct Outcome {
    int status = -1;
    std::string out;
};
Outcome run(const std::vector<std::string> &argv, const std::string &input = "");

/// A web server on a free loopback port: htdocs/ holds the static files, htdocs/cgi/ the CGI
/// program under the names given to addCgi, htdocs/etc/ their configurations.
struct WebServer {
    ScratchDir dir;
    int port = 0;
    std::string extraConfig; // further lines of the server's configuration
    WebServer();
    ~WebServer();
    /// Links the CGI program as htdocs/cgi/<name>.cgi with configuration etc/<name>.cfg.
    void addCgi(const std::string &name, const std::string &config);
    /// A shell wrapper htdocs/cgi/<name>.sh that runs the CGI program with the environment
    /// assignments env on top of what the server sets.
    void addCgiWrapper(const std::string &name, const std::string &config, const std::string &env);
    /// Starts the server; false when it did not start.
    bool start();
    /// Stops the server and waits for it; its logs are complete afterwards.
    void stop();
    std::string url(const std::string &path) const;
    std::string htdocs() const { return dir.path + "/htdocs"; }
    std::string accessLog() const { return dir.path + "/access.log"; }
    int pid = 0;
};

/// A loopback port that was free a moment ago.
int freeLoopbackPort();

/// curl with the arguments; the body (or with -i the whole reply).
std::string curl(const std::vector<std::string> &args);

} // namespace webtest
