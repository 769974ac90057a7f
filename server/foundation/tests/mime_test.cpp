// The mail encoders: words within their limit and cut between characters, quoted-printable
// lines that decode back, and the header and address checks.
#include "server/foundation/mime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Decodes the "Q" text of one word back to its bytes.
std::string decodeWord(const std::string &word) {
    size_t start = word.find("?Q?") + 3;
    std::string body = word.substr(start, word.size() - 2 - start);
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '_') out += ' ';
        else if (body[i] == '=') {
            out += static_cast<char>(std::stoi(body.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else out += body[i];
    }
    return out;
}

TEST(MimeEncoders, WordsStayWithinTheLimitAndKeepCharactersWhole) {
    // 60 "é" in UTF-8: each is "=C3=A9", so several words, none splitting a character.
    std::string text;
    for (int i = 0; i < 60; ++i) text += "\xC3\xA9";
    text += " a=b?c_d\r\n";
    auto words = MIME_QEncodedWords(text, "utf-8");
    ASSERT_GT(words.size(), 1u);
    std::string back;
    for (const auto &w : words) {
        EXPECT_LE(w.size(), MIME_WORD_MAX) << w;
        EXPECT_EQ(w.rfind("=?utf-8?Q?", 0), 0u);
        std::string part = decodeWord(w);
        // A word never ends inside a two-byte character.
        EXPECT_NE(static_cast<unsigned char>(part.back()), 0xC3u) << w;
        for (char c : w) EXPECT_TRUE(c != ' ' && c != '\r' && c != '\n');
        back += part;
    }
    EXPECT_EQ(back, text);
    EXPECT_TRUE(MIME_QEncodedWords("", "utf-8").empty());
}

TEST(MimeEncoders, QuotedPrintableLinesAreShortAndDecodeBack) {
    std::string line(200, 'x');
    line[10] = '=';
    line[50] = static_cast<char>(0xE9);
    line += " ";
    auto lines = MIME_QuotedPrintable(line);
    std::string back;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 76u);
        std::string l = lines[i];
        if (i + 1 < lines.size()) {
            ASSERT_EQ(l.back(), '=');
            l.pop_back();
        }
        for (size_t k = 0; k < l.size(); ++k) {
            if (l[k] == '=') {
                back += static_cast<char>(std::stoi(l.substr(k + 1, 2), nullptr, 16));
                k += 2;
            } else back += l[k];
        }
    }
    EXPECT_EQ(back, line);
    EXPECT_EQ(lines.back().substr(lines.back().size() - 3), "=20");
}

TEST(MimeEncoders, Checks) {
    struct Case { const char *text; bool header; bool address; };
    const Case cases[] = {
        {"a@b.example", true, true},
        {"a b@c", true, false},
        {"a@b\r\nRCPT TO:<x@y>", false, false},
        {"a@b>", true, false},
        {"", true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MIME_HeaderSafe(c.text), c.header) << c.text;
        EXPECT_EQ(MIME_PlainAddress(c.text), c.address) << c.text;
    }
    EXPECT_FALSE(MIME_HeaderSafe(std::string("a\0b", 3)));
}

} // namespace
