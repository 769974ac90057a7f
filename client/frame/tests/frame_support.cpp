#include "client/frame/tests/frame_support.h"

#include <string>

std::string IdLine(const std::string &id, const std::string &text) {
    std::string s = id;
    s.resize(40, ' ');
    return s + " " + text + "\n";
}

std::string MessageLine(const std::string &id, const std::string &text) {
    auto pad = [](std::string s, size_t n) { s.resize(n, ' '); return s; };
    return pad(id, 30) + " " + pad("Diagnostic", 20) + " " + pad("O", 3) + "   W " + text + "\n";
}
