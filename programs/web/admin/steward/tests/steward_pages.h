// What Steward's page tests share: reading a page's form token and session address, tidy's
// errors, a POST as the session's own forms send it, the C9010 requests the recording relay
// saw, and the reading of requests and sending of answers by a scripted server.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/catalogue/testing/web_harness.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/mem.h"

namespace stewardpages {

// The form token a page's form carries, or "".
inline std::string tokenOf(const std::string &page) {
    std::smatch m;
    static const std::regex token("name=\"FORMTOKEN\" value=\"([0-9a-f]*)\"");
    return std::regex_search(page, m, token) ? std::string(m[1]) : "";
}

// tidy's errors on a page ("" when it has none).
inline std::string tidyErrors(const std::string &page) {
    webharness::Outcome o = webharness::run({"tidy", "-q", "-e", "--show-warnings", "no"}, page);
    return o.status >= 2 ? o.out : "";
}

// The session's address a page names, or "".
inline std::string sessionUrl(const std::string &page) {
    std::smatch m;
    static const std::regex url("(http://[^\"?]*/Steward/[A-Z]{20}-[0-9]{5})");
    return std::regex_search(page, m, url) ? std::string(m[1]) : "";
}

// A POST of the pairs to url, with the form token added as the session's own forms send it
// (unless the pairs carry one); the page, checked by tidy.
inline std::string post(const std::string &url, const std::string &formToken,
                        const std::vector<std::string> &pairs) {
    std::vector<std::string> args;
    bool tokenSent = false;
    for (const std::string &p : pairs) {
        args.push_back("--data-urlencode");
        args.push_back(p);
        tokenSent = tokenSent || p.rfind("FORMTOKEN=", 0) == 0;
    }
    if (!formToken.empty() && !tokenSent) {
        args.push_back("--data-urlencode");
        args.push_back("FORMTOKEN=" + formToken);
    }
    args.push_back(url);
    std::string page = webharness::curl(args);
    EXPECT_EQ(tidyErrors(page), "") << page.substr(0, 2000);
    return page;
}

// Steward of web started behind its lighttpd with key (32 bytes, readable by the owner only)
// as its key, and SYS logged in: the session's address and its form token.
inline void openSession(webharness::WebRuntime &web, const std::string &key, std::string &session,
                        std::string &formToken) {
    std::string file = web.dir() + "/etc/steward.key";
    webharness::writeFile(file, key);
    chmod(file.c_str(), 0600);
    ASSERT_TRUE(web.startWeb());
    std::string form = webharness::curl({web.url("/Steward?Top")});
    session = sessionUrl(post(sessionUrl(form), "", {"CMD=LOGIN", "ADMUSER=SYS", "ADMPASS=DEMO-ADMIN"}));
    ASSERT_FALSE(session.empty());
    formToken = tokenOf(webharness::curl({session + "?CMD=BATCH"}));
    ASSERT_EQ(formToken.size(), 32u);
}

// web stopped and dropped, its CGI programs' stderr holding no sanitizer report.
inline void stopWeb(webharness::WebRuntime *&web) {
    std::string errors = webharness::readFile(web->dir() + "/cgi-stderr.log");
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    web->stop();
    delete web;
    web = nullptr;
}

// Whether a command line is Steward's check of the administrator right, which goes before
// every page's own requests.
inline bool adminCheck(const std::string &line) { return line.rfind("USER_INFO NAME=\"", 0) == 0; }

// A C9010 request as Server reads it from a frame's payload (whose first 100 bytes are the
// frame's head); `read` is false when the payload carries no record. The data lines it brought
// are freed with it.
struct Request {
    std::unique_ptr<C9010Message> msg = std::make_unique<C9010Message>();
    bool read = false;

    explicit Request(const std::string &payload, int mode = 0) {
        IFC_IniC9010(msg.get());
        if (payload.size() <= 100) return;
        std::string record = payload.substr(100);
        int32_t n = static_cast<int32_t>(record.size());
        char *cursor = record.data();
        IFC_GetC9010(n, cursor, msg.get(), mode);
        read = true;
    }
    ~Request() { MEM_DataFree(&msg->reply); }
    Request(const Request &) = delete;
    Request &operator=(const Request &) = delete;

    std::string cmdline() const { return msg->cmdline; }
    // The data lines sent with the request.
    std::string data() const {
        return msg->reply.data != nullptr ? std::string(msg->reply.data, msg->reply.length) : "";
    }
};

// Calls see with each C9010 request the relay saw, in order.
template <class See> void eachRequest(webharness::WebRuntime &web, See see) {
    for (const auto &c : web.relay.connections())
        for (const std::string &f : webharness::frames(c.request)) {
            Request r(webharness::payload(f));
            if (r.read) see(r);
        }
}

// The command lines of the C9010 requests the relay saw, without the administrator checks
// unless asked for.
inline std::vector<std::string> sentLines(webharness::WebRuntime &web, bool withChecks = false) {
    std::vector<std::string> out;
    eachRequest(web, [&](const Request &r) {
        if (withChecks || !adminCheck(r.cmdline())) out.push_back(r.cmdline());
    });
    return out;
}

// Those of sentLines that begin with command.
inline std::vector<std::string> sentStarting(webharness::WebRuntime &web, const std::string &command,
                                             bool withChecks = false) {
    std::vector<std::string> out;
    for (const std::string &line : sentLines(web, withChecks))
        if (line.rfind(command, 0) == 0) out.push_back(line);
    return out;
}

// One window line of an answer: the text, then the supplement, under their lengths' head.
inline std::string windowLine(const std::string &text, const std::string &supplement = "") {
    char head[32];
    std::snprintf(head, sizeof head, "%04d001L%04d100L01C01", static_cast<int>(text.size() + supplement.size() + 21),
                  static_cast<int>(text.size() + 13));
    return head + text + supplement;
}

// A C9010 answer with its service named, for a scripted server to fill.
inline std::unique_ptr<C9010Message> newAnswer() {
    auto msg = std::make_unique<C9010Message>();
    IFC_IniC9010(msg.get());
    std::snprintf(msg->header.service, sizeof msg->header.service, "C9010");
    return msg;
}

// Sends answer on fd as Server frames it, data as its window lines.
inline void sendAnswer(int fd, C9010Message &answer, const std::string &data) {
    MEM_DataMove(&answer.reply, static_cast<uint32_t>(data.size()), data.data());
    std::vector<char> buf(2 * data.size() + 100000);
    char *cursor = buf.data();
    int32_t n = 0;
    IFC_PutC9010(n, cursor, &answer, 0);
    MEM_DataFree(&answer.reply);
    webharness::sendAll(fd, webharness::framed(std::string(100, ' ') + std::string(buf.data(), static_cast<size_t>(n))));
}

} // namespace stewardpages
