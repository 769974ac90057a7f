// SMTP peer of the batch tests: aiosmtpd on a free loopback port (the web library's test
// script), which stores every mail it receives as a JSON summary that Python's email package
// made; and one field of such a summary.
#pragma once

#include <sys/types.h>

#include <string>

namespace battest {

/// The SMTP server: a child process that listens until its standard input closes. flags are
/// the script's ("-" none, "refuse" refuses some recipients).
struct SmtpPeer {
    pid_t pid = -1;
    int input = -1, output = -1;
    int port = 0; // 0 when it could not be started
    std::string outdir;
    explicit SmtpPeer(const std::string &flags);
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer &) = delete;
    SmtpPeer &operator=(const SmtpPeer &) = delete;
    /// The number of mails received.
    int mails() const;
    /// The summary of mail n (from 1).
    std::string mail(int n) const;
};

/// A Python expression over the summary m of a mail, as text.
std::string mailField(const std::string &mail, const std::string &expression);

} // namespace battest
