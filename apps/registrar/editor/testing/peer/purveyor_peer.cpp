// The acquisitions client as the record editor's hand-over meets it, for the tests: listens as
// program 1 of the installation in the build folder (it lies in apps/purveyor-peer/bin there,
// and the apps folder holds the test programs it serves), writes
// each command and text it gets to $KV_PEER_LOG, answers 0 and ends on command 3. It writes one
// line to its standard output once it listens.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/core/settings.h"
#include "client/startup/application.h"
#include "client/startup/siblings.h"

int main(int, char **argv) {
    SetInstallRoot(KV_PEER_ROOT);
    ABaseApp application;
    if (!application.StartFramework(1, argv[0])) return 10;
    SiblingReceiver &receiver = *application.receiver();
    const char *log_path = std::getenv("KV_PEER_LOG");
    bool done = false;
    auto record = [&](int command, const std::string &text, std::string *) {
        if (std::FILE *log = log_path ? std::fopen(log_path, "a") : nullptr) {
            std::fprintf(log, "%d %s\n", command, text.c_str());
            std::fclose(log);
        }
        if (command == 3) done = true;
        return 0;
    };
    for (int command : {0, 3, 52, 62}) receiver.SetHandler(command, record);
    std::printf("listening\n");
    std::fflush(stdout);
    while (!done) receiver.Serve(1000);
    return 0;
}
