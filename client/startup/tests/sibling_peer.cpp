// A sibling program for the tests. Run as "lender": listens as program 3, writes each command
// and text it gets to $KV_PEER_LOG, answers command 5 with a login, 43 with the number its text
// names, 44 with 1200 bytes and ends on command 3; when program 3 answers already, it brings
// that copy forward and ends with 10 (the start-up of every client program). Run with "send program command [text]": sends once and
// prints the answer and the answer text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/core/settings.h"
#include "client/startup/application.h"
#include "client/startup/siblings.h"

int main(int argc, char **argv) {
    SetInstallRoot(KV_STARTUP_DIR);
    if (argc >= 4 && std::string(argv[1]) == "send") {
        std::string text = argc > 4 ? argv[4] : "";
        int answer = SendToSibling(std::atoi(argv[2]), std::atoi(argv[3]), &text);
        std::printf("%d %s\n", answer, text.c_str());
        return 0;
    }
    ABaseApp application;
    if (!application.StartFramework(3, argv[0])) return 10;
    SiblingReceiver &receiver = *application.receiver();
    const char *log_path = std::getenv("KV_PEER_LOG");
    bool done = false;
    auto record = [&](int command, const std::string &text, std::string *answer) {
        if (std::FILE *log = log_path ? std::fopen(log_path, "a") : nullptr) {
            std::fprintf(log, "%d %zu %s\n", command, text.size(), text.c_str());
            std::fclose(log);
        }
        if (command == 3) done = true;
        if (command == 5) *answer = "prof/USER/PW";
        if (command == 43) return std::atoi(text.c_str() + 6);
        if (command == 44) *answer = std::string(1200, 'a');
        return 0;
    };
    for (int command : {0, 3, 4, 5, 6, 42, 43, 44}) receiver.SetHandler(command, record);
    while (!done) receiver.Serve(1000);
    return 0;
}
