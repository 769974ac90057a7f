// Printouts saved and mailed: the print files of a short list's selection, of one record and
// of the basket fetched from Server into a download file of the session, offered as a link or
// mailed as the attachment of a cover text; the feedback mail to the library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int FILE_ERR_MEMORY = -102;  // no memory for the link text
constexpr int FILE_ERR_NULL = -105;    // FORMAT or IDN missing
constexpr int FILE_ERR_TEXT = -111;    // text 213 without, or with more than three, "%s"
constexpr int FILE_ERR_EMPTY = -120;   // MESSAGE or EMAIL missing on feedback
constexpr int FILE_ERR_WRITE = -152;   // the feedback file cannot be written
constexpr int FILE_ERR_COVER = -155;   // no cover file, or it cannot be written
constexpr int FILE_ERR_ADDRESS = -188; // a typed address that is no plain address, or too many
constexpr int FILE_ERR_MAIL = -189;    // the mail server refused the mail
constexpr int FILE_ERR_OPEN = -905;    // a file of the header stripping cannot be opened

/// Recipients one mail may have.
constexpr int FILE_RECIPIENTS_MAX = 5;

/// "/short-mail": the ticked entries of the short list printed (FORMAT, HEAD), saved or mailed.
int FILE_ShortMailHandler();
int FILE_ShortMail();
/// "/full-mail": the record IDN printed (FORMAT, HEAD), saved or mailed.
int FILE_FullMail();
/// "/sendmail": the feedback text (NAME, MESSAGE, the typed EMAIL) mailed to the library's
/// MailFrom, which is also the sender.
int FILE_SendMail();
/// The print file of Server fetched, then mailed to EMAIL or offered for download.
int FILE_SaveOrMail(const std::string &serverFile);
/// The print file of Server fetched (and deleted there) into a new download file named by
/// FILE_DOWN: 0 or the transfer error.
int FILE_Receive(const std::string &serverFile);
/// The cover file of a mail into *path: the head text (HEAD) written into FILE_COVER, or for
/// an empty head text or one that begins with a blank or control character the library's
/// [MailCover] file of the language. 0 or -155.
int FILE_MailCover(std::string *path);
/// A new download file in [Directories] Temp: a random name ending ".htm", created
/// exclusively and private; the previous one of FILE_DOWN deleted. 0 or -152.
int FILE_DownloadName(std::string *path);
/// Largest print file whose header is stripped.
constexpr int64_t FILE_PRINT_MAX = 64 * 1024 * 1024;
/// The leading "## - " lines of a print text: the offset of its content, *extension the last
/// "## - EXECUTE " line's four letters or digits at most (lower case), empty without one.
size_t FILE_SplitHeader(const std::string &text, std::string *extension);
/// The leading "## - " lines of the download file dropped; an "## - EXECUTE " line gives the
/// file's new extension (four letters or digits at most, lower case). 0, -905 or the move's
/// failure; FILE_DOWN names the result.
int FILE_StripHeader(const std::string &path);
/// An addr-spec of one mailbox (dot-atom local part, "@", a domain of dotted labels): no
/// control character, blank or bracket can pass.
bool FILE_PlainAddress(const std::string &address);
/// The ";"-separated addresses checked: 0, or -188 (recorded) for a bad one or more than five.
int FILE_CheckRecipients(const std::string &list);
/// text with every carriage return and line feed a blank.
std::string FILE_OneLine(const std::string &text);
