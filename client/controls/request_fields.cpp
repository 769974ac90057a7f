/*
 * Copies a request result's codes and texts into the field struct that ShowRequestError takes; the
 * display call converts first, then passes the struct on.
 */
#include "client/controls/request_fields.h"

#include <cstring>
#include <string>

namespace {

// A fixed-size text field of the reply is not always zero-terminated.
std::string textOf(const char *text, size_t size) { return std::string(text, ::strnlen(text, size)); }

} // namespace

RequestErrorFields RequestErrorFieldsOf(const RequestResult &r) {
    RequestErrorFields f;
    f.error_code = r.error_code;
    f.error_control_id = r.error_control_id;
    // sizeof bounds each read, so these members must stay arrays: for a pointer it would give the
    // pointer's own size.
    f.error_alpha = textOf(r.error_alpha, sizeof r.error_alpha);
    f.error_text = textOf(r.error_text, sizeof r.error_text);
    f.message_text = textOf(r.message_text, sizeof r.message_text);
    return f;
}

int ShowRequestResult(UiWindow *window, const RequestResult &result) {
    RequestErrorFields f = RequestErrorFieldsOf(result);
    return ShowRequestError(window, f, true);
}
