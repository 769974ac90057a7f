// A sibling client program for the overview tests. Built as purveyor, registrar and lender in
// the apps folder of the build folder's installation; it listens as the program its name
// stands for, writes "program command text" for each command it gets to $KV_PEER_LOG, answers
// 0 and ends on command 3.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/core/settings.h"
#include "client/startup/siblings.h"

int main(int, char **argv) {
    SetInstallRoot(KV_SIBLING_DIR);
    const char *slash = std::strrchr(argv[0], '/');
    std::string name = slash ? slash + 1 : argv[0];
    int program = name == "purveyor" ? 1 : name == "registrar" ? 2 : name == "lender" ? 3 : 0;
    if (program == 0) return 2;
    SiblingReceiver receiver(program);
    if (!receiver.Listening()) return 1;
    const char *log_path = std::getenv("KV_PEER_LOG");
    bool done = false;
    auto record = [&](int command, const std::string &text, std::string *) {
        if (std::FILE *log = log_path ? std::fopen(log_path, "a") : nullptr) {
            std::fprintf(log, "%d %d %s\n", program, command, text.c_str());
            std::fclose(log);
        }
        if (command == 3) done = true;
        return 0;
    };
    for (int command = 0; command < 100; ++command)
        if (command != 2) receiver.SetHandler(command, record);
    while (!done) receiver.Serve(1000);
    return 0;
}
