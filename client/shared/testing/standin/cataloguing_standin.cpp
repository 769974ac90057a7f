// Stands for the cataloguing client (program 2) on the per-user socket of the tests that push a
// record to it. "cataloguing_standin <root> <log>": serves the peers of <root>'s apps folder,
// prints "ready" once it listens, appends each command and text it gets to <log> ("13 text")
// and ends on command 3, or after a minute without one.
#include <cstdio>
#include <string>

#include "client/core/settings.h"
#include "client/startup/siblings.h"

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    SetInstallRoot(argv[1]);
    SiblingReceiver receiver(2);
    if (!receiver.Listening()) return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    const std::string log = argv[2];
    bool done = false;
    auto record = [&](int command, const std::string &text, std::string *) {
        if (std::FILE *f = std::fopen(log.c_str(), "a")) {
            std::fprintf(f, "%d %s\n", command, text.c_str());
            std::fclose(f);
        }
        if (command == 3) done = true;
        return 0;
    };
    for (int command : {3, 13}) receiver.SetHandler(command, record);
    for (int i = 0; i < 600 && !done; ++i) receiver.Serve(100);
    return 0;
}
