/*
 * Runs script texts through the interpreter for the tests, sets up temporary configurations and
 * captures the output of child programs. The callbacks carry no context argument, so a run reaches
 * its Result and its input texts through file-level pointers, and runs therefore must not overlap.
 * A Config has to stay alive as long as the runs that rely on it, because its destructor closes
 * the message table, frees the configuration set and deletes the directory.
 */
#include "server/script/ziz/tests/ziz_support.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>

#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/par.h"
#include "server/script/ziz/ziz.h"

namespace ziztest {

namespace {

std::string *outText = nullptr;
std::string *errText = nullptr;
const std::string *inputTexts = nullptr;
int inputCount = 0;
int inputNext = 0;

void onMessage(const char *text) { *outText += text; }
void onError(const char *text) { *errText += text; }
const char *onInput() {
    if (inputNext >= inputCount) return nullptr;
    return inputTexts[inputNext++].c_str();
}

Result runImpl(const std::string &text, bool withInput) {
    Result r;
    outText = &r.out;
    errText = &r.err;
    // The size is passed beside the text. Without input the callback is null, so onInput is not
    // reached.
    r.status = ziz(static_cast<int>(text.size()), text.c_str(), 'N', onMessage, onError,
                   withInput ? onInput : nullptr);
    outText = errText = nullptr;
    return r;
}

} // namespace

Result runOn(const std::string &text) { return runImpl(text, false); }

Result run(const std::string &text) {
    psisetup(0, 0, 0);
    Result r = runImpl(text, false);
    psiclear();
    return r;
}

Result runWithInput(const std::string &text, const std::string *inputs, int n) {
    inputTexts = inputs;
    inputCount = n;
    inputNext = 0;
    psisetup(0, 0, 0);
    Result r = runImpl(text, true);
    psiclear();
    inputTexts = nullptr;
    inputCount = 0;
    return r;
}

Config::Config(long steps, const std::string &messages) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/kv_ziz_XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::ofstream cfg(dir_ + "/main.cfg");
    cfg << "(Limits)\nZizMaxSteps = " << steps << "\n";
    if (!messages.empty()) {
        cfg << "(Messages)\nENG = " << dir_ << "/messages.cfg\n";
        std::ofstream(dir_ + "/messages.cfg") << messages;
    }
    // Closing flushes the text to disk before PAR_ReadFile opens the same path.
    cfg.close();
    COMM.config_set = PAR_ReadFile((dir_ + "/main.cfg").c_str(), 1);
    if (!messages.empty()) {
        MSG_Open(&COMM.message_table);
        MSG_Get("ENG");
    }
}

Config::~Config() {
    MSG_Close(&COMM.message_table);
    PAR_FreeMem(COMM.config_set);
    COMM.config_set = 0;
    std::filesystem::remove_all(dir_);
}

int reported(const std::string &err) {
    std::smatch m;
    // For "a.ziz(3/#104): text" the group holds "104" and the result is 104.
    if (!std::regex_search(err, m, std::regex("/#(-?[0-9]+)\\): "))) return 0;
    return std::stoi(m[1]);
}

std::string capture(const std::vector<std::string> &argv) {
    int fds[2];
    if (pipe(fds) != 0) return "<pipe>";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached when execv fails. _exit leaves without flushing stdio buffers inherited from the
        // parent.
        _exit(127);
    }
    // While the parent held its own write end open, read would not see the end of the output.
    close(fds[1]);
    std::string out;
    std::array<char, 512> buffer;
    ssize_t n;
    while ((n = read(fds[0], buffer.data(), buffer.size())) > 0) out.append(buffer.data(), n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

} // namespace ziztest
