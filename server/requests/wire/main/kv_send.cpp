// kv_send: sends one request to a running Server and prints the reply, field by field.
//
//   kv_send [options] CODE [ACTION] [name=value ...]    fields by name, from the code's table
//   kv_send [options] --raw CODE [ACTION [BODY]]       the body as the wire carries it
//   kv_send --fields CODE                              the fields of a code
//   kv_send -h | --help                                usage and every code with its title
//
// Exit status: 0 the reply's error code is 0, 3 it is another, 1 no server or no reply, 2 a
// mistake in the command line (nothing is sent then).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/requests/wire/named_fields.h"
#include "server/requests/wire/wire.h"

namespace {

const char *kUsage =
    "usage: kv_send [options] CODE [ACTION] [name=value ...]\n"
    "       kv_send [options] --raw CODE [ACTION [BODY]]\n"
    "       kv_send --fields CODE\n"
    "       kv_send -h | --help\n"
    "\n"
    "Sends one request to Server and prints the reply, one field a line (name: value).\n"
    "Fields are named as in kv_send --fields CODE: name=value, an entry of a repeated group\n"
    "name[N]=value or group[N].member=value (N from 1). Fields not given are sent as the\n"
    "code's table clears them: text as blanks, numbers and counts as zeros.\n"
    "\n"
    "options:\n"
    "  -p PORT         Server's port on this machine (default 2068)\n"
    "  -a APPLICATION  application id (default CAT)\n"
    "  -u USER         user name\n"
    "  -w PASSWORD     the user's password\n"
    "  -l LIBRARY      library of the request header (default L-BIB)\n"
    "  -t SECONDS      how long to wait for the reply (default 20)\n"
    "  --raw           BODY as the wire carries it (fixed-width text); the reply printed as\n"
    "                  its error code, text, action and one line of its body\n"
    "\n"
    "request codes:\n";

int usageError(const std::string &what) {
    std::fprintf(stderr, "kv_send: %s\n", what.c_str());
    std::fprintf(stderr, "(kv_send -h shows the usage and the codes)\n");
    return 2;
}

// A whole positive number up to most; -1 otherwise.
long positive(const char *text, long most) {
    char *end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 1 || v > most) return -1;
    return v;
}

} // namespace

int main(int argc, char **argv) {
    WireLogin login;
    int port = 2068;
    long seconds = 20;
    bool raw = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string opt = argv[i];
        if (opt == "-h" || opt == "--help") {
            std::printf("%s%s", kUsage, WIRE_CodeList().c_str());
            return 0;
        }
        if (opt == "--raw") {
            raw = true;
            continue;
        }
        if (i + 1 >= argc) return usageError("option " + opt + " needs a value");
        const char *v = argv[++i];
        if (opt == "--fields") {
            std::string list = WIRE_FieldList(v);
            if (list.empty()) return usageError(std::string(v) + " is no request code");
            std::fputs(list.c_str(), stdout);
            return 0;
        }
        if (opt == "-p") {
            long p = positive(v, 65535);
            if (p < 0) return usageError(std::string("the port is a number from 1 to 65535, not ") + v);
            port = static_cast<int>(p);
        } else if (opt == "-t") {
            seconds = positive(v, 86400);
            if (seconds < 0)
                return usageError(std::string("the time-out is seconds from 1 to 86400, not ") + v);
        } else if (opt == "-a") {
            login.application = v;
        } else if (opt == "-u") {
            login.user = v;
        } else if (opt == "-w") {
            login.password = v;
        } else if (opt == "-l") {
            login.library = v;
        } else {
            return usageError("unknown option " + opt);
        }
    }
    if (i >= argc) return usageError("no request code");
    std::string code = argv[i++];
    // An action never holds "=": an argument without one after the code is the action.
    std::string action;
    if (i < argc && std::strchr(argv[i], '=') == nullptr) action = argv[i++];

    std::string record;
    if (raw) {
        if (argc - i > 1) return usageError("--raw takes one BODY after the action");
        record = WIRE_Header(login, code, action) + (i < argc ? argv[i] : "");
    } else {
        std::vector<std::string> fields(argv + i, argv + argc);
        std::string wrong = WIRE_PackNamed(login, code, action, fields, record);
        if (!wrong.empty()) return usageError(wrong + "; nothing was sent");
    }

    WireClient client;
    if (!client.open(port, 3000)) {
        std::fprintf(stderr, "kv_send: no server on port %d\n", port);
        return 1;
    }
    WireReply reply;
    if (!client.call(login, record, reply, static_cast<int>(seconds * 1000))) {
        std::fprintf(stderr, "kv_send: no reply from Server within %ld seconds\n", seconds);
        return 1;
    }
    if (raw) {
        std::printf("error %d (%d) %s\n", reply.header.error_code, reply.header.error_control_id,
                    reply.header.error_text);
        std::printf("action %s\n", reply.header.action);
        std::string body = reply.record();
        std::printf("%s\n", body.size() > IFC_HDR_LEN ? body.substr(IFC_HDR_LEN).c_str() : "");
    } else {
        std::fputs(WIRE_ShowReply(code, reply).c_str(), stdout);
    }
    // Ends when Server has closed the connection too: what it writes about the request (its
    // request log lines) is written once kv_send has ended.
    std::fflush(stdout);
    client.finish(3000);
    return reply.header.error_code == 0 ? 0 : 3;
}
