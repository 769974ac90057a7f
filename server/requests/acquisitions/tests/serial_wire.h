// The Server of the serials wire tests: the demo runtime with the test clock file, loaded and
// started, one request over the test client with its answer, the suite fixture around it, and
// the login and text helpers the serials tests share.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/foundation/ifc.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace serwire {

/// A reply's message numbers and text, and the record after the header.
struct Answer {
    int code = 0;
    int control = 0;
    std::string text;
    std::string body;
};

/// Configures the runtime with the clock file clock.txt of its folder (the test clock), takes a
/// free port, builds the pool by the demo command file and starts Server; its log on failure.
inline testing::AssertionResult start(DemoRuntime *demo, const char *server) {
    const std::string d = demo->dir();
    std::string text = demo->config();
    text += "\n(Test)\nClock = " + d + "/clock.txt\n";
    if (!demo->writeConfig(text)) return testing::AssertionFailure() << "configuration not written";
    if (!demo->setPort()) return testing::AssertionFailure() << "no free port";
    if (!demo->load()) {
        std::ifstream log(d + "/demo_pool.log");
        return testing::AssertionFailure()
               << std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    }
    if (!demo->start(server)) return testing::AssertionFailure() << "Server did not start";
    return testing::AssertionSuccess();
}

/// Sends one request of code and action with body as who.
inline Answer call(WireClient &client, const WireLogin &who, const std::string &code,
                   const std::string &action, const std::string &body) {
    WireReply reply;
    EXPECT_TRUE(client.call(who, WIRE_Header(who, code, action) + body, reply));
    Answer a;
    a.code = reply.header.error_code;
    a.control = reply.header.error_control_id;
    a.text = reply.header.error_text;
    std::string rec = reply.record();
    a.body = rec.size() > IFC_HDR_LEN ? rec.substr(IFC_HDR_LEN) : "";
    return a;
}

/// The login of user with password as an acquisitions client of sublibrary L-BIB.
inline WireLogin as(const char *user, const char *password) {
    WireLogin l;
    l.user = user;
    l.password = password;
    l.library = "L-BIB";
    l.application = "PURVEYOR";
    l.language = "ENG";
    return l;
}

/// n in width digits with leading zeros.
inline std::string num(long n, int width) { return WIRE_Num(n, width); }
inline std::string nine(long n) { return num(n, 9); }
inline std::string six(long n) { return num(n, 6); }

/// s cut or filled with blanks to n characters.
inline std::string pad(const std::string &s, size_t n) { return WIRE_Pad(s, n); }

/// s without its trailing blanks.
inline std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

/// The entries of a list of length-prefixed entries (four digits counting themselves), each with
/// its length; a length below 4 or past the end ends the list.
inline std::vector<std::string> entries(const std::string &list) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at + 4 <= list.size()) {
        int n = std::atoi(list.substr(at, 4).c_str());
        if (n < 4 || at + static_cast<size_t>(n) > list.size()) break;
        out.push_back(list.substr(at, static_cast<size_t>(n)));
        at += static_cast<size_t>(n);
    }
    return out;
}

/// The fixture of a suite on the Server of runtime demo (built and started by the suite's own
/// SetUpTestSuite, removed after the suite): each test has a client of its own until a test
/// sets stopped once it has stopped the Server.
template <DemoRuntime *&demo> class Suite : public testing::Test {
public:
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }

protected:
    void SetUp() override {
        if (!stopped) {
            ASSERT_TRUE(client_.open(demo->port));
        }
    }

    static inline bool stopped = false;
    WireClient client_;
};

} // namespace serwire
