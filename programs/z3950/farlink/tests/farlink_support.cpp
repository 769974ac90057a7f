// The gateway's test helpers (see farlink_support.h).
#include "programs/z3950/farlink/tests/farlink_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "server/requests/wire/wire.h"

namespace fltest {

namespace {

const char *kExamples = "/usr/share/doc/idzebra-2.0/examples/marc21/zebra.cfg";

bool portAnswers(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

bool writeLines(const std::string &path, const std::vector<std::string> &rows) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string &row : rows)
        out << row << "\n";
    return static_cast<bool>(out);
}

bool isSection(const std::string &line) { return !line.empty() && line[0] == '('; }

bool isKey(const std::string &line, const std::string &key) {
    if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0) return false;
    size_t at = line.find_first_not_of(' ', key.size());
    return at != std::string::npos && line[at] == '=';
}

} // namespace

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Capture(const std::string &command) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char piece[4096];
    size_t n;
    while ((n = fread(piece, 1, sizeof piece, p)) > 0)
        out.append(piece, n);
    pclose(p);
    return out;
}

bool SetCfg(const std::string &path, const std::string &section, const std::string &key,
            const std::string &value) {
    std::string text = ReadText(path);
    if (text.empty()) return false;
    std::vector<std::string> rows = lines(text);
    std::string head = "(" + section + ")";
    std::string entry = key + " = " + value;
    size_t at = 0;
    while (at < rows.size() && rows[at] != head)
        ++at;
    if (at == rows.size()) {
        rows.push_back(head);
        rows.push_back(entry);
        return writeLines(path, rows);
    }
    size_t end = at + 1;
    while (end < rows.size() && !isSection(rows[end]))
        ++end;
    for (size_t i = at + 1; i < end; ++i)
        if (isKey(rows[i], key)) {
            rows[i] = entry;
            return writeLines(path, rows);
        }
    rows.insert(rows.begin() + static_cast<long>(at) + 1, entry);
    return writeLines(path, rows);
}

bool DropSection(const std::string &path, const std::string &section) {
    std::vector<std::string> rows = lines(ReadText(path));
    std::vector<std::string> kept;
    bool inside = false;
    for (const std::string &row : rows) {
        if (isSection(row)) inside = row == "(" + section + ")";
        if (!inside) kept.push_back(row);
    }
    return writeLines(path, kept);
}

bool WaitForPort(int port) {
    for (int i = 0; i < 200; ++i) {
        if (portAnswers(port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

pid_t StartZtest(const std::string &dir, int port) {
    pid_t pid = fork();
    if (pid == 0) {
        int out = ::open((dir + "/ztest.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        std::string listen = "tcp:@:" + std::to_string(port);
        std::string log = dir + "/ztest.log";
        execlp("yaz-ztest", "yaz-ztest", "-l", log.c_str(), listen.c_str(),
               static_cast<char *>(nullptr));
        _exit(127);
    }
    if (pid > 0 && WaitForPort(port)) return pid;
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return -1;
}

bool Zebra::start(const std::string &dir, const std::string &marcFile) {
    dir_ = dir + "/zebra";
    std::string config = ReadText(kExamples);
    if (config.empty()) return false;
    std::string rows;
    for (const std::string &line : lines(config))
        if (line.rfind("modulePath:", 0) != 0) rows += line + "\n";
    rows += "modulePath: /usr/lib/x86_64-linux-gnu/idzebra-2.0/modules\n";
    rows += "register: " + dir_ + "/register:20M\n";
    if (WIRE_Run("mkdir -p '" + dir_ + "/register'") != 0) return false;
    std::ofstream(dir_ + "/zebra.cfg") << rows;
    if (WIRE_Run("cd '" + dir_ + "' && zebraidx -c zebra.cfg update '" + marcFile +
                 "' > index.log 2>&1") != 0)
        return false;
    port = WIRE_FreePort();
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(dir_.c_str()) != 0) _exit(127);
        // What zebrasrv writes before its log opens goes to a file of its own.
        int out = ::open("zebra.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        std::string listen = "tcp:@:" + std::to_string(port);
        execlp("zebrasrv", "zebrasrv", "-c", "zebra.cfg", "-v", "all", "-l", "zebra.log",
               listen.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    return WaitForPort(port);
}

void Zebra::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string Zebra::log() const { return ReadText(dir_ + "/zebra.log"); }

int Zebra::count(const std::string &text) const {
    int n = 0;
    for (const std::string &line : lines(log()))
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

} // namespace fltest
