#include "client/requests/acquisitions/tests/reply_support.h"

#include "client/requests/tests/request_support.h"

std::string ReplyHeader(const char *code, int message, int control) {
    HeaderBytes h = Header(code, "");
    h.code = message > 99 ? message / 10 : message;
    h.control = control != 0 ? control : message;
    h.alpha = message != 0 ? "L" : "";
    h.text = message != 0 ? "Refused" : "";
    return h.Bytes();
}
