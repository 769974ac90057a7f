// Mail sender: one mail through an SMTP server (RFC 5321) with AUTH LOGIN, PLAIN or CRAM-MD5
// and 8BITMIME, as a MIME multipart/mixed message (RFC 2045, 2046) with an RFC 2047 subject.
//
// Settings: [Communication] Mail (host[:port], port 25), MailProt (protocol log, secrets as
// asterisks); [MailAuth] Wait (idle seconds per send and reply, 1), DataWait (for the reply to
// the message), Method (LOGIN, PLAIN or CRAM-MD5, used when the server offers it), User,
// Password, NonBlock (seconds to connect).
//
// Body and attachment are print-style files: the word after "## - " on the first line that
// begins so gives the content type (PLAIN, HTML, RAW_XML); such lines are not sent.
#pragma once

// Results besides 0 and SMTP reply codes.
constexpr int MAIL_ERR_ADDRESS = -11;  // a sender or recipient that is not a plain address
constexpr int MAIL_ERR_TIMEOUT = -2;   // no reply within the idle seconds
constexpr int MAIL_ERR_CONNECT = -900; // no socket, host unknown, refused, send or receive failed
constexpr int MAIL_ERR_NOHOST = -901;  // [Communication] Mail empty
constexpr int MAIL_ERR_PORT = -902;    // port below 25

/// Sends one mail from from to the ";"-separated recipients with the UTF-8 subject, the body
/// file and the attachment file (null: none). 0 when the server took it; a positive reply
/// code when it refused a step (501, 504 for authentication problems); negative for local and
/// connection failures. Failures are recorded with the server's reply text.
int MAIL_SendMail(const char *from, const char *to, const char *subject, const char *bodyfile,
                  const char *attachfile);
