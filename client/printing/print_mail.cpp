// The mail of printouts: the [Mail] settings, the SMTP account of EMailPwd.dat, the one send
// through the mail queue and the choice of body and attachment of a printout's mail.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "client/core/settings.h"
#include "client/mail/mail_queue.h"
#include "client/printing/html_output.h"
#include "client/printing/print_utility.h"
#include "client/text/messages.h"
#include "client/transport/message_coding.h"

namespace {

std::string MailSetting(const char *key, const char *fallback, int size, int minLength,
                        bool exact = false) {
    std::string buf(static_cast<size_t>(size) + 1, '\0');
    ReadCommonSetting("Mail", key, fallback, buf.data(), size + 1, minLength, exact);
    return buf.c_str();
}

bool IsYes(const std::string &v) { return v == "Y" || v == "y"; }

// The account file only when it is this user's regular file that nobody else may read.
// Answers its bytes (at most 1000); why not in *reason.
bool ReadPrivateFile(const std::string &path, std::string &bytes, std::string *reason) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *reason = "cannot be read";
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *reason = "is not a regular file";
    } else if (st.st_uid != ::getuid()) {
        *reason = "is not owned by the user";
    } else if ((st.st_mode & 077) != 0) {
        *reason = "is readable or writable by group or others";
    } else {
        char buf[1000];
        ssize_t n = 0, got;
        while (n < static_cast<ssize_t>(sizeof buf) &&
               (got = ::read(fd, buf + n, sizeof buf - static_cast<size_t>(n))) > 0)
            n += got;
        bytes.assign(buf, static_cast<size_t>(n));
        std::fill(buf, buf + sizeof buf, '\0');
        ::close(fd);
        return true;
    }
    ::close(fd);
    return false;
}

bool CopyPrivate(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    ::close(fd);
    return ok;
}

// A three-digit length and the scrambled value after it, from pos; false when short.
bool TakeValue(const std::string &bytes, size_t &pos, std::string &value) {
    if (pos + 3 > bytes.size())
        return false;
    int n = 0;
    for (size_t i = pos; i < pos + 3; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return false;
        n = n * 10 + (bytes[i] - '0');
    }
    pos += 3;
    if (bytes.size() - pos < static_cast<size_t>(n))
        return false;
    // The scrambler's stored form works on blocks of 4, at most 48 bytes.
    char stored[52] = {}, text[52] = {};
    int length = std::min(n, 48);
    std::copy_n(bytes.data() + pos, length, stored);
    UnscrambleValue(stored, length, text);
    value = text;
    std::fill(std::begin(text), std::end(text), '\0');
    pos += static_cast<size_t>(n);
    return true;
}

bool CopyFile(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in || !out)
        return false;
    out << in.rdbuf();
    return static_cast<bool>(out.flush());
}

} // namespace

void PrintUtility::ReadMailSettings() {
    mailServer_ = MailSetting("MailServer", "", 100, 1);
    fromAddress_ = MailSetting("FromAddress", "", 100, 1);
    mailerName_ = MailSetting("MailerName", "", 100, 1);
    mailCharset_ = MailSetting("Charset", "", 100, 1);
    secureMail_ = IsYes(MailSetting("UseSecureSMTP", "N", 1, 1, true));
    ReadSecureMailSettings();
}

void PrintUtility::ReadSecureMailSettings() {
    std::fill(mailPassword_.begin(), mailPassword_.end(), '\0');
    mailPort_.clear();
    mailUser_.clear();
    mailPassword_.clear();
    authMethod_.clear();
    if (!secureMail_)
        return;
    size_t colon = mailServer_.rfind(':');
    if (colon != std::string::npos && colon + 1 < mailServer_.size()) {
        mailPort_ = mailServer_.substr(colon + 1, 10);
        mailServer_.resize(colon);
    }
    authMethod_ = MailSetting("AuthMethod", "", 100, 1);
    std::string path = BuildPathFor(ProgramNumber(), 2, {"EMailPwd.dat"});
    std::string bytes, reason;
    if (path.empty())
        return;
    if (::access(path.c_str(), F_OK) != 0) {
        std::string installed = BuildPathFor(ProgramNumber(), 4, {"EMailPwd.dat"});
        if (!installed.empty())
            CopyPrivate(installed, path);
    }
    if (!ReadPrivateFile(path, bytes, &reason)) {
        Note("The SMTP account file " + path + " " + reason + "; no user is sent");
        return;
    }
    if (bytes.size() <= 6) {
        Note("The SMTP account file " + path + " is too short; no user is sent");
        return;
    }
    size_t pos = 0;
    if (TakeValue(bytes, pos, mailUser_) && bytes.size() - pos > 2)
        TakeValue(bytes, pos, mailPassword_);
    std::fill(bytes.begin(), bytes.end(), '\0');
}

