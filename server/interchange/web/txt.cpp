// Reading one message of the web message file.
#include "server/interchange/web/txt.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/foundation/bio.h"
#include "server/foundation/par.h"
#include "server/foundation/trl.h"
#include "server/interchange/web/www.h"

namespace {

// Points at the caller's string, so the string given to TXT_Lang must outlive its use here. While
// it is null, TXT_Language asks the configuration each time.
const char *language = nullptr;
char result[TXT_RESULT_MAX + 1];

// The text of a line from its fifth character, cut at a carriage return and a final
// control character.
std::string lineText(const char *line) {
    size_t len = std::strlen(line);
    // The text starts at the fifth column whatever the number's width: "7   Yes" and "123 Yes"
    // both give "Yes", and a line of four characters or fewer gives an empty text.
    if (len <= 4) return {};
    std::string text(line + 4);
    size_t cr = text.find('\r');
    if (cr != std::string::npos) text.resize(cr);
    if (!text.empty() && static_cast<unsigned char>(text.back()) < 32) text.pop_back();
    return text;
}

bool continuation(const char *line) { return std::strncmp(line, "    ", 4) == 0; }

} // namespace

const char *TXT_Lang(const char *lang) {
    if (lang != nullptr && lang[0] != 0) language = lang;
    return lang;
}

const char *TXT_Language() {
    return language ? language : PAR_GetString(PAR_MAINSET, "WebApp", "Application");
}

const char *TXT_Get(int n) {
    result[0] = 0;
    if (n < 0) n = -n;
    const char *lang = TXT_Language();
    const char *section = WWW_IsMobile() ? "MobileMessage" : "WebMessage";
    const char *path = PAR_GetString(PAR_MAINSET, section, lang);
    if (path[0] == 0) return result;
    BioFile file;
    BIO_Init(&file);
    if (BIO_Open(&file, path, 'I', 'T') != 0) return result;
    char line[254];
    std::string text;
    bool found = false;
    while (BIO_GetLine(&file, line, sizeof line) == 0) {
        if (!found) {
            // This test has to come before atoi, which skips blanks: the continuation "    12
            // items" would otherwise count as the start of message 12.
            if (line[0] == '*' || continuation(line)) continue;
            if (std::atoi(line) != n) continue;
            found = true;
            text = lineText(line);
            continue;
        }
        // Any line without four leading blanks ends the message, a comment line included, so the
        // first entry of a duplicated number wins.
        if (!continuation(line)) break;
        text += lineText(line);
    }
    BIO_Close(&file);
    if (!found) return result;
    if (text.size() > TXT_TEXT_MAX) text.resize(TXT_TEXT_MAX);
    int room = TXT_RESULT_MAX;
    TRL_IsoText(text.c_str(), static_cast<int>(text.size()), result, &room);
    result[TXT_RESULT_MAX] = 0;
    return result;
}
