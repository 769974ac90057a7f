// The process-wide mail queue: a caller takes a numbered slot, fills it, has it sent and
// releases it. Slot numbers are indexes; the lowest free one is handed out, and the array grows
// by one when every slot is in use.
//
// Clean-up: the host calls MailQueueTick every 60 seconds once MailQueueTimerWanted() is true
// (the first MailQueueNewJob); a send runs it too while it waits, by the foundation's clock
// (DAT_Now). A tick releases a slot in use 300 seconds or more after its send began (a slot
// never sent at once), never one whose send is running, and empties the array when no slot is
// in use.
//
// Errors of the sends are the message keys of the client's message file ("IDE_INSERT_TO",
// "MAIL_BAD_HEADER", ...) or an "SMTP Error [code] text" with the server's reply.
#pragma once

#include <ctime>
#include <string>
#include <vector>

struct MailJob {
    std::string server;
    int port = 25;
    std::string senderAddress, senderName, to, cc, bcc, subject, body, inlineFile;
    bool inUse = false;
    time_t startTime = 0; // when its last send began; 0 never
    std::string headerCharset, bodyCharset;
    std::string user, password, authMethod;
    std::vector<std::string> attachments;
    bool sending = false; // a send of this slot is running

    void Reset();
};

/// A slot now in use; -1 when none can be handed out.
int MailQueueNewJob();
void MailQueueSetServer(int job, const std::string &text);
void MailQueueSetSenderAddress(int job, const std::string &text);
void MailQueueSetSenderName(int job, const std::string &text);
void MailQueueSetTo(int job, const std::string &text);
void MailQueueSetCc(int job, const std::string &text);
void MailQueueSetBcc(int job, const std::string &text);
void MailQueueSetSubject(int job, const std::string &text);
void MailQueueSetBody(int job, const std::string &text);
void MailQueueSetInlineFile(int job, const std::string &path);
void MailQueueSetHeaderCharset(int job, const std::string &text);
void MailQueueSetBodyCharset(int job, const std::string &text);
void MailQueueAddAttachment(int job, const std::string &path);
/// A decimal text sets the port; an empty text or one that is no number leaves it.
void MailQueueSetPort(int job, const std::string &text);
void MailQueueSetUser(int job, const std::string &text);
void MailQueueSetPassword(int job, const std::string &text);
void MailQueueSetAuthMethod(int job, const std::string &text);
/// Sends on the slot's port without authentication; 1 sent, 0 failed (error in *error).
int MailQueueSend(int job, std::string *error);
/// Sends on the slot's port with its user, password and method (STARTTLS first); 1 or 0.
int MailQueueSendSecure(int job, std::string *error);
/// Resets the slot (its password wiped); a number outside the array is ignored.
void MailQueueRelease(int job);

/// One call: a slot filled from the arguments, sent, released. The attachment list is split at
/// ";"; with both a body and an inline file the file goes as an attachment.
int MailQueueSendMail(const std::string &server, const std::string &senderAddress,
                      const std::string &senderName, const std::string &to, const std::string &cc,
                      const std::string &bcc, const std::string &subject, const std::string &body,
                      const std::string &inlineFile, const std::string &attachmentList,
                      const std::string &headerCharset, const std::string &bodyCharset, std::string *error);

/// The clean-up pass.
void MailQueueTick();
/// Whether the host should run MailQueueTick every 60 seconds.
bool MailQueueTimerWanted();
/// Slots in the array (tests and diagnostics).
int MailQueueSize();
/// The slot (tests); null for a number outside the array.
const MailJob *MailQueueJob(int job);
