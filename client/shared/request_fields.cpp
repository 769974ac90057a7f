/*
 * Fills fixed-width character fields of request records, empties a header's error fields, and
 * turns a list reply's buffer into a caption and line pointers.
 */
#include "client/shared/request_fields.h"

#include <cstdio>

namespace RequestFields {

void SetField(char *field, size_t width, const std::string &text) {
    std::snprintf(field, width + 1, "%.*s", static_cast<int>(width), text.c_str());
}

void SetPrinters(char *field, const PrintSelection &selection) {
    std::string names;
    for (const std::string &p : selection.printers) {
        // The cut to ten keeps the unsigned 10 - name.size() from wrapping: a name of five
        // characters gains five blanks.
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

void TakeListPage(RequestWithParams &page, DataBuffer &data, int32_t entries) {
    // One slot more than the page has lines, for the caption: three kept entries give a caption
    // and two lines.
    constexpr int32_t kRoom = RequestWithParams::kLines;
    char *rows[kRoom + 1] = {};
    int32_t kept = 0;
    if (data.data != nullptr && entries > 0)
        kept = SplitList(data.data, static_cast<int32_t>(data.length), entries, rows, kRoom + 1);
    page.first_line = kept > 0 ? rows[0] : nullptr;
    page.line_count = kept > 1 ? kept - 1 : 0;
    for (int32_t i = 0; i < kRoom; ++i)
        page.lines[i] = i < page.line_count ? rows[i + 1] : nullptr;
}

} // namespace RequestFields
