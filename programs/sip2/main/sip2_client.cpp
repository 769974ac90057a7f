// sip2_client: sends SIP2 messages to a self-check server and prints each answer.
//   sip2_client [-H host] [-p port] [-e] message...
// Without messages it reads one message per line from standard input. -e turns error
// detection on: each message gets AY and AZ, each answer is checked, a resend request (96)
// sends the message again and a bad answer is asked for again (97).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "programs/sip2/tests/sip2_support.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: sip2_client [-H host] [-p port] [-e] [message ...]\n"
                         "  -H host  the self-check server's address (127.0.0.1)\n"
                         "  -p port  its port (6001)\n"
                         "  -e       error detection: AY and AZ on every message\n"
                         "Without messages, one message per line of standard input.\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    std::string host = "127.0.0.1";
    int port = 6001;
    bool detect = false;
    int opt = 0;
    while ((opt = getopt(argc, argv, "H:p:eh")) != -1) {
        switch (opt) {
        case 'H': host = optarg; break;
        case 'p': port = std::atoi(optarg); break;
        case 'e': detect = true; break;
        default: return usage();
        }
    }
    if (port < 1 || port > 65535) return usage();
    std::vector<std::string> messages(argv + optind, argv + argc);
    sip2test::Sip2Client client;
    client.errorDetection = detect;
    if (!client.open(port, 2000, host)) {
        std::fprintf(stderr, "sip2_client: cannot connect to %s:%d\n", host.c_str(), port);
        return 1;
    }
    auto one = [&](const std::string &message) {
        std::string answer, why;
        if (!client.Exchange(message, answer, &why)) {
            std::fprintf(stderr, "sip2_client: %s\n", why.c_str());
            return false;
        }
        std::printf("%s\n", answer.c_str());
        return true;
    };
    if (!messages.empty()) {
        for (const std::string &m : messages)
            if (!one(m)) return 1;
        return 0;
    }
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && !one(line)) return 1;
    }
    return 0;
}
