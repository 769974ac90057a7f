// What Warden's page test needs of the gateway's side: zebrasrv on a free loopback port with
// the test's MARC 21 records (the marc21 configuration of idzebra-2.0's examples), a key of a
// farlink.cfg set, a file read and a command's output.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/requests/wire/wire.h"

namespace wardenzebra {

inline std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::string Capture(const std::string &command) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char piece[4096];
    size_t n;
    while ((n = fread(piece, 1, sizeof piece, p)) > 0) out.append(piece, n);
    pclose(p);
    return out;
}

// The number of hits zebrasrv on port finds for a CCL query under the rules of cclFile, as
// yaz-client reports it; -1 when it reports none.
inline int Hits(int port, const std::string &cclFile, const std::string &query) {
    std::string out = Capture("printf 'set_cclfile %s\\nquerytype ccl2rpn\\nfind %s\\nquit\\n' '" + cclFile + "' '" +
                              query + "' | yaz-client 'tcp:127.0.0.1:" + std::to_string(port) + "/Default' 2>&1");
    size_t at = out.find("Number of hits: ");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 16);
}

// Sets key = value in section (both added when missing); false when the file cannot be had.
inline bool SetCfg(const std::string &path, const std::string &section, const std::string &key,
                   const std::string &value) {
    std::string text = ReadText(path);
    if (text.empty()) return false;
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    auto isKey = [&](const std::string &line) {
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0) return false;
        size_t at = line.find_first_not_of(' ', key.size());
        return at != std::string::npos && line[at] == '=';
    };
    std::string head = "(" + section + ")", entry = key + " = " + value;
    size_t at = 0;
    while (at < rows.size() && rows[at] != head) ++at;
    if (at == rows.size()) {
        rows.push_back(head);
        rows.push_back(entry);
    } else {
        size_t end = at + 1;
        while (end < rows.size() && !(rows[end].size() > 0 && rows[end][0] == '(')) ++end;
        size_t i = at + 1;
        while (i < end && !isKey(rows[i])) ++i;
        if (i < end) rows[i] = entry;
        else rows.insert(rows.begin() + static_cast<long>(at) + 1, entry);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string &row : rows) out << row << "\n";
    return static_cast<bool>(out);
}

inline bool portAnswers(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

/// zebrasrv in dir/zebra with the records of marcFile.
class Zebra {
public:
    Zebra() = default;
    Zebra(const Zebra &) = delete;
    Zebra &operator=(const Zebra &) = delete;
    ~Zebra() { stop(); }
    bool start(const std::string &dir, const std::string &marcFile) {
        dir_ = dir + "/zebra";
        std::string config = ReadText("/usr/share/doc/idzebra-2.0/examples/marc21/zebra.cfg");
        if (config.empty()) return false;
        std::string rows;
        std::istringstream in(config);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("modulePath:", 0) != 0) rows += line + "\n";
        rows += "modulePath: /usr/lib/x86_64-linux-gnu/idzebra-2.0/modules\n";
        rows += "register: " + dir_ + "/register:20M\n";
        if (WIRE_Run("mkdir -p '" + dir_ + "/register'") != 0) return false;
        std::ofstream(dir_ + "/zebra.cfg") << rows;
        if (WIRE_Run("cd '" + dir_ + "' && zebraidx -c zebra.cfg update '" + marcFile + "' > index.log 2>&1") != 0)
            return false;
        port = WIRE_FreePort();
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(127);
            int out = ::open("zebra.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            std::string listen = "tcp:@:" + std::to_string(port);
            execlp("zebrasrv", "zebrasrv", "-c", "zebra.cfg", "-l", "zebra.log", listen.c_str(),
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        // Started: it accepts connections within a few seconds.
        for (int i = 0; i < 200; ++i) {
            if (portAnswers(port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    int port = 0;

private:
    std::string dir_;
    pid_t pid_ = -1;
};

} // namespace wardenzebra
