// The mail queue.
#include "client/mail/mail_queue.h"

#include <cstdlib>

#include <openssl/crypto.h>

#include "client/mail/mime_message.h"
#include "client/mail/smtp_connection.h"
#include "server/foundation/dat.h"

namespace {

constexpr time_t CLEANUP_AGE = 300;
constexpr time_t TICK_SECONDS = 60;

// Built on first use, so no other static object can reach the queue before it exists.
std::vector<MailJob> &queue() {
    static std::vector<MailJob> jobs;
    return jobs;
}
// Set by MailQueueNewJob and never cleared, so the host's timer stays wanted even after the array
// is emptied.
bool timerWanted = false;

// Only the range is tested, not inUse. The pointer is good until the array grows or is cleared, so
// code that waits must look the number up again.
MailJob *slot(int job) {
    auto &q = queue();
    return job >= 0 && job < static_cast<int>(q.size()) ? &q[static_cast<size_t>(job)] : nullptr;
}

int takeSlot() {
    auto &q = queue();
    for (size_t i = 0; i < q.size(); ++i)
        if (!q[i].inUse) {
            q[i].inUse = true;
            return static_cast<int>(i);
        }
    q.emplace_back();
    q.back().inUse = true;
    return static_cast<int>(q.size() - 1);
}

void wipe(std::string &s) {
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is not
    // read again. It must run before clear, which sets the size to 0.
    OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

// The send's own clean-up timer: a tick every 60 seconds of the clock while the send waits.
class SendTimer {
public:
    SendTimer() : last_(DAT_Now()) {
        // The callback holds this object's address, so the destructor has to take it out before
        // the object goes.
        SetMailWaitTick([this] {
            time_t now = DAT_Now();
            // However often the wait calls back, a tick needs 60 seconds since the last: from a
            // start at 100, a call at 130 does nothing and one at 160 ticks. After a gap of 200
            // seconds one tick runs, not three.
            if (now - last_ >= TICK_SECONDS) {
                last_ = now;
                MailQueueTick();
            }
        });
    }
    ~SendTimer() { SetMailWaitTick(nullptr); }

private:
    time_t last_;
};

int send(int job, bool secure, std::string *error) {
    std::string ignored;
    std::string &err = error ? *error : ignored;
    MailJob *j = slot(job);
    if (!j) return err = "IDE_INSERT_SERVER_ADDRESS", 0;
    j->startTime = DAT_Now();
    // The flag keeps MailQueueTick from resetting this slot, and from clearing the array, while
    // the send waits. startTime is set with it, so the age counts from this attempt, even one that
    // fails a check below.
    j->sending = true;
    SendTimer timer;
    err.clear();
    struct Done {
        int job;
        // Looks the slot up by number, not through the outer pointer, since the array may have
        // moved while the send waited. As a destructor it covers every early return.
        ~Done() {
            if (MailJob *j = slot(job)) j->sending = false;
        }
    } done{job};
    if (j->server.empty()) return err = "IDE_INSERT_SERVER_ADDRESS", 0;
    if (j->to.empty()) return err = "IDE_INSERT_TO", 0;
    MimeMessage message;
    SmtpConnection connection(j->server, j->port, secure ? j->user : "", secure ? j->password : "",
                              secure ? j->authMethod : "");
    message.senderAddress = j->senderAddress;
    message.senderName = j->senderName;
    message.subject = j->subject;
    message.body = j->body;
    message.AddRecipients(j->to, MAIL_TO);
    message.inlineFile = j->inlineFile;
    message.headerCharset = j->headerCharset;
    message.bodyCharset = j->bodyCharset;
    // AddRecipients makes a recipient even of an empty text, so an empty list must not reach it.
    if (!j->cc.empty()) message.AddRecipients(j->cc, MAIL_CC);
    if (!j->bcc.empty()) message.AddRecipients(j->bcc, MAIL_BCC);
    for (const std::string &path : j->attachments) message.AddPart(path, 1, "", 4);
    // A line break in an address, name or subject would start a header or a command of its own.
    if (!message.HeadersSafe()) return err = "MAIL_BAD_HEADER", 0;
    // The To text is not empty here, but a first entry such as "Bob <a@b" without its ">" adds
    // nobody, and the send ends here.
    if (message.GetRecipientCount(MAIL_TO) == 0) return err = "NO_RECIPIENTS", 0;
    if (!connection.Connect()) return err = connection.GetLastError(), 0;
    if (connection.SendMessage(message)) {
        connection.Disconnect();
        return 1;
    }
    err = connection.GetLastError();
    connection.Disconnect();
    return 0;
}

} // namespace

void MailJob::Reset() {
    // The wipe has to come first: the assignment may free or reuse the old buffer with the
    // password still in it.
    wipe(password);
    *this = MailJob{};
}

int MailQueueNewJob() {
    timerWanted = true;
    return takeSlot();
}

#define KV_MAIL_SETTER(fn, field)                                                                                     \
    void fn(int job, const std::string &text) {                                                                     \
        if (MailJob *j = slot(job)) j->field = text;                                                                \
    }
KV_MAIL_SETTER(MailQueueSetServer, server)
KV_MAIL_SETTER(MailQueueSetSenderAddress, senderAddress)
KV_MAIL_SETTER(MailQueueSetSenderName, senderName)
KV_MAIL_SETTER(MailQueueSetTo, to)
KV_MAIL_SETTER(MailQueueSetCc, cc)
KV_MAIL_SETTER(MailQueueSetBcc, bcc)
KV_MAIL_SETTER(MailQueueSetSubject, subject)
KV_MAIL_SETTER(MailQueueSetBody, body)
KV_MAIL_SETTER(MailQueueSetInlineFile, inlineFile)
KV_MAIL_SETTER(MailQueueSetHeaderCharset, headerCharset)
KV_MAIL_SETTER(MailQueueSetBodyCharset, bodyCharset)
KV_MAIL_SETTER(MailQueueSetUser, user)
KV_MAIL_SETTER(MailQueueSetAuthMethod, authMethod)
#undef KV_MAIL_SETTER

void MailQueueSetPassword(int job, const std::string &text) {
    if (MailJob *j = slot(job)) {
        wipe(j->password);
        j->password = text;
    }
}

void MailQueueAddAttachment(int job, const std::string &path) {
    if (MailJob *j = slot(job)) j->attachments.push_back(path);
}

void MailQueueSetPort(int job, const std::string &text) {
    MailJob *j = slot(job);
    if (!j || text.empty()) return;
    char *end = nullptr;
    // strtol stops at the first character that is no digit, so "587" is taken while "25x" leaves
    // end at the "x" and the old port stays, as it does for "0" and "70000".
    long port = std::strtol(text.c_str(), &end, 10);
    if (*end == '\0' && port > 0 && port <= 65535) j->port = static_cast<int>(port);
}

int MailQueueSend(int job, std::string *error) { return send(job, false, error); }
int MailQueueSendSecure(int job, std::string *error) { return send(job, true, error); }

void MailQueueRelease(int job) {
    if (MailJob *j = slot(job)) j->Reset();
}

int MailQueueSendMail(const std::string &server, const std::string &senderAddress,
                      const std::string &senderName, const std::string &to, const std::string &cc,
                      const std::string &bcc, const std::string &subject, const std::string &body,
                      const std::string &inlineFile, const std::string &attachmentList,
                      const std::string &headerCharset, const std::string &bodyCharset, std::string *error) {
    int job = takeSlot();
    MailJob &j = queue()[static_cast<size_t>(job)];
    j.server = server;
    j.senderAddress = senderAddress;
    j.senderName = senderName;
    j.to = to;
    j.cc = cc;
    j.bcc = bcc;
    if (!subject.empty()) j.subject = subject;
    if (!body.empty()) j.body = body;
    if (!body.empty() && !inlineFile.empty())
        j.attachments.push_back(inlineFile);
    else if (!inlineFile.empty())
        j.inlineFile = inlineFile;
    size_t start = 0;
    // "a;;b" gives a and b, as an empty piece has end equal to start. The last piece sets start
    // past the size, which ends the loop; an empty list takes one round and adds nothing.
    while (start <= attachmentList.size()) {
        size_t end = attachmentList.find(';', start);
        if (end == std::string::npos) end = attachmentList.size();
        if (end > start) j.attachments.push_back(attachmentList.substr(start, end - start));
        start = end + 1;
    }
    j.headerCharset = headerCharset;
    j.bodyCharset = bodyCharset;
    int sent = send(job, false, error);
    // Released by number, as the reference j may no longer be valid after the send.
    MailQueueRelease(job);
    return sent;
}

void MailQueueTick() {
    auto &q = queue();
    time_t now = DAT_Now();
    bool anyInUse = false;
    for (MailJob &j : q) {
        if (!j.inUse) continue;
        if (!j.sending && now - j.startTime >= CLEANUP_AGE)
            j.Reset();
        else
            anyInUse = true;
    }
    // Slots are dropped only all at once: taking out a single one would shift the numbers that
    // callers hold.
    if (!anyInUse) q.clear();
}

bool MailQueueTimerWanted() { return timerWanted; }
int MailQueueSize() { return static_cast<int>(queue().size()); }
const MailJob *MailQueueJob(int job) { return slot(job); }
