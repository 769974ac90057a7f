// Shared by the client transport tests: temporary folders with the client's roots, outside
// programs, and loopback peers that speak the other end of the channel.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

/// A fresh folder below the system's temporary directory, removed with all it holds.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteText(const std::string &path, const std::string &text);
std::string ReadText(const std::string &path);
/// The client's data and installation roots in dir, program 7; the common ini of the data
/// root holds the given text (its [Main] settings).
void UseRoots(const TempDir &dir, const std::string &commonIni = "");
void ClearRoots();
/// Runs the shell command with input on its standard input; its standard output, and its exit
/// status in *status when given.
std::string RunTool(const std::string &command, const std::string &input, int *status = nullptr);
std::string Quoted(const std::string &text);
/// Runs a shell command line; its exit status.
int Shell(const std::string &command);

/// A TCP listener on 127.0.0.1 with a free port; each accepted connection is handed to the
/// serve function on the peer's own thread, one after the other. When the peer ends, the
/// connection being served is shut down, so a serve function waiting for the client's close
/// returns.
class LoopbackPeer {
public:
    using Serve = std::function<void(int fd)>;
    /// backlog: the listener's queue; with accepting false nothing is ever accepted.
    explicit LoopbackPeer(Serve serve, int backlog = 8, bool accepting = true);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer &) = delete;
    LoopbackPeer &operator=(const LoopbackPeer &) = delete;
    int port() const { return port_; }
    /// The receive buffer of the connections accepted from now on (a peer that reads slowly).
    void LimitReceiveBuffer(int bytes);
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    /// Connections accepted and served to the end so far.
    int Served() const;
    /// Waits until count connections have been served (at most 10 s); false if they were not.
    bool WaitServed(int count) const;

private:
    void Run();
    Serve serve_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int served_ = 0;
    int current_ = -1; // the connection being served, shut down when the peer ends
    std::thread thread_;
};

/// Reads exactly n bytes (fewer when the connection ends); the bytes read.
std::string ReadBytes(int fd, size_t n);
/// Writes all bytes; false when a write fails.
bool WriteBytes(int fd, const std::string &bytes);
/// Closes the connection with a reset instead of an orderly end.
void ResetConnection(int fd);
