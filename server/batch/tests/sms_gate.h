// The stand-in of the SMS gateway in the tests: a loopback HTTP listener (python3's
// http.server) that records each request's path and body in a file.
#pragma once

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace battest {

/// Started on a free port by start(dir); stopped when it goes out of scope.
struct SmsGate {
    FILE *pipe = nullptr;
    int port = 0;
    long pid = 0;
    std::string log;
    bool start(const std::string &dir) {
        log = dir + "/sms.log";
        std::string script = dir + "/sms.py";
        std::ofstream(script)
            << "import http.server, os, sys\n"
               "log = sys.argv[1]\n"
               "class H(http.server.BaseHTTPRequestHandler):\n"
               "    def do_POST(self):\n"
               "        n = int(self.headers.get('Content-Length', 0))\n"
               "        with open(log, 'a') as f:\n"
               "            f.write(self.path + ' ' + self.rfile.read(n).decode('latin-1') + '\\n')\n"
               "        self.send_response(200)\n"
               "        self.send_header('Content-Length', '2')\n"
               "        self.end_headers()\n"
               "        self.wfile.write(b'OK')\n"
               "    def log_message(self, *a):\n"
               "        pass\n"
               "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
               "print(s.server_address[1], os.getpid(), flush=True)\n"
               "s.serve_forever()\n";
        pipe = popen(("exec python3 '" + script + "' '" + log + "'").c_str(), "r");
        if (pipe == nullptr) return false;
        return std::fscanf(pipe, "%d %ld", &port, &pid) == 2;
    }
    ~SmsGate() {
        if (pid > 0) kill(static_cast<pid_t>(pid), SIGTERM);
        if (pipe != nullptr) pclose(pipe);
    }
};

} // namespace battest
