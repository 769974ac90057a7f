/*
 * Runs a Python SMTP script as a child process for the tests and reads back what it stored. The
 * constructor finds a free loopback port, empties the mail directory, starts the script with both
 * and waits for its first output, so port stays nonzero only when the script answered ready. The
 * destructor ends the child by closing its input. mailField puts a Python expression into a small
 * script and returns what that prints.
 */
#include "server/batch/tests/mail_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "server/batch/tests/batch_support.h"

namespace battest {

SmtpPeer::SmtpPeer(const std::string &flags) {
    outdir = DemoRuntime::get().dir() + "/mails";
    std::filesystem::remove_all(outdir);
    std::filesystem::create_directories(outdir);
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    int in[2], out[2];
    // Close-on-exec keeps these pipe ends out of programs started later; a copy of in[1] held
    // elsewhere would keep the script's input open after the destructor closed it. The dup2 copies
    // on 0 and 1 do not carry the flag.
    if (port == 0 || pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        std::string script = std::string(KV_SOURCE_DIR) + "/server/interchange/web/tests/smtp_peer.py";
        std::string p = std::to_string(port);
        execl("/usr/bin/python3", "python3", script.c_str(), p.c_str(), outdir.c_str(),
              flags.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input = in[1];
    char buf[16] = {};
    ssize_t n = read(out[0], buf, sizeof buf - 1);
    output = out[0];
    if (n <= 0 || std::string(buf).rfind("ready", 0) != 0) port = 0;
}

SmtpPeer::~SmtpPeer() {
    // Must come before waitpid: the script runs until its input ends, so waiting first would hang.
    if (input >= 0) close(input);
    if (output >= 0) close(output);
    if (pid > 0) waitpid(pid, nullptr, 0);
}

int SmtpPeer::mails() const {
    int n = 0;
    for (auto &e : std::filesystem::directory_iterator(outdir)) n += e.is_regular_file();
    return n;
}

std::string SmtpPeer::mail(int n) const {
    return DemoRuntime::read(outdir + "/mail-" + std::to_string(n) + ".json");
}

std::string mailField(const std::string &mail, const std::string &expression) {
    std::string in = DemoRuntime::get().write("mail.json", mail);
    std::string script = DemoRuntime::get().write(
        "field.py", "import json, sys\nm = json.load(open(sys.argv[1]))\n"
                    "sys.stdout.write(str(" + expression + "))\n");
    std::string command = "python3 '" + script + "' '" + in + "'";
    FILE *p = popen(command.c_str(), "r");
    std::string out;
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

} // namespace battest
