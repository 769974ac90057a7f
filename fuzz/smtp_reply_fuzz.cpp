// SMTP replies and recipient lists of arbitrary bytes: the reply reader must end within the
// buffer and on a line end, and never take a continuation line ("ddd-") as the last one; the
// recipient parser and the dot stuffing keep every byte; the text part's transfer form keeps
// its lines within SMTP's 998 octets.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/mail/mime_message.h"
#include "client/mail/smtp_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);

    std::string_view rest = text;
    while (!rest.empty()) {
        int code = -1;
        size_t n = SmtpReplyLength(rest, &code);
        if (n == 0) break;
        if (n > rest.size() || rest[n - 1] != '\n' || code < 0 || code > 999) __builtin_trap();
        std::string_view last = rest.substr(0, n - 1);
        size_t lf = last.rfind('\n');
        last = lf == std::string_view::npos ? last : last.substr(lf + 1);
        if (last.size() >= 4 && last[3] == '-' && code != 0) __builtin_trap();
        rest.remove_prefix(n);
    }

    std::string stuffed = SmtpStuff(text);
    if (stuffed.size() < text.size()) __builtin_trap();

    MimeMessage m;
    m.AddRecipients(text.substr(0, 2000), MAIL_TO);
    for (int i = 0; i < m.GetRecipientCount(MAIL_TO); ++i) {
        std::string a, n;
        if (!m.GetRecipient(i, MAIL_TO, a, n)) __builtin_trap();
    }
    m.body = text.substr(0, 20000);
    m.FormatMessage();
    size_t start = 0;
    while (start < m.body.size()) {
        size_t end = m.body.find("\r\n", start);
        if (end == std::string::npos) end = m.body.size();
        if (end - start > 998) __builtin_trap();
        start = end + 2;
    }
    return 0;
}
