#include "client/search/run_external.h"
#include "client/core/fields.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace {

std::string TrimBoth(std::string s) {
    s = TrimmedEnd(std::move(s));
    size_t at = s.find_first_not_of(" \t");
    return at == std::string::npos ? std::string() : s.substr(at);
}

bool Executable(const fs::path &p) {
    std::error_code ignored;
    return fs::is_regular_file(p, ignored) && ::access(p.c_str(), X_OK) == 0;
}

}  // namespace

ExternalLink SplitExternalLink(const std::string &text) {
    ExternalLink link;
    link.server = TrimBoth(text.substr(0, std::min<size_t>(text.size(), 30)));
    if (text.size() > 30) link.key = TrimmedEnd(text.substr(30, 3));
    if (text.size() > 33) link.argument = text.substr(33);
    return link;
}

int ExternalCommandArgs(const std::string &tmpl, const std::string &inserted, std::vector<std::string> *argv) {
    argv->clear();
    // The first "%s" becomes a mark that no template character can be, so that the inserted
    // text goes in only after the split.
    const char kMark = '\x01';
    std::string text;
    for (char c : tmpl)
        if (c != kMark) text += c;
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, 1, kMark);
    std::vector<std::string> words;
    std::string current;
    bool in_word = false, quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (in_word) words.push_back(current);
            current.clear();
            in_word = false;
        } else {
            current += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(current);
    // No program, or a program that is only the inserted text (the fetched file itself).
    if (words.empty() || words[0] == std::string(1, kMark)) return -1;
    for (std::string &w : words) {
        size_t m = w.find(kMark);
        if (m != std::string::npos) w.replace(m, 1, inserted);
    }
    *argv = std::move(words);
    return 0;
}

std::string ResolveExternalProgram(const std::string &program, const std::string &install_root) {
    if (program.empty()) return {};
    if (program.front() == '/') {
        if (install_root.empty()) return {};
        std::error_code ignored;
        fs::path root = fs::weakly_canonical(install_root, ignored);
        fs::path p = fs::weakly_canonical(program, ignored);
        auto r = root.begin();
        auto q = p.begin();
        for (; r != root.end() && !r->empty(); ++r, ++q)
            if (q == p.end() || *q != *r) return {};
        return Executable(p) ? p.string() : std::string();
    }
    if (program.find('/') != std::string::npos) return {};  // a relative path names no known folder
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t at = 0; at <= dirs.size();) {
        size_t colon = dirs.find(':', at);
        std::string dir = dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (!dir.empty() && dir.front() == '/' && Executable(fs::path(dir) / program))
            return (fs::path(dir) / program).string();
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    return {};
}

const char *ExternalStartMessage(int error) {
    switch (error) {
    case ENOMEM: return "WinExecOutOfMemory";
    case ENOENT: return "WinExecFileNotFound";
    case ENOTDIR: return "WinExecPathNotFound";
    case ENOEXEC: return "WinExecBadFormat";
    default: return "WinExecGeneral";
    }
}

pid_t StartExternalProgram(const std::vector<std::string> &argv, const std::string &install_root,
                           std::string *message) {
    message->clear();
    if (argv.empty()) {
        *message = "WinExecBadFormat";
        return -1;
    }
    std::string program = ResolveExternalProgram(argv[0], install_root);
    if (program.empty()) {
        *message = "WinExecFileNotFound";
        return -1;
    }
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        *message = ExternalStartMessage(rc);
        return -1;
    }
    return pid;
}
