#include "client/dialogs/testing/tests/dialogs_server_support.h"

std::string IdLine(const std::string &id, const std::string &text) {
    std::string s = id;
    s.resize(40, ' ');
    return s + " " + text + "\n";
}

std::string TitledMessageLine(const std::string &title, const std::string &id, const std::string &buttons,
                              const std::string &text) {
    std::string s = id;
    s.resize(30, ' ');
    std::string t = title;
    t.resize(20, ' ');
    std::string b = buttons;
    b.resize(6, ' ');
    return s + " " + t + " " + b + (buttons == "YN" ? "Q " : "I ") + text + "\n";
}
