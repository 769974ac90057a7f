// The SMTP server of the web catalogue's mail tests: aiosmtpd on a free loopback port, started
// by the test; each mail that arrives is parsed with Python's email package and summed up in
// mails/mail-N.json.
#pragma once
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "programs/web/catalogue/testing/web_harness.h"
#include "server/foundation/testing/free_port.h"

namespace mailpeer {

using webharness::readFile;

inline int freePort() { return TEST_FreePort(); } // below the ephemeral range, reserved for this process

// The SMTP server: a child process that listens until its standard input closes; each mail
// becomes mails/mail-N.json.
struct SmtpPeer {
    pid_t pid = -1;
    int input = -1, output = -1;
    int port = 0;
    std::string outdir;
    explicit SmtpPeer(const std::string &dir) {
        outdir = dir + "/mails";
        std::filesystem::create_directories(outdir);
        port = freePort();
        int in[2], out[2];
        // Close-on-exec: the programs a test starts later (Server, lighttpd) must not hold the
        // peer's input open, or the peer never sees its end and the destructor waits forever.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::string script =
                std::string(KV_SOURCE_DIR) + "/server/interchange/web/tests/smtp_peer.py";
            std::string p = std::to_string(port);
            execl("/usr/bin/python3", "python3", script.c_str(), p.c_str(), outdir.c_str(), "-",
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input = in[1];
        char buf[16] = {};
        ssize_t n = read(out[0], buf, sizeof buf - 1); // "ready" once it listens
        output = out[0];
        if (n <= 0 || std::string(buf).rfind("ready", 0) != 0) port = 0;
    }
    ~SmtpPeer() {
        if (input >= 0) close(input);
        if (output >= 0) close(output);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    int count() const {
        int n = 0;
        for (const auto &e : std::filesystem::directory_iterator(outdir))
            if (e.path().extension() == ".json") ++n;
        return n;
    }
    std::string mail(int n) const {
        return readFile(outdir + "/mail-" + std::to_string(n) + ".json");
    }
};

} // namespace mailpeer
