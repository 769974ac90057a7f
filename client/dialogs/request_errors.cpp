/*
 * Copies a request result into the framework's error fields for display; strnlen bounds each text
 * by its array, so one that fills its array without a terminator is not read past the end.
 */
#include "client/dialogs/request_errors.h"

#include <cstring>
#include <string>

#include "client/text/messages.h"

void ShowRequestResult(UiWindow *window, const RequestResult &r) {
    RequestErrorFields f;
    f.error_code = r.error_code;
    f.error_control_id = r.error_control_id;
    f.error_alpha = std::string(r.error_alpha, ::strnlen(r.error_alpha, sizeof r.error_alpha));
    f.error_text = std::string(r.error_text, ::strnlen(r.error_text, sizeof r.error_text));
    f.message_text = std::string(r.message_text, ::strnlen(r.message_text, sizeof r.message_text));
    ShowRequestError(window, f, true);
}
