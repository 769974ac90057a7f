// IP filter: address patterns and the order of denials and permissions per application.
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "server/frame/ios.h"
#include "server/foundation/par.h"

namespace {

TEST(IosFilter, PatternMatching) {
    struct Row {
        const char *pattern;
        const char *address;
        int match;
    } rows[] = {
        {"192.168.*.*", "192.168.10.7", 1},
        {"192.168.*.*", "192.169.10.7", 0},
        {"10.1.2", "10.1.2.3", 0}, // three parts match nothing
        {"10.1.2.3", "10.1.2", 0},
        {"10.1.2.3", "10.1.2.3", 1},
        {"10.1.2.03", "10.1.2.3", 1}, // parts are numbers
        {"*.*.*.*", "1.2.3.4", 1},
        {"*any.1.*x.4", "9.1.200.4", 1}, // a part that begins with '*'
        {"", "1.2.3.4", 0},
        // Only 15 characters count: the last part of the address is cut to "123".
        {"192.168.100.123", "192.168.100.1234", 1},
        {"192.168.100.123", "192.168.100.124", 0},
    };
    for (const Row &row : rows)
        EXPECT_EQ(IOS_MatchAddress(row.pattern, row.address), row.match)
            << row.pattern << " / " << row.address;
}

// Loads the filter text as a parameter set of its own.
class Filter {
public:
    explicit Filter(const std::string &text) {
        char tmpl[] = "/tmp/kv_filter_XXXXXX";
        int fd = mkstemp(tmpl);
        close(fd);
        path_ = tmpl;
        std::ofstream(path_) << text;
        set_ = PAR_ReadFile(path_.c_str(), 0);
    }
    ~Filter() {
        if (set_ > 0) PAR_FreeMem(set_);
        std::remove(path_.c_str());
    }
    int check(const char *address, const char *application) const {
        return IOS_CheckIPIn(set_, address, application);
    }
    int set() const { return set_; }

private:
    std::string path_;
    int set_ = -1;
};

TEST(IosFilter, DecisionTable) {
    struct Row {
        const char *config;
        const char *address;
        const char *application;
        int result;
    } rows[] = {
        // Permission of the application's section, denial of the general section.
        {"(IpfilterWWW)\nAllowed = 10.\\*.\\*.\\*\n(Ipfilter)\nDenied = 10.0.0.5\n", "10.0.0.5",
         "WWW", -12},
        {"(IpfilterWWW)\nAllowed = 10.\\*.\\*.\\*\n(Ipfilter)\nDenied = 10.0.0.5\n", "10.0.0.6",
         "WWW", 0},
        {"(IpfilterWWW)\nAllowed = 10.\\*.\\*.\\*\n(Ipfilter)\nDenied = 10.0.0.5\n", "192.168.0.1",
         "WWW", -12},
        {"(IpfilterWWW)\nAllowed = 10.\\*.\\*.\\*\n(Ipfilter)\nDenied = 10.0.0.5\n", "192.168.0.1",
         "CAT", 0},
        // No filter at all: everyone is served, nobody talks in the clear.
        {"(Communication)\nPort = 1\n", "1.2.3.4", "CAT", 0},
        {"(Communication)\nPort = 1\n", "1.2.3.4", nullptr, 0},
        {"(Communication)\nPort = 1\n", "1.2.3.4", "UNENCRYPTED", -12},
        {"(Communication)\nPort = 1\n", "1.2.3.4", "unencrypted", -12},
        // A denial wins over a permission.
        {"(IpfilterCAT)\nDenied = 1.2.3.4\nAllowed = 1.2.3.4\n", "1.2.3.4", "CAT", -12},
        // A general permission serves every application, but never turns encryption off.
        {"(Ipfilter)\nAllowed = 1.2.3.\\*\n", "1.2.3.9", "LENDER", 0},
        {"(Ipfilter)\nAllowed = 1.2.3.\\*\n", "1.2.4.9", "LENDER", -12},
        {"(Ipfilter)\nAllowed = 1.2.3.\\*\n", "1.2.3.9", "UNENCRYPTED", -12},
        {"(Ipfilter)\nAllowed = 1.2.3.\\*\n(IpfilterUNENCRYPTED)\nAllowed = 1.2.3.9\n", "1.2.3.9",
         "UNENCRYPTED", 0},
        {"(Ipfilter)\nDenied = 1.2.3.9\n(IpfilterUNENCRYPTED)\nAllowed = 1.2.3.9\n", "1.2.3.9",
         "UNENCRYPTED", -12},
        // An id of 12 or more characters is looked up in the general section alone.
        {"(IpfilterABCDEFGHIJKL)\nDenied = 1.2.3.4\n", "1.2.3.4", "ABCDEFGHIJKL", 0},
        {"(IpfilterABCDEFGHIJK)\nDenied = 1.2.3.4\n", "1.2.3.4", "ABCDEFGHIJK", -12},
        // Several values of one key: any of them may match.
        {"(Ipfilter)\nAllowed = 9.9.9.9\nAllowed = 8.8.8.8\n", "9.9.9.9", "SIP", 0},
        {"(Ipfilter)\nAllowed = 9.9.9.9\nAllowed = 8.8.8.8\n", "8.8.8.8", "SIP", 0},
    };
    for (const Row &row : rows) {
        Filter filter(row.config);
        ASSERT_GT(filter.set(), 0);
        EXPECT_EQ(filter.check(row.address, row.application), row.result)
            << row.config << " / " << row.address << " / "
            << (row.application ? row.application : "(null)");
    }
}

} // namespace
