// kv_send: sends one request to a running Server and prints the reply.
//
//   kv_send [-p port] [-a application] [-u user] [-w password] [-l library] CODE [ACTION [BODY]]
//
// BODY is the request's fields after the header, as the wire carries them (fixed-width text).
// The reply header's error code and text are printed, then the reply record's fields.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/requests/wire/wire.h"

int main(int argc, char **argv) {
    WireLogin login;
    int port = 2068;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        std::string opt = argv[i];
        const char *v = argv[i + 1];
        if (opt == "-p") port = std::atoi(v);
        else if (opt == "-a") login.application = v;
        else if (opt == "-u") login.user = v;
        else if (opt == "-w") login.password = v;
        else if (opt == "-l") login.library = v;
        else {
            std::fprintf(stderr, "unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: kv_send [-p port] [-a application] [-u user] [-w password] "
                             "[-l library] CODE [ACTION [BODY]]\n");
        return 2;
    }
    std::string code = argv[i];
    std::string action = i + 1 < argc ? argv[i + 1] : "";
    std::string body = i + 2 < argc ? argv[i + 2] : "";
    WireClient client;
    if (!client.open(port, 3000)) {
        std::fprintf(stderr, "no server on port %d\n", port);
        return 1;
    }
    WireReply reply;
    if (!client.call(login, WIRE_Header(login, code, action) + body, reply)) {
        std::fprintf(stderr, "no reply\n");
        return 1;
    }
    std::printf("error %d (%d) %s\n", reply.header.error_code, reply.header.error_control_id,
                reply.header.error_text);
    std::printf("action %s\n", reply.header.action);
    std::string record = reply.record();
    std::printf("%s\n", record.size() > IFC_HDR_LEN ? record.substr(IFC_HDR_LEN).c_str() : "");
    return reply.header.error_code == 0 ? 0 : 3;
}
