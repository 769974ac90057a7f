// The test harness of the web programs: a runtime folder (bin/ with the programs, etc/ beside
// it, web/ with the message files), a lighttpd on a free loopback port that runs every file of
// bin/ as a CGI program (no directory listing), the real Server on the demo pool, and a
// recording relay between the programs and Server that keeps both directions of every
// connection for the tests to decode.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/requests/wire/demo_runtime.h"

namespace webharness {

/// The bytes of a file (empty when it cannot be read), and a file written anew with bytes.
std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);

/// Output and exit status of a program run without a shell.
struct Outcome {
    int status = -1;
    std::string out;
};
/// Runs argv with input on standard input (env: further "NAME=value" entries).
Outcome run(const std::vector<std::string> &argv, const std::string &input = "",
            const std::vector<std::string> &env = {});

/// A relay on a free loopback port: every connection it accepts is joined to the upstream
/// port, and the bytes of both directions are kept per connection.
class Relay {
public:
    struct Connection {
        std::string request; // what the program sent
        std::string reply;   // what the server answered
    };
    ~Relay();
    /// Listens and starts relaying to upstream; false when it cannot listen.
    bool start(int upstream);
    void stop();
    int port() const { return port_; }
    /// The connections closed so far (or still open), in the order they were accepted.
    std::vector<Connection> connections();
    /// Forgets the connections; one still open counts again with what it carries next.
    void clear();

private:
    void loop();
    int upstream_ = 0;
    int port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Connection> done_;
    size_t generation_ = 0; // counts the clears
};

/// A scripted stand-in for a server on a free loopback port: each connection it accepts is
/// handed to the script on the stand-in's thread, one after the other, and closed after it.
class StandIn {
public:
    using Script = std::function<void(int fd)>;
    explicit StandIn(Script script);
    ~StandIn();
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;
    int port = 0;
    std::atomic<int> accepted{0};
    std::string received; // for the script: what it was sent

private:
    Script script_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

/// A frame of the request protocol around payload: version (6), length (6), the payload
/// compressed with method.
std::string framed(const std::string &payload, int method = 3, const char *version = "5.0");
/// One whole frame read from fd (head, then the body it announces) within 10 s a piece; false
/// when the connection fails or closes first.
bool readFrame(int fd, std::string &frame);
/// Sends all bytes (a closed peer ends it silently).
void sendAll(int fd, const std::string &bytes);

/// The frames of a byte stream of the request protocol (12-byte head and body each); bytes
/// after the last whole frame are left out.
std::vector<std::string> frames(const std::string &stream);
/// A frame's body decompressed with method: the envelope (100 bytes) and the record; empty when
/// it does not decompress.
std::string payload(const std::string &frame, int method = 3);

/// The demo runtime served by Server, a runtime folder for the web programs, the relay between
/// them and lighttpd in front.
class WebRuntime {
public:
    ~WebRuntime();
    /// Builds the demo pool, starts Server on it and the relay; makes dir()/bin, dir()/etc
    /// (the demo's korvella.cfg with Host 127.0.0.1 and the relay's port), dir()/web. prepare
    /// (when given) changes the demo's copy (records, dictionary, configuration) before the
    /// pool is built.
    bool start(const std::string &prefix, const std::function<void(DemoRuntime &)> &prepare = {});
    /// Links the program into bin/ under name.
    void addProgram(const std::string &name, const std::string &path);
    /// Starts lighttpd on bin/; false when it did not start. modules are loaded before mod_cgi
    /// and extra ends the configuration (a test's own authentication, say).
    bool startWeb(const std::vector<std::string> &modules = {}, const std::string &extra = "");
    /// Stops lighttpd, the relay and Server and removes the folders.
    void stop();

    const std::string &dir() const { return dir_; }
    std::string config() const { return dir_ + "/etc/korvella.cfg"; }
    /// Replaces (or adds to its section) the line of key in etc/korvella.cfg.
    void set(const std::string &section, const std::string &key, const std::string &value);
    std::string url(const std::string &path) const;
    /// lighttpd's process (the CGI runs are its children), -1 before startWeb.
    pid_t webPid() const { return web_; }

    DemoRuntime demo;
    Relay relay;
    int webPort = 0;

private:
    std::string dir_;
    pid_t web_ = -1;
};

/// curl -s with the arguments: the body of the answer (with -i the whole answer). The session
/// of an address (/ID-nnnnn) goes along as the session cookie KVSESSION, as the browser that
/// holds the session sends it, unless the arguments send cookies of their own.
std::string curl(const std::vector<std::string> &args);
/// True when xmllint --noout accepts the text.
bool wellFormed(const std::string &xml);

} // namespace webharness
