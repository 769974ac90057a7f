#include "client/shared/request_fields.h"

#include <cstdio>

namespace RequestFields {

void SetField(char *field, size_t width, const std::string &text) {
    std::snprintf(field, width + 1, "%.*s", static_cast<int>(width), text.c_str());
}

void SetPrinters(char *field, const PrintSelection &selection) {
    std::string names;
    for (const std::string &p : selection.printers) {
        std::string name = p.substr(0, 10);
        names += name + std::string(10 - name.size(), ' ');
    }
    SetField(field, 100, names);
}

void ClearErrors(MessageHeader &h) {
    h.error_code = 0;
    h.error_control_id = 0;
    h.error_alpha[0] = '\0';
    h.error_text[0] = '\0';
    h.message_text[0] = '\0';
}

} // namespace RequestFields
