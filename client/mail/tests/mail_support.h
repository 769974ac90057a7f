// Shared by the mail tests: a temporary folder with the client's roots, outside programs, the
// recording aiosmtpd peer and a scripted loopback peer.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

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

void WriteBytes(const std::string &path, const std::string &bytes);
std::string ReadBytes(const std::string &path);
bool HaveTool(const char *tool);
/// Runs a shell command; its standard output (and exit status in *status).
std::string RunTool(const std::string &command, int *status = nullptr);
std::string Quoted(const std::string &text);
/// The client's data and installation roots in dir, program 7 (common).
void UseRoots(const TempDir &dir);
void ClearRoots();

/// aiosmtpd on a free loopback port, recording into its folder; ended in the destructor.
class SmtpPeer {
public:
    /// options: "", "--auth", "--tls CERT KEY --auth" ...
    SmtpPeer(const std::string &folder, const std::string &options = "");
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer &) = delete;
    SmtpPeer &operator=(const SmtpPeer &) = delete;
    int port() const { return port_; }
    bool ok() const { return port_ > 0; }
    const std::string &folder() const { return folder_; }

private:
    std::string folder_;
    int pid_ = -1;
    int input_ = -1;
    int port_ = 0;
};

/// A loopback peer that plays a script: for each step it reads one line (unless the step's
/// wait is false) and writes its reply pieces, each a send of its own after delayMs.
struct PeerStep {
    bool readLine;
    std::vector<std::string> pieces;
    int delayMs = 0;
    bool readData = false; // read lines up to the "." line instead of one
};
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::vector<PeerStep> script);
    ~ScriptedPeer();
    int port() const { return port_; }
    /// Waits for the dialogue to end (the client closed) and answers the lines it sent.
    std::vector<std::string> Received();

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::vector<std::string> received_;
    std::atomic<bool> stop_ = false;
};