void PrintUtility::SetMailAccount(const MailAccount &account) {
    // As [Mail] reads back: without secure mail the port stays part of the server text.
    secureMail_ = !account.method.empty();
    mailServer_ = account.server;
    mailPort_ = account.port;
    if (!secureMail_ && !mailPort_.empty()) {
        mailServer_ += ":" + mailPort_;
        mailPort_.clear();
    }
    if (!account.sender.empty())
        fromAddress_ = account.sender;
    Output().SetHtmlBody(account.htmlBody);
    authMethod_ = account.method;
    std::fill(mailPassword_.begin(), mailPassword_.end(), '\0');
    mailUser_ = account.user;
    mailPassword_ = account.password;
}

std::function<void()> PrintUtility::OpenMailWindow(const std::string &address) {
    if (LogFile() || !hooks_.mailWindow)
        return {};
    return hooks_.mailWindow(address);
}

std::string PrintUtility::MailHeadPath() const {
    TextResources *text = CurrentTextResources();
    std::string language = text ? text->Language() : "eng";
    std::string data = BuildPathFor(ProgramNumber(), 2, {"tab", language, "MailHead.dat"});
    if (::access(data.c_str(), R_OK) == 0)
        return data;
    std::string installed = BuildPathFor(ProgramNumber(), 4, {"tab", language, "MailHead.dat"});
    if (!installed.empty() && ::access(installed.c_str(), R_OK) == 0)
        return installed;
    return data;
}

bool PrintUtility::SendMail(const std::string &to, const std::string &subject,
                            const std::string &text, const std::string &bodyFile,
                            const std::string &attachments, const std::string &sender,
                            const std::string &cc, const std::string &bcc,
                            const std::string &mailerName) {
    int job = MailQueueNewJob();
    if (job < 0) {
        Report("UNABLE_TO_CREATE_SOCKET");
        return false;
    }
    MailQueueSetServer(job, mailServer_);
    MailQueueSetSenderAddress(job, sender.empty() ? fromAddress_ : sender);
    MailQueueSetTo(job, to);
    if (!subject.empty())
        MailQueueSetSubject(job, subject);
    if (!text.empty())
        MailQueueSetBody(job, text);
    if (!bodyFile.empty())
        MailQueueSetInlineFile(job, bodyFile);
    size_t start = 0;
    while (start <= attachments.size()) {
        size_t end = attachments.find(';', start);
        if (end == std::string::npos)
            end = attachments.size();
        if (end > start)
            MailQueueAddAttachment(job, attachments.substr(start, end - start));
        start = end + 1;
    }
    if (!cc.empty())
        MailQueueSetCc(job, cc);
    if (!bcc.empty())
        MailQueueSetBcc(job, bcc);
    if (!mailerName.empty())
        MailQueueSetSenderName(job, mailerName);
    // The subject stays UTF-8 unless a charset is configured for the headers.
    MailQueueSetHeaderCharset(job, mailCharset_.empty() ? "UTF-8" : mailCharset_);
    if (!mailCharset_.empty())
        MailQueueSetBodyCharset(job, mailCharset_);
    std::string error;
    int sent;
    if (secureMail_) {
        MailQueueSetPort(job, mailPort_);
        MailQueueSetUser(job, mailUser_);
        MailQueueSetPassword(job, mailPassword_);
        MailQueueSetAuthMethod(job, authMethod_);
        sent = MailQueueSendSecure(job, &error);
    } else {
        sent = MailQueueSend(job, &error);
    }
    MailQueueRelease(job);
    if (sent == 1)
        return true;
    if (error.rfind("SMTP ", 0) == 0) {
        if (LogFile())
            Note(error);
        else
            ShowErrorText(nullptr, error);
    } else {
        Report(error.empty() ? "SOCKET_ERROR" : error);
    }
    return false;
}

int HtmlOutput::SendPrintoutMail(const std::string &mailHtml, const std::string &plain,
                                 const std::string &address, const std::string &subject) {
    // The HTML goes as a ".htm" copy; when no copy can be made, the file itself (kept).
    std::string html = mailHtml, copy;
    if (!mailHtml.empty()) {
        size_t dot = mailHtml.rfind('.'), slash = mailHtml.rfind('/');
        std::string name = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                               ? mailHtml.substr(0, dot + 1) + "htm"
                               : mailHtml + ".htm";
        if (name != mailHtml && CopyFile(mailHtml, name))
            html = copy = name;
        else
            std::remove(name.c_str());
    }
    std::string body, attachment;
    if (!html.empty()) {
        if (htmlBody_) {
            body = html;
        } else {
            body = utility_.MailHeadPath();
            attachment = html;
        }
    }
    if (!plain.empty()) {
        if (plainAttachment_) {
            body = utility_.MailHeadPath();
            attachment = plain;
        } else {
            body = plain;
        }
    }
    std::string bcc = MailSetting("BccAddress", "", 255, 1);
    std::function<void()> close = utility_.OpenMailWindow(address);
    bool sent = utility_.SendMail(address, subject, "", body, attachment, utility_.FromAddress(),
                                  "", bcc, utility_.MailerName());
    if (close)
        close();
    if (!copy.empty())
        std::remove(copy.c_str());
    return sent ? 1 : 0;
}
