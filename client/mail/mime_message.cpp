// The MIME message builder.
#include "client/mail/mime_message.h"

#include <cstring>

#include "server/foundation/charset.h"
#include "server/foundation/dat.h"
#include "server/foundation/mime.h"

namespace {

constexpr size_t LINE_MAX_OCTETS = 998; // longest line RFC 5322 allows, line end aside

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string trim(const std::string &s) {
    size_t a = 0, b = s.size();
    while (a < b && isSpace(s[a])) ++a;
    while (b > a && isSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

bool hasEightBit(const std::string &s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

bool isUtf8Charset(const std::string &charset) {
    std::string l;
    for (char c : charset) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l == "utf-8" || l == "utf8";
}

// A display name: as it is when plain, else encoded words (never raw 8-bit bytes).
std::string headerName(const std::string &name, const std::string &charset) {
    if (!hasEightBit(name)) return name;
    std::string out;
    for (const std::string &w : MIME_QEncodedWords(name, charset.empty() ? "utf-8" : charset))
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// Lines of a text with CR LF ends, as quoted-printable when a byte is 8-bit or a line too
// long for SMTP; *qp tells which.
std::string transferForm(const std::string &crlfText, bool *qp) {
    bool needs = hasEightBit(crlfText);
    for (size_t start = 0; !needs && start < crlfText.size();) {
        size_t end = crlfText.find("\r\n", start);
        if (end == std::string::npos) end = crlfText.size();
        // A line of 998 octets still goes as it is; one of 999 makes the whole text
        // quoted-printable.
        if (end - start > LINE_MAX_OCTETS) needs = true;
        start = end + 2;
    }
    *qp = needs;
    if (!needs) return crlfText;
    std::string out;
    size_t start = 0;
    while (start < crlfText.size()) {
        size_t end = crlfText.find("\r\n", start);
        bool ended = end != std::string::npos;
        if (!ended) end = crlfText.size();
        // Each line is encoded by itself, so the text's own line ends stay real ones: with UTF-8,
        // "é\r\nab" becomes "=C3=A9\r\nab".
        for (const std::string &l : MIME_QuotedPrintable(std::string_view(crlfText).substr(start, end - start)))
            out += l + "\r\n";
        if (!ended) out.resize(out.size() - 2);
        start = end + 2;
    }
    return out;
}

std::string partHeader(const std::string &type, const std::string &charset, int encoding, bool qp) {
    std::string h = "Content-Type: " + type;
    h += charset.empty() ? "\r\n" : "; charset=" + charset + "\r\n";
    h += "Content-Transfer-Encoding: ";
    // qp wins over the encoding asked for, since the text has already been changed; otherwise 1
    // gives 8Bit and any other number 7Bit.
    h += qp ? "quoted-printable" : encoding == 1 ? "8Bit" : "7Bit";
    return h + "\r\n\r\n";
}

} // namespace

// ---- MailMessage ----

std::vector<MailRecipient> *MailMessage::list(int kind) {
    return kind == MAIL_TO ? &to_ : kind == MAIL_CC ? &cc_ : kind == MAIL_BCC ? &bcc_ : nullptr;
}
const std::vector<MailRecipient> *MailMessage::list(int kind) const {
    return const_cast<MailMessage *>(this)->list(kind);
}

void MailMessage::AddRecipient(const std::string &address, const std::string &name, int kind) {
    if (auto *l = list(kind)) l->push_back({address, name});
}

// An entry is a bare address or "name<address>": "Bob <b@x>;c@y" adds b@x with the name "Bob ",
// its blank kept, and c@y with no name. The result is false at the first entry whose "<" is not
// followed by the entry's first ">"; entries before that one stay added.
bool MailMessage::AddRecipients(const std::string &text, int kind) {
    size_t start = 0;
    for (;;) {
        size_t end = text.find(';', start);
        std::string entry = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t lt = entry.find('<');
        if (lt == std::string::npos) {
            AddRecipient(entry, "", kind);
        } else {
            size_t gt = entry.find('>');
            if (gt == std::string::npos || gt < lt) return false;
            AddRecipient(entry.substr(lt + 1, gt - lt - 1), entry.substr(0, lt), kind);
        }
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

int MailMessage::GetRecipientCount(int kind) const {
    const auto *l = list(kind);
    return l ? static_cast<int>(l->size()) : 0;
}

bool MailMessage::GetRecipient(int index, int kind, std::string &address, std::string &name) const {
    const auto *l = list(kind);
    if (!l || index < 0 || index >= static_cast<int>(l->size())) return false;
    address = (*l)[static_cast<size_t>(index)].address;
    name = (*l)[static_cast<size_t>(index)].name;
    return true;
}

bool MailMessage::HeadersSafe() const {
    // PrepareHeader puts addresses between "<" and ">", so one with such a character of its own
    // could end the address early.
    auto addressSafe = [](const std::string &a) {
        return MIME_HeaderSafe(a) && a.find_first_of("<>") == std::string::npos;
    };
    if (!addressSafe(senderAddress) || !MIME_HeaderSafe(senderName) || !MIME_HeaderSafe(subject)) return false;
    // Bcc is checked as well, though PrepareHeader writes lines for To and Cc alone.
    for (const auto *l : {&to_, &cc_, &bcc_})
        for (const MailRecipient &r : *l)
            if (!addressSafe(r.address) || !MIME_HeaderSafe(r.name)) return false;
    return true;
}

void MailMessage::FormatMessage() {
    ClearHeader();
    PrepareHeader();
    EndHeader();
    PrepareBody();
}

void MailMessage::ClearHeader() { header.clear(); }
void MailMessage::EndHeader() { header += "\r\n"; }

void MailMessage::AddHeaderLine(const std::string &text) {
    // strlen stops the copy at the first zero byte, so the rest of such a text is left out while
    // the line end still follows.
    header.append(text.c_str(), std::strlen(text.c_str()));
    header += "\r\n";
}

void MailMessage::PrepareHeader() {
    if (senderName.empty())
        AddHeaderLine("From: " + senderAddress);
    else
        AddHeaderLine("From: " + headerName(senderName, headerCharset) + " <" + senderAddress + ">");
    for (int kind : {MAIL_TO, MAIL_CC}) {
        std::string line = kind == MAIL_TO ? "To: " : "Cc: ";
        bool first = true;
        for (const MailRecipient &r : *list(kind)) {
            if (!first) line += ",";
            first = false;
            // No blank is added before "<": a name taken from "Bob <b@x>" still ends in its own,
            // and a recipient without a name gives "<c@y>".
            line += headerName(r.name, headerCharset) + "<" + r.address + ">";
        }
        AddHeaderLine(line);
    }
    date = DAT_Now();
    AddHeaderLine("Date: " + MailDate(date));
    AddHeaderLine(MailSubjectLine(subject, headerCharset));
    AddHeaderLine("X-Mailer: XQ Mail");
}

void MailMessage::PrepareBody() {
    // The size test must come first: with fewer than 2 bytes, size() - 2 would wrap round and
    // compare would throw.
    if (body.size() < 2 || body.compare(body.size() - 2, 2, "\r\n") != 0) body += "\r\n";
}

// ---- Header pieces ----

std::string MailZone(time_t t) {
    struct tm tm {};
    localtime_r(&t, &tm);
    long offset = tm.tm_gmtoff / 60; // minutes east of UTC
    char zone[40];
    // The sign is written apart and the digits come from the magnitude: -210 minutes gives "-0330"
    // and 330 gives "+0530". The offset is the one in force at t, daylight saving included.
    std::snprintf(zone, sizeof zone, "%c%02ld%02ld", offset < 0 ? '-' : '+', (offset < 0 ? -offset : offset) / 60,
                  (offset < 0 ? -offset : offset) % 60);
    return zone;
}

std::string MailDate(time_t t) {
    // Fixed English names, as the mail date format wants them whatever the locale. In a zone one
    // hour east, 10:30 UTC on 1 January 2019 gives "Tue, 01 Jan 2019 11:30:00 +0100".
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm tm {};
    localtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d ", days[tm.tm_wday % 7], tm.tm_mday,
                  months[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text + MailZone(t);
}

std::string MailSubjectLine(const std::string &subject, const std::string &charset) {
    std::string cs = charset.empty() ? "utf-8" : charset;
    bool utf8 = isUtf8Charset(cs);
    // The first 76 characters (a UTF-8 character is never cut).
    std::string cut;
    size_t chars = 0;
    // n is the length of one character: in UTF-8 the bytes of the form 10xxxxxx that follow are
    // taken with it, in another charset each byte counts alone. 80 two-byte characters are cut to
    // 76, which is 152 bytes.
    for (size_t i = 0; i < subject.size() && chars < 76; ++chars) {
        size_t n = 1;
        if (utf8)
            while (i + n < subject.size() && (static_cast<unsigned char>(subject[i + n]) & 0xC0) == 0x80) ++n;
        cut.append(subject, i, n);
        i += n;
    }
    if (!hasEightBit(cut)) return "Subject: " + cut;
    std::string line = "Subject:";
    bool first = true;
    for (const std::string &w : MIME_QEncodedWords(cut, cs)) {
        // Each further word goes on a folded line, whose leading blank marks it as part of the
        // same header.
        line += (first ? " " : "\r\n ") + w;
        first = false;
    }
    return line;
}

std::string MailCrLf(const std::string &text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // The "\n" of a pair is skipped, so "\r\n" stays one line end, while a lone "\r" or
            // "\n" becomes one.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// ---- Parts ----

// A break at the last blank seen (kept across breaks and line ends): the text before it loses
// its trailing white space, the text after it its leading white space, and "\r\n" goes between.
// The text is a gap buffer: left holds the characters before the gap, right those after it in
// reverse order, so that a break at the remembered blank costs only the distance to it.
std::string TextPartHandler::Wrap(std::string text, int lineLength) {
    std::string left, right(text.rbegin(), text.rend());
    auto size = [&] { return left.size() + right.size(); };
    // Index k counts through the text as if there were no gap: beyond left it runs back from the
    // end of right, whose last character is the first after the gap.
    auto at = [&](size_t k) { return k < left.size() ? left[k] : right[right.size() - 1 - (k - left.size())]; };
    auto moveGap = [&](size_t k) {
        while (left.size() > k) {
            right.push_back(left.back());
            left.pop_back();
        }
        while (left.size() < k && !right.empty()) {
            left.push_back(right.back());
            right.pop_back();
        }
    };
    int n = 0;
    size_t b = 0;
    // size() is asked again on each pass because a break changes the length. With lineLength 5,
    // "abc def gh" reaches "f" with n at 6 and b at 3; the blank there becomes "\r\n", n goes back
    // to 0, and the result is "abc\r\ndef gh".
    for (size_t i = 0; i < size(); ++i) {
        if (at(i) == ' ') b = i;
        if (at(i) == '\r' && i + 1 < size() && at(i + 1) == '\n') n = 0;
        if (n > lineLength) {
            moveGap(b);
            while (!left.empty() && isSpace(left.back())) left.pop_back();
            while (!right.empty() && isSpace(right.back())) right.pop_back();
            left += "\r\n";
            n = 0;
        } else {
            ++n;
        }
    }
    moveGap(size());
    return left;
}

bool TextPartHandler::AppendPart(const std::string &content, const std::string &parameter, int encoding,
                                 std::string &body) {
    bool qp = false;
    // The order matters: Wrap knows only "\r\n" as a line end, and transferForm must measure the
    // lines as they will go out. It also runs before partHeader, which needs to know whether
    // quoted-printable was chosen.
    std::string text = transferForm(Wrap(MailCrLf(content), lineLength_), &qp);
    body += partHeader(GetContentType(), parameter, encoding, qp);
    body += text;
    return true;
}

bool InlineFilePartHandler::AppendPart(const std::string &path, const std::string &parameter, int encoding,
                                       std::string &body) {
    size_t dot = path.rfind('.');
    if (dot != std::string::npos) {
        std::string ext;
        for (char c : path.substr(dot + 1)) ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // "report.HTM" gives text/html and any other ending text/plain; a path without a dot
        // leaves the type as it stands.
        SetContentType(ext == "htm" || ext == "html" ? "text/html" : "text/plain");
    }
    std::string content;
    // A file that cannot be opened leaves content empty, and the part is still written with its
    // header.
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
        std::fclose(f);
    }
    content = MailCrLf(content);
    if (!content.empty() && content.compare(content.size() - 2, 2, "\r\n") != 0) content += "\r\n";
    bool qp = false;
    std::string text = transferForm(content, &qp);
    // Only plain text is given the charset; for HTML the parameter is left out of the header.
    body += partHeader(type_, type_ == "text/plain" ? parameter : "", encoding, qp);
    body += text;
    return true;
}

std::string AttachmentPartHandler::BuildPartHeader(const std::string &path) {
    // Both separators are known, so C:\docs\a.pdf and /docs/a.pdf both give a.pdf.
    size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string params;
    // A plain name goes in quotes, with a quote or backslash in it escaped. Any other, such as one
    // with a line break, leaves params empty, which tells param to percent-encode; a quoted name
    // is never empty, as it has at least its two quotes.
    if (!hasEightBit(name) && MIME_HeaderSafe(name)) {
        std::string quoted = "\"";
        for (char c : name) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += "\"";
        params = quoted;
    }
    auto param = [&](const char *key) {
        if (!params.empty()) return std::string("; ") + key + "=" + params;
        // RFC 2231: charset, empty language, percent-encoded octets.
        std::string v = std::string("; ") + key + "*=utf-8''";
        for (unsigned char c : name) {
            if (std::isalnum(c) || std::strchr("!#$&+-.^_`|~", c)) {
                v += static_cast<char>(c);
            } else {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                v += hex;
            }
        }
        return v;
    };
    return "Content-Type: application/octet-stream" + param("file") + param("name") + "\r\n" +
           "Content-Transfer-Encoding: base64\r\n" + "Content-Disposition: attachment" + param("filename") +
           "\r\n\r\n";
}

void AttachmentPartHandler::EncodeFile(std::FILE *file, std::string &body) {
    // 54 is a multiple of 3, so each full block makes 72 characters without padding, and padding
    // can occur only at the end of the file.
    unsigned char in[54];
    char out[80];
    for (;;) {
        size_t n = std::fread(in, 1, sizeof in, file);
        int len = sizeof out;
        BASE64_Encode(in, static_cast<int>(n), out, &len);
        body.append(out, static_cast<size_t>(len));
        body += "\r\n";
        // A short read is the last one. 100 bytes take reads of 54 and 46; 108 bytes take two full
        // reads and a third of 0 before the loop ends.
        if (n < sizeof in) break;
    }
    body += "\r\n";
}

bool AttachmentPartHandler::AppendPart(const std::string &path, const std::string &, int, std::string &body) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    // Opened before the header is built, so a file that cannot be opened adds nothing to body here
    // and gives false.
    if (!f) return false;
    body += BuildPartHeader(path);
    EncodeFile(f, body);
    std::fclose(f);
    return true;
}

// ---- MimeMessage ----

MimeMessage::MimeMessage() {
    registry_.push_back(std::make_unique<TextPartHandler>(lineLength));
    registry_.push_back(std::make_unique<AttachmentPartHandler>());
    registry_.push_back(std::make_unique<InlineFilePartHandler>());
}

MimePartHandler *MimeMessage::handler(int kind) {
    for (auto &h : registry_)
        if (h->kind() == kind) return h.get();
    return nullptr;
}

void MimeMessage::AddPart(const std::string &content, int kind, const std::string &parameter, int encoding) {
    MimePart part{encoding, kind, parameter, trim(content)};
    // Kind 1 goes to the end and every other kind to the front, so attachments keep the order they
    // were added in and stand after the text.
    if (kind == 1)
        parts_.push_back(std::move(part));
    else
        parts_.insert(parts_.begin(), std::move(part));
}

void MimeMessage::PrepareHeader() {
    MailMessage::PrepareHeader();
    AddHeaderLine("MIME-Version: 1.0");
    // The boundary announced here has to be the one that AppendParts and PrepareBody write.
    AddHeaderLine("Content-Type: " + contentType + "; boundary=" + boundary);
}

void MimeMessage::PrepareBody() {
    // body is both source and result: its text has to become a part before the preamble overwrites
    // it. The inline file is added second and so stands before the text: with attachments a and b
    // the order is inline file, text, a, b.
    if (!body.empty()) AddPart(body, 0, bodyCharset, 1);
    if (!inlineFile.empty()) AddPart(inlineFile, 2, bodyCharset, 1);
    body = preamble + "\r\n\r\n";
    AppendParts();
    auto delimiter = [&](const std::string &line) {
        // A delimiter counts only at the start of a line, so a part that ends without a line end,
        // such as the text "Hello", gets one first.
        if (body.size() < 2 || body.compare(body.size() - 2, 2, "\r\n") != 0) body += "\r\n";
        body += line;
    };
    // The two hyphens after the boundary mark the end of the last part.
    delimiter("--" + boundary + "--\r\n");
    MailMessage::PrepareBody();
}

void MimeMessage::AppendParts() {
    for (const MimePart &p : parts_) {
        MimePartHandler *h = handler(p.kind);
        if (!h) continue;
        if (body.size() < 2 || body.compare(body.size() - 2, 2, "\r\n") != 0) body += "\r\n";
        body += "--" + boundary + "\r\n";
        h->AppendPart(p.content, p.parameter, p.encoding, body);
    }
}
