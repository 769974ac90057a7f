// HMAC-MD5 against the published test vectors and the openssl tool.
#include "server/foundation/hmac.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Hex(const unsigned char *d, int n) {
    std::string s;
    // Room for two digits and the terminator.
    char h[3];
    for (int i = 0; i < n; ++i) {
        snprintf(h, sizeof h, "%02x", d[i]);
        s += h;
    }
    return s;
}

// MD5_HMAC takes the text before the key, the reverse of this helper's order. Both go in with
// their sizes, so zero bytes would not end them.
std::string Hmac(const std::string &key, const std::string &text) {
    unsigned char digest[16];
    MD5_HMAC(reinterpret_cast<const unsigned char *>(text.data()), static_cast<int>(text.size()),
             reinterpret_cast<const unsigned char *>(key.data()), static_cast<int>(key.size()),
             digest);
    return Hex(digest, 16);
}

// The bytes 1, 2, ... n.
std::string Counting(int n) {
    // Counting(25) gives the bytes 0x01 to 0x19.
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += static_cast<char>(i);
    return s;
}

TEST(Hmac, PublishedVectors) {
    struct Row {
        // Keys and texts hold raw bytes; the digest is lower-case hex, as Hex writes it.
        std::string key, text, digest;
    } rows[] = {
        // RFC 2104
        {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        // RFC 2202: keys longer than a block are hashed first
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {std::string(80, '\xaa'),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
        {Counting(25), std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Hmac(r.key, r.text), r.digest) << r.text;
}

TEST(Hmac, AgainstOpenssl) {
    if (system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl missing";
    // Keys of 64 bytes (one block, kept) and 65 bytes (hashed first), an empty text.
    for (const std::string &key : {std::string(64, 'k'), std::string(65, 'k'), std::string("s")}) {
        for (const std::string &text : {std::string(""), std::string("<1896.697170952@host>")}) {
            // printf '%s' adds no newline, which would change the digest, and takes percent signs
            // in the text as they are. Key and text stand in single quotes, so a new case must not
            // contain an apostrophe.
            std::string cmd =
                "printf '%s' '" + text + "' | openssl dgst -md5 -hmac '" + key + "' 2>/dev/null";
            FILE *p = popen(cmd.c_str(), "r");
            ASSERT_NE(p, nullptr);
            char line[256] = {};
            ASSERT_NE(fgets(line, sizeof line, p), nullptr);
            pclose(p);
            std::string out(line);
            // Removes the line end so that the digest is the last thing in the string.
            while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
                out.pop_back();
            ASSERT_GE(out.size(), 32u) << out;
            // The tool may print a label before the digest, so only the last 32 characters, 16
            // bytes in hex, are compared.
            EXPECT_EQ(Hmac(key, text), out.substr(out.size() - 32)) << key.size() << text;
        }
    }
}

} // namespace
