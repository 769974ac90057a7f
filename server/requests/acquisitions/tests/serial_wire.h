// The Server of the serials wire tests: the demo runtime with the test clock file, loaded and
// started, and one request over the test client with its answer.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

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

} // namespace serwire
