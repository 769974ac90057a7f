// Helpers of the codec tests: golden wire text built by hand, independent of the codecs.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/foundation/ifc.h"

namespace codec_test {

// A text field: the text cut or blank-padded to the width.
inline std::string T(const std::string &text, size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

// A number field: decimal, zero-padded on the left.
inline std::string N(long value, int width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%0*ld", width, value);
    return std::string(buf).substr(0, static_cast<size_t>(width));
}

inline std::string Rep(const std::string &s, int times) {
    std::string r;
    for (int i = 0; i < times; ++i)
        r += s;
    return r;
}

// A header with every field set, and its wire form.
inline void FillHeader(MessageHeader *h, const char *service) {
    std::memset(h, 0, sizeof *h);
    std::strcpy(h->service, service);
    std::strcpy(h->action, "GET");
    std::strcpy(h->library, "ABC50");
    std::strcpy(h->con_lng, "ENG");
    std::strcpy(h->user_name, "CLERK");
    std::strcpy(h->user_password, "s3cr3t");
    h->error_code = 20;
    h->error_control_id = 7;
    std::strcpy(h->error_alpha, "L");
    std::strcpy(h->error_text, "Text of the error");
    std::strcpy(h->message_text, "USERID=x");
}

inline std::string HeaderWire(const char *service) {
    return T(service, 10) + T("GET", 10) + T("ABC50", 5) + T("ENG", 3) + T("CLERK", 10) +
           T("s3cr3t", 10) + N(20, 2) + N(7, 4) + T("L", 1) + T("Text of the error", 200) +
           T("USERID=x", 2000);
}

// A writable message buffer.
struct Wire {
    std::vector<char> bytes;
    explicit Wire(size_t size = 200000) : bytes(size, '\x01') {}
    char *begin() { return bytes.data(); }
    std::string text(int32_t n) const { return std::string(bytes.data(), static_cast<size_t>(n)); }
};

} // namespace codec_test
