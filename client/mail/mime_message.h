// The MIME message of one mail: the header text and the multipart/mixed body text that the SMTP
// sender transmits after DATA, built from the fields of one mail queue slot. Part order: the
// inline file, the plain text, then the attachments as they were added.
#pragma once

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

struct MailRecipient {
    std::string address;
    std::string name;
};

/// The recipient lists: 0 To, 1 Cc, 2 Bcc.
enum MailListKind : int { MAIL_TO = 0, MAIL_CC = 1, MAIL_BCC = 2 };

class MailMessage {
public:
    MailMessage() = default;
    virtual ~MailMessage() = default;
    MailMessage(const MailMessage &) = delete;
    MailMessage &operator=(const MailMessage &) = delete;

    std::string senderAddress;
    std::string subject;
    std::string senderName;
    std::string header;    // built by FormatMessage
    time_t date = 0;       // of the Date line, set when the header is built
    std::string body;      // plain text; after formatting the whole body text
    std::string inlineFile;
    std::string headerCharset;
    std::string bodyCharset;
    int lineLength = 76;   // wrap width of the plain-text part

    /// Appends to the list of the kind; another kind adds nothing.
    void AddRecipient(const std::string &address, const std::string &name, int kind);
    /// Cuts the list text at ";" into entries "address" or "name<address>"; an entry with "<"
    /// and no ">" after it stops the parse (false), the entries before it stay. Nothing trimmed.
    bool AddRecipients(const std::string &list, int kind);
    int GetRecipientCount(int kind) const;
    bool GetRecipient(int index, int kind, std::string &address, std::string &name) const;

    /// No CR, LF or NUL in any address, name or subject and no "<" or ">" inside an address:
    /// what the header and the SMTP commands may carry.
    bool HeadersSafe() const;

    /// Builds the header text and the body text.
    void FormatMessage();

protected:
    virtual void PrepareHeader();
    virtual void PrepareBody();
    virtual void EndHeader();
    virtual void ClearHeader();
    virtual void AddHeaderLine(const std::string &text);

    std::vector<MailRecipient> to_, cc_, bcc_;
    std::vector<MailRecipient> *list(int kind);
    const std::vector<MailRecipient> *list(int kind) const;
};

/// One part: encoding code 1 text (8-bit label), 4 a Base64 file; kind 0 plain text,
/// 1 attachment, 2 inline file; parameter: the charset of a text part.
struct MimePart {
    int encoding = 1;
    int kind = 0;
    std::string parameter;
    std::string content; // the text (kind 0) or a file path (kinds 1, 2)
};

class MimePartHandler {
public:
    explicit MimePartHandler(int kind) : kind_(kind) {}
    virtual ~MimePartHandler() = default;
    int kind() const { return kind_; }
    /// Appends the part header and content to body.
    virtual bool AppendPart(const std::string &content, const std::string &parameter, int encoding,
                            std::string &body) = 0;
    virtual std::string GetContentType() const = 0;

private:
    int kind_;
};

class TextPartHandler : public MimePartHandler {
public:
    explicit TextPartHandler(int lineLength) : MimePartHandler(0), lineLength_(lineLength) {}
    bool AppendPart(const std::string &content, const std::string &parameter, int encoding,
                    std::string &body) override;
    std::string GetContentType() const override { return "text/plain"; }
    /// Breaks lines longer than the width at their last blank.
    static std::string Wrap(std::string text, int lineLength);

private:
    int lineLength_;
};

class AttachmentPartHandler : public MimePartHandler {
public:
    AttachmentPartHandler() : MimePartHandler(1) {}
    bool AppendPart(const std::string &content, const std::string &parameter, int encoding,
                    std::string &body) override;
    std::string GetContentType() const override { return "application/octet-stream"; }
    /// The file's bytes as Base64 lines of 54 bytes (72 characters), then one more "\r\n".
    static void EncodeFile(std::FILE *file, std::string &body);
    /// The header lines naming the file (its name without folders, "\" or "/").
    static std::string BuildPartHeader(const std::string &path);
};

class InlineFilePartHandler : public MimePartHandler {
public:
    InlineFilePartHandler() : MimePartHandler(2) {}
    bool AppendPart(const std::string &content, const std::string &parameter, int encoding,
                    std::string &body) override;
    std::string GetContentType() const override { return type_; }
    void SetContentType(const std::string &type) {
        if (!type.empty()) type_ = type;
    }

private:
    std::string type_ = "text/html";
};

class MimeMessage : public MailMessage {
public:
    MimeMessage();
    const std::string preamble = "This is a multi-part message in MIME format.";
    const std::string boundary = "XQ_MAIL_PaRt_BoUnDaRy_05151998";
    const std::string contentType = "multipart/mixed";

    /// Trims the content; kinds 0 and 2 go to the head of the part list, kind 1 to its tail.
    void AddPart(const std::string &content, int kind, const std::string &parameter, int encoding);
    const std::vector<MimePart> &parts() const { return parts_; }

protected:
    void PrepareHeader() override;
    void PrepareBody() override;
    virtual void AppendParts();

private:
    std::vector<MimePart> parts_;
    std::vector<std::unique_ptr<MimePartHandler>> registry_; // text, attachment, inline file
    MimePartHandler *handler(int kind);
};

// ---- Pieces of the header, for the builder and its tests ----

/// "+hhmm" / "-hhmm" of the local time's offset from UTC at t; UTC is "+0000".
std::string MailZone(time_t t);
/// "Www, DD Mmm YYYY HH:MM:SS +hhmm" in English names, local time.
std::string MailDate(time_t t);
/// The Subject line without its "\r\n": plain, or folded encoded words when a byte is 8-bit.
std::string MailSubjectLine(const std::string &subject, const std::string &charset);
/// Text and line ends made CR LF (bare LF and bare CR alike).
std::string MailCrLf(const std::string &text);
