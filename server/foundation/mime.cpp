// The mail encoders.
#include "server/foundation/mime.h"

#include <cctype>
#include <cstdio>

bool MIME_HeaderSafe(std::string_view text) {
    for (char c : text)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

bool MIME_PlainAddress(std::string_view a) {
    if (a.empty()) return false;
    // The unsigned type matters: as a negative signed char, a byte of 0x80 or more would fall
    // below 32 and be refused, while here it passes.
    for (unsigned char c : a)
        if (c < 32 || c == 127 || c == ' ' || c == '<' || c == '>' || c == ';') return false;
    return true;
}

namespace {

std::string hexByte(unsigned char c) {
    // Room for "=", two digits and the terminator.
    char hex[4];
    std::snprintf(hex, sizeof hex, "=%02X", c);
    return hex;
}

// Bytes of the character that starts at text[i] (1 unless utf8 and a lead byte).
size_t charLength(std::string_view text, size_t i, bool utf8) {
    if (!utf8) return 1;
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte announces the length, but the loop below counts just the continuation bytes
    // really present. A sequence cut short, such as E2 82 at the end of text, gives 2, so the
    // result never reaches past the text.
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    size_t k = 1;
    while (k < n && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80) ++k;
    return k;
}

} // namespace

std::string MIME_QByte(unsigned char c) {
    if (c == ' ') return "_";
    if (c < 32 || c >= 127 || c == '=' || c == '?' || c == '_') return hexByte(c);
    return std::string(1, static_cast<char>(c));
}

std::string MIME_QEncodedWord(std::string_view text, std::string_view charset, size_t maxLength,
                              bool utf8, size_t *used) {
    std::string word = "=?" + std::string(charset) + "?Q?";
    size_t i = 0;
    while (i < text.size()) {
        size_t n = charLength(text, i, utf8);
        std::string piece;
        for (size_t k = 0; k < n; ++k) piece += MIME_QByte(static_cast<unsigned char>(text[i + k]));
        // The 2 is for the closing "?=". With charset utf-8 the opening takes 10 characters, which
        // leaves 63 of 75: seven 3-byte characters at 9 each. The test on i lets the first
        // character through even when too long.
        if (word.size() + piece.size() + 2 > maxLength && i > 0) break;
        word += piece;
        i += n;
    }
    if (used) *used = i;
    return word + "?=";
}

std::vector<std::string> MIME_QEncodedWords(std::string_view text, std::string_view charset) {
    std::string lower;
    for (char c : charset) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool utf8 = lower == "utf-8" || lower == "utf8";
    std::vector<std::string> words;
    // Ends because used is at least 1 for a non-empty text. An empty text gives no words.
    while (!text.empty()) {
        size_t used = 0;
        words.push_back(MIME_QEncodedWord(text, charset, MIME_WORD_MAX, utf8, &used));
        text.remove_prefix(used);
    }
    return words;
}

std::vector<std::string> MIME_QuotedPrintable(std::string_view line) {
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < line.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        bool last = i + 1 == line.size();
        std::string piece;
        if (c == '=' || c >= 127 || c < 32 || ((c == ' ' || c == '\t') && last))
            piece = hexByte(c);
        else
            piece = std::string(1, static_cast<char>(c));
        // Stopping at 75 keeps the last column for the soft break, and an "=XX" piece is never
        // split between lines.
        if (cur.size() + piece.size() > 75) {
            out.push_back(cur + "=");
            cur.clear();
        }
        cur += piece;
    }
    // Runs for an empty line too, so the result has at least one entry.
    out.push_back(cur);
    return out;
}
