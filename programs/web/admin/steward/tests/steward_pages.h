// What Steward's page tests share: reading a page's form token and session address, tidy's
// errors, a POST as the session's own forms send it, and the command lines of the C9010
// requests the recording relay saw.
#pragma once

#include <gtest/gtest.h>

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

// Whether a command line is Steward's check of the administrator right, which goes before
// every page's own requests.
inline bool adminCheck(const std::string &line) { return line.rfind("USER_INFO NAME=\"", 0) == 0; }

// The command lines of the C9010 requests the relay saw, without the administrator checks
// unless asked for.
inline std::vector<std::string> sentLines(webharness::WebRuntime &web, bool withChecks = false) {
    std::vector<std::string> out;
    for (const auto &c : web.relay.connections())
        for (const std::string &f : webharness::frames(c.request)) {
            std::string p = webharness::payload(f);
            if (p.size() <= 100) continue;
            std::string record = p.substr(100);
            auto msg = std::make_unique<C9010Message>();
            IFC_IniC9010(msg.get());
            int32_t n = static_cast<int32_t>(record.size());
            char *cursor = record.data();
            IFC_GetC9010(n, cursor, msg.get(), 0);
            MEM_DataFree(&msg->reply);
            if (withChecks || !adminCheck(msg->cmdline)) out.push_back(msg->cmdline);
        }
    return out;
}

} // namespace stewardpages
