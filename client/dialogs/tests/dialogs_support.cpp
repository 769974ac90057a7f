/*
 * Builds the fixed-column text lines that the dialog tests write into their data files; resize
 * pads each short field with blanks and cuts a longer one.
 */
#include "client/dialogs/tests/dialogs_support.h"

#include <string>

void DialogsTest::DiagnosticMessages() const {
    Common("message.dat", MessageLine("GetControlError", "GetControlError %d %s") +
                              MessageLine("GetSlotError", "GetSlotError %d %s") +
                              MessageLine("GoPositionError", "GoPositionError %d %s") +
                              MessageLine("GetControlMismatch", "GetControlMismatch %d %s %s %s"));
}

std::string IdLine(const std::string &id, const std::string &text) {
    std::string s = id;
    s.resize(40, ' ');
    return s + " " + text + "\n";
}

// The widths 30+1+20+1+3 and the five characters around W put the text at offset 60.
std::string MessageLine(const std::string &id, const std::string &text) {
    auto pad = [](std::string s, size_t n) { s.resize(n, ' '); return s; };
    return pad(id, 30) + " " + pad("Diagnostic", 20) + " " + pad("O", 3) + "   W " + text + "\n";
}
