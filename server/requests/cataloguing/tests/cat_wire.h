// The field and flat-record text helpers the cataloguing tests share.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "server/requests/wire/wire.h"

namespace catwire {

/// n in width digits with leading zeros.
inline std::string num(long n, int width) { return WIRE_Num(n, width); }

/// s cut or filled with fill to width characters.
inline std::string pad(const std::string &s, size_t width, char fill = ' ') {
    std::string t = s.substr(0, width);
    return t + std::string(width - t.size(), fill);
}

/// s without its trailing blanks.
inline std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

/// The whole content of a file ("" when it cannot be read).
inline std::string readFile(const std::string &path) { return WIRE_ReadFile(path); }

/// A flat-record entry: its length (not counting itself), tag, indicators, "L" and the data.
inline std::string entry(const std::string &tag, const std::string &ind, const std::string &data) {
    return num(static_cast<long>(6 + data.size()), 4) + pad(tag, 3) + pad(ind, 2) + "L" + data;
}

/// The number of entries of a flat record (four digits of length before each).
inline long entryCount(const std::string &flat) {
    long n = 0;
    for (size_t at = 0; at + 4 <= flat.size(); ++n)
        at += 4 + std::strtoul(flat.substr(at, 4).c_str(), nullptr, 10);
    return n;
}

/// Window lines of a reply text: each four digits counting themselves, then the line; whole,
/// when given, tells whether the lines fill the text to its end.
inline std::vector<std::string> windowLines(const std::string &text, bool *whole = nullptr) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at + 4 <= text.size()) {
        size_t n = std::strtoul(text.substr(at, 4).c_str(), nullptr, 10);
        if (n < 4 || at + n > text.size()) break;
        lines.push_back(text.substr(at + 4, n - 4));
        at += n;
    }
    if (whole != nullptr) *whole = at == text.size();
    return lines;
}

} // namespace catwire
